// Scripts' GUI passes in the real halvo-player, on the sample bundle with a test script added to it
// through the data builder's test options.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using ScriptGUIEndToEndTest = ProbedSampleTest;

// A touch down and up reaches the script's OnGUI as a mouse-down then a mouse-up at the GUI point,
// whose origin is the screen's top left (scripts' touches count from the bottom left), and every
// pass of the run hands the script's controls the same IDs. The passes run with the built-in skin
// the bundle stores.
TEST_F(ScriptGUIEndToEndTest, ATouchReachesOnGUIAsMouseDownThenUpAtTheGUIPointWithStableControlIDs)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:GUIRecorder"}));
    std::string output;
    // The start-up scene hands over to the menu, where the recorder lives, in the first frames.
    ASSERT_EQ(RunPlayer(40,
                  "frame 20 touch-begin id=1 x=40 y=400\n"
                  "frame 24 touch-end id=1\n",
                  output),
        0)
        << output;

    const std::vector<std::string> seen = LogLinesAfter(output, "GUIRecorder: ");
    ASSERT_EQ(seen.size(), 3u) << output;
    const std::string& summary = seen.back();
    // "<passes> passes, controls <a> and <b>, changed in <n>, skin <name>"
    const size_t controlsAt = summary.find(" passes, controls ");
    ASSERT_NE(controlsAt, std::string::npos) << summary;
    const size_t changedAt = summary.find(", changed in ");
    ASSERT_NE(changedAt, std::string::npos) << summary;
    const std::string controls = summary.substr(controlsAt + 18, changedAt - controlsAt - 18);
    EXPECT_EQ(summary.substr(changedAt), ", changed in 0, skin GameSkin/GameSkin.guiskin");
    // A layout and a repaint pass every frame the recorder was there, besides the events' passes.
    EXPECT_GE(std::atoi(summary.c_str()), 2 * 30) << summary;

    // At the window point the input file gave, whose origin is the top left as the GUI's is.
    EXPECT_EQ(seen[0], "MouseDown at 40, 400, controls " + controls) << output;
    EXPECT_EQ(seen[1], "MouseUp at 40, 400, controls " + controls) << output;
}

// The window layer takes its turn at every event in the player: a window-focus request a script
// makes is spent at the next press, before any script sees the press.
TEST_F(ScriptGUIEndToEndTest, AWindowFocusRequestIsSpentAtTheNextPress)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:WindowFocusProbe"}));
    std::string output;
    ASSERT_EQ(RunPlayer(30,
                  "frame 20 touch-begin id=1 x=40 y=400\n"
                  "frame 24 touch-end id=1\n",
                  output),
        0)
        << output;
    EXPECT_EQ(LogLinesAfter(output, "WindowFocusProbe: "),
        (std::vector<std::string>{"asked for window 5", "at the press the request is -1"}))
        << output;
}

// A script's button pressed and released by a touch clicks once, and a touch beside it does
// nothing; the frame after shows the probe's backdrop, its picture fitted into a tall rectangle
// and the button's face saying it was clicked, as the golden from our own run (the screenshot's
// tolerance: its 16-bit surface rounds every channel).
TEST_F(ScriptGUIEndToEndTest, AButtonPressedByATouchClicksAndTheFrameShowsItWithTheDrawnPicture)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:GUIButtonProbe"}));
    const std::string screenshot = m_Folder.Join("frame.png");
    std::string output;
    ASSERT_EQ(RunPlayer(40,
                  "frame 20 touch-begin id=1 x=160 y=390\n"
                  "frame 24 touch-end id=1\n"
                  "frame 28 touch-begin id=2 x=160 y=150\n"
                  "frame 30 touch-end id=2\n",
                  output, {"--screenshot", screenshot}),
        0)
        << output;
    EXPECT_EQ(LogLinesAfter(output, "GUIButtonProbe: "), std::vector<std::string>{"click 1"}) << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;

    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ScriptButtonAndPicture.png", OpaqueRGBAPixels(file), file.width,
        file.height, kScreenshotTolerance));
}
}
