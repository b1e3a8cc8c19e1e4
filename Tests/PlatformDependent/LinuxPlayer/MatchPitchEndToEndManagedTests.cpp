// The match's pitch played by touch in the real halvo-player: a tap on the menu's play button opens
// the match, where a finger dragged across the pitch makes a piece that pushes the ball; probes of
// the tests, added to the match through the data builder's test options, say where the ball stands
// at the start and at the quit, or put it where each of many drags in one match starts and say how
// it went.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The frames of the run: play is tapped at frame 10 and the match is up by frame 14; the finger
// lands left of the ball at frame 20, sweeps right through the ball's spot over 40 frames, rests and lifts at frame 90; the ball
// rolls to the right-hand board, comes off it with the game's bounce and lies in the right half by the last frame.
const int kMatchPitchFrames = 180;

std::string DragThroughTheBall()
{
    // The camera looks straight down from 19 units: 21.9 pixels a unit, the centre spot at
    // (160, 240). The finger starts 3 units left of the ball and ends 1 unit right of it.
    // The play button's middle, in the menu's screen points.
    std::string input = "frame 10 touch-begin id=1 x=96 y=182\nframe 12 touch-end id=1\n";
    input += "frame 20 touch-begin id=2 x=94 y=240\n";
    const int moves = 40;
    for (int i = 1; i <= moves; ++i)
    {
        char line[80];
        std::snprintf(line, sizeof(line), "frame %d touch-move id=2 x=%.1f y=240\n", 20 + i, 94.0 + (182.0 - 94.0) * i / moves);
        input += line;
    }
    return input + "frame 90 touch-end id=2\n";
}

// The ball's x from a probe's line "start at X, Y, Z".
float BallX(const std::string& line)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    char when[16] = {};
    return std::sscanf(line.c_str(), "%15s at %f, %f, %f", when, &x, &y, &z) == 4 ? x : -100.0f;
}
}

TEST(MatchPitchEndToEnd, ADragThroughTheBallPushesItAcrossThePitch)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.GetPath().empty());
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH,
                  {"--test-scripts", GetBuiltAssemblyPath("PlayerTestScripts.dll"), "--test-behaviour", "2:BallWatcher", bundle},
                  &output, &errors),
        0)
        << output << errors;

    const std::string input = folder.Join("drag.txt");
    ASSERT_TRUE(WriteTextFile(input, DragThroughTheBall()));
    const std::string screenshot = folder.Join("after-the-drag.png");
    output.clear();
    errors.clear();
    ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH,
                  {"--headless", "--fixed-clock", "--frames", std::to_string(kMatchPitchFrames), "--input", input, "--screenshot",
                      screenshot, bundle},
                  &output, &errors),
        0)
        << output << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    // The ball waited on the centre spot and was pushed across the pitch to the right-hand board,
    // which it meets at 14 units a second and leaves at the game's bounce of 0.3: it lies in the
    // right half at the end, about 1.1 from the spot.
    std::vector<std::string> reports = LinesAfter(output, "BallWatcher: ");
    ASSERT_EQ(reports.size(), 2u) << output;
    EXPECT_EQ(reports[0].substr(0, reports[0].find(" (Filename:")), "start at 0.000, 0.250, 0.000");
    EXPECT_GT(BallX(reports[1]), 1.0f) << reports[1];

    // Ninety frames after the lift: the piece is gone, the camera stands over the ball and the
    // heads-up display shows 0 to 0.
    PNGFile png;
    ASSERT_TRUE(ReadPNGFile(screenshot, png)) << screenshot;
    std::vector<uint8_t> pixels;
    const size_t channels = png.hasAlpha ? 4 : 3;
    for (size_t i = 0; i + channels <= png.pixels.size(); i += channels)
        pixels.insert(pixels.end(), {png.pixels[i], png.pixels[i + 1], png.pixels[i + 2], 255});
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/MatchPitchAfterDrag.png", pixels, png.width, png.height,
        kScreenshotTolerance));
}

