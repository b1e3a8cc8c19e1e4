#include "Runtime/GfxDevice/DXTDecompression.h"
#include "Runtime/GfxDevice/PVRTCDecompression.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
typedef std::array<UInt8, 4> Pixel;

std::vector<UInt8> ColorBlock(UInt16 c0, UInt16 c1, UInt8 indices)
{
    return {UInt8(c0), UInt8(c0 >> 8), UInt8(c1), UInt8(c1 >> 8), indices, indices, indices, indices};
}

std::vector<UInt8> Join(std::vector<UInt8> a, const std::vector<UInt8>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decodes a level into a destination of its own size, every pixel preset to a marker.
std::vector<UInt8> Decode(TextureFormat format, int width, int height, const std::vector<UInt8>& data, int destinationWidth,
    int destinationHeight)
{
    std::vector<UInt8> pixels(size_t(destinationWidth * destinationHeight * 4), 0xCD);
    DecompressNativeTextureFormat(format, width, height, data.data(), destinationWidth, destinationHeight, pixels.data());
    return pixels;
}

Pixel At(const std::vector<UInt8>& pixels, int width, int x, int y)
{
    const size_t i = size_t(y * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}
}

TEST(DXTDecoding, ColourBlocksInFourAndThreeColourModes)
{
    struct Case
    {
        UInt16 c0, c1;
        UInt8 indices;
        Pixel expected;
    };
    const Case cases[] = {
        // Red over blue, index 2: two thirds red, one third blue.
        {0xF800, 0x001F, 0xAA, {170, 0, 85, 255}},
        {0xF800, 0x001F, 0xFF, {85, 0, 170, 255}},
        {0xF800, 0x001F, 0x00, {255, 0, 0, 255}},
        {0xF800, 0x001F, 0x55, {0, 0, 255, 255}},
        // Colour 0 not above colour 1: index 2 is the mean, index 3 transparent black.
        {0x001F, 0xF800, 0xAA, {127, 0, 127, 255}},
        {0x001F, 0xF800, 0xFF, {0, 0, 0, 0}},
        {0x1234, 0x1234, 0xFF, {0, 0, 0, 0}},
        // Bit replication widens 0xFFFF to white and 0x8410 to (132, 130, 132).
        {0xFFFF, 0x0000, 0x00, {255, 255, 255, 255}},
        {0x8410, 0x0000, 0x00, {132, 130, 132, 255}},
    };
    for (const Case& c : cases)
    {
        const std::vector<UInt8> pixels = Decode(kTexFormatDXT1, 4, 4, ColorBlock(c.c0, c.c1, c.indices), 4, 4);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(At(pixels, 4, i % 4, i / 4), c.expected) << std::hex << c.c0 << " " << c.c1 << " pixel " << i;
    }
}

TEST(DXTDecoding, IndicesRunLowBitsFirstAndRowsBottomUp)
{
    // Row k is index byte k; pixel x takes bits 2x and 2x + 1.
    std::vector<UInt8> block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0x00, 0x55};
    const std::vector<UInt8> pixels = Decode(kTexFormatDXT1, 4, 4, block, 4, 4);
    const Pixel red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, redish = {170, 0, 85, 255}, blueish = {85, 0, 170, 255};
    // 0xE4 = 3, 2, 1, 0 from the left; 0x1B = 0, 1, 2, 3.
    EXPECT_EQ(At(pixels, 4, 0, 0), red);
    EXPECT_EQ(At(pixels, 4, 1, 0), blue);
    EXPECT_EQ(At(pixels, 4, 2, 0), redish);
    EXPECT_EQ(At(pixels, 4, 3, 0), blueish);
    EXPECT_EQ(At(pixels, 4, 0, 1), blueish);
    EXPECT_EQ(At(pixels, 4, 3, 1), red);
    EXPECT_EQ(At(pixels, 4, 2, 2), red);
    EXPECT_EQ(At(pixels, 4, 2, 3), blue);
}

