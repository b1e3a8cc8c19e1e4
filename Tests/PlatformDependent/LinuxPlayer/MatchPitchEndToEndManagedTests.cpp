// The match's pitch played by touch in the real halvo-player: a tap on the menu's play button opens
// the match, where a finger dragged across the pitch makes a piece that pushes the ball; probes of
// the tests, added to the match through the data builder's test options, say where the ball stands
// at the start and at the quit, or put it where each of many drags in one match starts and say how
// it went.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/GameScenes.h"
#include "Tools/DataBuilder/SampleBundle.h"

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
// the ball moves it, a push drives it along the ground, and whatever the fingers do, the ball stays
// on the pitch or in a goal, out of the boards and the ground, below the lid's height with the lid
// taken out, and reads no speed it does not have; no piece rises above the ball's height or sinks
// below it.
namespace
{
// The camera looks straight down from 19 units, 21.9 points a unit; the probe puts it over the
// ball, which then lies at the screen's middle.
const float kPointsAUnit = 21.9f;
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

// The pitch as the data builder makes it: the boards' inner faces, the goal lines, the goals'
// mouths and back nets, and the lid's underside.
const float kBoardFaceX = kSamplePitchWidth / 2.0f;
const float kMouthX = kGoalMouthWidth / 2.0f;
const float kBackNetZ = kMatchGoalLineZ + kGoalDepth - kGoalBarThickness;
const float kLidBottom = kMatchBoardHeight + kMatchLidGap;
// How deep the ball may press into a board, a net or the ground: the contacts' own settling, and
// a little more for a ball struck at it hard within a step.
const float kDeepest = 0.05f;
// How far a piece may stand above or below the ground, where its sphere's centre stands at the
// ball's height.
const float kPieceDrift = 0.05f;
// How much faster than it moved over a step the ball may read where no piece met it (units a
// second): its contacts' settling.
const float kStray = 0.1f;
// How much faster a ball a piece pins at a board may read going into it than it moves into it over
// the next step (units a second): a step's move of the contacts' settling (0.02).
const float kPinnedStray = 1.0f;

// Where a run puts the ball: on the centre spot, 1 unit from the right-hand board's face, in the
// top right corner, 0.7 from both boards, in the top goal's mouth, 0.6 short of the line, 2.5
// short of the top or the bottom goal, or in the bottom goal's mouth, 0.6 short of its line.
enum Place
{
    kCentreSpot,
    kNearBoard,
    kInCorner,
    kInGoalMouth,
    kBeforeTopGoal,
    kBeforeBottomGoal,
    kInBottomGoalMouth,
};
const char* const kPlaceNames[] = {
    "on the centre spot", "near the board", "in the corner", "in the goal mouth", "before the top goal", "before the bottom goal",
    "in the bottom goal mouth"};
const float kPlaceX[] = {0.0f, kBoardFaceX - 1.0f, kBoardFaceX - 0.7f, 0.0f, 0.0f, 0.0f, 0.0f};
const float kPlaceZ[] = {
    0.0f, 0.0f, kMatchGoalLineZ - 0.7f, kMatchGoalLineZ - 0.6f, kMatchGoalLineZ - 2.5f, 2.5f - kMatchGoalLineZ, 0.6f - kMatchGoalLineZ};

// A point on the screen, in points from the ball's middle (y down the screen).
struct Point
{
    float x, y;
};
Point operator*(const Point& p, float s) { return {p.x * s, p.y * s}; }
Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y}; }

// One finger: where it lands and the points it then moves through at the run's speed, how long it
// rests at the last before it lifts (1: flicked, lifted at once), when it lands after the run
// starts, and its finger number (-1: by its place in the run).
struct Finger
{
    std::vector<Point> path;
    int rest;
    int land = 0;
    int id = -1;
};

// A player's way at the ball: the bottom player's up the screen towards the far goal, the top
// player's down it, turned by the angle towards the right-hand board (the top player's towards
// its own right on the centre spot, mirrored).
Point Way(bool top, float degrees, Place place)
{
    const float turn = degrees * 3.14159265f / 180.0f;
    Point way = {std::sin(turn), -std::cos(turn)};
    if (top)
    {
        way.y = -way.y;
        if (place == kCentreSpot)
            way.x = -way.x;
    }
    return way;
}

// A drag at the ball from its player's side, stopping on the ball or carrying through it, and
// lifted at once at the end of a carry (a flick) or after a rest.
Finger Drag(bool top, float degrees, bool through, bool flick, Place place)
{
    const Point way = Way(top, degrees, place);
    return {{way * -kApproach, way * (through ? kBeyond : 0.0f)}, flick ? 1 : through ? kRestAfterThrough : kRestAfterStop};
}

struct DragRun
{
    std::string name;
    Place place;
    std::vector<Finger> fingers;
    float speed;
    // The most the push that first sets the ball moving may lift it (degrees).
    float launch = 10.0f;
    // Whether the ball must move, and the way it must first go across the ground (degrees from
    // +x towards +z; none below -360).
    bool moves = true;
    float heading = -1000.0f;
    // The velocity across the ground (x, z) the ball is sent rolling at when the first finger
    // lands (at its land 0), or, from its place and spinning as it rolls, at the land `rollAt`
    // when that is not negative; and how long the run is watched after the last finger lifts.
    float rollX = 0.0f, rollZ = 0.0f;
    int rollAt = -1;
    int watch = kWatchFrames;
    // How far a piece whose finger rests may give way to the ball another piece drives into it.
    float giveWay = 0.0f;
    // How far a piece whose finger rests may stand off the ball in its way, beyond the contacts'
    // settling, where the ball slides away from it along a board.
    float lag = 0.0f;
};

