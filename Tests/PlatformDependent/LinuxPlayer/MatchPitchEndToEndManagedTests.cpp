// The match's pitch played by touch in the real halvo-player: a tap on the menu's play button opens
// the match, where a finger dragged across the pitch makes a piece that pushes the ball; a probe of
// the tests, added to the match through the data builder's test options, says where the ball stands
// at the start and at the quit.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The frames of the run: play is tapped at frame 10 and the match is up by frame 14; the finger
// lands left of the ball at frame 20, sweeps right through the ball's spot over 40 frames, rests and lifts at frame 90; the ball
// has rolled towards the right-hand board by the last frame.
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

    // The ball waited on the centre spot and was pushed towards the right-hand board.
    std::vector<std::string> reports = LinesAfter(output, "BallWatcher: ");
    ASSERT_EQ(reports.size(), 2u) << output;
    EXPECT_EQ(reports[0].substr(0, reports[0].find(" (Filename:")), "start at 0.000, 0.250, 0.000");
    EXPECT_GT(BallX(reports[1]), 2.0f) << reports[1];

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