TEST(DXTDecoding, ExplicitAndInterpolatedAlphaKeepTheColours)
{
    const std::vector<UInt8> white = ColorBlock(0xFFFF, 0x0000, 0x00);

    // DXT3: every row 0xF0F0, so alphas 0x00, 0xFF, 0x00, 0xFF; row 3 counts 0 to 3 into 0x00..0x33.
    std::vector<UInt8> explicitAlpha = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0x10, 0x32};
    const std::vector<UInt8> dxt3 = Decode(kTexFormatDXT3, 4, 4, Join(explicitAlpha, white), 4, 4);
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(dxt3, 4, x, y), (Pixel{255, 255, 255, UInt8(x % 2 ? 0xFF : 0x00)}));
    }
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(dxt3, 4, x, 3)[3], UInt8(x * 0x11));

    // DXT5 with a0 = 0, a1 = 255 uses the six-value table and 0 and 255; indices 0..7 across
    // rows 0 and 1, then 7..0 across rows 2 and 3.
    const UInt8 table6[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    std::vector<UInt8> interpolated = {0, 255, 0x88, 0xC6, 0xFA, 0x77, 0x39, 0x05};
    const std::vector<UInt8> dxt5 = Decode(kTexFormatDXT5, 4, 4, Join(interpolated, white), 4, 4);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(At(dxt5, 4, i % 4, i / 4), (Pixel{255, 255, 255, table6[i]})) << i;
        EXPECT_EQ(At(dxt5, 4, i % 4, 2 + i / 4)[3], table6[7 - i]) << i;
    }

    // a0 > a1: the eight-value table.
    std::vector<UInt8> eight = {210, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    const std::vector<UInt8> decoded = Decode(kTexFormatDXT5, 4, 4, Join(eight, white), 4, 4);
    const UInt8 table8[8] = {210, 0, 180, 150, 120, 90, 60, 30};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(At(decoded, 4, i % 4, i / 4)[3], table8[i]) << i;
}

