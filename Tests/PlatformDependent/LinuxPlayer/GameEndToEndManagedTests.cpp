// The game as a player plays it, in the real halvo-player, with the tests' own probes added to its
// scenes through the data builder's test options.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// As many frames as Tools/run-player runs headless, in which the README's input file scores.
const int kScoreAGoalFrames = 300;

// The whole matches of the input files, each with the frames in which it plays: the menu is back
// by about frame 3050 after Game/Input/TenGoals.txt, by about frame 2470 after the fast swipes of
// Game/Input/TenFastGoals.txt. They are played at once, TenGoals.txt four times over: a busy
// machine is where the players' own threads meet.
const struct
{
    const char* input;
    int frames;
} kWholeMatches[] = {
    {"Game/Input/TenGoals.txt", 3090},
    {"Game/Input/TenGoals.txt", 3090},
    {"Game/Input/TenGoals.txt", 3090},
    {"Game/Input/TenGoals.txt", 3090},
    {"Game/Input/TenFastGoals.txt", 2500},
};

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

// Every number and flag of the menu's and the match's scripts as the scenes store them: the
// defaults of the scripts but for the camera's height, which shows the whole pitch; the goal behind
// the top player counts for the bottom one, the bottom player's own goal for the top one.
const std::map<std::string, std::string> kStoredValues = {
    {"MainMenu.page on Menu", "0"},
    {"GoalTrigger.countsForBottom on Top Goal Trigger", "True"},
    {"GoalTrigger.busy on Top Goal Trigger", "False"},
    {"GoalTrigger.countsForBottom on Bottom Goal Trigger", "False"},
    {"GoalTrigger.busy on Bottom Goal Trigger", "False"},
    {"MatchHud.showBottomGoal on Heads-Up Display", "False"},
    {"MatchHud.showTopGoal on Heads-Up Display", "False"},
    {"MatchHud.showTopWin on Heads-Up Display", "False"},
    {"MatchHud.showBottomWin on Heads-Up Display", "False"},
    {"MatchHud.showScores on Heads-Up Display", "True"},
    {"ScoreBoard.bottomGoals on Score Board", "0"},
    {"ScoreBoard.topGoals on Score Board", "0"},
    {"CameraFollow.smoothing on Main Camera", "3.5"},
    {"CameraFollow.height on Main Camera", "19"},
    {"GroundMarkerFollow.offsetX on Ground Marker", "0"},
    {"GroundMarkerFollow.offsetZ on Ground Marker", "0"},
    {"GroundMarkerFollow.height on Ground Marker", "0.05"},
    {"SpeedLimit.maxSpeed on Ball", "20"},
    {"CollisionSound.minInterval on Ball", "0.25"},
    {"CollisionSound.lastPlayTime on Ball", "-10"},
    {"FingerPlayerSpawner.maxFingers on Finger Player Spawner", "4"},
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

// Every reference the menu's and the match's scripts read is stored with the scene, and so is every
// number the game plays by: the probes list each field of each game script as loaded, before any
// set-up runs.
TEST_F(GameEndToEndTest, TheScenesStoreEveryReferenceTheScriptsReadAndTheGamesNumbers)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:ReferenceProbe", "2:ReferenceProbe", "1:ValueProbe", "2:ValueProbe"}));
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

    std::map<std::string, std::string> values;
    for (const std::string& line : LogLinesAfter(output, "ValueProbe: "))
    {
        const size_t equals = line.rfind(" = ");
        ASSERT_NE(equals, std::string::npos) << line;
        EXPECT_TRUE(values.emplace(line.substr(0, equals), line.substr(equals + 3)).second) << "twice: " << line;
    }
    EXPECT_EQ(values, kStoredValues);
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

// The tenth goal ends the match as a player ends it: the first match starts at 9 to 0 (a probe of
// the tests sets it), the README's input file scores once more, the winner's picture stands until the
// game goes back to its menu, and play there starts a new match at 0 to 0.
TEST_F(GameEndToEndTest, TheTenthGoalGoesBackToTheMenuWherePlayStartsAFreshMatch)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"2:NineGoalsUp", "2:ScoreProbe", "1:ValueProbe"}));
    std::string input;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("Game/Input/ScoreAGoal.txt"), input));
    // The goal at about frame 79, its picture for 2.0 s and the win picture for 2.5 s: the menu is
    // back by about frame 349. Fingers come down on the pitch while the pictures show and move on
    // through the change of level, one of them off the screen, and lift in the menu; they make no
    // piece and raise nothing. Then a tap on play.
    for (int frame = 200; frame <= 400; ++frame)
    {
        const std::string at = "frame " + std::to_string(frame) + " ";
        const int step = frame - 200;
        input += at + (step == 0 ? "touch-begin" : "touch-move") + " id=3 x=" + std::to_string(60 + step) + " y=300\n";
        input += at + (step == 0 ? "touch-begin" : "touch-move") + " id=4 x=" + std::to_string(200 - 2 * step) + " y=" +
                 std::to_string(100 + 3 * step) + "\n";
    }
    input += "frame 405 touch-end id=3\nframe 405 touch-cancel id=4\n";
    input += "frame 420 touch-begin id=2 x=96 y=182\nframe 421 touch-end id=2\n";
    std::string output;
    ASSERT_EQ(RunPlayer(430, input, output), 0) << output;
    EXPECT_EQ(LogLinesAfter(output, "ScoreProbe: "), (std::vector<std::string>{"9 to 0", "10 to 0", "0 to 0"})) << output;
    // The new match came from the menu, which the win had loaded: the menu's probe speaks between.
    const size_t won = output.find("ScoreProbe: 10 to 0");
    const size_t menu = output.find("ValueProbe: MainMenu.page", won);
    EXPECT_NE(menu, std::string::npos) << output;
    EXPECT_NE(output.find("ScoreProbe: 0 to 0", menu), std::string::npos) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
}

