/*
 * Checks the screen manager's size, orientation and cursor rules, and the device strings,
 * identifier and idle timer. The screen manager, the device settings and the preferences are
 * shared by the whole process, so the fixtures put them into a known state before each test. A
 * resolution request passes through the screen manager to the preferences, the render manager's
 * window and the input code, and the tests look at each of these. Device strings come from a
 * replaceable source and are kept after the first answer that is not empty.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputScreen.h"
#include "Runtime/Misc/DeviceSettings.h"
#include "Runtime/Misc/MiscTestSeams.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace
{
class ScreenManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        m_RenderManager = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
        // The render manager is found through this slot, so it is filled before the first
        // resolution is set.
        GetManagerContext().m_Managers[ManagerContext::kRenderManager] = m_RenderManager;
        // Every test starts from the upright screen with no stored choice.
        GetScreenManager().SetResolution(320, 480, true, 0);
        // Setting a resolution stores it, so the preferences are cleared after that call and not
        // before it.
        PlayerPrefs::DeleteAll();
    }

    void TearDown() override { DestroyObject(m_RenderManager); }

    ScopedPreferencesFile m_Preferences;
    RenderManager* m_RenderManager = nullptr;
};
}

// The request picks an orientation, not a size. A height greater than the width gives 320 x 480,
// anything else 480 x 320, so the square 480 x 480 lies on its side and -5 x 3 stands upright. An
// unsupported size logs one message but still succeeds: 1024 x 768 ends as 480 x 320.
TEST_F(ScreenManagerTest, ResolutionsChooseTheOrientationByAspectAndAreRemembered)
{
    struct Case
    {
        int width, height;
        bool supported;
        bool upright;
    };
    const Case cases[] = {
        {480, 320, true, false},
        {320, 480, true, true},
        {100, 200, false, true},
        {480, 480, false, false},
        {0, 0, false, false},
        {-5, 3, false, true},
        {1024, 768, false, false},
    };
    ScreenManager& screen = GetScreenManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // A capture made anew for each case keeps the messages of earlier cases out of the counts.
        LogCapture log;
        // The request asks for a window at 75 Hz. Neither is honoured: the stored mode stays full
        // screen and the current resolution still reports 60.
        EXPECT_TRUE(screen.SetResolution(c.width, c.height, false, 75));
        EXPECT_EQ(log.CountContaining("Resolution not supported on iPhone"), c.supported ? 0 : 1);
        EXPECT_EQ(log.Count(), c.supported ? 0u : 1u);
        EXPECT_EQ(screen.IsVerticalOrientation(), c.upright);
        const int width = c.upright ? 320 : 480;
        const int height = c.upright ? 480 : 320;
        EXPECT_EQ(screen.GetWidth(), width);
        EXPECT_EQ(screen.GetHeight(), height);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", -1), width);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", -1), height);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 1);
        EXPECT_EQ(m_RenderManager->GetWindowRect(), Rectf(0, 0, float(width), float(height)));
        // Input turns touches with the same screen.
        EXPECT_EQ(InputScreenIsVerticalOrientation(), c.upright);
        EXPECT_EQ(InputScreenHeight(), float(height));
        // The device's own resolution never turns.
        const ScreenManager::Resolution current = screen.GetCurrentResolution();
        EXPECT_EQ(current.width, 320);
        EXPECT_EQ(current.height, 480);
        EXPECT_EQ(current.refreshRate, 60);
    }
    EXPECT_TRUE(screen.GetResolutions().empty());
}

TEST_F(ScreenManagerTest, WithoutARenderManagerTheChoiceStillHolds)
{
    // This empties the slot alone. The fixture keeps its own pointer, so TearDown still destroys
    // the object.
    GetManagerContext().m_Managers[ManagerContext::kRenderManager] = nullptr;
    EXPECT_TRUE(GetScreenManager().SetResolution(480, 320, true, 0));
    EXPECT_EQ(GetScreenManager().GetWidth(), 480);
}

TEST_F(ScreenManagerTest, FullScreenCannotBeSwitchedOnButLeavingItReappliesTheSize)
{
    ScreenManager& screen = GetScreenManager();
    screen.SetResolution(480, 320, true, 0);
    // The call above stored its size. Clearing it lets the key's absence show that switching full
    // screen on did nothing, and its return show that switching it off set the size again.
    PlayerPrefs::DeleteAll();
    screen.SetIsFullScreen(true);
    EXPECT_FALSE(PlayerPrefs::HasKey(kResolutionWidth));
    screen.SetIsFullScreen(false);
    EXPECT_EQ(PlayerPrefs::GetInt(kResolutionWidth), 480);
    EXPECT_EQ(PlayerPrefs::GetInt(kResolutionHeight), 320);
    EXPECT_FALSE(screen.IsVerticalOrientation());
}

TEST_F(ScreenManagerTest, TurningTheDeviceSwapsTheSidesOnlyWhenItChanges)
{
    EXPECT_TRUE(iphone::IsVerticalOrientation());
    // The screen is upright already, so this has to return without storing anything. The check
    // relies on SetUp having cleared the preferences.
    iphone::SetVerticalOrientation(true);
    EXPECT_FALSE(PlayerPrefs::HasKey(kResolutionWidth));

    // A real turn goes through the same storing path as a resolution request: 320 x 480 becomes
    // 480 x 320 and the new width is remembered.
    iphone::SetVerticalOrientation(false);
    EXPECT_FALSE(iphone::IsVerticalOrientation());
    EXPECT_EQ(GetScreenManager().GetWidth(), 480);
    EXPECT_EQ(PlayerPrefs::GetInt(kResolutionWidth), 480);

    iphone::SetVerticalOrientation(true);
    EXPECT_EQ(GetScreenManager().GetHeight(), 480);
    EXPECT_EQ(PlayerPrefs::GetInt(kResolutionHeight), 480);
}

TEST_F(ScreenManagerTest, CursorFlagsFollowTheirRules)
{
    ScreenManager& screen = GetScreenManager();
    EXPECT_TRUE(screen.GetShowCursor());
    screen.SetShowCursor(false);
    EXPECT_FALSE(screen.GetShowCursor());
    EXPECT_FALSE(screen.GetCursorShown());
    // Changing the resolution applies the requested visibility again.
    screen.SetResolution(480, 320, true, 0);
    EXPECT_FALSE(screen.GetCursorShown());
    // The screen manager outlives the test, so the cursor is made visible again for whatever runs
    // next.
    screen.SetShowCursor(true);

    // Locking needs permission, which nothing in the player grants.
    screen.SetLockCursor(true);
    EXPECT_FALSE(screen.GetLockCursor());
    screen.SetAllowCursorLock(true);
    screen.SetLockCursor(true);
    EXPECT_TRUE(screen.GetLockCursor());
    screen.SetAllowCursorLock(false);
    // The lock is requested again after permission is withdrawn, so this pins down the refused
    // request. It does not show whether withdrawal alone would release the lock.
    screen.SetLockCursor(true);
    EXPECT_FALSE(screen.GetLockCursor());
    EXPECT_FALSE(screen.GetInvertProjectionOnScreen());
}

namespace
{
// Counts requests by DeviceProperty, which serves as the index. SetUp sets the counts back to
// zero.
int gAsked[kDevicePropertyCount];
bool gAnswerEmpty = false;

// The answer carries the property's number, so a getter that asks for the wrong property is
// noticed by its text as well as by the counts.
std::string CountingSource(DeviceProperty property)
{
    ++gAsked[property];
    return gAnswerEmpty ? std::string() : "answer " + std::to_string(int(property));
}

class DeviceSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A string kept from an earlier test would be returned without asking the source, and the
        // counts would come out too low.
        iphone::gDeviceSettings = iphone::DeviceSettings();
        std::fill(gAsked, gAsked + kDevicePropertyCount, 0);
        gAnswerEmpty = false;
    }
    void TearDown() override
    {
        // The test of the operating system's answers installs no source, so one left in place here
        // would answer instead.
        TestSeams::SetDevicePropertySource(nullptr);
        iphone::gDeviceSettings = iphone::DeviceSettings();
    }
};

typedef std::string DeviceGetter();
// Ties a getter to the property it should ask for and, through a member pointer, to the field that
// should keep the answer.
struct DeviceGetterCase
{
    DeviceGetter* getter;
    DeviceProperty property;
    std::string iphone::DeviceSettings::*field;
};
const DeviceGetterCase kDeviceGetters[] = {
    {&iphone::GetDeviceUniqueIdentifier, kDeviceUniqueIdentifier, &iphone::DeviceSettings::uniqueIdentifier},
    {&iphone::GetDeviceName, kDeviceName, &iphone::DeviceSettings::name},
    {&iphone::GetDeviceModel, kDeviceModel, &iphone::DeviceSettings::model},
    {&iphone::GetDeviceSystemName, kDeviceSystemName, &iphone::DeviceSettings::systemName},
    {&iphone::GetDeviceSystemVersion, kDeviceSystemVersion, &iphone::DeviceSettings::systemVersion},
};
}

TEST_F(DeviceSettingsTest, EachStringIsAskedForOnceAndKept)
{
    TestSeams::SetDevicePropertySource(&CountingSource);
    for (const DeviceGetterCase& c : kDeviceGetters)
    {
        const std::string expected = "answer " + std::to_string(int(c.property));
        EXPECT_EQ(c.getter(), expected);
        // The second call has to be served from the kept string, which leaves the count at 1.
        EXPECT_EQ(c.getter(), expected);
        EXPECT_EQ(gAsked[c.property], 1);
        EXPECT_EQ(iphone::gDeviceSettings.*c.field, expected);
    }
}

TEST_F(DeviceSettingsTest, AnEmptyAnswerIsAskedForAgain)
{
    TestSeams::SetDevicePropertySource(&CountingSource);
    gAnswerEmpty = true;
    for (const DeviceGetterCase& c : kDeviceGetters)
    {
        EXPECT_EQ(c.getter(), "");
        EXPECT_EQ(c.getter(), "");
        // An empty field means not yet known, so an empty answer is never kept and both calls
        // reach the source.
        EXPECT_EQ(gAsked[c.property], 2);
    }
    gAnswerEmpty = false;
    EXPECT_EQ(iphone::GetDeviceName(), "answer 1");
}

TEST_F(DeviceSettingsTest, TheOperatingSystemAnswers)
{
    struct utsname names;
    // The structure has no contents unless uname succeeds, so the test stops here on failure.
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(iphone::GetDeviceSystemName(), names.sysname);
    EXPECT_EQ(iphone::GetDeviceSystemVersion(), names.release);
    EXPECT_FALSE(iphone::GetDeviceModel().empty());

    const std::string id = iphone::GetDeviceUniqueIdentifier();
    // A SHA-1 digest is 20 bytes, written as 40 hexadecimal digits.
    ASSERT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The same machine always gives the same identifier.
    iphone::gDeviceSettings = iphone::DeviceSettings();
    // The kept strings were just dropped, so the identifier is worked out afresh and not simply
    // read back.
    EXPECT_EQ(iphone::GetDeviceUniqueIdentifier(), id);
}

TEST(DeviceIdentifier, IsAKeyedDigestThatHidesTheMachineIdentifier)
{
    // SHA-1 of the key "halvo player device identifier 1:" followed by the machine identifier,
    // as any SHA-1 tool gives it, e.g.
    //   printf 'halvo player device identifier 1:0123456789abcdef0123456789abcdef' | sha1sum
    EXPECT_EQ(MakeDeviceUniqueIdentifier("0123456789abcdef0123456789abcdef"), "c387d20c773902c00bf9be0b027015d85aaf4591");
    // With the 33-character key this makes 233 bytes, which SHA-1 takes in several 64-byte blocks.
    EXPECT_EQ(MakeDeviceUniqueIdentifier(std::string(200, 'm')), "40e61929c7b4b9d6eba248d92c47c3d77664e828");
    EXPECT_NE(MakeDeviceUniqueIdentifier("a"), MakeDeviceUniqueIdentifier("b"));
    // No machine identifier gives no device identifier. A digest of the key alone would be the
    // same on every such machine.
    EXPECT_EQ(MakeDeviceUniqueIdentifier(""), "");
}

TEST(DeviceIdleTimer, IsEnabledUntilTheGameTurnsItOff)
{
    EXPECT_TRUE(iphone::IsIdleTimerEnabled());
    iphone::SetIdleTimerEnabled(false);
    EXPECT_FALSE(iphone::IsIdleTimerEnabled());
    EXPECT_TRUE(IsPlatformIdleTimerDisabled());
    // The setting is global to the process, so it is switched back on for later tests, including a
    // repeat of this one, which starts by expecting it enabled.
    iphone::SetIdleTimerEnabled(true);
    EXPECT_TRUE(iphone::IsIdleTimerEnabled());
}
