// The flow of the game's levels: the start-up scene sets the device up and asks for the menu.
#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Misc/DeviceSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Game/Scripts/Support/GameScriptTest.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class GameMatchFlow : public GameScriptTest
{
};
}

TEST_F(GameMatchFlow, StartUpSetsTheDeviceUpForTwoPlayersAndAsksForTheMenuOnly)
{
    ScopedPreferencesFile preferences;
    // A device lying sideways, one finger, the screen kept lit.
    GetScreenManager().SetResolution(480, 320, true, 0);
    iphone::SetMultiTouchEnabled(false);
    iphone::SetIdleTimerEnabled(false);
    ASSERT_FALSE(GetScreenManager().IsVerticalOrientation());

    Halvo::GameObject& startUp = NewObjectAt("Start-Up", Vector3f(0.0f, 0.0f, 0.0f));
    AddGameScript(startUp, "DeviceSetup");
    AddGameScript(startUp, "StartupLoader");
    LogCapture log;
    Frame();
    EXPECT_TRUE(iphone::IsMultiTouchEnabled());
    EXPECT_TRUE(iphone::IsIdleTimerEnabled());
    EXPECT_TRUE(GetScreenManager().IsVerticalOrientation());
    EXPECT_EQ(GetScreenManager().GetWidth(), 320);
    // No level file lies beside the test: the request for the menu, level 1, is refused by name,
    // and it is the only one.
    EXPECT_EQ(log.CountContaining("Level 1 "), 1) << testing::PrintToString(log.Messages());
    EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    Frame();
    EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    gLoadLevel.ResetLoadLevel(0);
}
