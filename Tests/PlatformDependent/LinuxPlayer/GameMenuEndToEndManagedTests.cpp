// The game's menu through the real halvo-player, headless with the fixed clock, on the bundle the
// data builder writes: the title page without input, the help page after a tap on help and the
// match after a tap on play, each the same picture as our own earlier runs (RGB565 screenshots:
// 8 of 255 per channel, no pixel over; the picture and its difference are kept on failure).
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class GameMenuEndToEnd : public SampleBundleSuite
{
protected:
    // Runs the game for that many frames with the taps of the input text, compares the last
    // frame with the golden and gives its pixels (red, green, blue, alpha, top row first).
    std::vector<uint8_t> ExpectFrame(const std::string& name, int frames, const std::string& input, const std::string& golden)
    {
        std::vector<uint8_t> pixels;
        RunAndCompare(name, frames, input, golden, pixels);
        return pixels;
    }

    void RunAndCompare(const std::string& name, int frames, const std::string& input, const std::string& golden, std::vector<uint8_t>& pixels)
    {
        SCOPED_TRACE(name);
        std::vector<std::string> arguments = {"--headless", "--fixed-clock", "--frames", std::to_string(frames)};
        if (!input.empty())
        {
            const std::string inputFile = s_Folder->Join(name + ".txt");
            ASSERT_TRUE(WriteTextFile(inputFile, input));
            arguments.insert(arguments.end(), {"--input", inputFile});
        }
        const std::string screenshot = s_Folder->Join(name + ".png");
        arguments.insert(arguments.end(), {"--screenshot", screenshot, s_Bundle});
        std::string output, errors;
        ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, arguments, &output, &errors), 0) << output << errors;
        EXPECT_EQ(errors, "");
        // Neither an engine error nor a script's exception.
        EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
        EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
        PNGFile file;
        ASSERT_TRUE(ReadPNGFile(screenshot, file));
        ASSERT_EQ(file.width, 320);
        ASSERT_EQ(file.height, 480);
        const size_t channels = file.hasAlpha ? 4 : 3;
        for (size_t i = 0; i + channels <= file.pixels.size(); i += channels)
            pixels.insert(pixels.end(), {file.pixels[i], file.pixels[i + 1], file.pixels[i + 2], 255});
        EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/" + golden, pixels, file.width, file.height, kScreenshotTolerance));
    }
};
}

// The start-up scene gives way to the menu at once: the title page stands there untouched.
TEST_F(GameMenuEndToEnd, TheGameOpensOnTheTitlePage)
{
    ExpectFrame("menu", 30, "", "GameMenuTitlePage.png");
}

// Touch points are the screen's, y down from the top, as the GUI's.
TEST_F(GameMenuEndToEnd, ATapOnHelpShowsTheHelpPage)
{
    ExpectFrame("help", 30, "frame 10 touch-begin id=1 x=224 y=182\nframe 12 touch-end id=1\n", "GameMenuHelpPage.png");
}

// A click as quick as a mouse gives, press and release in one frame, still opens the match: the
// same picture, one frame sooner, since the release is seen a frame after the press.
TEST_F(GameMenuEndToEnd, AQuickClickOnPlayOpensTheMatch)
{
    ExpectFrame("quick-play", 39, "frame 10 touch-begin id=1 x=96 y=182\nframe 10 touch-end id=1\n", "GameMenuMatch.png");
}

// The match opens at 0 to 0: each score on its tab at its player's edge, the top one turned by
// 180 degrees, so that its words are the bottom one's turned about the screen's centre (give or
// take the 2 points the engine's text lands off an exact turn).
TEST_F(GameMenuEndToEnd, ATapOnPlayOpensTheMatchAtNilAllWithTheTopScoreTurned)
{
    const std::vector<uint8_t> pixels = ExpectFrame("play", 40, "frame 10 touch-begin id=1 x=96 y=182\nframe 12 touch-end id=1\n", "GameMenuMatch.png");
    ASSERT_EQ(pixels.size(), size_t(320 * 480 * 4));
    // Inside a tab the see-through panel darkens the pitch: only the words stay near white. A
    // word's inner pixels are white whatever lies under the tab; its edges blend with it.
    auto lightest = [&](int x, int y) {
        const uint8_t* pixel = &pixels[size_t(y * 320 + x) * 4];
        return std::min(pixel[0], std::min(pixel[1], pixel[2]));
    };
    int inked = 0;
    for (int y = 446; y < 480; ++y)
        for (int x = 112; x < 208; ++x)
            inked += lightest(x, y) >= 245;
    EXPECT_GT(inked, 60) << "no bottom score";
    // The fewest word pixels of either score without a word pixel at the other's turned place.
    int best = inked;
    for (int dx = -3; dx <= 3; ++dx)
    {
        for (int dy = -3; dy <= 3; ++dy)
        {
            int unmatched = 0;
            for (int y = 446; y < 477; ++y)
            {
                for (int x = 112; x < 208; ++x)
                {
                    const int tx = 319 - x + dx, ty = 479 - y + dy;
                    unmatched += lightest(x, y) >= 245 && lightest(tx, ty) < 180;
                    unmatched += lightest(tx, ty) >= 245 && lightest(x, y) < 180;
                }
            }
            best = std::min(best, unmatched);
        }
    }
    EXPECT_LE(best, inked / 50) << "of " << inked;
}
