// Scripts' GUI passes in the real halvo-player, on the sample bundle with a test script added to it
// through the data builder's test options.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/VirtualDisplay.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A screenshot's pixels, read at GUI points (origin top left).
struct Frame
{
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool Differ(int x0, int y0, int x1, int y1) const { return !std::equal(At(x0, y0), At(x0, y0) + 3, At(x1, y1)); }
    float Luminance(int x, int y) const { return 0.2126f * At(x, y)[0] + 0.7152f * At(x, y)[1] + 0.0722f * At(x, y)[2]; }
};

class ScriptGUIEndToEndTest : public ProbedSampleTest
{
protected:
    // The last of that many frames of the menu with the probe in it, untouched; its log goes to
    // output.
    void ShowProbe(const std::string& probe, int frames, Frame& frame, std::string& output)
    {
        ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:" + probe}));
        const std::string screenshot = m_Folder.Join("frame.png");
        ASSERT_EQ(RunPlayer(frames, "", output, {"--screenshot", screenshot}), 0) << output;
        PNGFile file;
        ASSERT_TRUE(ReadPNGFile(screenshot, file));
        frame.pixels = OpaqueRGBAPixels(file);
        frame.width = int(file.width);
        frame.height = int(file.height);
        ASSERT_EQ(frame.pixels.size(), size_t(file.width) * size_t(file.height) * 4);
    }
};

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

// The built-in skin's toggle is a check box at its left edge with the label beside it: its picture
// keeps its size in the top left (3 pixels down, in the middle of the skin's 22-pixel toggle),
// nothing of it reaches under the label, only the "on" box holds the dark tick, and a label moves
// nothing of the box. The frame is the golden from our own run.
TEST_F(ScriptGUIEndToEndTest, TheBuiltInToggleIsACheckBoxBesideItsLabel)
{
    Frame frame;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(ShowProbe("ToggleProbe", 30, frame, output));
    auto at = [&](int x, int y) { return frame.At(x, y); };
    // The backdrop is the same along a row away from its ends (x 250 is in the middle of it).
    auto isBackdrop = [&](int x, int y) { return std::equal(at(x, y), at(x, y) + 3, at(250, y)); };
    // The tick is darker than the box's outline and the backdrop.
    auto isTick = [&](int x, int y) { return at(x, y)[0] < 36 && at(x, y)[1] < 40 && at(x, y)[2] < 44; };
    auto isInk = [&](int x, int y) { return at(x, y)[0] > 200 && at(x, y)[1] > 200 && at(x, y)[2] > 200; };

    const int kLeft = 60, kWidth = 120, kHeight = 22;
    const struct
    {
        int top;
        bool on, labelled;
    } toggles[] = {{100, false, false}, {140, true, false}, {180, false, true}, {220, true, true}};
    for (const auto& toggle : toggles)
    {
        SCOPED_TRACE(toggle.top);
        int box = 0, ticks = 0, under = 0, ink = 0;
        for (int y = toggle.top; y < toggle.top + kHeight; ++y)
        {
            for (int x = kLeft; x < kLeft + kWidth; ++x)
            {
                const bool inBox = x < kLeft + 16 && y >= toggle.top + 3 && y < toggle.top + 19;
                // Within the box's rim, where its rounded corners let the backdrop through.
                const bool inside = x >= kLeft + 2 && x < kLeft + 14 && y >= toggle.top + 5 && y < toggle.top + 17;
                if (inBox)
                {
                    box += !isBackdrop(x, y);
                    ticks += inside && isTick(x, y);
                }
                else if (!toggle.labelled)
                    under += !isBackdrop(x, y);
                else
                    ink += isInk(x, y);
            }
        }
        EXPECT_GT(box, 16 * 16 * 9 / 10) << "the box is drawn in its place";
        EXPECT_EQ(under, 0) << "nothing of the picture outside the box";
        if (toggle.on)
            EXPECT_GT(ticks, 10) << "the tick";
        else
            EXPECT_EQ(ticks, 0) << "no tick";
        if (toggle.labelled)
        {
            EXPECT_GT(ink, 40) << "the label beside the box";
            // The label leaves the box as it is without one.
            for (int y = 5; y < 17; ++y)
                EXPECT_TRUE(std::equal(at(kLeft + 2, toggle.top + y), at(kLeft + 14, toggle.top + y), at(kLeft + 2, toggle.top - 80 + y))) << y;
        }
    }
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/BuiltinToggle.png", frame.pixels, frame.width, frame.height, kScreenshotTolerance));
}

