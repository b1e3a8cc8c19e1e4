// The golden comparison the pixel tests of every subsystem share.
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
// The clear golden: 64 x 64, blue with an orange rectangle.
std::vector<uint8_t> ClearGoldenPixels()
{
    PNGFile file;
    EXPECT_TRUE(ReadPNGFile(GetGoldenPath("GfxDevice/Goldens/Clear.png"), file));
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i + 2 < file.pixels.size(); i += file.hasAlpha ? 4 : 3)
        pixels.insert(pixels.end(), {file.pixels[i], file.pixels[i + 1], file.pixels[i + 2], file.hasAlpha ? file.pixels[i + 3] : uint8_t(255)});
    return pixels;
}
}

TEST(GoldenImage, ToleratesSmallDifferencesAndNamesTheWorstPixelBeyondThem)
{
    // Whatever the environment says, this test compares.
    unsetenv("HALVO_UPDATE_GOLDENS");
    std::vector<uint8_t> pixels = ClearGoldenPixels();
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    EXPECT_TRUE(MatchesGolden("GfxDevice/Goldens/Clear.png", pixels, 64, 64));

    // Within the default 2 of 255.
    pixels[0] = uint8_t(pixels[0] + 2);
    EXPECT_TRUE(MatchesGolden("GfxDevice/Goldens/Clear.png", pixels, 64, 64));

    // Two pixels beyond it: the worst one is named, top-left origin.
    pixels[(5 * 64 + 3) * 4 + 1] = uint8_t(pixels[(5 * 64 + 3) * 4 + 1] + 3);
    pixels[(7 * 64 + 9) * 4 + 2] = 0;
    const std::string failuresFolder = GetGoldenFailureFolder();
    unlink((failuresFolder + "GfxDevice_Goldens_Clear.actual.png").c_str());
    const testing::AssertionResult result = MatchesGolden("GfxDevice/Goldens/Clear.png", pixels, 64, 64);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("2 pixels differ by more than 2 (allowed 0)"), std::string::npos) << message;
    EXPECT_NE(message.find("at x 9, y 7 from the top"), std::string::npos) << message;
    PNGFile actual, difference;
    EXPECT_TRUE(ReadPNGFile(failuresFolder + "GfxDevice_Goldens_Clear.actual.png", actual));
    EXPECT_TRUE(ReadPNGFile(failuresFolder + "GfxDevice_Goldens_Clear.difference.png", difference));
    EXPECT_EQ(actual.width, 64);

    // A test that states a wider tolerance, or a cap on differing pixels, passes.
    EXPECT_TRUE(MatchesGolden("GfxDevice/Goldens/Clear.png", pixels, 64, 64, GoldenTolerance{255, 0}));
    EXPECT_TRUE(MatchesGolden("GfxDevice/Goldens/Clear.png", pixels, 64, 64, GoldenTolerance{2, 2}));
    EXPECT_FALSE(MatchesGolden("GfxDevice/Goldens/Clear.png", pixels, 64, 64, GoldenTolerance{2, 1}));
}

TEST(GoldenImage, AMissingGoldenOrAWrongSizeFails)
{
    unsetenv("HALVO_UPDATE_GOLDENS");
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    const testing::AssertionResult missing = MatchesGolden("GfxDevice/Goldens/NoSuchPicture.png", pixels, 4, 4);
    ASSERT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("HALVO_UPDATE_GOLDENS=1"), std::string::npos);
    EXPECT_FALSE(MatchesGolden("GfxDevice/Goldens/Clear.png", pixels, 4, 4));
    EXPECT_FALSE(MatchesGolden("GfxDevice/Goldens/Clear.png", pixels, 8, 8));
}
