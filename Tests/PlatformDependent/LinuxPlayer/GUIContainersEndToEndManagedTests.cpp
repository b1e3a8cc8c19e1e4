// Sliders, scroll views and windows in the real halvo-player, headless with the fixed clock and
// scripted touches and wheel turns: the showcase's panel and a probe of the tests' own, each
// against a golden from our own runs (the screenshot's tolerance: its 16-bit surface rounds
// every channel).
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using GUIContainersEndToEndTest = ProbedSampleTest;

// The panel in the showcase's upper third: dragging the slider's thumb sets the camera's field of
// view, a press on the list's scrollbar track below its thumb pages the list, a drag by the
// window's title moves it, and a wheel turn where the last finger left the pointer scrolls the
// list on. None of these touches leaves the showcase, which a touch off the panel does.
TEST_F(GUIContainersEndToEndTest, TheShowcasePanelAnswersItsTouchesAndTheWheel)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({}, true));
    const std::string screenshot = m_Folder.Join("panel.png");
    std::string output;
    ASSERT_EQ(RunPlayer(80,
                  // The thumb stands at 87 to 99 for the camera's 60 degrees, 1.725 pixels a degree.
                  "frame 40 touch-begin id=1 x=92 y=66\n"
                  "frame 42 touch-move id=1 x=100 y=66\n"
                  "frame 44 touch-move id=1 x=118 y=66\n"
                  "frame 46 touch-end id=1\n"
                  // The vertical scrollbar's track, below its thumb: a page of 0.9 of the 72 shown.
                  "frame 50 touch-begin id=2 x=300 y=130\n"
                  "frame 52 touch-end id=2\n"
                  // The window's title, 18 right and 10 below its corner.
                  "frame 56 touch-begin id=3 x=200 y=44\n"
                  "frame 58 touch-move id=3 x=190 y=80\n"
                  "frame 60 touch-move id=3 x=180 y=110\n"
                  "frame 62 touch-end id=3\n"
                  "frame 66 wheel dy=1\n",
                  output, {"--screenshot", screenshot}),
        0)
        << output;
    EXPECT_EQ(LogLinesAfter(output, "ShowcasePanel: "),
        (std::vector<std::string>{"field of view 64.6", "field of view 75.1", "list scrolled to 0, 64.8", "window at 172, 70",
            "window at 162, 100", "list scrolled to 0, 84.8"}))
        << output;
    EXPECT_EQ(output.find("Menu: level 1 loaded"), std::string::npos) << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    // The panel's third of the frame.
    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    ASSERT_EQ(file.width, 320);
    std::vector<uint8_t> pixels = OpaqueRGBAPixels(file);
    pixels.resize(size_t(file.width) * 160 * 4);
    EXPECT_TRUE(
        MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcasePanel.png", pixels, file.width, 160, kScreenshotTolerance));

    // A touch on the panel stays there; the next one, off it, opens the menu.
    ASSERT_EQ(RunPlayer(30,
                  "frame 10 touch-begin id=1 x=60 y=120\n"
                  "frame 12 touch-end id=1\n"
                  "frame 16 touch-begin id=2 x=160 y=300\n"
                  "frame 18 touch-end id=2\n",
                  output),
        0)
        << output;
    const std::vector<std::string> loaded = LogLinesAfter(output, "Menu: level 1 loaded at t = ");
    ASSERT_EQ(loaded.size(), 1u) << output;
    // At the end of the frame of the touch off the panel.
    EXPECT_NEAR(std::atof(loaded[0].c_str()), 16.0 / 60.0, 0.02) << loaded[0];
}

// Two overlapping windows and a scroll view: a press in the back window's own part brings it to
// the front, a drag by the front one's title moves it, a wheel turn scrolls the list under the
// pointer and a window's button clicks; the frame shows the list scrolled and window B in front,
// focused.
TEST_F(GUIContainersEndToEndTest, WindowsTakeTheirTouchesFrontFirstOverAScrollView)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:GUIContainersProbe"}));
    const std::string screenshot = m_Folder.Join("windows.png");
    std::string output;
    ASSERT_EQ(RunPlayer(50,
                  "frame 20 touch-begin id=1 x=250 y=380\n"
                  "frame 22 touch-end id=1\n"
                  "frame 26 touch-begin id=2 x=60 y=240\n"
                  "frame 28 touch-move id=2 x=40 y=260\n"
                  "frame 30 touch-end id=2\n"
                  "frame 34 touch-begin id=3 x=100 y=100\n"
                  "frame 36 touch-end id=3\n"
                  "frame 38 wheel dy=3\n"
                  "frame 42 touch-begin id=4 x=200 y=350\n"
                  "frame 44 touch-end id=4\n",
                  output, {"--screenshot", screenshot}),
        0)
        << output;
    EXPECT_EQ(LogLinesAfter(output, "GUIContainersProbe: "),
        (std::vector<std::string>{"window 2 pressed", "window 1 pressed", "window A at 0, 250", "list scrolled to 0, 60",
            "window 2 pressed", "button 2 clicked"}))
        << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;

    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ScrollViewAndTwoWindows.png", OpaqueRGBAPixels(file), file.width,
        file.height, kScreenshotTolerance));
}
}