// The built-in skin's one-line controls at its own 22 pixels (a window at the showcase's 44) keep
// the tails of their letters: below the baseline, which the ink of "xxxxx" ends on, "gjpqy" has ink
// reaching at least 3 rows further down (its tails are 4 deep), where a padding that left less
// than a line cut them. Ink is where a labelled control differs from the same control without words.
TEST_F(ScriptGUIEndToEndTest, TheBuiltInSkinsOneLineControlsKeepTheirLettersTails)
{
    Frame frame;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(ShowProbe("DescenderProbe", 30, frame, output));

    const struct
    {
        const char* control;
        int width, height;
        // The tops left of the bare, the "xxxxx" and the "gjpqy" control.
        int at[3][2];
    } controls[] = {
        {"button", 95, 22, {{10, 20}, {110, 20}, {210, 20}}},
        {"toolbar", 300, 22, {{10, 60}, {10, 90}, {10, 120}}},
        {"toggle", 95, 22, {{10, 160}, {110, 160}, {210, 160}}},
        {"label", 95, 22, {{10, 200}, {110, 200}, {210, 200}}},
        {"text field", 95, 22, {{10, 240}, {110, 240}, {210, 240}}},
        {"window title", 95, 44, {{10, 290}, {110, 290}, {210, 290}}},
    };
    for (const auto& c : controls)
    {
        SCOPED_TRACE(c.control);
        // The lowest row of ink (from the control's top) and how many ink pixels lie below a row.
        auto lowestInk = [&](int which, int below, int& under) {
            int lowest = -1;
            under = 0;
            for (int y = 0; y < c.height; ++y)
            {
                for (int x = 0; x < c.width; ++x)
                {
                    if (!frame.Differ(c.at[which][0] + x, c.at[which][1] + y, c.at[0][0] + x, c.at[0][1] + y))
                        continue;
                    lowest = y;
                    under += y > below;
                }
            }
            return lowest;
        };
        int under = 0;
        const int baseline = lowestInk(1, c.height, under);
        ASSERT_GT(baseline, 0) << "the ink of xxxxx";
        const int tails = lowestInk(2, baseline, under);
        EXPECT_GE(tails, baseline + 3) << "the baseline is row " << baseline;
        EXPECT_GE(under, 12) << "ink below the baseline";
    }
}

// A window's title wider than its window is cut at the window's sides. Beside the window, in its
// rows and 16 more above and below, the frame is what it is with an untitled window: the text areas
// 4 pixels off its sides keep their words whole. Within the window the title reaches both sides and
// keeps its tails: ink at least 3 rows below the baseline a window titled "xxxxx" shows. Ink is where
// a titled window differs from the untitled one. A style whose picture reaches past the window's
// sides keeps that much: its picture fills the 4 pixels between the window and the text areas.
TEST_F(ScriptGUIEndToEndTest, AWindowTitleWiderThanItsWindowIsCutAtItsSides)
{
    Frame frame;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(ShowProbe("WideTitleProbe", 30, frame, output));
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;

    const int kLeft = 120, kWidth = 80, kHeight = 44, kMargin = 16;
    // The tops of the rows of the wide title, the untitled window, "xxxxx" and the overflowing style.
    const int kWide = 40, kBare = 120, kShort = 200, kOverflowing = 280, kOverflow = 4;
    const struct
    {
        int top, overflow;
    } rows[] = {{kWide, 0}, {kOverflowing, kOverflow}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.top);
        int beside = 0, band = 0;
        for (int y = -kMargin; y < kHeight + kMargin; ++y)
        {
            for (int x = 0; x < frame.width; ++x)
            {
                const bool differs = frame.Differ(x, row.top + y, x, kBare + y);
                if (x < kLeft - row.overflow || x >= kLeft + kWidth + row.overflow)
                    beside += differs;
                else if (x < kLeft || x >= kLeft + kWidth)
                    band += differs;
            }
        }
        EXPECT_EQ(beside, 0) << "pixels beside the window and its picture";
        // All but the picture's rounded corners.
        EXPECT_GE(band, 2 * row.overflow * kHeight * 3 / 4) << "the picture past the window's sides";
    }

    // The lowest row of ink of a titled window, and its ink in the columns at either side.
    auto ink = [&](int top, int& left, int& right) {
        int lowest = -1;
        left = right = 0;
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                if (!frame.Differ(kLeft + x, top + y, kLeft + x, kBare + y))
                    continue;
                lowest = y;
                left += x < 8;
                right += x >= kWidth - 8;
            }
        }
        return lowest;
    };
    int left = 0, right = 0;
    const int baseline = ink(kShort, left, right);
    ASSERT_GT(baseline, 0) << "the ink of xxxxx";
    EXPECT_EQ(left + right, 0) << "xxxxx fits";
    const int tails = ink(kWide, left, right);
    EXPECT_GE(tails, baseline + 3) << "the baseline is row " << baseline;
    EXPECT_GT(left, 0) << "the title reaches the left side";
    EXPECT_GT(right, 0) << "the title reaches the right side";
}