// Whole matches as players play them, several at once: each player scores the ten goals of the input
// file for the bottom player, one after another (with slow drags, or with fast swipes), the winner's
// picture gives way to the menu, and the last frame is the menu's title page. No player crashes, and
// none says anything on its error output, where a crash and a sanitizer's report would go.
TEST_F(GameEndToEndTest, WholeMatchesOfTenGoalsPlayedAtOnceEachEndOnTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"2:ScoreProbe"}));
    std::vector<std::string> scores;
    for (int goals = 0; goals <= 10; ++goals)
        scores.push_back(std::to_string(goals) + " to 0");
    std::vector<std::unique_ptr<ChildProcess>> players;
    const int matches = int(sizeof(kWholeMatches) / sizeof(kWholeMatches[0]));
    for (int i = 0; i < matches; ++i)
    {
        players.emplace_back(new ChildProcess());
        ASSERT_TRUE(players.back()->Start(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", std::to_string(kWholeMatches[i].frames),
            "--input", SourceTreePath(kWholeMatches[i].input), "--screenshot", m_Folder.Join("match-" + std::to_string(i) + ".png"), m_Bundle}));
    }
    for (int i = 0; i < matches; ++i)
    {
        SCOPED_TRACE(std::string("match ") + std::to_string(i) + " of " + kWholeMatches[i].input);
        ChildProcess& player = *players[size_t(i)];
        ASSERT_TRUE(player.Wait());
        EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStderr();
        EXPECT_EQ(player.GetStderr(), "");
        EXPECT_EQ(LogLinesAfter(player.GetStdout(), "ScoreProbe: "), scores) << player.GetStdout();
        EXPECT_EQ(player.GetStdout().find("Exception"), std::string::npos) << player.GetStdout();
        PNGFile png;
        ASSERT_TRUE(ReadPNGFile(m_Folder.Join("match-" + std::to_string(i) + ".png"), png));
        EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/GameMenuTitlePage.png", OpaqueRGBAPixels(png), png.width, png.height,
            kScreenshotTolerance));
    }
}
