/*
 * Checks the native functions behind the script-side iPhoneInput and iPhoneSettings calls, first
 * as entries of the registration table, then by calling them directly. The behaviour tests share a
 * fixture that replaces the exception raiser with a recorder, so a refused call leaves a message
 * in gRaised that can be compared. Touches go in through Send and Tick and come back through the
 * bindings; settings are checked against the state they change in the screen manager, the
 * preferences and the device settings. Much of that state is global, so tests put it back before
 * they end.
 */
#include "Runtime/Export/ExportTestSeams.h"
#include "Runtime/Export/Generated/BindingRegistration.h"
#include "Runtime/Export/RecordsByReference.h"
#include "Runtime/Export/iPhoneInputBindings.h"
#include "Runtime/Misc/DeviceSettings.h"
#include "Runtime/Misc/MiscTestSeams.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/PlatformDependent/iPhonePlayer/TouchTestSupport.h"

#include <string>

using namespace TouchTest;

namespace
{
// Kept at file level because the raiser is a plain function pointer and has nowhere to carry a
// test's own state. Messages pile up until cleared, so tests empty it before each group of calls
// whose messages they count.
std::vector<std::string> gRaised;

// Returns normally, so a binding that raises carries on to its own next statement. That lets the
// tests see whether it still writes to its output afterwards.
void RecordRaise(const char* message)
{
    gRaised.push_back(message);
}

class iPhoneInputBindings : public TouchInput
{
protected:
    void SetUp() override
    {
        TouchInput::SetUp();
        gRaised.clear();
        TestSeams::SetInputBindingExceptionRaiser(&RecordRaise);
    }
    void TearDown() override
    {
        // The raiser goes back to null before the base class takes its own setup down. Multi-touch
        // is switched on again because a test may fail halfway with it off, and
        // MultiTouchSwitchAndOrientation expects it on at its start.
        TestSeams::SetInputBindingExceptionRaiser(nullptr);
        iphone::SetMultiTouchEnabled(true);
        TouchInput::TearDown();
    }
};

// A touch no binding would produce, to see that a refused call leaves its output alone.
iPhoneTouch Sentinel()
{
    // The numbers are negative and all different, so a write to any single field, or a swap of
    // two, shows up in SameTouch.
    iPhoneTouch touch;
    touch.fingerId = -7;
    touch.position = Vector2f(-1, -2);
    touch.deltaPosition = Vector2f(-3, -4);
    touch.deltaTime = -5;
    touch.tapCount = -6;
    touch.phase = -8;
    return touch;
}

bool SameTouch(const iPhoneTouch& a, const iPhoneTouch& b)
{
    return a.fingerId == b.fingerId && a.position == b.position && a.deltaPosition == b.deltaPosition
        && a.deltaTime == b.deltaTime && a.tapCount == b.tapCount && a.phase == b.phase;
}

// Erases the signature, so functions with different parameters and results fit one table column
// and can be compared by address.
template <class Function>
const void* Native(Function* function)
{
    return reinterpret_cast<const void*>(function);
}
}