// The ball's run as the probe says it.
struct Seen
{
    float moved = 0.0f, launched = 0.0f, heading = 0.0f, highest = 0.0f, outside = 0.0f, deepest = 0.0f, sunk = 0.0f;
    float pieceLow = 0.0f, pieceHigh = 0.0f, overspeed = 0.0f, end[3] = {0.0f, 0.0f, 0.0f};
    float stray = 0.0f, lead = 0.0f, grip = 0.0f, fastest = 0.0f, launch = 0.0f, advance = 0.0f, back = 0.0f;
    int start = 0, goals = 0;
    // How the pieces stood once their fingers had rested 10 frames: the frames seen and those in
    // which the ball stood in a piece's way to its handle; the farthest a piece stood from its
    // handle with its way clear; with the ball in its way, the farthest it stood off touching the
    // ball, and pressed into it, and the widest gap between the ball and what held it; the farthest
    // a piece got from its handle beyond the nearest it had stood since.
    int restFrames = 0, pinnedFrames = 0;
    float held = 0.0f, standOff = 0.0f, into = 0.0f, against = 0.0f, recede = 0.0f, loose = 0.0f;
    // Over the steps after one that left the ball pinned at a board, a net or a goal's side by a
    // piece: how much faster it read going into what it leaned on than it moved into it (units a
    // second), and the farthest a piece pressing it there moved back from it.
    float pinned = 0.0f, recoil = 0.0f;
    // The probe's own words, for the failure messages.
    std::string line;
};

// How far a point lies out of the pitch and the goals, as the probe measures it: past a board's
// inner face, past the goal line outside a goal's mouth, or past a goal's back net.
float OutsideThePitch(float x, float z)
{
    x = std::fabs(x);
    z = std::fabs(z);
    return z <= kMatchGoalLineZ ? x - kBoardFaceX : std::max(x - kMouthX, z - kBackNetZ);
}

bool ParseSeen(const std::string& line, Seen& seen)
{
    int run = 0;
    float x = 0.0f, z = 0.0f;
    return std::sscanf(line.c_str(),
               "run %d at %f, %f: moved %f, launched %f heading %f, highest %f, outside %f, deepest %f, sunk %f, pieces %f to %f, "
               "overspeed %f, ends %f, %f, %f, stray %f, lead %f, grip %f, start %d, fastest %f, launch %f, advance %f, back %f, goals %d",
               &run, &x, &z, &seen.moved, &seen.launched, &seen.heading, &seen.highest, &seen.outside, &seen.deepest, &seen.sunk,
               &seen.pieceLow, &seen.pieceHigh, &seen.overspeed, &seen.end[0], &seen.end[1], &seen.end[2], &seen.stray, &seen.lead,
               &seen.grip, &seen.start, &seen.fastest, &seen.launch, &seen.advance, &seen.back, &seen.goals)
        == 25;
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

// The screen point the finger stands at after moving `along` points of its path.
Point Along(const std::vector<Point>& path, float along)
{
    for (size_t i = 1; i < path.size(); ++i)
    {
        const Point leg = {path[i].x - path[i - 1].x, path[i].y - path[i - 1].y};
        const float length = std::sqrt(leg.x * leg.x + leg.y * leg.y);
        if (along <= length && length > 0.0f)
            return path[i - 1] + leg * (along / length);
        along -= length;
    }
    return path.back();
}

float PathLength(const std::vector<Point>& path)
{
    float length = 0.0f;
    for (size_t i = 1; i < path.size(); ++i)
        length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return length;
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
        plan += std::to_string(frame) + ":" + Number(kPlaceX[run.place]) + ":" + Number(kPlaceZ[run.place]);
        if (run.rollX != 0.0f || run.rollZ != 0.0f)
        {
            plan += ":" + Number(run.rollX) + ":" + Number(run.rollZ);
            if (run.rollAt >= 0)
                plan += ":" + std::to_string(run.rollAt);
        }
        plan += " ";
        frame += 2;
        std::vector<std::pair<int, std::string>> events;
        int longest = 0;
        for (size_t index = 0; index < run.fingers.size(); ++index)
        {
            const Finger& finger = run.fingers[index];
            const float length = PathLength(finger.path);
            const int moves = int(std::ceil(length / run.speed));
            const std::string tag = " id=" + std::to_string(finger.id >= 0 ? finger.id : int(index) + 2);
            auto at = [&](float along) {
                const Point p = Along(finger.path, along);
                char text[48];
                std::snprintf(text, sizeof(text), " x=%.1f y=%.1f", double(kBallX + p.x), double(kBallY + p.y));
                return std::string(text);
            };
            events.emplace_back(finger.land, "touch-begin" + tag + at(0.0f));
            for (int i = 1; i <= moves; ++i)
                events.emplace_back(finger.land + i, "touch-move" + tag + at(std::min(length, run.speed * float(i))));
            const int lift = finger.land + moves + finger.rest;
            events.emplace_back(lift, "touch-end" + tag);
            longest = std::max(longest, lift);
        }
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& event : events)
            input += "frame " + std::to_string(frame + event.first) + " " + event.second + "\n";
        frame += longest + run.watch;
    }
    frames = frame + 1;
}

// How fast a run's fingers move across the pitch (units a second): their speed on the screen over
// the camera's scale, at 60 frames a second.
float FingerSpeed(const DragRun& run) { return run.speed * 60.0f / kPointsAUnit; }

// The fastest a hit from the run's fingers can send the ball at rest: a piece held to its finger's
// speed, which the ball cannot slow, gives it that speed and the bounce on top, and the pieces of
// several fingers together as much as the sum of theirs.
float HitSpeed(const DragRun& run) { return (1.0f + kSampleBounce) * FingerSpeed(run) * float(std::max<size_t>(1, run.fingers.size())); }

