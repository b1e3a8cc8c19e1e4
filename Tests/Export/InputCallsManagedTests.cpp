// The touch, acceleration and device-settings calls as scripts make them: through the engine
// assembly's declarations and the registered tables, records copied out to the script's slot
// and failures raised as the engine's exception.
#include "Runtime/Input/iPhoneInput.h"
#include "Runtime/Misc/DeviceSettings.h"
#include "Runtime/Misc/MiscTestSeams.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/PlatformDependent/iPhonePlayer/TouchTestSupport.h"
#include "Tests/Support/ManagedRuntime.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <string>

using namespace TouchTest;

namespace
{
// Calls the static methods of the script class EngineCalls and compares what they return with what
// the engine's own functions give. Text and Int turn the result into C++ values.
class InputCallsFromScripts : public TouchInput
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        m_Scripts = GetTestScriptClass("EngineCalls");
        ASSERT_NE(m_Scripts, nullptr);
        TouchInput::SetUp();
    }
    void TearDown() override
    {
        // Scripts turn this switch off and on for the whole process, so it is put back on before
        // the next test runs.
        iphone::SetMultiTouchEnabled(true);
        TouchInput::TearDown();
    }

    MonoObject* Call(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallStaticScriptMethod(m_Scripts, method, arguments);
    }
    std::string Text(const char* method, std::initializer_list<void*> arguments = {})
    {
        return MonoStringToCpp(reinterpret_cast<MonoString*>(Call(method, arguments)));
    }
    // A boxed result's bytes, which must be exactly a T's.
    template <class T>
    bool Unboxed(MonoObject* boxed, T* out)
    {
        // The size is that of the value without its object header, so it can be held against
        // sizeof(T). On a null result or another size nothing is copied and out keeps what it had.
        if (boxed == nullptr || mono_class_value_size(mono_object_get_class(boxed), nullptr) != int(sizeof(T)))
            return false;
        std::memcpy(out, mono_object_unbox(boxed), sizeof(T));
        return true;
    }
    int Int(const char* method)
    {
        // If the unboxing fails this value stays, so the caller's own comparison fails as well
        // instead of meeting a plausible 0.
        int value = -12345;
        EXPECT_TRUE(Unboxed(Call(method), &value)) << method;
        return value;
    }

    MonoClass* m_Scripts = nullptr;
};

const char kIndexRefused[] = "HalvoEngine.HalvoException: Index out of bounds.";
}

TEST_F(InputCallsFromScripts, TouchesAndAccelerationCopiedOutWholeAndIndexesChecked)
{
    Send({Finger(4, iphone::kTouchBegan, 10, 20, 8, 17, 1.0, 2), Still(9, iphone::kTouchBegan, 300, 400)}, {4, 9});
    Tick();
    ASSERT_EQ(Int("TouchCount"), 2);
    for (int index = 0; index < 2; ++index)
    {
        iPhoneTouch engine, script;
        ASSERT_TRUE(iphone::GetTouch(index, engine));
        std::memset(static_cast<void*>(&script), 0xA5, sizeof(script));
        ASSERT_TRUE(Unboxed(Call("Touch", {&index}), &script)) << index;
        // Comparing whole records byte by byte catches a field that is shifted or left out without
        // naming the fields.
        EXPECT_EQ(std::memcmp(&engine, &script, sizeof(iPhoneTouch)), 0) << index;
    }

    // Both readings stay readable as events, while the plain Acceleration call gives the later
    // one, 1.5, 2, -3.
    iphone::OnDidAccelerate(Vector3f(0.25f, -0.5f, 1.0f), 3.0);
    iphone::OnDidAccelerate(Vector3f(1.5f, 2.0f, -3.0f), 3.25);
    ASSERT_EQ(Int("AccelerationEventCount"), 2);
    for (int index = 0; index < 2; ++index)
    {
        iphone::Acceleration engine, script;
        iphone::GetAcceleration(index, engine);
        ASSERT_TRUE(Unboxed(Call("AccelerationEvent", {&index}), &script)) << index;
        EXPECT_EQ(std::memcmp(&engine, &script, sizeof(engine)), 0) << index;
    }
    Vector3f acceleration;
    ASSERT_TRUE(Unboxed(Call("Acceleration"), &acceleration));
    EXPECT_EQ(acceleration, Vector3f(1.5f, 2.0f, -3.0f));

    // With two records stored, 2 is the first index past the end and -1 lies below the start. 1 <<
    // 30 times a record size that is a multiple of 4 wraps to 0 in 32 bits, so a check on the byte
    // offset would miss it.
    for (int index : {2, -1, 1 << 30})
    {
        EXPECT_EQ(Text("TouchOutcome", {&index}), kIndexRefused) << index;
        EXPECT_EQ(Text("AccelerationEventOutcome", {&index}), kIndexRefused) << index;
    }
    // A good index gives an empty outcome, which shows that the refusals above come from the index
    // and not from the call.
    int first = 0;
    EXPECT_EQ(Text("TouchOutcome", {&first}), "");
}

namespace
{
std::string PretendDeviceProperty(DeviceProperty property)
{
    // The answers stand in the order of the DeviceProperty values that index them. The unsigned
    // comparison turns a negative property into a large number, so it gets the empty text too.
    const char* const answers[] = {"id-2", "Bench", "Tablet2,1", "PretendOS", "2.5"};
    return unsigned(property) < kDevicePropertyCount ? answers[property] : "";
}
}

TEST_F(InputCallsFromScripts, SwitchesOrientationAndDeviceTexts)
{
    ScopedPreferencesFile preferences;
    GetScreenManager().SetResolution(320, 480, true, 0);
    iphone::ShutdownDeviceOrientation();
    iphone::SetDeviceOrientation(4);
    EXPECT_EQ(Int("Orientation"), 4);
    iphone::SetDeviceOrientation(0);

    // A capital letter stands for a switch that is on: true, false, true reads "MvD". Over the
    // four rows each pair of switches takes all four combinations, so a call that reached the
    // wrong switch would show.
    const struct
    {
        bool multiTouch, vertical, canDarken;
        const char* seen;
    } cases[] = {
        {false, false, false, "mvd"},
        {true, false, true, "MvD"},
        {false, true, true, "mVD"},
        {true, true, false, "MVd"},
    };
    for (const auto& c : cases)
    {
        bool multiTouch = c.multiTouch, vertical = c.vertical, canDarken = c.canDarken;
        Call("SetSwitches", {&multiTouch, &vertical, &canDarken});
        EXPECT_EQ(Text("Switches"), c.seen);
        // The script's reading alone would also match if its setter and getter agreed on a wrong
        // place, so the engine's state is asked directly.
        EXPECT_EQ(iphone::IsMultiTouchEnabled(), c.multiTouch) << c.seen;
        EXPECT_EQ(GetScreenManager().IsVerticalOrientation(), c.vertical) << c.seen;
        EXPECT_EQ(iphone::IsIdleTimerEnabled(), c.canDarken) << c.seen;
    }

    TestSeams::SetDevicePropertySource(&PretendDeviceProperty);
    // The settings are replaced after the source is set, so nothing held from before can stand in
    // for the pretended answers.
    iphone::gDeviceSettings = iphone::DeviceSettings();
    EXPECT_EQ(Text("Device"), "id-2|Bench|Tablet2,1|PretendOS|2.5");
    TestSeams::SetDevicePropertySource(nullptr);
    iphone::gDeviceSettings = iphone::DeviceSettings();
    PlayerPrefs::DeleteAll();
}
