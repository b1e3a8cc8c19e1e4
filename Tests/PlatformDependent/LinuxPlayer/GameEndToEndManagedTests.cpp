// The game as a player plays it, in the real halvo-player, with the tests' own probes added to its
// scenes through the data builder's test options.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// As many frames as Tools/run-player runs headless, in which the README's input file scores.
const int kScoreAGoalFrames = 300;

// A tap on the menu's play button, which loads the match at the end of the frame it is released in.
const char* const kTapOnPlay = "frame 5 touch-begin id=1 x=96 y=182\nframe 6 touch-end id=1\n";

using GameEndToEndTest = ProbedSampleTest;

// The references the scripts read but never fill themselves, which only the scene can give them.
const char* const kStoredReferences[] = {
    "MainMenu.background on Menu",
    "MainMenu.buttonStyle on Menu",
    "MainMenu.helpStyle on Menu",
    "MatchHud.goalPicture on Heads-Up Display",
    "MatchHud.bottomWinPicture on Heads-Up Display",
    "MatchHud.topWinPicture on Heads-Up Display",
    "MatchHud.bottomScoreStyle on Heads-Up Display",
    "MatchHud.topScoreStyle on Heads-Up Display",
    "GoalTrigger.goalSound on Top Goal Trigger",
    "GoalTrigger.goalSound on Bottom Goal Trigger",
    "FingerPlayerSpawner.playerPrefab on Finger Player Spawner",
    "FingerPlayerSpawner.pitch on Finger Player Spawner",
    "CameraFollow.target on Main Camera",
    "GroundMarkerFollow.target on Ground Marker",
    "CollisionSound.firstTagClips on Ball",
    "CollisionSound.secondTagClips on Ball",
};

// The fields the scripts fill at set-up, which the scene may leave empty.
const char* const kFilledBySetUp[] = {
    "MatchHud.scoreBoard",
    "GoalTrigger.ball",
    "GoalTrigger.ballTransform",
    "GoalTrigger.ballBody",
    "GoalTrigger.scoreBoard",
    "GoalTrigger.spawner",
    "GoalTrigger.hud",
    "CameraFollow.cachedTransform",
    "GroundMarkerFollow.cachedTransform",
    "SpeedLimit.body",
};

bool FilledBySetUp(const std::string& reference)
{
    for (const char* field : kFilledBySetUp)
    {
        if (reference.compare(0, reference.find(" on "), field) == 0)
            return true;
    }
    return false;
}
}

// Every reference the menu's and the match's scripts read is stored with the scene: the probe
// lists each reference field of each game script as loaded, before any set-up runs.
TEST_F(GameEndToEndTest, TheScenesStoreEveryReferenceTheScriptsRead)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:ReferenceProbe", "2:ReferenceProbe"}));
    std::string output;
    ASSERT_EQ(RunPlayer(12, kTapOnPlay, output), 0) << output;

    std::map<std::string, std::string> stored;
    for (const std::string& line : LogLinesAfter(output, "ReferenceProbe: "))
    {
        const size_t equals = line.rfind(" = ");
        ASSERT_NE(equals, std::string::npos) << line;
        EXPECT_TRUE(stored.emplace(line.substr(0, equals), line.substr(equals + 3)).second) << "twice: " << line;
    }
    for (const char* reference : kStoredReferences)
        EXPECT_EQ(stored.count(reference), 1u) << reference << " was not seen\n" << output;
    for (const auto& field : stored)
    {
        if (FilledBySetUp(field.first))
            continue;
        const std::string& state = field.second;
        // An array is stored whole: not empty and every entry set.
        const size_t of = state.find(" of ");
        if (of != std::string::npos)
            EXPECT_TRUE(state.substr(0, of) == state.substr(of + 4, state.find(" set") - of - 4) && state.compare(0, 2, "0 ") != 0)
                << field.first << " = " << state;
        else
            EXPECT_EQ(state, "set") << field.first;
    }
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
}

// A goal as a player scores it: the input file of the README taps play, puts a finger on the pitch
// below the ball and drags its piece up through the ball, which rolls into the top goal, a goal for
// the bottom player. The score goes from 0 to 0 to 1 to 0 and no further, nothing raises, and the
// last frame, after the ball has gone back to the centre spot, shows both scores, the top one turned.
TEST_F(GameEndToEndTest, APieceDraggedIntoTheBallScoresInTheTopGoalAndTheBallComesBack)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"2:ScoreProbe"}));
    const std::string screenshot = m_Folder.Join("goal.png");
    std::string output;
    std::string input;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("Game/Input/ScoreAGoal.txt"), input));
    ASSERT_EQ(RunPlayer(kScoreAGoalFrames, input, output, {"--screenshot", screenshot}), 0)
        << output;
    EXPECT_EQ(LogLinesAfter(output, "ScoreProbe: "), (std::vector<std::string>{"0 to 0", "1 to 0"})) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    PNGFile png;
    ASSERT_TRUE(ReadPNGFile(screenshot, png));
    // Channels as far apart as the screen surface's 5 and 6 bits round them.
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/GameGoalScored.png", OpaqueRGBAPixels(png), png.width, png.height,
        kScreenshotTolerance));
}