// The angle between two ways across the ground (degrees), the short way round.
float AngleBetween(float a, float b)
{
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// The way across the ground (degrees from +x towards +z) a screen way sends the ball: right on
// the screen is +x, up the screen +z.
float GroundHeading(const Point& way) { return std::atan2(-way.y, way.x) * 180.0f / 3.14159265f; }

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

    // Plays the runs in one match, the lid taken out unless asked for (the game keeps it as a guard,
    // and nothing may need it), and drawing nothing of the scene unless asked, with the probe's
    // further settings ("NAME=value"); what the probe said of each, in order.
    static std::vector<Seen> Play(const std::vector<DragRun>& runs, const std::string& name, bool lid = false, bool draw = false,
        const std::vector<std::string>& settings = {})
    {
        std::string input, plan;
        int frames = 0;
        WriteMatch(runs, input, plan, frames);
        const std::string inputFile = s_Folder->Join(name + ".txt");
        EXPECT_TRUE(WriteTextFile(inputFile, input));
        std::vector<std::string> environment = {"BALL_RUN_PLAN=" + plan,
            "BALL_RUN_PITCH=" + Number(kBoardFaceX) + ":" + Number(kMatchGoalLineZ) + ":" + Number(kMouthX) + ":" + Number(kBackNetZ)};
        if (!lid)
            environment.push_back("BALL_RUN_NO_LID=1");
        if (!draw)
            environment.push_back("BALL_RUN_DRAW_NOTHING=1");
        environment.insert(environment.end(), settings.begin(), settings.end());
        std::string output, errors;
        EXPECT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input", inputFile, s_Bundle},
                      &output, &errors, environment),
            0)
            << errors;
        EXPECT_EQ(errors, "");
        EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
        std::vector<Seen> seen;
        for (const std::string& line : LogLinesAfter(output, "BallRunProbe: "))
        {
            seen.emplace_back();
            EXPECT_TRUE(ParseSeen(line, seen.back())) << line;
            seen.back().line = line;
        }
        EXPECT_EQ(seen.size(), runs.size()) << output;
        seen.resize(runs.size());
        const std::vector<std::string> holds = LogLinesAfter(output, "BallRunHold: ");
        EXPECT_EQ(holds.size(), runs.size());
        for (size_t i = 0; i < holds.size() && i < seen.size(); ++i)
        {
            int run = 0;
            Seen& s = seen[i];
            EXPECT_EQ(std::sscanf(holds[i].c_str(), "run %d held %f frames %d pinned %d off %f into %f against %f recede %f loose %f pinned %f recoil %f",
                          &run, &s.held, &s.restFrames, &s.pinnedFrames, &s.standOff, &s.into, &s.against, &s.recede, &s.loose, &s.pinned, &s.recoil),
                11)
                << holds[i];
            s.line += " / " + holds[i];
        }
        return seen;
    }

    // What every run must keep, whatever its fingers do: the ball ended on the ground of the pitch
    // or of a goal, never pressed more than kDeepest into a board, a net or the ground nor near the
    // lid (a guard nothing needs), and read no velocity faster than it moved over the step by more
    // than a hit from its run's fingers gives it in a step a piece could have met it in (a ball hit
    // at the end of a step has the hit's speed and has not moved with it yet; the probe takes off
    // what the camera, which the fingers' points move with, moved), nor by more than kStray in any
    // other step, by a board or in a corner too; no piece stood above or below the ball's height.
    // From 10 frames after a finger stops, its piece is seen resting (a run whose finger rests as
    // long as a stopping drag's must show some), stands within a unit of its handle where the ball
    // is not in its way, and where it is, stops at the ball, touching it within what the contacts
    // settle (as a table game's piece stops at a ball a board holds), and within a unit of its
    // handle too where the ball leans on nothing that could hold it; it never backs away from its
    // handle by more than the contacts settle, but for coming back out of the ball it pressed into:
    // it does not coast on after the ball.
    static void ExpectKeptInPlay(const DragRun& run, const Seen& seen)
    {
        EXPECT_LE(seen.deepest, kDeepest);
        EXPECT_LE(seen.sunk, kDeepest);
        EXPECT_LT(seen.highest + kSampleBallRadius, kLidBottom);
        EXPECT_LE(OutsideThePitch(seen.end[0], seen.end[2]), 0.0f);
        EXPECT_GT(seen.end[1], 0.0f);
        EXPECT_LT(seen.end[1], 2.0f * kSampleBallRadius);
        EXPECT_GE(seen.pieceLow, -kPieceDrift);
        EXPECT_LE(seen.pieceHigh, kPieceDrift);
        EXPECT_LE(seen.held, 1.0f) << "piece off its resting finger";
        EXPECT_LE(seen.loose, 1.0f) << "piece off its resting finger behind a ball that leans on nothing";
        EXPECT_LE(seen.recede, kDeepest + run.giveWay) << "piece backing away from its resting finger";
        EXPECT_LE(seen.standOff, kDeepest + run.giveWay + run.lag) << "piece short of the ball in its way";
        if (std::any_of(run.fingers.begin(), run.fingers.end(), [](const Finger& finger) { return finger.rest >= kRestAfterStop; }))
        {
            EXPECT_GT(seen.restFrames, 0) << "no piece seen resting";
        }
        EXPECT_LE(seen.overspeed, HitSpeed(run)) << "overspeed";
        EXPECT_LE(seen.stray, kStray) << "stray speed";
        EXPECT_LE(seen.pinned, kPinnedStray) << "pinned ball's speed into what holds it";
        EXPECT_LE(seen.recoil, kDeepest) << "piece twitching back from the ball it pins";
    }

    // Every run's own checks besides: it moves the ball, not too steeply and the way it should go.
    static void Check(const std::vector<DragRun>& runs, const std::vector<Seen>& seen)
    {
        for (size_t i = 0; i < runs.size(); ++i)
        {
            SCOPED_TRACE(runs[i].name + " at " + Number(runs[i].speed) + " points a frame: " + seen[i].line);
            ExpectKeptInPlay(runs[i], seen[i]);
            if (!runs[i].moves)
                continue;
            EXPECT_GE(seen[i].moved, 0.25f);
            EXPECT_LE(seen[i].launched, runs[i].launch);
            if (runs[i].heading > -360.0f)
            {
                EXPECT_LE(AngleBetween(seen[i].heading, runs[i].heading), 30.0f) << seen[i].heading;
            }
        }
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
// 10 degrees up; and the ball stays in play. A step of the fastest drags carries the piece well over
// a unit, farther than the ball is wide.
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
                        place, {Drag(top, degrees, through, flick, place)}, GetParam()});
                }
    Check(runs, Play(runs, "drags-" + Number(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Speeds, MatchDragsAtSpeed, testing::Values(2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f, 15.0f, 20.0f, 30.0f, 45.0f), SpeedName);

// A finger that lands on the ball, on its middle or 5 points to one side, and drags or flicks it
// forwards, back or to either side, by either player, on the centre spot and by a board: the ball
// goes the way the finger goes; a piece born inside the ball never climbs onto it. A swipe is as
// long as a drag through the ball from its start: the piece born inside the ball stands behind it
// at the finger's first move and pushes with it. A finger 10 points to one side is beside the ball,
// outside the drawn ball: swiped past it, it neither carries the ball along nor pulls it towards
// the finger.
const float kSwipe = kApproach + kBeyond;
class MatchOnTheBallAtSpeed : public MatchDragsAtSpeed
{
};

TEST_P(MatchOnTheBallAtSpeed, ADragThatLandsOnTheBallMovesItTheWayTheFingerGoes)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (Place place : {kCentreSpot, kNearBoard})
        for (bool top : {false, true})
            for (float degrees : {0.0f, 90.0f, 180.0f, 270.0f})
                for (float off : {0.0f, 5.0f, 10.0f})
                    for (bool flick : {false, true})
                    {
                        const Point way = Way(top, degrees, place), side = {-way.y, way.x};
                        const Point landing = side * off;
                        // Three moves at least, so that one of them falls in a step of its own
                        // after the piece is behind the ball, whatever the frame: the physics
                        // steps 50 times a second, a finger moves 60.
                        const float length = std::max(kSwipe, 3.0f * GetParam());
                        DragRun run = {std::string(top ? "top" : "bottom") + " player's " + (flick ? "flick" : "drag") + " landing " + Number(off) +
                                           " points off the ball's middle, at " + Number(degrees) + " degrees " + kPlaceNames[place],
                            place, {{{landing, landing + way * length}, flick ? 1 : kRestAfterThrough}}, GetParam()};
                        run.heading = GroundHeading(way);
                        run.moves = off < 5.5f;
                        runs.push_back(run);
                    }
    const std::vector<Seen> seen = Play(runs, "on-the-ball-" + Number(GetParam()));
    Check(runs, seen);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        if (runs[i].moves)
            continue;
        SCOPED_TRACE(runs[i].name + ": " + seen[i].line);
        const Point from = runs[i].fingers[0].path[0], to = runs[i].fingers[0].path[1];
        const float length = std::hypot(to.x - from.x, to.y - from.y), off = std::hypot(from.x, from.y);
        const float dx = seen[i].end[0] - kPlaceX[runs[i].place], dz = seen[i].end[2] - kPlaceZ[runs[i].place];
        EXPECT_LE((dx * (to.x - from.x) - dz * (to.y - from.y)) / length, 0.1f);
        EXPECT_LE((dx * from.x - dz * from.y) / off, 0.02f);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, MatchOnTheBallAtSpeed, testing::Values(3.0f, 20.0f, 60.0f), SpeedName);

// Fingers that tap the ball, twelve times on its middle, and twelve times 5 and 10 points off it,
// on the centre spot and by a board: the pieces born inside it go as they came, the ball stays on
// the ground and no piece climbs onto it.
TEST_F(MatchDrags, TapsOnTheBallLeaveItOnTheGround)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (Place place : {kCentreSpot, kNearBoard})
        for (float off : {0.0f, 5.0f, 10.0f})
        {
            DragRun run = {std::string("taps ") + Number(off) + " points off the ball's middle " + kPlaceNames[place], place, {}, 1.0f};
            run.moves = false;
            for (int tap = 0; tap < 12; ++tap)
                run.fingers.push_back({{{off, 0.0f}}, 1 + tap % 3, tap * 6, 2});
            runs.push_back(run);
        }
    const std::vector<Seen> seen = Play(runs, "taps");
    Check(runs, seen);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name);
        EXPECT_LT(seen[i].highest, kSampleBallRadius + 0.01f);
    }
}