// The built-in skin's text cursor stands out on every picture of its text fields and areas,
// whether it is the focused state's or another's: the probe draws a field over each with the
// cursor and again without, and where they differ is the cursor, one column at least 16 rows high,
// each of its pixels at least 100 of 255 lighter or darker than the field behind it.
TEST_F(ScriptGUIEndToEndTest, TheTextCursorStandsOutOnEveryFieldPictureOfTheBuiltInSkin)
{
    Frame frame;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(ShowProbe("TextCursorProbe", 20, frame, output));
    const std::vector<std::string> said = LogLinesAfter(output, "TextCursorProbe: ");
    ASSERT_EQ(said.size(), 1u) << output;
    EXPECT_EQ(said[0], "3 pictures: GameSkin/textfield.png, GameSkin/textfield hover.png, GameSkin/textfield on.png");

    const int kWidth = 95, kHeight = 22;
    for (int field = 0; field < 3; ++field)
    {
        SCOPED_TRACE(field);
        const int left = 10 + 100 * field, withCursor = 100, without = 140;
        std::vector<int> columns(kWidth, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                columns[size_t(x)] += frame.Differ(left + x, withCursor + y, left + x, without + y);
        const int column = int(std::max_element(columns.begin(), columns.end()) - columns.begin());
        EXPECT_GE(columns[size_t(column)], 16) << "the cursor's column";
        EXPECT_EQ(std::count_if(columns.begin(), columns.end(), [](int n) { return n > 0; }), 1) << "one column";
        for (int y = 0; y < kHeight; ++y)
        {
            if (!frame.Differ(left + column, withCursor + y, left + column, without + y))
                continue;
            const float contrast = std::fabs(frame.Luminance(left + column, withCursor + y) - frame.Luminance(left + column, without + y));
            EXPECT_GE(contrast, 100.0f) << "row " << y << " of column " << column;
        }
    }
}

// Taps as quick as a mouse gives them, each press and release in one frame, every one of a burst
// of ten or all ten in one frame: the script sees each touch begin and end, and the GUI's button
// clicks for each.
TEST_F(ScriptGUIEndToEndTest, EveryTapOfABurstReachesTheScriptAndTheGUI)
{
    std::string oneAFrame, allInOne;
    for (int tap = 0; tap < 10; ++tap)
    {
        oneAFrame += "frame " + std::to_string(20 + tap) + " touch-begin id=1 x=160 y=390\n";
        oneAFrame += "frame " + std::to_string(20 + tap) + " touch-end id=1\n";
        allInOne += "frame 20 touch-begin id=1 x=160 y=390\nframe 20 touch-end id=1\n";
    }
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:GUIButtonProbe", "1:TapCounter"}));
    std::vector<std::string> clicks;
    for (int click = 1; click <= 10; ++click)
        clicks.push_back("click " + std::to_string(click));
    for (const std::string& input : {oneAFrame, allInOne})
    {
        std::string output;
        ASSERT_EQ(RunPlayer(60, input, output), 0) << output;
        EXPECT_EQ(LogLinesAfter(output, "GUIButtonProbe: "), clicks) << input << output;
        EXPECT_EQ(LogLinesAfter(output, "TapCounter: "), std::vector<std::string>{"began 10, ended 10"}) << input << output;
    }
}

// The same in a real window: clicks as quick as xdotool makes them, the button pressed and
// released at once, each reach the button.
TEST_F(ScriptGUIEndToEndTest, QuickClicksInAWindowEachClickTheButton)
{
    VirtualDisplay display;
    if (!display.Start())
        GTEST_SKIP() << "no Xvfb and xdotool on this machine";
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:GUIButtonProbe"}));
    ChildProcess player;
    ASSERT_TRUE(player.Start(HALVO_PLAYER_PATH, {m_Bundle}, {display.Environment()}));
    ASSERT_TRUE(player.WaitForOutput("-> applicationDidBecomeActive()\n")) << player.GetStdout() << player.GetStderr();
    const std::string window = display.Xdotool({"search", "--sync", "--name", "^Halvo$"});
    ASSERT_FALSE(window.empty());
    display.Xdotool({"windowfocus", "--sync", window});
    // The menu, where the probe lives, is the second scene loaded.
    const std::string loaded = "End Load File completely";
    ASSERT_TRUE(player.WaitForOutput(loaded)) << player.GetStdout();
    ASSERT_TRUE(player.WaitForOutput(loaded, player.GetStdout().find(loaded) + 1)) << player.GetStdout();
    display.Xdotool({"mousemove", "--window", window, "160", "390", "click", "--repeat", "8", "--delay", "40", "1"});
    EXPECT_TRUE(player.WaitForOutput("GUIButtonProbe: click 8 ")) << player.GetStdout();
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.Wait());
    EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStdout() << player.GetStderr();
    std::vector<std::string> clicks;
    for (int click = 1; click <= 8; ++click)
        clicks.push_back("click " + std::to_string(click));
    EXPECT_EQ(LogLinesAfter(player.GetStdout(), "GUIButtonProbe: "), clicks) << player.GetStdout();
}
}
