/*
 * Checks the pixels that the built-in texture generators produce, and that generation makes
 * nothing without a graphics device. Generate builds one texture from a generator function, checks
 * the properties they share, copies the bytes out and destroys the texture; Pixel then cuts single
 * RGBA32 texels out of that copy. The tests compare whole constant images, or hand-computed texels
 * of ramps and falloffs, with those bytes.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a texture from a generator (no device here: the pixels stay, nothing is uploaded) and
// returns its bytes.
std::vector<UInt8> Generate(int width, int height, TextureFormat format, builtintex::TextureGenerator* generator)
{
    EnsureEngineClassesRegistered();
    Texture2D* texture = builtintex::BuildTexture(width, height, format, generator);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void; the null check below does the early exit.
    EXPECT_NE(texture, nullptr);
    if (texture == nullptr)
        return {};
    EXPECT_EQ(texture->GetHideFlags(), 13);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->GetImageCount(), 1);
    const size_t size = size_t(width * height * GetBytesFromTextureFormat(format));
    // Copied before DestroyObject, since the raw pointer refers to the texture's own memory.
    std::vector<UInt8> bytes(texture->GetRawImageData(), texture->GetRawImageData() + size);
    DestroyObject(texture);
    return bytes;
}

// Only fits four-byte formats: texel (200, 1) of a 256-wide image starts at byte (256 + 200) * 4 =
// 1824.
std::vector<UInt8> Pixel(const std::vector<UInt8>& bytes, int width, int x, int y)
{
    return std::vector<UInt8>(bytes.begin() + (y * width + x) * 4, bytes.begin() + (y * width + x) * 4 + 4);
}
}

TEST(BuiltinTextures, ConstantColours)
{
    struct Case
    {
        builtintex::TextureGenerator* generator;
        std::vector<UInt8> pixel;
    };
    const Case cases[] = {
        {&builtintex::EmptyDot3, {127, 127, 255, 0}},
        {&builtintex::White, {255, 255, 255, 255}},
        {&builtintex::Black, {0, 0, 0, 0}},
        {&builtintex::Red, {255, 0, 0, 0}},
        {&builtintex::Gray, {127, 127, 127, 127}},
        {&builtintex::Empty2D, {128, 128, 128, 128}},
    };
    for (const Case& c : cases)
    {
        const std::vector<UInt8> bytes = Generate(4, 4, kTexFormatRGBA32, c.generator);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(Pixel(bytes, 4, i % 4, i / 4), c.pixel);
    }
}

TEST(BuiltinTextures, RampsAndRainbows)
{
    const std::vector<UInt8> ramp = Generate(256, 2, kTexFormatRGBA32, &builtintex::GrayscaleRamp);
    EXPECT_EQ(Pixel(ramp, 256, 0, 0), (std::vector<UInt8>{0, 0, 0, 0}));
    EXPECT_EQ(Pixel(ramp, 256, 200, 1), (std::vector<UInt8>{200, 200, 200, 200}));
    EXPECT_EQ(Pixel(ramp, 256, 255, 1), (std::vector<UInt8>{255, 255, 255, 255}));

    // The column number is split into two base-32 digits, low digit first: 100 = 3 * 32 + 4 gives
    // 4, 3 and 1023 gives 31, 31. DepthRainbow2 puts the same digits in blue and alpha.
    const std::vector<UInt8> rg = Generate(1024, 1, kTexFormatRGBA32, &builtintex::DepthRainbow);
    EXPECT_EQ(Pixel(rg, 1024, 100, 0), (std::vector<UInt8>{4, 3, 0, 0}));
    EXPECT_EQ(Pixel(rg, 1024, 1023, 0), (std::vector<UInt8>{31, 31, 0, 0}));
    const std::vector<UInt8> ba = Generate(1024, 1, kTexFormatRGBA32, &builtintex::DepthRainbow2);
    EXPECT_EQ(Pixel(ba, 1024, 100, 0), (std::vector<UInt8>{0, 0, 4, 3}));
}

TEST(BuiltinTextures, FalloffFormulas)
{
    // The expected values equal 255 minus the whole part of 255 * x / 63: 255 - 4 = 251 at x = 1,
    // 255 - 129 = 126 at x = 32. Column 0 is the exception, with 0 instead of 255.
    const std::vector<UInt8> spot = Generate(64, 8, kTexFormatAlpha8, &builtintex::SpotFallOff);
    EXPECT_EQ(spot[0], 0);
    EXPECT_EQ(spot[1], 251);
    EXPECT_EQ(spot[32], 126);
    EXPECT_EQ(spot[63], 0);
    EXPECT_EQ(spot[64 * 7 + 1], 251);

    const std::vector<UInt8> flat = Generate(64, 8, kTexFormatAlpha8, &builtintex::SpotFallOffNoAtten);
    EXPECT_EQ(flat[0], 0);
    EXPECT_EQ(flat[1], 255);
    EXPECT_EQ(flat[63], 255);

    const std::vector<UInt8> twoD = Generate(64, 64, kTexFormatAlpha8, &builtintex::FallOff2D);
    EXPECT_EQ(twoD[32 * 64 + 32], 255);
    EXPECT_EQ(twoD[32 * 64 + 0], 0);
    EXPECT_EQ(twoD[0], 0);
    // dx = 16 / 32: 255 * (1 - 0.25) = 191.25.
    EXPECT_EQ(twoD[32 * 64 + 48], 191);

    const std::vector<UInt8> oneD = Generate(64, 16, kTexFormatAlpha8, &builtintex::FallOff1D);
    EXPECT_EQ(oneD[0], 0);
    EXPECT_EQ(oneD[32], 255);
    // 255 * (1 - 8 / 32) = 191.25, on every row.
    EXPECT_EQ(oneD[24], 191);
    EXPECT_EQ(oneD[15 * 64 + 40], 191);

    const std::vector<UInt8> specular = Generate(128, 64, kTexFormatAlpha8, &builtintex::SpecFalloff);
    EXPECT_EQ(specular[0], 0);
    EXPECT_EQ(specular[127], 255);
    // Row 0: 255 * sqrt(x / 127); x = 32 gives 128.0.
    EXPECT_EQ(specular[32], 128);
    // The top row's power is 64.5: all but the last texels vanish.
    EXPECT_EQ(specular[63 * 128 + 100], 0);
    // The last column's base is 127 / 127 = 1, which no power can lower.
    EXPECT_EQ(specular[63 * 128 + 127], 255);
}

TEST(BuiltinTextures, NothingIsMadeWithoutADevice)
{
    EnsureEngineClassesRegistered();
    // With a device present the comparison below would prove nothing, so the test stops here.
    ASSERT_EQ(GetGfxDevicePtr(), nullptr);
    std::vector<Object*> before;
    Object::FindObjectsOfType(ClassID(Texture2D), &before);
    builtintex::GenerateBuiltinTextures();
    std::vector<Object*> after;
    Object::FindObjectsOfType(ClassID(Texture2D), &after);
    // Counts are compared, not checked for zero, so textures that already exist do not matter.
    EXPECT_EQ(after.size(), before.size());
}