TEST(iPhoneInputInternalCalls, TableListsEveryCallInRegistrationOrder)
{
    // Compared index by index below, so a call added to the registration needs its row at the same
    // position here.
    const struct
    {
        const char* name;
        const void* function;
    } expected[] = {
        {"HalvoEngine.iPhoneInput::INTERNAL_CALL_GetTouch", Native(&iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch)},
        {"HalvoEngine.iPhoneInput::get_touchCount", Native(&iPhoneInput_Get_Custom_PropTouchCount)},
        {"HalvoEngine.iPhoneInput::get_multiTouchEnabled", Native(&iPhoneInput_Get_Custom_PropMultiTouchEnabled)},
        {"HalvoEngine.iPhoneInput::set_multiTouchEnabled", Native(&iPhoneInput_Set_Custom_PropMultiTouchEnabled)},
        {"HalvoEngine.iPhoneInput::INTERNAL_CALL_GetAccelerationEvent", Native(&iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent)},
        {"HalvoEngine.iPhoneInput::get_accelerationEventCount", Native(&iPhoneInput_Get_Custom_PropAccelerationEventCount)},
        // A record crosses through the caller's slot.
        {"HalvoEngine.iPhoneInput::get_acceleration", Native(&RecordsByReference<&iPhoneInput_Get_Custom_PropAcceleration, 0u, true>::Call)},
        {"HalvoEngine.iPhoneInput::get_orientation", Native(&iPhoneInput_Get_Custom_PropOrientation)},
        {"HalvoEngine.iPhoneSettings::get_verticalOrientation", Native(&iPhoneSettings_Get_Custom_PropVerticalOrientation)},
        {"HalvoEngine.iPhoneSettings::set_verticalOrientation", Native(&iPhoneSettings_Set_Custom_PropVerticalOrientation)},
        {"HalvoEngine.iPhoneSettings::get_screenCanDarken", Native(&iPhoneSettings_Get_Custom_PropScreenCanDarken)},
        {"HalvoEngine.iPhoneSettings::set_screenCanDarken", Native(&iPhoneSettings_Set_Custom_PropScreenCanDarken)},
        {"HalvoEngine.iPhoneSettings::get_uniqueIdentifier", Native(&iPhoneSettings_Get_Custom_PropUniqueIdentifier)},
        {"HalvoEngine.iPhoneSettings::get_name", Native(&iPhoneSettings_Get_Custom_PropName)},
        {"HalvoEngine.iPhoneSettings::get_model", Native(&iPhoneSettings_Get_Custom_PropModel)},
        {"HalvoEngine.iPhoneSettings::get_systemName", Native(&iPhoneSettings_Get_Custom_PropSystemName)},
        {"HalvoEngine.iPhoneSettings::get_systemVersion", Native(&iPhoneSettings_Get_Custom_PropSystemVersion)},
    };
    size_t unitCount = 0;
    const BindingUnit* units = GetBindingUnits(&unitCount);
    // With no units, unitCount - 1 would wrap round to the largest size_t and index far outside
    // the table.
    ASSERT_GT(unitCount, 0u);
    // The input unit is expected to be registered last; a unit placed after it makes the name
    // check fail.
    const BindingUnit& input = units[unitCount - 1];
    EXPECT_STREQ(input.name, "ExportiPhoneInput");
    EXPECT_EQ(input.registration, &ExportiPhoneInput);
    const ScriptingInternalCall* calls = input.calls;
    size_t count = input.count;
    // Stops the test on a mismatch, since the loop runs to the registered count and would read
    // past the end of expected if that were longer.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_STREQ(calls[i].managedName, expected[i].name);
        EXPECT_EQ(calls[i].function, expected[i].function) << expected[i].name;
    }
}

TEST_F(iPhoneInputBindings, TouchesByIndexWithinTheVisibleOnes)
{
    Send({Still(1, iphone::kTouchBegan, 10, 10), Still(2, iphone::kTouchBegan, 20, 10)}, {1, 2});
    Tick();
    EXPECT_EQ(iPhoneInput_Get_Custom_PropTouchCount(), 2);

    iPhoneTouch touch = Sentinel();
    iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch(1, &touch);
    EXPECT_TRUE(gRaised.empty());
    // Index 1 is the second touch sent. It was sent as 2 and reports finger 1, so finger numbers
    // are not the numbers given to Still.
    EXPECT_EQ(touch.fingerId, 1);
    // The y coordinate is counted from the opposite edge: 480 - 10 = 470. The x coordinate stays
    // 20.
    EXPECT_EQ(touch.position, Vector2f(20, 470));
    EXPECT_EQ(touch.phase, iphone::kTouchBegan);

    // With two touches visible, 2 is the first index past the end and -1 lies below the start. 1
    // << 30 would overflow 32 bits if it were scaled to a byte offset before being checked.
    for (int index : {2, -1, 1 << 30})
    {
        gRaised.clear();
        iPhoneTouch out = Sentinel();
        iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch(index, &out);
        ASSERT_EQ(gRaised.size(), 1u) << index;
        EXPECT_EQ(gRaised[0], "Index out of bounds.");
        EXPECT_TRUE(SameTouch(out, Sentinel()));
    }

    // Index 0 is valid here, so the null output alone accounts for the different message.
    gRaised.clear();
    iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch(0, nullptr);
    EXPECT_EQ(gRaised, std::vector<std::string>{"Internal error."});
}

