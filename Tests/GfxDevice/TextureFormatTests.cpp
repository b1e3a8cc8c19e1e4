/*
 * Pins down the arithmetic behind texture memory: which format numbers are valid, how many bytes a
 * level takes, where each mip level starts, and the power-of-two helpers. The tests call free
 * functions with literal arguments and share no state, so their order does not matter. Expected
 * sizes are written out by hand or as small sums, so a changed rounding rule shows up as a number.
 */
#include "Runtime/GfxDevice/TextureFormat.h"

#include <gtest/gtest.h>

TEST(TextureFormat, ValidFormatsAreOneToTwelveAndThirtyToThirtyThree)
{
    // Running to 39 covers the gap from 13 to 29 and the numbers just past 33 as well as the valid
    // ranges.
    for (TextureFormat format = 0; format < 40; ++format)
    {
        const bool expected = (format >= 1 && format <= 12) || (format >= 30 && format <= 33);
        EXPECT_EQ(IsValidTextureFormat(format), expected) << format;
    }
    EXPECT_FALSE(IsValidTextureFormat(0xFFFFFFFFu));
}

TEST(TextureFormat, LevelSizesOfEveryValidFormat)
{
    struct Case
    {
        TextureFormat format;
        int bytesPerPixel;
        SInt64 size5x3;
        SInt64 size64x32;
    };
    // 5 x 3 shows the block rounding; 64 x 32 a level whose blocks fit exactly.
    const Case cases[] = {
        {kTexFormatAlpha8, 1, 15, 2048},
        {kTexFormatARGB4444, 2, 30, 4096},
        {kTexFormatRGB24, 3, 45, 6144},
        {kTexFormatRGBA32, 4, 60, 8192},
        {kTexFormatARGB32, 4, 60, 8192},
        {kTexFormatARGBFloat, 16, 240, 32768},
        {kTexFormatRGB565, 2, 30, 4096},
        {kTexFormatRGB24Alt, 3, 45, 6144},
        {kTexFormatAlpha16, 2, 30, 4096},
        {kTexFormatDXT1, 0, 2 * 1 * 8, 16 * 8 * 8},
        {kTexFormatDXT3, 0, 2 * 1 * 16, 16 * 8 * 16},
        {kTexFormatDXT5, 0, 2 * 1 * 16, 16 * 8 * 16},
        // Never below 16 x 8 (two bits) or 8 x 8 (four bits) pixels.
        {kTexFormatPVRTC_RGB2, 0, 16 * 8 * 2 / 8, 64 * 32 * 2 / 8},
        {kTexFormatPVRTC_RGBA2, 0, 16 * 8 * 2 / 8, 64 * 32 * 2 / 8},
        {kTexFormatPVRTC_RGB4, 0, 8 * 8 * 4 / 8, 64 * 32 * 4 / 8},
        {kTexFormatPVRTC_RGBA4, 0, 8 * 8 * 4 / 8, 64 * 32 * 4 / 8},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetBytesFromTextureFormat(c.format), c.bytesPerPixel) << c.format;
        // Block formats have 0 bytes per pixel, so their row size is expected to be 0 too; only
        // CalculateImageSize gives their real size.
        EXPECT_EQ(GetRowBytesFromWidthAndFormat(5, c.format), 5 * c.bytesPerPixel) << c.format;
        EXPECT_EQ(CalculateImageSize(5, 3, c.format), c.size5x3) << c.format;
        EXPECT_EQ(CalculateImageSize(64, 32, c.format), c.size64x32) << c.format;
    }
    // The edge cases of the block formats.
    EXPECT_EQ(CalculateImageSize(4, 4, kTexFormatPVRTC_RGB4), 32);
    // At two bits the width is raised to 16, so 8 x 8 takes 16 * 8 * 2 / 8 = 32 bytes and not 16.
    EXPECT_EQ(CalculateImageSize(8, 8, kTexFormatPVRTC_RGBA2), 32);
    EXPECT_EQ(CalculateImageSize(2, 2, kTexFormatDXT1), 8);
    // Above the minimum there is no block rounding, only bits rounded up to bytes: 612 bits give
    // 77.
    EXPECT_EQ(CalculateImageSize(17, 9, kTexFormatPVRTC_RGB4), (17 * 9 * 4 + 7) / 8);
    // The count multiplies DXT sizes only.
    EXPECT_EQ(CalculateImageSize(8, 8, kTexFormatDXT5, 6), 4 * 16 * 6);
    EXPECT_EQ(CalculateImageSize(8, 8, kTexFormatPVRTC_RGB4, 6), 32);
}

TEST(TextureFormat, MipChainsCountAndOffsetTheirLevels)
{
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(256, 256, 1), 9);
    // The longest side sets the count, so 256 x 3 has as many levels as 256 x 256.
    EXPECT_EQ(CalculateMipMapCount3D(256, 3, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(100, 60, 1), 7);
    EXPECT_EQ(CalculateMipMapCount3D(4, 4, 32), 6);

    EXPECT_EQ(CalculateMipMapOffset(8, 2, kTexFormatRGBA32, 0), 0);
    // 8x2, 4x1, 2x1, 1x1.
    EXPECT_EQ(CalculateMipMapOffset(8, 2, kTexFormatRGBA32, 4), (16 + 4 + 2 + 1) * 4);
    // DXT levels below a block still take a whole block.
    EXPECT_EQ(CalculateMipMapOffset(8, 8, kTexFormatDXT1, 4), 4 * 8 + 8 + 8 + 8);
    EXPECT_EQ(MipLevelSize(100, 3), 12);
    // Far past the end of the chain a side stays at 1 and does not reach 0.
    EXPECT_EQ(MipLevelSize(100, 40), 1);

    // 64 bits: ten thousand square float pixels with their chain, six times, pass 2^31.
    const SInt64 chain = CalculateMipMapOffset(10000, 10000, kTexFormatARGBFloat, CalculateMipMapCount3D(10000, 10000, 1));
    // The first level alone is 10000 * 10000 * 16 = 1,600,000,000 bytes.
    EXPECT_GT(chain, 1600000000);
    EXPECT_GT(chain * 6, SInt64(1) << 31);
}

TEST(TextureFormat, PowersOfTwo)
{
    EXPECT_EQ(NextPowerOfTwo(0), 1u);
    EXPECT_EQ(NextPowerOfTwo(1), 1u);
    EXPECT_EQ(NextPowerOfTwo(60), 64u);
    EXPECT_EQ(NextPowerOfTwo(100), 128u);
    EXPECT_EQ(NextPowerOfTwo(10000), 16384u);
    // Zero counts as a power of two here, so callers that must exclude it need their own check.
    EXPECT_TRUE(IsPowerOfTwo(0));
    EXPECT_TRUE(IsPowerOfTwo(64));
    EXPECT_FALSE(IsPowerOfTwo(100));
}