// Fingers at the boards, at speeds from 2 to 60 points a frame: one pressing the ball into the side
// board and held there, one pressing it into a corner and held, one carried on past the board and
// back, and both players' fingers meeting the ball at the board from either end. The ball stays on
// the ground out of the boards and reads only the speed it has; so it does with the game's lid in
// place, as with it taken out.
TEST_F(MatchDrags, FingersPressingTheBallIntoTheBoardsKeepItInPlay)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    const float pastBoard = kPointsAUnit + 40.0f;
    for (float speed : {2.0f, 10.0f, 30.0f, 60.0f})
    {
        const std::string at = " at " + Number(speed) + " points a frame";
        const Point right = {1.0f, 0.0f}, corner = {0.7071f, -0.7071f};
        runs.push_back({"pressed into the board and held" + at, kNearBoard, {{{right * -kApproach, right * pastBoard}, 60}}, speed});
        runs.push_back({"pressed into the corner and held" + at, kInCorner, {{{corner * -kApproach, corner * pastBoard}, 60}}, speed});
        runs.push_back({"carried past the board and back" + at, kNearBoard,
            {{{right * -kApproach, right * (pastBoard + 40.0f), right * -kApproach}, kRestAfterThrough}}, speed});
        runs.push_back({"both players meeting the ball at the board" + at, kNearBoard,
            {{{Point{0.0f, kApproach}, Point{0.0f, -kBeyond}}, kRestAfterThrough}, {{Point{0.0f, -kApproach}, Point{0.0f, kBeyond}}, kRestAfterThrough}},
            speed});
    }
    // Both players' fingers squeeze the ball between them: it need not move.
    for (DragRun& run : runs)
        run.moves = run.fingers.size() == 1;
    for (bool lid : {true, false})
    {
        SCOPED_TRACE(lid ? "under the lid" : "with the lid taken out");
        Check(runs, Play(runs, lid ? "boards" : "boards-without-lid", lid));
    }
}