// Drags through the ball as players make them, many in one match: BallRunProbe puts the ball at rest
// where each drag starts, the camera over it, and says how the ball went. Every drag that reaches
// the ball moves it, a push drives it along the ground, and whatever the drag, the ball ends on the
// pitch or in a goal, never past a board.
namespace
{
// The camera looks straight down from 19 units, 21.9 points a unit; the probe puts it over the
// ball, which then lies at the screen's middle.
const float kBallX = 160.0f, kBallY = 240.0f;
// A drag starts this far before the ball (where ScoreAGoal.txt starts), and one that carries
// through ends as far beyond it.
const float kApproach = 60.0f;
const float kBeyond = 60.0f;
// A finger rests this long where its drag ends before it lifts: a piece trails its finger.
const int kRestAfterStop = 20;
const int kRestAfterThrough = 10;
// How long a run watches the ball after the last finger lifts.
const int kWatchFrames = 30;

// Where a run puts the ball: on the centre spot, 1 unit from the right-hand board's face, or in
// the top right corner, 0.7 from both boards.
enum Place
{
    kCentreSpot,
    kNearBoard,
    kInCorner,
};
const char* const kPlaceNames[] = {"on the centre spot", "near the board", "in the corner"};
const float kPlaceX[] = {0.0f, 4.0f, 4.3f};
const float kPlaceZ[] = {0.0f, 0.0f, 6.95f};

// One finger's drag at the ball: from its player's side (the bottom player's from below the ball,
// moving up the screen towards the far goal, the top player's from above it, moving down), turned
// by the angle towards the right-hand board (the top player's towards its own right on the centre
// spot, mirrored), stopping on the ball or carrying through it, and lifted at once at the end of a
// carry (a flick) or after a rest.
struct Finger
{
    bool top;
    float degrees;
    bool through;
    bool flick = false;
};

struct DragRun
{
    std::string name;
    Place place;
    std::vector<Finger> fingers;
    float speed;
};

// The ball's run as the probe says it: "run N at X, Z: moved D, launched A, highest H, outside O,
// ends X, Y, Z".
struct Seen
{
    float moved = 0.0f, launched = 0.0f, highest = 0.0f, outside = 0.0f, end[3] = {0.0f, 0.0f, 0.0f};
};

// How far a point lies out of the pitch and the goals, as the probe measures it: past a board's
// inner face, past the goal line outside a goal's mouth, or past a goal's back net.
const float kBoardFaceX = 5.0f, kGoalLineZ = 7.65f, kMouthX = 1.2f, kBackNetZ = 8.27f, kBoardThickness = 0.3f;
float OutsideThePitch(float x, float z)
{
    x = std::fabs(x);
    z = std::fabs(z);
    return z <= kGoalLineZ ? x - kBoardFaceX : std::max(x - kMouthX, z - kBackNetZ);
}

bool ParseSeen(const std::string& line, Seen& seen)
{
    int run = 0;
    float x = 0.0f, z = 0.0f;
    return std::sscanf(line.c_str(), "run %d at %f, %f: moved %f, launched %f, highest %f, outside %f, ends %f, %f, %f", &run, &x, &z,
               &seen.moved, &seen.launched, &seen.highest, &seen.outside, &seen.end[0], &seen.end[1], &seen.end[2])
        == 10;
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

// Writes the touches of the runs after a tap on the menu's play button, and the probe's plan: the
// ball is put in the frame before the fingers land.
void WriteMatch(const std::vector<DragRun>& runs, std::string& input, std::string& plan, int& frames)
{
    input = "frame 5 touch-begin id=1 x=96 y=182\nframe 6 touch-end id=1\n";
    plan.clear();
    int frame = 20;
    for (const DragRun& run : runs)
    {
        plan += std::to_string(frame) + ":" + Number(kPlaceX[run.place]) + ":" + Number(kPlaceZ[run.place]) + " ";
        frame += 2;
        std::vector<std::pair<int, std::string>> events;
        int longest = 0;
        for (size_t id = 0; id < run.fingers.size(); ++id)
        {
            const Finger& finger = run.fingers[id];
            const float turn = finger.degrees * 3.14159265f / 180.0f;
            float dx = std::sin(turn), dy = -std::cos(turn);
            if (finger.top)
            {
                dy = -dy;
                if (run.place == kCentreSpot)
                    dx = -dx;
            }
            const float length = kApproach + (finger.through ? kBeyond : 0.0f);
            const int moves = int(std::ceil(length / run.speed));
            const std::string tag = " id=" + std::to_string(id + 2);
            auto at = [&](float along) {
                char text[48];
                std::snprintf(text, sizeof(text), " x=%.1f y=%.1f", double(kBallX + dx * (along - kApproach)), double(kBallY + dy * (along - kApproach)));
                return std::string(text);
            };
            events.emplace_back(0, "touch-begin" + tag + at(0.0f));
            for (int i = 1; i <= moves; ++i)
                events.emplace_back(i, "touch-move" + tag + at(std::min(length, run.speed * float(i))));
            const int lift = moves + (finger.flick ? 1 : finger.through ? kRestAfterThrough : kRestAfterStop);
            events.emplace_back(lift, "touch-end" + tag);
            longest = std::max(longest, lift);
        }
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& event : events)
            input += "frame " + std::to_string(frame + event.first) + " " + event.second + "\n";
        frame += longest + kWatchFrames;
    }
    frames = frame + 1;
}

// The sample with the probe, written once for the suite's cases in this process.
class MatchDrags : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder();
        s_Bundle = s_Folder->Join("bundle");
        std::vector<std::string> arguments = ProbeArguments({"2:BallRunProbe"});
        arguments.push_back(s_Bundle);
        std::string output, errors, error;
        if (RunProgram(HALVO_DATABUILDER_PATH, arguments, &output, &errors) != 0
            || !CopyAssemblyFile(GetBuiltAssemblyPath("PlayerTestEngineCalls.dll"), s_Bundle + "/Data", &error))
            s_Bundle.clear();
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }

    // Plays the runs in one match; what the probe said of each, in order.
    static std::vector<Seen> Play(const std::vector<DragRun>& runs)
    {
        std::string input, plan;
        int frames = 0;
        WriteMatch(runs, input, plan, frames);
        const std::string inputFile = s_Folder->Join("drags-" + std::to_string(runs.size()) + "-" + Number(runs[0].speed) + ".txt");
        EXPECT_TRUE(WriteTextFile(inputFile, input));
        std::string output, errors;
        EXPECT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input", inputFile, s_Bundle},
                      &output, &errors, {"BALL_RUN_PLAN=" + plan}),
            0)
            << errors;
        EXPECT_EQ(errors, "");
        EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
        std::vector<Seen> seen;
        for (const std::string& line : LogLinesAfter(output, "BallRunProbe: "))
        {
            seen.emplace_back();
            EXPECT_TRUE(ParseSeen(line, seen.back())) << line;
        }
        EXPECT_EQ(seen.size(), runs.size()) << output;
        seen.resize(runs.size());
        return seen;
    }

    // The ball ended on the ground of the pitch or of a goal, at rest or rolling, and never got
    // through a board, out over an end beside a goal or through a goal's back net: a piece driven
    // on into a board presses the ball into it, but its centre never reaches the board's middle.
    static void ExpectInPlay(const Seen& seen)
    {
        EXPECT_LT(seen.outside, kBoardThickness / 2.0f);
        EXPECT_LE(OutsideThePitch(seen.end[0], seen.end[2]), 0.0f);
        EXPECT_GT(seen.end[1], 0.0f);
        EXPECT_LT(seen.end[1], 0.5f);
    }

    static TemporaryFolder* s_Folder;
    static std::string s_Bundle;
};

