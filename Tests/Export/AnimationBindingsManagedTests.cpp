// Scripts driving animation curves through their internal calls: keys set and read sorted, smooth
// and plain key insertion, moving, smoothing and removing keys, wrap modes, bad key indices and
// the release of each curve's record.
#include "Runtime/Export/AnimationBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <vector>

class AnimationCurveBindings : public testing::Test, protected TestScriptCalls
{
public:
    AnimationCurveBindings() : TestScriptCalls("AnimationCurveApi") {}

protected:
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    static MonoArray* Floats(std::vector<float> values)
    {
        return CreateStructArray(values.data(), int(values.size()), GetMonoManager()->GetCommonClasses().floatSingle);
    }
    static MonoArray* Ints(std::vector<int> values)
    {
        return CreateStructArray(values.data(), int(values.size()), GetMonoManager()->GetCommonClasses().int32);
    }
    MonoObject* Curve(std::vector<float> timesAndValues) { return Call("Made", {Floats(std::move(timesAndValues))}); }
    std::string Keys(MonoObject* curve) { return Text("Keys", {curve}); }
};

TEST_F(AnimationCurveBindings, KeysAreSetAndReadInTimeOrder)
{
    MonoObject* curve = Curve({2, 20, 0, 0, 1, 10});
    EXPECT_EQ(Keys(curve), "0:0:0:0 1:10:0:0 2:20:0:0");
    // The script curve's record is the native curve itself.
    const AnimationCurve* record = GetScriptCurveRecord(curve);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetKeyCount(), 3);
    EXPECT_EQ(record->GetKey(2).value, 20.0f);

    EXPECT_EQ(Text("SetKeys", {curve, Floats({5, 1, 3, 2, 4, 3})}), "3:2:1:11 4:3:2:12 5:1:0:10|3");
    EXPECT_EQ(Text("SetKeys", {curve, nullptr}), "|0");
    MonoObject* empty = Call("Empty", {});
    EXPECT_EQ(Keys(empty), "");
    float time = 7.0f;
    EXPECT_EQ(Value<float>("Evaluate", {empty, &time}), 0.0f);
}

TEST_F(AnimationCurveBindings, EvaluationAndEditingReachTheCurve)
{
    MonoObject* curve = Curve({0, 0, 1, 1});
    for (float time : {0.25f, 0.5f, 3.0f, -1.0f})
        EXPECT_EQ(Value<float>("Evaluate", {curve, &time}), GetScriptCurveRecord(curve)->Evaluate(time)) << time;

    // Smooth insertion smooths its neighbours; a taken time adds nothing.
    EXPECT_EQ(Text("AddKeys", {curve}), "1 3 -1|0:0:6:6 0.5:3:1:1 1:1:-4:-4 2:4:1:-1");
    // Moving key 0 to 3 s puts it last; key 1 takes the slope on its left; then key 0 goes.
    EXPECT_EQ(Text("Edit", {curve}), "3 7|1:1:-4:-4 2:4:1:-1 3:7:0:0");
}

TEST_F(AnimationCurveBindings, ABadKeyIndexRaisesAndChangesNothing)
{
    MonoObject* curve = Curve({0, 0, 1, 1, 2, 0});
    const std::string before = Keys(curve);
    for (int call = 0; call < 4; ++call)
    {
        for (int index : {-1, 3, 1000})
        {
            EXPECT_EQ(Text("BadIndex", {curve, &call, &index}), "System.IndexOutOfRangeException: ") << call << " " << index;
            EXPECT_EQ(Keys(curve), before) << call << " " << index;
        }
    }
}

TEST_F(AnimationCurveBindings, WrapModesReadBackAsTheCurveKeepsThem)
{
    MonoObject* curve = Curve({0, 0, 1, 1});
    EXPECT_EQ(Text("WrapModes", {curve, Ints({1, 2, 4, 0, 8, 3})}), "8/8 2/2 4/4 8/8 8/8 8/8");
}

// Each script curve owns one record: a second Init replaces it, Cleanup frees it once.
TEST_F(AnimationCurveBindings, EachCurveOwnsOneRecordUntilItsCleanup)
{
    const size_t before = GetLiveScriptCurveRecordCount();
    MonoObject* curve = Curve({0, 1});
    EXPECT_EQ(GetLiveScriptCurveRecordCount(), before + 1);
    Call("InitAgain", {curve, Floats({4, 5})});
    EXPECT_EQ(GetLiveScriptCurveRecordCount(), before + 1);
    EXPECT_EQ(Keys(curve), "4:5:0:0");
    EXPECT_EQ(Text("CleanupTwice", {curve}), "||System.NullReferenceException: ");
    EXPECT_EQ(GetLiveScriptCurveRecordCount(), before);
    EXPECT_EQ(GetScriptCurveRecord(curve), nullptr);
    // The finalizer of a curve already released does nothing either.
    AnimationCurve_CUSTOM_Cleanup(curve);
    AnimationCurve_CUSTOM_Cleanup(nullptr);
    EXPECT_EQ(GetLiveScriptCurveRecordCount(), before);
}