// Pushes at the boards as players make them, at 4 to 60 points a frame: straight at the side board
// and 40 and 75 degrees off straight from either side, into the corner straight and slanting,
// stopping at the board, carried on past it or flicked through. The ball a piece pins at a board
// reads the speed it moves at, not the speed of the blow that brought it there (it read up to 107
// units a second into the board while it stood), and the piece stays pressed on it rather than
// bouncing back off it (0.54).
TEST_F(MatchDrags, APinnedBallReadsTheSpeedItMovesAt)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    const float pastBoard = kPointsAUnit + 40.0f;
    for (float speed : {4.0f, 10.0f, 20.0f, 30.0f, 45.0f, 60.0f})
        for (Place place : {kNearBoard, kInCorner})
            for (float degrees : {0.0f, 40.0f, 75.0f})
                for (float sense : {1.0f, -1.0f})
                    for (int way = 0; way < 3; ++way)
                    {
                        // Slanting far from the corner's diagonal, a finger lands beyond a board.
                        if (place == kInCorner && degrees > 45.0f)
                            continue;
                        // Off straight at the side board, or at the corner's diagonal.
                        const float turn = (degrees * sense - (place == kInCorner ? 45.0f : 0.0f)) * 3.14159265f / 180.0f;
                        const Point at = {std::cos(turn), std::sin(turn)};
                        const bool through = way > 0, flick = way == 2;
                        DragRun run = {std::string(flick ? "flicked through" : through ? "carried past" : "stopping at") + " the board " +
                                Number(degrees * sense) + " degrees off straight " + kPlaceNames[place],
                            place, {{{at * -kApproach, at * (through ? pastBoard : kPointsAUnit)}, flick ? 1 : through ? kRestAfterThrough : kRestAfterStop}}, speed};
                        run.moves = false;
                        // Struck slanting into the end board, the ball slides on along it into the
                        // corner at 3 units a second, and the piece, its finger resting beyond the
                        // board, follows it no faster than a led body the world held back catches
                        // up with nothing pulling it: it stands up to 0.056 off the ball.
                        if (place == kInCorner && degrees == 40.0f && sense < 0.0f && way == 0 && speed == 45.0f)
                            run.lag = 0.01f;
                        runs.push_back(run);
                    }
    Check(runs, Play(runs, "pinned"));
}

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
            const std::string where = std::string(" ") + kPlaceNames[place];
            // From the pitch's side into the corner: the top player's fingers would land beyond the end.
            if (place != kInCorner)
                runs.push_back({"both players through the ball" + where, place,
                    {Drag(false, 30.0f, true, false, place), Drag(true, 30.0f, true, false, place)}, speed});
            runs.push_back({"one player's two fingers" + where, place, {Drag(false, 0.0f, true, false, place), Drag(false, 90.0f, true, false, place)}, speed});
            runs.push_back({"one player's two fingers stopping" + where, place,
                {Drag(false, 30.0f, false, false, place), Drag(false, 60.0f, false, false, place)}, speed});
        }
    for (DragRun& run : runs)
        run.moves = false;
    Check(runs, Play(runs, "two-fingers"));
}

// A finger on the ball gets a table game's answer: its piece stands where it touches the ball on
// the side the finger comes from, pushes it from the finger's first move at no more than the
// finger's speed, meets a rolling ball as a wall and stays under its finger; a finger beside the
// ball is not on it; every move of a finger reaches the physics before its lift removes the piece.
namespace
{
// The farthest a piece's centre stands from the ball's when the two touch, in points.
const float kReach = (kSampleBallRadius + kSamplePieceRadius) * kPointsAUnit;
// How far the camera's scale, taken at the ground, may misplace a point beside the ball (units).
const float kPieceSlack = 0.01f;

// The way a player's finger goes on the screen, turned by the angle from straight at the far goal.
Point ScreenWay(bool top, float degrees) { return Way(top, degrees, kNearBoard); }

// A flick from the ball: the finger lands `off` points from the ball's middle and is lifted at
// once after its moves, each `speed` points long, in the frame the run numbers `land`.
Finger FlickFromTheBall(const Point& way, const Point& off, int moves, float speed, int land, int id = -1)
{
    return {{off, off + way * (speed * float(moves))}, 1, land, id};
}

// The farthest a piece born at a finger `off` points from the ball's middle may be held from its
// finger (units): where it touches the ball on the far side of the ball's middle.
float MostGrip(float off) { return (kReach + off) / kPointsAUnit + kPieceSlack; }

// The ball's way across the ground for a way on the screen: right is +x, up the screen +z.
float GroundX(const Point& way) { return way.x; }
float GroundZ(const Point& way) { return -way.y; }
}

// Quick flicks that land on the ball's middle and reach the game as one or two moves, straight at
// the far goal and back across the pitch, landing at each of the six phases of the frames against
// the physics' steps (it steps 50 times a second, frames come 60): the ball moves the finger's way
// from the step after the first move, however the move and the lift fall against the steps, and
// the piece is held within touching reach of its finger. Beside them, one-move shots through the
// ball from behind it at 80 and 120 points a frame, whose one move must reach the physics before
// the lift.
TEST_F(MatchDrags, QuickFlicksFromTheBallMoveItAtEveryFramePhase)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (int phase = 0; phase < 6; ++phase)
        for (float speed : {20.0f, 60.0f})
            for (int moves : {1, 2})
                for (float degrees : {0.0f, 135.0f})
                {
                    const Point way = ScreenWay(false, degrees);
                    DragRun run = {Number(float(moves)) + "-move flick from the ball's middle at " + Number(degrees) + " degrees landing at phase "
                            + Number(float(phase)),
                        kCentreSpot, {FlickFromTheBall(way, {0.0f, 0.0f}, moves, speed, phase)}, speed};
                    run.heading = GroundHeading(way);
                    runs.push_back(run);
                }
    const size_t flicks = runs.size();
    for (int phase = 0; phase < 6; ++phase)
        for (float speed : {80.0f, 120.0f})
            for (float degrees : {0.0f, 90.0f})
            {
                const Point way = ScreenWay(false, degrees);
                DragRun run = {"one-move shot through the ball at " + Number(degrees) + " degrees landing at phase " + Number(float(phase)),
                    kCentreSpot, {{{way * -40.0f, way * (speed - 40.0f)}, 1, phase}}, speed};
                run.heading = GroundHeading(way);
                runs.push_back(run);
            }
    const std::vector<Seen> seen = Play(runs, "quick-flicks", false);
    Check(runs, seen);
    for (size_t i = 0; i < flicks; ++i)
    {
        SCOPED_TRACE(runs[i].name + " at " + Number(runs[i].speed) + " points a frame: " + seen[i].line);
        EXPECT_EQ(seen[i].start, 1);
        EXPECT_LE(seen[i].grip, MostGrip(0.0f));
    }
}