TEST_F(iPhoneInputBindings, AccelerationEventsByIndex)
{
    iphone::Acceleration sample;
    // No event has arrived yet, so even index 0 is refused. Comparing the whole vector also proves
    // that it raised exactly once.
    iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent(0, &sample);
    EXPECT_EQ(gRaised, std::vector<std::string>{"Index out of bounds."});
    EXPECT_EQ(iPhoneInput_Get_Custom_PropAccelerationEventCount(), 0);
    EXPECT_EQ(iPhoneInput_Get_Custom_PropAcceleration(), Vector3f(0, 0, 0));

    gRaised.clear();
    // The three components are exact in binary floating point, so they can be compared for
    // equality after the trip through the event list.
    iphone::OnDidAccelerate(Vector3f(0.25f, 0.5f, -1.0f), 3.0);
    EXPECT_EQ(iPhoneInput_Get_Custom_PropAccelerationEventCount(), 1);
    iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent(0, &sample);
    EXPECT_TRUE(gRaised.empty());
    EXPECT_EQ(sample.acceleration, Vector3f(0.25f, 0.5f, -1.0f));
    EXPECT_EQ(iPhoneInput_Get_Custom_PropAcceleration(), Vector3f(0.25f, 0.5f, -1.0f));

    for (int index : {1, -1})
    {
        gRaised.clear();
        iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent(index, &sample);
        EXPECT_EQ(gRaised, std::vector<std::string>{"Index out of bounds."}) << index;
    }
}

TEST_F(iPhoneInputBindings, MultiTouchSwitchAndOrientation)
{
    EXPECT_TRUE(iPhoneInput_Get_Custom_PropMultiTouchEnabled());
    iPhoneInput_Set_Custom_PropMultiTouchEnabled(0);
    EXPECT_FALSE(iPhoneInput_Get_Custom_PropMultiTouchEnabled());
    // Any non-zero byte is true.
    iPhoneInput_Set_Custom_PropMultiTouchEnabled(ScriptingBool(0x80));
    // 0x80 has just its top bit set, so a conversion that looked at the lowest bit would read it
    // as false.
    EXPECT_TRUE(iphone::IsMultiTouchEnabled());

    // Shut down first so the notifications are known to be off. Nothing below starts them by name,
    // yet they run once the orientation has been set and read, and InputShutdown stops them again.
    iphone::ShutdownDeviceOrientation();
    EXPECT_FALSE(iphone::IsGeneratingOrientationNotifications());
    iphone::SetDeviceOrientation(3);
    EXPECT_EQ(iPhoneInput_Get_Custom_PropOrientation(), 3);
    EXPECT_TRUE(iphone::IsGeneratingOrientationNotifications());
    InputShutdown();
    EXPECT_FALSE(iphone::IsGeneratingOrientationNotifications());
    iphone::SetDeviceOrientation(0);
}

namespace
{
// The answers are indexed by the enumerator's value, so their order has to follow DeviceProperty.
// The cast to unsigned turns a negative value into a huge one, which the single comparison then
// rejects too. All answers differ, so a getter asking for the wrong property is noticed.
std::string FakeDeviceProperty(DeviceProperty property)
{
    const char* const answers[] = {"id-1", "Pitch", "Phone1,1", "FakeOS", "1.0"};
    return unsigned(property) < kDevicePropertyCount ? answers[property] : "";
}
}

