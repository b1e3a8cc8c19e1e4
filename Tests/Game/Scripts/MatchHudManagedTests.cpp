// The heads-up display's set-up: layout off from the start, the match's score board found before
// its first frame.
#include "Tests/Game/Scripts/Support/GameScriptTest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class MatchHudSetUp : public GameScriptTest
{
};
}

TEST_F(MatchHudSetUp, LayoutIsOffOnAwakeAndTheScoreBoardIsFoundAtStartWithEveryPictureHidden)
{
    Halvo::GameObject& board = NewObjectAt("Score Board", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour& scoreBoard = AddGameScript(board, "ScoreBoard");
    Halvo::GameObject& hudObject = NewObjectAt("HUD", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour& hud = AddGameScript(hudObject, "MatchHud");
    // Awake has run as the component was added; Start waits for the first frame.
    EXPECT_FALSE(hud.GetUseGUILayout());
    EXPECT_EQ(GetObject(hud, "scoreBoard"), nullptr);
    LogCapture log;
    Frame();
    EXPECT_EQ(GetObject(hud, "scoreBoard"), &scoreBoard);
    EXPECT_TRUE(GetBool(hud, "showScores"));
    for (const char* flag : {"showBottomGoal", "showTopGoal", "showBottomWin", "showTopWin"})
        EXPECT_FALSE(GetBool(hud, flag)) << flag;
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}

// Only the set-up: these tests deliver no GUI events, so OnGUI, which reads the board's goals,
// never runs here (the match scene always holds a score board).
TEST_F(MatchHudSetUp, AMatchWithoutAScoreBoardLeavesTheReferenceEmptyAndItsSetUpRaisesNothing)
{
    Halvo::GameObject& hudObject = NewObjectAt("HUD", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour& hud = AddGameScript(hudObject, "MatchHud");
    LogCapture log;
    Frame();
    Frame();
    EXPECT_EQ(GetObject(hud, "scoreBoard"), nullptr);
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}
