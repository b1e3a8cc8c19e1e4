// The showcase's pixel painter in the real halvo-player, headless with the fixed clock: a texture
// painted by a script, its PNG loaded back, both packed with a skin picture into an atlas, and a
// thumbnail read back from frame 30, drawn in the lower-left corner against a golden from our own
// runs (the screenshot's tolerance: its 16-bit surface rounds every channel).
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using ShowcasePixelPainterEndToEndTest = ProbedSampleTest;

const int kCornerWidth = 140;
const int kCornerHeight = 136;

TEST_F(ShowcasePixelPainterEndToEndTest, ThePaintedAtlasAndTheReadBackThumbnailShowInTheLowerLeft)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({}, true));
    const std::string screenshot = m_Folder.Join("painter.png");
    std::string output;
    ASSERT_EQ(RunPlayer(40, "", output, {"--screenshot", screenshot}), 0) << output;
    EXPECT_EQ(LogLinesAfter(output, "PixelPainter: "),
        (std::vector<std::string>{"PNG of 1443 bytes", "atlas 128x256 holding 3 pictures", "thumbnail of frame 30"}))
        << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    ASSERT_EQ(file.width, 320);
    ASSERT_EQ(file.height, 480);
    const std::vector<uint8_t> pixels = OpaqueRGBAPixels(file);
    std::vector<uint8_t> corner;
    for (int y = file.height - kCornerHeight; y < file.height; ++y)
    {
        const uint8_t* row = &pixels[size_t(y) * size_t(file.width) * 4];
        corner.insert(corner.end(), row, row + kCornerWidth * 4);
    }
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcasePixelPainter.png", corner, kCornerWidth, kCornerHeight,
        kScreenshotTolerance));
}
}