TEST_F(iPhoneInputBindings, SettingsReachTheScreenAndTheDevice)
{
    ScopedPreferencesFile preferences;
    GetScreenManager().SetResolution(320, 480, true, 0);
    // The fixture put input on the default screen; here it follows the screen manager.
    static const InputScreenHooks kScreenManagers = {[] { return GetScreenManager().IsVerticalOrientation(); },
        [] { return float(GetScreenManager().GetHeight()); }};
    // Only the address is handed over, so the table is static and stays valid after the test
    // returns.
    SetInputScreenHooks(&kScreenManagers);
    // Emptied after SetResolution, so a width found later can come only from the orientation
    // setter.
    PlayerPrefs::DeleteAll();

    // Asking for the current orientation again changes nothing, not even the preferences.
    EXPECT_TRUE(iPhoneSettings_Get_Custom_PropVerticalOrientation());
    // 2 counts as true, and the screen is already upright. Comparing the raw byte with the current
    // state would mistake this for a change.
    iPhoneSettings_Set_Custom_PropVerticalOrientation(ScriptingBool(2));
    EXPECT_TRUE(GetScreenManager().IsVerticalOrientation());
    EXPECT_FALSE(PlayerPrefs::HasKey(kResolutionWidth));

    iPhoneSettings_Set_Custom_PropVerticalOrientation(0);
    EXPECT_FALSE(iPhoneSettings_Get_Custom_PropVerticalOrientation());
    // Turning the 320 by 480 screen on its side swaps the two sizes, so the stored width is 480.
    EXPECT_EQ(PlayerPrefs::GetInt(kResolutionWidth), 480);
    // Touches now turn with the sideways screen.
    Send({Still(1, iphone::kTouchBegan, 10, 20)}, {1});
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    // The axes swap: (10, 20) becomes (20, 10), where the upright screen would give (10, 480 - 20)
    // = (10, 460).
    EXPECT_EQ(touches[0].position, Vector2f(20, 10));
    iPhoneSettings_Set_Custom_PropVerticalOrientation(1);
    EXPECT_TRUE(GetScreenManager().IsVerticalOrientation());

    iPhoneSettings_Set_Custom_PropScreenCanDarken(0);
    EXPECT_FALSE(iPhoneSettings_Get_Custom_PropScreenCanDarken());
    EXPECT_FALSE(iphone::IsIdleTimerEnabled());
    iPhoneSettings_Set_Custom_PropScreenCanDarken(ScriptingBool(0xFF));
    EXPECT_TRUE(iPhoneSettings_Get_Custom_PropScreenCanDarken());

    // Each text getter asks the device for its own property.
    TestSeams::SetDevicePropertySource(&FakeDeviceProperty);
    // Starts from blank settings, so the values checked below can come only from the fake source.
    // The strings the getters return are ignored; what counts is the field filled in here.
    iphone::gDeviceSettings = iphone::DeviceSettings();
    MonoString* (*const getters[])() = {&iPhoneSettings_Get_Custom_PropUniqueIdentifier, &iPhoneSettings_Get_Custom_PropName,
        &iPhoneSettings_Get_Custom_PropModel, &iPhoneSettings_Get_Custom_PropSystemName,
        &iPhoneSettings_Get_Custom_PropSystemVersion};
    for (MonoString* (*getter)() : getters)
        getter();
    EXPECT_EQ(iphone::gDeviceSettings.uniqueIdentifier, "id-1");
    EXPECT_EQ(iphone::gDeviceSettings.name, "Pitch");
    EXPECT_EQ(iphone::gDeviceSettings.model, "Phone1,1");
    EXPECT_EQ(iphone::gDeviceSettings.systemName, "FakeOS");
    EXPECT_EQ(iphone::gDeviceSettings.systemVersion, "1.0");
    // The source goes first and the filled-in answers after it, so later tests do not meet "id-1"
    // and the rest.
    TestSeams::SetDevicePropertySource(nullptr);
    iphone::gDeviceSettings = iphone::DeviceSettings();
}
