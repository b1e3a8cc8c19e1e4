// The showcase's evening through the real player, headless with the fixed clock, and the whole
// showcase as it reads at frames 30, 120 and 300: until the set time the scene draws with its
// stored render settings, with the crate whose first pass is taken from the built-in "VertexLit" by
// name and tinted after; then the dimmer script lowers the sun to a dusk, lays a dusky ambient
// light over the scene and turns the fog on, every exhibit staying in sight.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A point of the tinted crate's near face in the portrait picture, top row first.
const int kCrateFaceX = 128;
const int kCrateFaceY = 307;
// A point of the pitch in the near right, clear of every exhibit.
const int kPitchX = 250;
const int kPitchY = 318;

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
    // A frame is a sixtieth of a second on the fixed clock: the set time falls after frame 120.
    std::string outputs[3];
    PNGFile pictures[3];
    const int frames[3] = {30, 120, 300};
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(Run(frames[i], "frame" + std::to_string(frames[i]) + ".png", outputs[i], pictures[i]));
    EXPECT_TRUE(LogLinesAfter(outputs[0], "SunsetDimmer: ").empty()) << outputs[0];
    EXPECT_TRUE(LogLinesAfter(outputs[1], "SunsetDimmer: ").empty()) << outputs[1];
    EXPECT_EQ(LogLinesAfter(outputs[2], "SunsetDimmer: "), (std::vector<std::string>{"intensity 0.4", "ambient 0.45, 0.35, 0.42 with fog"}))
        << outputs[2];

    // The tinted crate's near face: the borrowed pass lit it white, the tint turned it blue (the
    // built-in "Default", drawn if the borrowed pass were missing, would leave it grey), at dusk too.
    for (const PNGFile& picture : pictures)
    {
        const double red = Mean(picture, kCrateFaceX, kCrateFaceY, 3, 0), blue = Mean(picture, kCrateFaceX, kCrateFaceY, 3, 2);
        EXPECT_GT(blue - red, 50.0) << red << " " << blue;
    }
    // The dusk dims the lit pitch, the sun lowered more than the ambient light raised, and leaves
    // it far from black.
    for (int channel = 0; channel < 3; ++channel)
    {
        const double afternoon = Mean(pictures[1], kPitchX, kPitchY, 4, channel), dusk = Mean(pictures[2], kPitchX, kPitchY, 4, channel);
        EXPECT_LT(dusk, afternoon - 8.0) << channel;
        EXPECT_GT(dusk, 0.5 * afternoon) << channel;
    }

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseFrame" + std::to_string(frames[i]) + ".png",
            OpaqueRGBAPixels(pictures[i]), pictures[i].width, pictures[i].height, kScreenshotTolerance));
    }
}