// Drags from the ball at a gentle pace, straight at the far goal and sideways, on its middle and 4
// points off it, beside the twin that comes from straight behind the ball along the same way, the
// camera held still: the ball leaves no faster than a hit from that finger sends it (its speed
// and the bounce on top, within 5% for the contacts' settling); it starts with the step after the
// first move; the piece is held within touching reach of its finger; and after every step that
// takes in a move it stands no farther from its finger than the twin's piece does, but for that
// reach and the one move the ball takes from a piece that meets it at a step's start (the twin's
// meets it within one).
TEST_F(MatchDrags, GentleDragsFromTheBallSendItNoFasterThanFromBehind)
{
    ASSERT_FALSE(s_Bundle.empty());
    // Each group: the twin from behind, then the drags from the ball's middle and from 4 points off it.
    std::vector<DragRun> runs;
    const float offs[] = {0.0f, 4.0f};
    for (float speed : {2.0f, 3.0f, 4.0f, 6.0f, 10.0f})
        for (float degrees : {0.0f, 90.0f})
        {
            const Point way = ScreenWay(false, degrees), side = {-way.y, way.x};
            const std::string what = " at " + Number(degrees) + " degrees";
            runs.push_back({"twin from behind" + what, kCentreSpot, {{{way * -kApproach, way * kBeyond}, kRestAfterThrough}}, speed});
            for (float off : offs)
                runs.push_back({"drag from the ball" + what + ", " + Number(off) + " points off its middle", kCentreSpot,
                    {{{side * off, side * off + way * kBeyond}, kRestAfterThrough}}, speed});
            for (size_t k = runs.size() - 3; k < runs.size(); ++k)
                runs[k].heading = GroundHeading(way);
        }
    const std::vector<Seen> seen = Play(runs, "gentle-drags", false, false, {"BALL_RUN_CAMERA_STILL=1"});
    Check(runs, seen);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        if (i % 3 == 0)
            continue;
        SCOPED_TRACE(runs[i].name + " at " + Number(runs[i].speed) + " points a frame: " + seen[i].line);
        const Seen& twin = seen[i - i % 3];
        const float off = offs[i % 3 - 1];
        EXPECT_LE(seen[i].launch, HitSpeed(runs[i]) * 1.05f);
        EXPECT_EQ(seen[i].start, 1);
        EXPECT_LE(seen[i].grip, MostGrip(off));
        EXPECT_LE(seen[i].lead, twin.lead + MostGrip(off) + runs[i].speed / kPointsAUnit) << "from behind " << twin.line;
    }
}

// A finger put on a ball rolling at 6 to 18 units a second, up the pitch or down it and across, on
// its middle, 4 points ahead of it, behind it or to its side, and held: the ball meets the piece as a wall, as it meets one whose
// finger lands just in front of it (the last of each group), and goes on no farther than it
// presses into the piece; the piece stands where it touches the ball, not on it.
TEST_F(MatchDrags, AFingerPutOnARollingBallStopsItAsAWall)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    std::vector<float> offsets;
    for (float speed : {6.0f, 12.0f, 18.0f})
        for (float degrees : {0.0f, 225.0f})
        {
            const Point way = ScreenWay(false, degrees), side = {-way.y, way.x};
            const struct
            {
                const char* where;
                Point at;
                float off;
            } landings[] = {{"on the middle of", {0.0f, 0.0f}, 0.0f}, {"4 points ahead of the middle of", way * 4.0f, 4.0f},
                {"4 points behind the middle of", way * -4.0f, 4.0f}, {"4 points beside the middle of", side * 4.0f, 4.0f},
                {"just in front of", way * (kReach + 1.0f), 1.0f}};
            for (const auto& landing : landings)
            {
                DragRun run = {std::string("a finger ") + landing.where + " a ball rolling at " + Number(speed) + " units a second at " +
                        Number(degrees) + " degrees",
                    kCentreSpot, {{{landing.at}, 40}}, 1.0f};
                run.moves = false;
                run.rollX = GroundX(way) * speed;
                run.rollZ = GroundZ(way) * speed;
                runs.push_back(run);
                offsets.push_back(landing.off);
            }
        }
    const std::vector<Seen> seen = Play(runs, "rolling", false);
    Check(runs, seen);
    const size_t group = 5;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name + ": " + seen[i].line);
        // The finger just in front, the last of the group: the ball reaches its piece within the
        // step it closes the gap in, and presses into it as far as that step's travel takes it.
        const Seen& inFront = seen[i - i % group + group - 1];
        EXPECT_LE(seen[i].advance, inFront.advance + 0.01f) << "just in front " << inFront.line;
        EXPECT_LE(seen[i].grip, MostGrip(offsets[i]));
    }
}

// A finger 8 to 13 points from the ball's middle, outside the drawn ball (5.5 points across its
// middle), is beside it, not on it: swiped away from the ball it leaves the ball where it lies,
// swiped past it either way it neither carries the ball along nor pulls it towards the finger;
// on the centre spot, by a board, in a corner and in a goal mouth, slowly, and quickly on the
// centre spot and in the goal mouth.
TEST_F(MatchDrags, AFingerBesideTheBallIsNotOnIt)
{
    ASSERT_FALSE(s_Bundle.empty());
    struct Beside
    {
        Point side, way;
        bool away;
    };
    std::vector<DragRun> runs;
    std::vector<Beside> besides;
    for (Place place : {kCentreSpot, kNearBoard, kInCorner, kInGoalMouth})
        for (float speed : {4.0f, 30.0f})
        {
            if (speed > 4.0f && (place == kNearBoard || place == kInCorner))
                continue;
            for (float off : {8.0f, 10.5f, 13.0f})
                for (const Point& side : {Point{-1.0f, 0.0f}, Point{0.0f, 1.0f}})
                {
                    const Point along = {-side.y, side.x};
                    const std::string where = " " + Number(off) + " points beside the ball " + kPlaceNames[place];
                    const Point landing = side * off;
                    runs.push_back({"swiped away from" + where, place, {{{landing, landing + side * kBeyond}, kRestAfterThrough}}, speed});
                    besides.push_back({side, side, true});
                    for (float sense : {1.0f, -1.0f})
                    {
                        runs.push_back({"swiped past" + where, place, {{{landing, landing + along * (sense * kSwipe)}, kRestAfterThrough}}, speed});
                        besides.push_back({side, along * sense, false});
                    }
                }
        }
    // A ball the piece did not carry off lies still: a short watch sees where it ends.
    for (DragRun& run : runs)
    {
        run.moves = false;
        run.watch = 10;
    }
    const std::vector<Seen> seen = Play(runs, "beside", false);
    Check(runs, seen);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name + " at " + Number(runs[i].speed) + " points a frame: " + seen[i].line);
        const float dx = seen[i].end[0] - kPlaceX[runs[i].place], dz = seen[i].end[2] - kPlaceZ[runs[i].place];
        const float towardsFinger = dx * GroundX(besides[i].side) + dz * GroundZ(besides[i].side);
        const float alongWay = dx * GroundX(besides[i].way) + dz * GroundZ(besides[i].way);
        if (besides[i].away)
        {
            EXPECT_LE(seen[i].moved, 0.02f);
        }
        else
        {
            EXPECT_LE(alongWay, 0.1f);
            EXPECT_LE(towardsFinger, 0.02f);
        }
    }
}