TemporaryFolder* MatchDrags::s_Folder = nullptr;
std::string MatchDrags::s_Bundle;

class MatchDragsAtSpeed : public MatchDrags, public testing::WithParamInterface<float>
{
};

std::string SpeedName(const testing::TestParamInfo<float>& info)
{
    return "At" + Number(info.param) + "PointsAFrame";
}
}

// One finger's drag at the ball, at each speed, as a table: straight at the far goal, at 30 and 60
// degrees and sideways, stopping on the ball, carrying through it, or flicked through it and lifted
// at once, by either player, the ball on the centre spot or near a board (sideways drags press it
// against the board). Each drag moves the ball, the flick too, whose piece is gone the frame after
// the finger passes the ball; the step that sets it moving sends it off along the ground, at most
// 12 degrees up (a board the fastest pushes meet within that step lifts it by up to about 10; a
// piece centred on the ground launched it at 14 degrees and more, over the boards); and the ball
// stays in play. A step of the fastest drags carries the piece well over a unit, farther than the
// ball is wide.
TEST_P(MatchDragsAtSpeed, EveryDragMovesTheBallAlongTheGroundAndKeepsItInPlay)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (Place place : {kCentreSpot, kNearBoard})
        for (bool top : {false, true})
            for (float degrees : {0.0f, 30.0f, 60.0f, 90.0f})
                for (int way = 0; way < 3; ++way)
                {
                    const bool through = way > 0, flick = way == 2;
                    runs.push_back({std::string(top ? "top" : "bottom") + " player's " + (flick ? "flick" : "drag") + " at " + Number(degrees) +
                                        " degrees " + (through ? "through the ball " : "stopping on the ball ") + kPlaceNames[place],
                        place, {{top, degrees, through, flick}}, GetParam()});
                }
    const std::vector<Seen> seen = Play(runs);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name);
        EXPECT_GE(seen[i].moved, 0.25f);
        EXPECT_LE(seen[i].launched, 12.0f);
        ExpectInPlay(seen[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, MatchDragsAtSpeed, testing::Values(2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f, 15.0f, 20.0f, 30.0f, 45.0f), SpeedName);

// Two fingers at once, at speeds from 1 to 60 points a frame: both players' drags meeting at the
// ball from either side, and one player's two fingers, one from below and one from the side,
// pressing it between them; on the centre spot, near a board and in a corner. However the pieces
// squeeze it, the ball stays in play.
TEST_F(MatchDrags, TwoFingersSqueezingTheBallKeepItInPlay)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (float speed : {1.0f, 10.0f, 30.0f, 60.0f})
        for (Place place : {kCentreSpot, kNearBoard, kInCorner})
        {
            const std::string where = std::string(" ") + kPlaceNames[place] + " at " + Number(speed) + " points a frame";
            // From the pitch's side into the corner: the top player's fingers would land beyond the end.
            if (place != kInCorner)
                runs.push_back({"both players through the ball" + where, place, {{false, 30.0f, true}, {true, 30.0f, true}}, speed});
            runs.push_back({"one player's two fingers" + where, place, {{false, 0.0f, true}, {false, 90.0f, true}}, speed});
            runs.push_back({"one player's two fingers stopping" + where, place, {{false, 30.0f, false}, {false, 60.0f, false}}, speed});
        }
    const std::vector<Seen> seen = Play(runs);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name);
        ExpectInPlay(seen[i]);
    }
}
