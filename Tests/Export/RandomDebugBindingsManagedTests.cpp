// Random and Debug as scripts use them: the seed shared by every draw, integer ranges and the
// log modes of the three levels.
#include "Runtime/Export/RandomDebugBindings.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

namespace
{
// Calls the script-side Random and Debug methods by name and checks them against the native
// generator and the captured log. Scripts draw from one global generator, gScriptingRand, so each
// draw moves the state the next one starts from. The random test therefore sets the seed before it
// expects fixed values, and it keeps its draws in a fixed order. The log test reads message, mode
// and context from a LogCapture that must exist before the call it observes.
class RandomDebugBindings : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    // The script makes n draws from the range and returns the lowest and the highest in an array
    // of two.
    static std::pair<int, int> Extremes(int min, int max, int n)
    {
        MonoArray* result = reinterpret_cast<MonoArray*>(CallManaged("EarlyMembers:RangeExtremes(int,int,int)", nullptr, {&min, &max, &n}).value);
        return {mono_array_get(result, int, 0), mono_array_get(result, int, 1)};
    }
};

TEST_F(RandomDebugBindings, ScriptsShareTheSeed)
{
    int zero = 0;
    CallManaged("HalvoEngine.Random:set_seed(int)", nullptr, {&zero});
    EXPECT_EQ(CallManaged("HalvoEngine.Random:get_value()", nullptr, {}).As<float>(), 38 * 3.0518509e-05f);
    // The property returns the current state, not the number last set: one draw from 0 moves it to
    // 2531011.
    EXPECT_EQ(CallManaged("HalvoEngine.Random:get_seed()", nullptr, {}).As<int>(), 2531011);
    EXPECT_EQ(gScriptingRand.seed, 2531011);

    EXPECT_EQ(Extremes(0, 1, 200), std::make_pair(0, 0));
    // The first end is included and the second is not, in either direction: from 3 down to 0 the
    // draws give 3, 2 and 1.
    EXPECT_EQ(Extremes(3, 0, 500), std::make_pair(1, 3));
    const int seed = gScriptingRand.seed;
    EXPECT_EQ(Extremes(5, 5, 10), std::make_pair(5, 5));
    // Equal ends return that value without a draw, so the state stays put.
    EXPECT_EQ(gScriptingRand.seed, seed);
    float two = 2;
    EXPECT_EQ(CallManaged("HalvoEngine.Random:INTERNAL_CALL_Range", nullptr, {&two, &two}).As<float>(), 2.0f);

    CallManaged("HalvoEngine.Random:set_seed(int)", nullptr, {&zero});
    const Quaternionf rotation = CallManaged("BindingCalls:RandomRotation", nullptr, {}).As<Quaternionf>();
    // A local generator starts from the same seed and makes the same calls in the same order. One
    // draw too many on either side would upset every later comparison.
    ScriptingRand rand = {0};
    const Quaternionf expected = RandomQuaternion(rand);
    EXPECT_EQ(rotation.x, expected.x);
    EXPECT_EQ(rotation.w, expected.w);
    const Vector2f circle = CallManaged("BindingCalls:InsideUnitCircle", nullptr, {}).As<Vector2f>();
    EXPECT_EQ(circle.x, RandomPointInsideUnitCircle(rand).x);
    const Vector3f sphere = CallManaged("BindingCalls:OnUnitSphere", nullptr, {}).As<Vector3f>();
    EXPECT_EQ(sphere.z, RandomUnitVector(rand).z);
    const Vector3f inside = CallManaged("BindingCalls:InsideUnitSphere", nullptr, {}).As<Vector3f>();
    EXPECT_EQ(inside.y, RandomPointInsideUnitSphere(rand).y);
}

TEST_F(RandomDebugBindings, LogModesAndContext)
{
    Halvo::GameObject& live = CreateGameObject("Context", "Transform", nullptr);
    Halvo::GameObject& gone = CreateGameObject("Gone", "Transform", nullptr);
    MonoObject* liveTwin = ObjectToMonoObjectImpl(&live);
    MonoObject* goneTwin = ObjectToMonoObjectImpl(&gone);
    DestroyObject(&gone);

    struct Case
    {
        int level;
        MonoObject* context;
        int mode;
        Object* reported;
    };
    // A level outside the three, such as 7, is logged with the mode of level 2. A context whose
    // object was destroyed is reported as none.
    const Case cases[] = {{0, nullptr, 0x4400, nullptr}, {1, liveTwin, 0x4200, &live}, {2, goneTwin, 0x4100, nullptr}, {7, nullptr, 0x4100, nullptr}};
    // Taken by value, because the level is passed by its address and the table is const.
    for (Case c : cases)
    {
        LogCapture log;
        CallManaged("HalvoEngine.Debug:INTERNAL_CALL_Internal_Log", nullptr, {&c.level, ManagedString("message"), c.context});
        ASSERT_EQ(log.Count(), 1u) << c.level;
        EXPECT_EQ(log.Reports()[0].message, "message");
        EXPECT_EQ(log.Reports()[0].mode, c.mode) << c.level;
        EXPECT_EQ(log.Reports()[0].context, c.reported) << c.level;
        EXPECT_EQ(log.Reports()[0].errorNum, 0);
    }

    LogCapture log;
    CallManaged("EarlyMembers:LogNothing()", nullptr, {});
    CallManaged("HalvoEngine.Debug:LogWarning(object,HalvoEngine.Object)", nullptr, {ManagedString("careful"), liveTwin});
    // A null message raises in the script before anything is logged, which is why the count below
    // is 2 and not 3. Finding the name at position 0 makes this a prefix check.
    EXPECT_EQ(CallManaged("HalvoEngine.Debug:LogError(object)", nullptr, {nullptr}).exception.rfind("System.NullReferenceException", 0), 0u);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Reports()[0].message, "Null");
    EXPECT_EQ(log.Reports()[0].mode, 0x4400);
    EXPECT_EQ(log.Reports()[1].mode, 0x4200);
    EXPECT_EQ(log.Reports()[1].context, &live);
    EXPECT_FALSE(CallManaged("HalvoEngine.Debug:get_isDebugBuild()", nullptr, {}).As<bool>());
    DestroyObject(&live);
}
}
