// The showcase's evening through the real player, headless with the fixed clock: before the set
// time the scene draws with its stored render settings, with the crate whose first pass is taken
// from the built-in "VertexLit" by name and tinted after; then the dimmer script asks the sun for
// more than a light takes, lays its ambient light over the scene and turns the fog on.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A point of the tinted crate's near face in the portrait picture.
const int kCrateFaceX = 111;
const int kCrateFaceY = 320;

class ShowcaseLightingTest : public ProbedSampleTest
{
protected:
    // The player's output and last picture after that many frames.
    void Run(int frames, const std::string& name, std::string& output, PNGFile& picture)
    {
        const std::string screenshot = m_Folder.Join(name);
        ASSERT_EQ(RunPlayer(frames, "", output, {"--screenshot", screenshot}), 0) << output;
        EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
        // The device makes no render targets, and the showcase asks for none.
        EXPECT_EQ(output.find("RenderTexture"), std::string::npos) << output;
        ASSERT_TRUE(ReadPNGFile(screenshot, picture));
    }

    // The mean of a channel over a square of the picture, top row first.
    static double Mean(const PNGFile& picture, int x, int y, int half, int channel)
    {
        const std::vector<uint8_t> pixels = OpaqueRGBAPixels(picture);
        double sum = 0;
        int count = 0;
        for (int row = y - half; row <= y + half; ++row)
            for (int column = x - half; column <= x + half; ++column, ++count)
                sum += pixels[(size_t(row) * size_t(picture.width) + size_t(column)) * 4 + size_t(channel)];
        return sum / count;
    }
};
} // namespace

TEST_F(ShowcaseLightingTest, TheSunsetDimmerChangesTheSceneOnceAtItsTime)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({}, true));
    // A frame is a sixtieth of a second on the fixed clock: 90 frames fall before the set time.
    std::string before, after;
    PNGFile early, late;
    ASSERT_NO_FATAL_FAILURE(Run(90, "before.png", before, early));
    EXPECT_TRUE(LogLinesAfter(before, "SunsetDimmer: ").empty()) << before;
    ASSERT_NO_FATAL_FAILURE(Run(180, "after.png", after, late));
    EXPECT_EQ(LogLinesAfter(after, "SunsetDimmer: "), (std::vector<std::string>{"intensity 8", "ambient 0.3, 0.2, 0.25 with fog"})) << after;

    // The tinted crate's near face: the borrowed pass lit it white, the tint turned it blue (the
    // built-in "Default", drawn if the borrowed pass were missing, would leave it grey).
    for (const PNGFile* picture : {&early, &late})
    {
        const double red = Mean(*picture, kCrateFaceX, kCrateFaceY, 3, 0), blue = Mean(*picture, kCrateFaceX, kCrateFaceY, 3, 2);
        EXPECT_GT(blue - red, 60.0) << red << " " << blue;
    }
    // The sun at 8 and the new ambient light brighten the pitch in the near middle.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_GT(Mean(late, 160, 420, 4, channel), Mean(early, 160, 420, 4, channel) + 20.0) << channel;

    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseBeforeSunset.png", OpaqueRGBAPixels(early), early.width,
        early.height, kScreenshotTolerance));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseAfterSunset.png", OpaqueRGBAPixels(late), late.width,
        late.height, kScreenshotTolerance));
}