TEST(DXTDecoding, LevelsSmallerThanABlockWriteOnlyTheirPixels)
{
    const std::vector<UInt8> red = ColorBlock(0xF800, 0x001F, 0x00);
    // A 2 x 2 level into a 2 x 2 destination: four pixels, nothing past them.
    std::vector<UInt8> pixels(2 * 2 * 4 + 8, 0xCD);
    DecompressNativeTextureFormat(kTexFormatDXT1, 2, 2, red.data(), 2, 2, pixels.data());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(pixels, 2, i % 2, i / 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixels[16], 0xCD);

    // A 6 x 5 level (2 x 2 blocks) into rows 8 pixels long: columns 6 and 7 and rows 5 up untouched.
    std::vector<UInt8> four = Join(Join(red, ColorBlock(0x001F, 0, 0)), Join(ColorBlock(0x07E0, 0, 0), ColorBlock(0xFFFF, 0, 0)));
    const std::vector<UInt8> wide = Decode(kTexFormatDXT1, 6, 5, four, 8, 8);
    EXPECT_EQ(At(wide, 8, 3, 3), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(wide, 8, 5, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(At(wide, 8, 0, 4), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(At(wide, 8, 5, 4), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(At(wide, 8, 6, 0), (Pixel{0xCD, 0xCD, 0xCD, 0xCD}));
    EXPECT_EQ(At(wide, 8, 0, 5), (Pixel{0xCD, 0xCD, 0xCD, 0xCD}));
}

namespace
{
// A PVRTC block: the modulation word, then the colour word (colour A in bits 1 to 15 with the
// mode in bit 0, colour B in bits 16 to 31).
std::vector<UInt8> PVRTCBlock(UInt32 modulation, UInt16 colorA, UInt16 colorB, bool mode = false)
{
    const UInt32 colors = (UInt32(colorB) << 16) | (colorA & 0xFFFE) | (mode ? 1 : 0);
    std::vector<UInt8> block(8);
    for (int i = 0; i < 4; ++i)
    {
        block[size_t(i)] = UInt8(modulation >> (8 * i));
        block[size_t(4 + i)] = UInt8(colors >> (8 * i));
    }
    return block;
}

// Opaque colours: A as 5:5:4 in bits 14..1, B as 5:5:5.
UInt16 OpaqueA(int r5, int g5, int b4)
{
    return UInt16(0x8000 | (r5 << 10) | (g5 << 5) | (b4 << 1));
}
UInt16 OpaqueB(int r5, int g5, int b5)
{
    return UInt16(0x8000 | (r5 << 10) | (g5 << 5) | b5);
}

std::vector<UInt8> Repeat(const std::vector<UInt8>& block, int count)
{
    std::vector<UInt8> data;
    for (int i = 0; i < count; ++i)
        data.insert(data.end(), block.begin(), block.end());
    return data;
}

std::vector<UInt8> DecodePVRTC(TextureFormat format, int width, int height, const std::vector<UInt8>& data)
{
    std::vector<UInt8> pixels(size_t(width * height * 4), 0xCD);
    DecompressNativeTextureFormat(format, width, height, data.data(), width, height, pixels.data());
    return pixels;
}
}

TEST(PVRTCDecoding, TwiddledAddressesInterleaveTheSmallerSize)
{
    // Square grid: y in the lower bit of each pair.
    EXPECT_EQ(PVRTC::TwiddleUV(4, 4, 0, 1), 2u);
    EXPECT_EQ(PVRTC::TwiddleUV(4, 4, 1, 0), 1u);
    EXPECT_EQ(PVRTC::TwiddleUV(4, 4, 1, 1), 3u);
    EXPECT_EQ(PVRTC::TwiddleUV(4, 4, 2, 3), 0xEu);
    // 8 wide, 2 high: one interleaved bit, then x's upper bits above it.
    EXPECT_EQ(PVRTC::TwiddleUV(2, 8, 1, 5), (2u << 2) | 3u);
    EXPECT_EQ(PVRTC::TwiddleUV(2, 8, 0, 6), 3u << 2);
    // 2 wide, 8 high: y's upper bits above.
    EXPECT_EQ(PVRTC::TwiddleUV(8, 2, 5, 1), (2u << 2) | 3u);
}

TEST(PVRTCDecoding, ModulationBlendsColoursAAndB)
{
    // Every block alike: A black, B white; 4 bits a pixel, modulation values 0, 1, 2, 3 along
    // each row give weights 0, 3/8, 5/8 and 1 of B.
    const UInt32 modulation = 0xE4E4E4E4;
    const std::vector<UInt8> block = PVRTCBlock(modulation, OpaqueA(0, 0, 0), OpaqueB(31, 31, 31));
    const std::vector<UInt8> pixels = DecodePVRTC(kTexFormatPVRTC_RGB4, 8, 8, Repeat(block, 4));
    const UInt8 expected[4] = {0, 95, 159, 255};
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(At(pixels, 8, x, y), (Pixel{expected[x % 4], expected[x % 4], expected[x % 4], 255})) << x << "," << y;
    }

    // Punch-through mode (bit 0 of the colour word): value 2 is half way with alpha 0.
    const std::vector<UInt8> punch = PVRTCBlock(0xAAAAAAAA, OpaqueA(0, 0, 0), OpaqueB(31, 31, 31), true);
    const std::vector<UInt8> punched = DecodePVRTC(kTexFormatPVRTC_RGBA4, 8, 8, Repeat(punch, 4));
    EXPECT_EQ(At(punched, 8, 3, 5), (Pixel{127, 127, 127, 0}));

    // Translucent colours: 3 bits of alpha and 4 of each colour (3 of blue for A).
    const UInt16 translucentA = UInt16((5 << 12) | (9 << 8) | (3 << 4) | (6 << 1));
    const UInt16 translucentB = UInt16((2 << 12) | (12 << 8) | (7 << 4) | 10);
    const std::vector<UInt8> glass = PVRTCBlock(0, translucentA, translucentB);
    const std::vector<UInt8> clear = DecodePVRTC(kTexFormatPVRTC_RGBA4, 8, 8, Repeat(glass, 4));
    // A: red 9 -> 5 bits 10011 -> 8 bits 156, green 3 -> 00110 -> 49, blue 6 -> 11011 -> 222,
    // alpha 5 -> 4 bits 1010 -> 170.
    EXPECT_EQ(At(clear, 8, 2, 2), (Pixel{156, 49, 222, 170}));
    const std::vector<UInt8> toB = DecodePVRTC(kTexFormatPVRTC_RGBA4, 8, 8, Repeat(PVRTCBlock(0xFFFFFFFF, translucentA, translucentB), 4));
    // B: red 12 -> 11001 -> 206, green 7 -> 01110 -> 115, blue 10 -> 10101 -> 173, alpha 2 -> 0100 -> 68.
    EXPECT_EQ(At(toB, 8, 2, 2), (Pixel{206, 115, 173, 68}));
}

TEST(PVRTCDecoding, BlocksAreFoundInTwiddledOrderAndTheImageTiles)
{
    // A 16 x 16 four-bit level: 4 x 4 blocks, each with its own colour A, modulation 0. At a
    // block's centre pixel (4bx + 2, 4by + 2) only that block's colour counts.
    std::vector<UInt8> data(16 * 8);
    for (UInt32 by = 0; by < 4; ++by)
    {
        for (UInt32 bx = 0; bx < 4; ++bx)
        {
            const std::vector<UInt8> block = PVRTCBlock(0, OpaqueA(int(bx * 8), int(by * 8), 0), OpaqueB(0, 0, 0));
            std::copy(block.begin(), block.end(), data.begin() + PVRTC::TwiddleUV(4, 4, by, bx) * 8);
        }
    }
    const std::vector<UInt8> pixels = DecodePVRTC(kTexFormatPVRTC_RGB4, 16, 16, data);
    auto widen = [](int v5) { return UInt8((v5 << 3) | (v5 >> 2)); };
    for (int by = 0; by < 4; ++by)
    {
        for (int bx = 0; bx < 4; ++bx)
            EXPECT_EQ(At(pixels, 16, bx * 4 + 2, by * 4 + 2), (Pixel{widen(bx * 8), widen(by * 8), 0, 255})) << bx << "," << by;
    }
    // Pixel 0 lies half way between the last block column (red 24) and the first (red 0).
    EXPECT_EQ(At(pixels, 16, 0, 2)[0], UInt8(12 * 8 + (12 * 8 >> 5)));
    // Pixel 4 is half way between columns 0 and 1.
    EXPECT_EQ(At(pixels, 16, 4, 2)[0], UInt8(4 * 8 + (4 * 8 >> 5)));
}

TEST(PVRTCDecoding, TwoBitLevelsUseEightByFourBlocksAndAtLeastTwoByTwo)
{
    // Direct two-bit mode: one bit per pixel, 8 x 4 pixels a block; the low half of each row's
    // byte picks B.
    const std::vector<UInt8> block = PVRTCBlock(0x0F0F0F0F, OpaqueA(0, 0, 0), OpaqueB(31, 0, 0));
    // An 8 x 8 level still has a 2 x 2 grid of 16 x 8 pixels (32 bytes).
    EXPECT_EQ(CalculateImageSize(8, 8, kTexFormatPVRTC_RGB2), 32);
    const std::vector<UInt8> pixels = DecodePVRTC(kTexFormatPVRTC_RGB2, 8, 8, Repeat(block, 4));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(At(pixels, 8, x, 3), (Pixel{UInt8(x < 4 ? 255 : 0), 0, 0, 255})) << x;

    // Interpolated mode: the stored checkerboard texels carry their value, the others average
    // their four neighbours.
    // Texels (0, 0) and (4, 2) store 2, every other stored texel 3; the clear low bit of (4, 2)
    // asks for averaging in both directions.
    const UInt32 stored = 0xFFEFFFFE;
    const std::vector<UInt8> interpolated = PVRTCBlock(stored, OpaqueA(0, 0, 0), OpaqueB(31, 31, 31), true);
    const std::vector<UInt8> blended = DecodePVRTC(kTexFormatPVRTC_RGBA2, 16, 8, Repeat(interpolated, 4));
    EXPECT_EQ(At(blended, 16, 0, 0)[0], 159);
    EXPECT_EQ(At(blended, 16, 2, 0)[0], 255);
    // (1, 0) averages (0, 0), (2, 0), (1, 1) and the wrapped (1, 7): (5 + 8 + 8 + 8 + 2) / 4 = 7.
    EXPECT_EQ(At(blended, 16, 1, 0)[0], UInt8((7 * 255) / 8));
}

TEST(PVRTCDecoding, AddressesPastTheDataReadAsZeroAndRowsFollowTheDestination)
{
    // A 12 x 12 four-bit level has 72 bytes (9 blocks), but a 3 x 3 grid twiddles block (2, 2)
    // to address 12, past the data: it decodes as a zero block instead of reading beyond.
    const std::vector<UInt8> data = Repeat(PVRTCBlock(0, OpaqueA(31, 31, 15), OpaqueB(0, 0, 0)), 9);
    ASSERT_EQ(CalculateImageSize(12, 12, kTexFormatPVRTC_RGB4), 72);
    ASSERT_EQ(PVRTC::TwiddleUV(3, 3, 2, 2), 12u);
    std::vector<UInt8> pixels(size_t(16 * 12 * 4), 0xCD);
    DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 12, 12, data.data(), 16, 12, pixels.data());
    EXPECT_EQ(At(pixels, 16, 2, 2), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(At(pixels, 16, 10, 10), (Pixel{0, 0, 0, 0}));
    // Rows are 16 pixels apart as asked; the 4 columns beyond the level stay untouched.
    EXPECT_EQ(At(pixels, 16, 12, 0), (Pixel{0xCD, 0xCD, 0xCD, 0xCD}));
    EXPECT_EQ(At(pixels, 16, 15, 11), (Pixel{0xCD, 0xCD, 0xCD, 0xCD}));
}