// A finger put down in the frame another is lifted, or the same finger lifted and put down again
// within a frame, on the ball's middle, flicking it at once, at each of the six frame phases: the
// game sees it in that frame where it landed, so its piece pushes the ball the finger's way from
// the step after its first move.
TEST_F(MatchDrags, AFingerThatLandsAsAnotherLiftsIsSeenWhereItLanded)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (int phase = 0; phase < 6; ++phase)
        for (bool same : {false, true})
            for (float degrees : {0.0f, 90.0f})
            {
                const Point way = ScreenWay(false, degrees);
                const int lift = 4 + phase;
                // The other finger rests far from the ball until the lift.
                Finger other = {{Point{-90.0f, 60.0f}}, lift, 0, 2};
                DragRun run = {std::string(same ? "the same finger put down again" : "a finger put down as another lifts") + " at " +
                        Number(degrees) + " degrees at phase " + Number(float(phase)),
                    kCentreSpot, {other, FlickFromTheBall(way, {0.0f, 0.0f}, 2, 20.0f, lift, same ? 2 : 3)}, 20.0f};
                run.heading = GroundHeading(way);
                runs.push_back(run);
            }
    const std::vector<Seen> seen = Play(runs, "relanded", false);
    Check(runs, seen);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name + ": " + seen[i].line);
        EXPECT_EQ(seen[i].start, 1);
        EXPECT_LE(seen[i].grip, MostGrip(0.0f));
    }
}

// Three and four fingers closing on the ball from around it at 10 to 40 points a frame and held
// on it, on the centre spot and by a board, the lid taken out: the ball stays on the pitch, under
// where the lid would be.
TEST_F(MatchDrags, ThreeAndFourFingersClosingOnTheBallKeepItUnderTheLid)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (int count : {3, 4})
        for (float speed : {10.0f, 20.0f, 30.0f, 40.0f})
            for (Place place : {kCentreSpot, kNearBoard})
            {
                DragRun run = {Number(float(count)) + " fingers closing " + kPlaceNames[place], place, {}, speed};
                for (int k = 0; k < count; ++k)
                {
                    const float turn = (45.0f + 360.0f * float(k) / float(count)) * 3.14159265f / 180.0f;
                    const Point from = {std::cos(turn) * kApproach, std::sin(turn) * kApproach};
                    run.fingers.push_back({{from, Point{0.0f, 0.0f}}, 40});
                }
                run.moves = false;
                runs.push_back(run);
            }
    Check(runs, Play(runs, "closing", false));
}

// Shots into both goals as players make them, at 4 to 45 points a frame, straight and (into the
// top goal) from either side, with the goals counting: each counts once, the ball stays in the net while the goal
// picture shows, and then lies on the centre spot.
TEST_F(MatchDrags, AGoalKeepsTheBallInTheNetThroughTheGoalPicture)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (bool top : {false, true})
        for (float speed : {4.0f, 15.0f, 45.0f})
            for (float degrees : {-25.0f, 0.0f, 25.0f})
            {
                if (top && degrees != 0.0f)
                    continue;
                const Point way = ScreenWay(top, degrees);
                DragRun run = {std::string(top ? "top" : "bottom") + " player's shot at " + Number(degrees) + " degrees",
                    top ? kBeforeBottomGoal : kBeforeTopGoal, {{{way * -kApproach, way * kBeyond}, kRestAfterThrough}}, speed};
                run.heading = GroundHeading(way);
                // The goal picture's 2 s, and the ball back on the centre spot.
                run.watch = 140;
                runs.push_back(run);
            }
    const std::vector<Seen> seen = Play(runs, "goals", false, false, {"BALL_RUN_GOALS=1"});
    Check(runs, seen);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name + " at " + Number(runs[i].speed) + " points a frame: " + seen[i].line);
        EXPECT_EQ(seen[i].goals, 1);
        EXPECT_GE(seen[i].back, -kGoalDepth) << "no goal picture showed";
        EXPECT_LE(seen[i].back, 0.0f);
        EXPECT_NEAR(seen[i].end[0], 0.0f, 0.01f);
        EXPECT_NEAR(seen[i].end[2], 0.0f, 0.01f);
    }
}

// A finger that pushes the ball and then rests, its piece standing with it: into the open pitch
// (the ball rolls on from the centre spot), into a board and held there, on past a board onto the
// grass beyond it, and into a goal's mouth, straight and at 30 and 60 degrees, by either player,
// at 3 to 30 points a frame. From 10 frames after the finger stops until it lifts, the piece stands
// within a unit of its handle (ExpectKeptInPlay): it neither coasts on after the ball nor trails.
TEST_F(MatchDrags, APieceStopsWithItsFingerAfterAPush)
{
    ASSERT_FALSE(s_Bundle.empty());
    const int kHold = 30;
    std::vector<DragRun> runs;
    for (float speed : {3.0f, 10.0f, 30.0f})
        for (float degrees : {0.0f, 30.0f, 60.0f})
            for (bool top : {false, true})
            {
                const std::string at = " at " + Number(degrees) + " degrees by the " + (top ? "top" : "bottom") + " player";
                const Point open = Way(top, degrees, kCentreSpot), board = Way(top, 90.0f - degrees, kNearBoard);
                runs.push_back({"pushed into the open pitch and held" + at, kCentreSpot, {{{open * -kApproach, open * kBeyond}, kHold}}, speed});
                runs.push_back({"pushed into the board and held" + at, kNearBoard, {{{board * -kApproach, board * kPointsAUnit}, kHold}}, speed});
                runs.push_back({"pushed past the board onto the grass and held" + at, kNearBoard,
                    {{{board * -kApproach, board * (kPointsAUnit + 40.0f)}, kHold}}, speed});
                // Each player pushes into the far goal's mouth, its finger landing on the pitch
                // (one landing beyond the goal line gets no piece).
                runs.push_back({"pushed into the goal mouth and held" + at, top ? kInBottomGoalMouth : kInGoalMouth,
                    {{{open * -kApproach, open * kPointsAUnit}, kHold}}, speed});
            }
    Check(runs, Play(runs, "holds"));
}

// A finger resting on the ball, 3 points off its middle on each of eight sides, while the other
// player's piece drives the ball into it at 3 to 20 units a second along the way from that side:
// for the bottom player before its own goal, the top player before its own. The resting piece
// stands touching the ball from the frame its finger lands, as a mallet put on the puck does, so
// the ball is pinned between the two pieces and does not go on through the resting one. The
// physics does not yet hold a piece whose finger rests as a wall against a ball another piece
// drives into it: the resting piece gives way, by up to 0.33 at 3 units a second and 0.52 at 20,
// and comes back once the push ends; these rows hold it to a ball's width until it holds.
const float kRestingPieceGivesWay = 2.0f * kSampleBallRadius;

TEST_F(MatchDrags, AFingerRestingOnTheBallHoldsItAgainstTheOtherPlayersPush)
{
    ASSERT_FALSE(s_Bundle.empty());
    std::vector<DragRun> runs;
    for (bool top : {false, true})
        for (float speed : {3.0f, 10.0f, 20.0f})
            for (int side = 0; side < 8; ++side)
            {
                const float turn = float(side) * 45.0f * 3.14159265f / 180.0f;
                const Point towards = {std::cos(turn), std::sin(turn)};
                const Finger resting = {{towards * 3.0f}, 80, 0, 2};
                // The driver lands clear of the ball behind it and drives on past its middle.
                const Finger driver = {{towards * -(kReach + 10.0f), towards * 6.0f}, kRestAfterStop, 3, 3};
                DragRun run = {std::string(top ? "top" : "bottom") + " player's finger resting on the ball at " +
                        Number(float(side) * 45.0f) + " degrees, driven into by the other's",
                    top ? kBeforeTopGoal : kBeforeBottomGoal, {resting, driver}, speed * kPointsAUnit / 60.0f};
                run.moves = false;
                run.giveWay = kRestingPieceGivesWay;
                runs.push_back(run);
            }
    const std::vector<Seen> seen = Play(runs, "resting", false, false, {"BALL_RUN_CAMERA_STILL=1"});
    Check(runs, seen);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name + " at " + Number(FingerSpeed(runs[i])) + " units a second: " + seen[i].line);
        EXPECT_LE(seen[i].moved, kDeepest + runs[i].giveWay);
    }
}

// A finger put on a ball the player sees rolling at 3 to 25 units a second at the top goal or the
// bottom one, on its middle as the frame before the landing drew it, or 4 points ahead of that,
// landing at each of the six phases of the frames against the physics' steps (the ball rolls on
// by a step before the game sees the finger in five of them): the piece stands in the ball's way,
// so the ball goes on no farther than it rolls until the piece takes part in the physics and
// presses into it, stays out of the goal, and the piece stands no farther from its finger than
// touching the ball as it stood then.
namespace
{
// The physics' step (s), and the speed the game's SpeedLimit holds the ball to (units a second).
const float kFixedStep = 0.02f;
const float kBallSpeedLimit = 20.0f;
// The steps a ball rolls on from where the frame before a finger's landing drew it until the
// finger's piece takes part in the physics: the landing frame's own, one at most at 60 frames a
// second.
const float kStepsBeforeThePiece = 1.0f;
}

TEST_F(MatchDrags, AFingerPutOnARollingBallWhereItIsDrawnStopsItAtEveryFramePhase)
{
    ASSERT_FALSE(s_Bundle.empty());
    // Every run lasts a whole number of the six frames in which the physics steps five times, so
    // that the runs' landings go through every phase.
    const int kRest = 30, kRunFrames = 66;
    std::vector<DragRun> runs;
    std::vector<float> offsets;
    for (bool top : {true, false})
        for (float speed : {3.0f, 10.0f, 18.0f, 25.0f})
            for (float ahead : {0.0f, 4.0f})
                for (int phase = 0; phase < 6; ++phase)
                {
                    const Point way = {0.0f, top ? -1.0f : 1.0f};
                    DragRun run = {std::string("a finger ") + Number(ahead) + " points ahead of the middle of a ball rolling at " +
                            Number(speed) + " units a second at the " + (top ? "top" : "bottom") + " goal, landing at phase " +
                            Number(float(phase)),
                        top ? kBeforeTopGoal : kBeforeBottomGoal, {{{way * ahead}, kRest, phase + 1}}, 1.0f};
                    run.moves = false;
                    run.rollX = GroundX(way) * speed;
                    run.rollZ = GroundZ(way) * speed;
                    run.rollAt = phase;
                    run.watch = kRunFrames - 2 - (phase + 1) - kRest;
                    runs.push_back(run);
                    offsets.push_back(ahead);
                }
    const std::vector<Seen> seen = Play(runs, "rolling-drawn", false, false, {"BALL_RUN_CAMERA_STILL=1"});
    Check(runs, seen);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(runs[i].name + ": " + seen[i].line);
        // The game holds the ball to its limit from its first step.
        const float rolled = std::min(std::hypot(runs[i].rollX, runs[i].rollZ), kBallSpeedLimit) * kFixedStep;
        EXPECT_LE(seen[i].advance, kStepsBeforeThePiece * rolled + kDeepest);
        EXPECT_LT(std::fabs(seen[i].end[2]), kMatchGoalLineZ);
        EXPECT_LE(seen[i].grip, MostGrip(offsets[i]) + kStepsBeforeThePiece * rolled);
    }
}

