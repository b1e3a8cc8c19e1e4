// Reading and writing a texture's pixels: wrapping, rounding, bilinear samples, blocks, PNG
// encoding and resizing.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const char* const kPixelFormatError = "Unsupported image format - the texture needs to be either ARGB32, RGB24 or Alpha8";
// Shared by EncodeToPNG and ReadPixels. Unlike the message above it leaves out Alpha8, which the
// pixel calls accept.
const char* const kReadbackFormatError = "Unsupported image format - the texture needs to be ARGB32 or RGB24";
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

class PixelAccess : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
    }
    // Every texture made here belongs to the fixture until TearDown, so tests keep only
    // references. The images argument sets how many image indexes are valid: with 1, only image 0.
    Texture2D& NewTexture(int width, int height, TextureFormat format, bool mipMap = false, int images = 1)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMap, images));
        m_Textures.push_back(texture);
        return *texture;
    }
    // Pixel (x, y) holds the colour (x / 255, y / 255, 0.5, 1) in a 4 x 4 texture.
    Texture2D& Numbered4x4(int wrapMode)
    {
        Texture2D& texture = NewTexture(4, 4, kTexFormatARGB32);
        // The wrap mode matters for the later reads; the writes below stay inside the texture.
        texture.GetSettings().m_WrapMode = wrapMode;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture.SetPixel(0, x, y, ColorRGBAf(x / 255.0f, y / 255.0f, 0.5f, 1.0f));
        return texture;
    }
    // The colour that Numbered4x4's pixel (x, y) reads back as. Its blue of 0.5 is 127.5 in bytes
    // and is stored as 128, so 128 / 255 is expected and not 0.5.
    static ColorRGBAf At(int x, int y) { return ColorRGBAf(x / 255.0f, y / 255.0f, 128 / 255.0f, 1.0f); }
    std::vector<Texture2D*> m_Textures;
};

// Compares with a small float tolerance, as dividing a byte by 255 need not give the same last bit
// on both sides.
void ExpectColor(const ColorRGBAf& actual, const ColorRGBAf& expected)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}
}

TEST_F(PixelAccess, CoordinatesOutsideRepeatOrClampByTheWrapMode)
{
    // A coordinate pair and the pixel it must resolve to in a 4 x 4 texture. Repeating takes -1 to
    // 3 and 5 to 1, while clamping takes them to 0 and 3.
    struct Case
    {
        int wrapMode, x, y, readX, readY;
    };
    const Case cases[] = {
        {kTexWrapRepeat, -1, 5, 3, 1},
        {kTexWrapClamp, -1, 5, 0, 3},
        {kTexWrapRepeat, -4, -9, 0, 3},
        {kTexWrapRepeat, 2, 2, 2, 2},
        {kTexWrapClamp, 100, -100, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " wrap " + std::to_string(c.wrapMode));
        Texture2D& texture = Numbered4x4(c.wrapMode);
        ExpectColor(texture.GetPixel(0, c.x, c.y), At(c.readX, c.readY));
    }
    // The remainder operator in C++ gives -1 for -1 % 4, so negative values need lifting into the
    // range. An exact multiple such as -8 must give 0 and not 4.
    EXPECT_EQ(RepeatInt(-1, 4), 3);
    EXPECT_EQ(RepeatInt(-8, 4), 0);
    EXPECT_EQ(RepeatInt(9, 4), 1);
}

TEST_F(PixelAccess, SinglePixelsRoundAndClampEachChannel)
{
    Texture2D& argb = NewTexture(2, 2, kTexFormatARGB32);
    // 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 = 63.75 becomes 64, so single pixels round and
    // do not truncate. 1.5 and -1 are clamped to 1 and 0.
    argb.SetPixel(0, 1, 1, ColorRGBAf(0.5f, 0.25f, 1.5f, -1.0f));
    ExpectColor(argb.GetPixel(0, 1, 1), ColorRGBAf(128 / 255.0f, 64 / 255.0f, 1.0f, 0.0f));

    Texture2D& rgb = NewTexture(2, 2, kTexFormatRGB24);
    // RGB24 has nowhere to keep the alpha of 0, so it reads back as 1. The colours are whole
    // bytes: 0.2 * 255 = 51.
    rgb.SetPixel(0, 0, 1, ColorRGBAf(0.2f, 0.4f, 0.6f, 0.0f));
    ExpectColor(rgb.GetPixel(0, 0, 1), ColorRGBAf(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f));

    // Alpha8 keeps only the alpha, and every read shows it as white with that alpha.
    Texture2D& alpha = NewTexture(2, 2, kTexFormatAlpha8);
    alpha.SetPixel(0, 0, 0, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    ExpectColor(alpha.GetPixel(0, 0, 0), kWhite);
    ColorRGBAf block[1];
    ASSERT_TRUE(alpha.GetPixels(0, 0, 1, 1, 0, block));
    ExpectColor(block[0], kWhite);
    ExpectColor(alpha.GetPixelBilinear(0, 0.0f, 0.0f), kWhite);
}

TEST_F(PixelAccess, RefusedImagesAndFormatsLogAndReadWhite)
{
    Texture2D& texture = NewTexture(4, 4, kTexFormatARGB32);
    // Makes the stored pixel transparent black, so a white result below cannot have been read from
    // image 0.
    texture.SetPixel(0, 0, 0, ColorRGBAf(0, 0, 0, 0));
    {
        LogCapture log;
        ExpectColor(texture.GetPixel(1, 0, 0), kWhite);
        texture.SetPixel(-1, 0, 0, ColorRGBAf(0, 0, 0, 0));
        ExpectColor(texture.GetPixelBilinear(1, 0, 0), kWhite);
        // One message for each of the three calls. SetPixel and GetPixelBilinear report under
        // GetPixel's name as well.
        EXPECT_EQ(log.CountContaining("GetPixel called on an undefined image (valid values are 0 - 0"), 3);
    }
    const TextureFormat refused[] = {kTexFormatRGBA32, kTexFormatRGB565, kTexFormatDXT1, kTexFormatPVRTC_RGB4};
    for (TextureFormat format : refused)
    {
        SCOPED_TRACE(format);
        Texture2D& other = NewTexture(4, 4, format);
        // A new capture for each format, so the four messages counted below come from the four
        // calls made on this texture.
        LogCapture log;
        ExpectColor(other.GetPixel(0, 1, 1), kWhite);
        other.SetPixel(0, 1, 1, ColorRGBAf(0, 0, 0, 0));
        ExpectColor(other.GetPixelBilinear(0, 0.5f, 0.5f), kWhite);
        ColorRGBAf out[1];
        // The block read reports failure through its result, while the single reads can only fall
        // back to white.
        EXPECT_FALSE(other.GetPixels(0, 0, 1, 1, 0, out));
        EXPECT_EQ(log.CountContaining(kPixelFormatError), 4);
    }
}

TEST_F(PixelAccess, BilinearSamplesBlendTheFourPixelsFromTheSamplePoint)
{
    // Black, red, green and blue at the four corners, so each channel of a sample shows the weight
    // of one pixel.
    Texture2D& texture = NewTexture(2, 2, kTexFormatARGB32);
    texture.SetPixel(0, 0, 0, ColorRGBAf(0, 0, 0, 1));
    texture.SetPixel(0, 1, 0, ColorRGBAf(1, 0, 0, 1));
    texture.SetPixel(0, 0, 1, ColorRGBAf(0, 1, 0, 1));
    texture.SetPixel(0, 1, 1, ColorRGBAf(0, 0, 1, 1));
    struct Case
    {
        int wrapMode;
        float u, v;
        ColorRGBAf expected;
    };
    // The sample point is u * width with no half pixel offset. A u of 0.25 gives 0.5, halfway from
    // black to red; 0.75 gives 1.5, between column 1 and column 2, which repeats to black in
    // column 0 or clamps to red again. At (0.25, 0.25) all four pixels weigh a quarter.
    const Case cases[] = {
        // Both fractions 0: pixel (1, 1) alone.
        {kTexWrapRepeat, 0.5f, 0.5f, ColorRGBAf(0, 0, 1, 1)},
        {kTexWrapClamp, 0.5f, 0.5f, ColorRGBAf(0, 0, 1, 1)},
        {kTexWrapClamp, 0.25f, 0.0f, ColorRGBAf(0.5f, 0, 0, 1)},
        // Repeating, the samples right of the last column come from the first.
        {kTexWrapRepeat, 0.75f, 0.0f, ColorRGBAf(0.5f, 0, 0, 1)},
        {kTexWrapClamp, 0.75f, 0.0f, ColorRGBAf(1, 0, 0, 1)},
        {kTexWrapClamp, 0.25f, 0.25f, ColorRGBAf(0.25f, 0.25f, 0.25f, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.u) + ", " + std::to_string(c.v) + " wrap " + std::to_string(c.wrapMode));
        // The mode is looked up when sampling, so one texture serves all the cases.
        texture.GetSettings().m_WrapMode = c.wrapMode;
        ExpectColor(texture.GetPixelBilinear(0, c.u, c.v), c.expected);
    }
}

TEST_F(PixelAccess, BlocksAreCheckedInOrderAndWrittenRowByRowFromTheBottom)
{
    Texture2D& texture = NewTexture(4, 4, kTexFormatRGB24, true);
    std::vector<ColorRGBAf> colors;
    for (int i = 0; i < 6; ++i)
        colors.push_back(ColorRGBAf(i / 10.0f, 0.5f, 1.0f, 1.0f));
    struct Case
    {
        // The count is handed to SetPixels apart from the array, which holds six colours
        // throughout; a case can thus claim five without reading past the end.
        int x, y, width, height, count, mip;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, 0, 3, 0, 0, nullptr},
        {0, 0, -1, 3, 6, 0, "Width and height must be positive"},
        {0, 0, 3, 2, 5, 0, "Array size must be at least width*height"},
        {0, 0, 1, 1, 6, -1, "Invalid mip level"},
        // Three stored levels: 4, 2, 1. Level 3 would be the spare pixel after the chain.
        {0, 0, 1, 1, 6, 3, "Invalid mip level"},
        {2, 3, 3, 2, 6, 0, "Texture rectangle is out of bounds"},
        {-1, 0, 1, 1, 6, 0, "Texture rectangle is out of bounds"},
        {0, 0, 2, 2, 6, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message == nullptr ? "silent" : c.message);
        LogCapture log;
        texture.SetPixels(c.x, c.y, c.width, c.height, c.count, colors.data(), c.mip);
        // Sized to at least one, because a width of 0 or -1 would give an empty vector or a
        // negative product turned into a huge size.
        std::vector<ColorRGBAf> out(size_t(std::max(c.width * c.height, 1)));
        const bool read = texture.GetPixels(c.x, c.y, c.width, c.height, c.mip, out.data());
        if (c.message == nullptr)
        {
            EXPECT_EQ(log.Count(), 0u);
            EXPECT_TRUE(read);
        }
        else
        {
            EXPECT_TRUE(log.Contains(c.message));
            // The array size is the only check reads skip.
            EXPECT_EQ(read, c.count < c.width * c.height);
        }
    }
    // A 3 x 2 block from (1, 1): six colours, bottom row first; blocks add a half and truncate.
    texture.SetPixels(1, 1, 3, 2, 6, colors.data(), 0);
    for (int i = 0; i < 6; ++i)
    {
        // Index 4 is the second column of the second row: 1 + 4 % 3 = 2 and 1 + 4 / 3 = 2. Its red
        // of 0.4 is stored as int(0.5 + 102) = 102.
        const ColorRGBAf read = texture.GetPixel(0, 1 + i % 3, 1 + i / 3);
        EXPECT_FLOAT_EQ(read.r, int(0.5f + i / 10.0f * 255.0f) / 255.0f) << i;
        EXPECT_FLOAT_EQ(read.g, 128 / 255.0f);
    }
    std::vector<ColorRGBAf> block(6);
    // Reading the block back must use the same row order as writing it and agree with the single
    // pixel reads.
    ASSERT_TRUE(texture.GetPixels(1, 1, 3, 2, 0, block.data()));
    for (int i = 0; i < 6; ++i)
        ExpectColor(block[size_t(i)], texture.GetPixel(0, 1 + i % 3, 1 + i / 3));
}

TEST_F(PixelAccess, EncodingAndResizingRefuseFormatsTheyCannotTake)
{
    // Alpha8 is among them although GetPixel reads it. The output vector must stay empty after a
    // refusal.
    const TextureFormat refused[] = {kTexFormatRGBA32, kTexFormatDXT1, kTexFormatAlpha8};
    for (TextureFormat format : refused)
    {
        Texture2D& texture = NewTexture(4, 4, format);
        LogCapture log;
        std::vector<UInt8> bytes;
        EXPECT_FALSE(texture.EncodeToPNG(bytes));
        EXPECT_TRUE(log.Contains(kReadbackFormatError)) << format;
        EXPECT_TRUE(bytes.empty());
    }

    Texture2D& texture = NewTexture(4, 4, kTexFormatARGB32, true);
    // A marked pixel, to show that the refused resize leaves the contents alone along with size
    // and format.
    texture.SetPixel(0, 1, 1, ColorRGBAf(1, 0, 0, 1));
    {
        LogCapture log;
        EXPECT_FALSE(texture.Resize(16, 16, kTexFormatDXT1, false));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, "Can't resize to a compressed texture format");
        EXPECT_EQ(log.Reports()[0].context, &texture);
    }
    EXPECT_EQ(texture.GetDataWidth(), 4);
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatARGB32);
    ExpectColor(texture.GetPixel(0, 1, 1), ColorRGBAf(1, 0, 0, 1));

    // Resizing starts over with cleared pixels; the short form keeps format and mip maps.
    ASSERT_TRUE(texture.Resize(8, 2));
    EXPECT_EQ(texture.GetDataWidth(), 8);
    EXPECT_EQ(texture.GetDataHeight(), 2);
    EXPECT_TRUE(texture.HasMipMap());
    // (1, 1) still lies inside the 8 x 2 texture and was red before, so a zero here means the old
    // pixels were not carried over.
    ExpectColor(texture.GetPixel(0, 1, 1), ColorRGBAf(0, 0, 0, 0));
    ASSERT_TRUE(texture.Resize(2, 2, kTexFormatRGB24, false));
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
    EXPECT_FALSE(texture.HasMipMap());
}

TEST_F(PixelAccess, ReadingBackWithoutADeviceStillFlipsAndChecks)
{
    Texture2D& texture = NewTexture(2, 2, kTexFormatARGB32);
    // The marked pixel is in the bottom row, so a vertical flip moves it to (0, 1) and brings the
    // unwritten, zero row down to (0, 0).
    texture.SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    {
        LogCapture log;
        texture.ReadPixels(1, 0, 0, 2, 2, 0, 0, false, false);
        EXPECT_TRUE(log.Contains("ReadPixels called on undefined image 1 (valid values are 0 - 0"));
    }
    // The eighth argument is what asks for the flip. With no device to read from, the texture's
    // own pixels are the ones turned over.
    texture.ReadPixels(0, 0, 0, 2, 2, 0, 0, true, false);
    ExpectColor(texture.GetPixel(0, 0, 1), ColorRGBAf(1, 0, 0, 1));
    ExpectColor(texture.GetPixel(0, 0, 0), ColorRGBAf(0, 0, 0, 0));

    Texture2D& alpha = NewTexture(2, 2, kTexFormatAlpha8);
    LogCapture log;
    // Image 0 exists here, so the message must come from the format check and not from the image
    // check.
    alpha.ReadPixels(0, 0, 0, 2, 2, 0, 0, false, false);
    EXPECT_TRUE(log.Contains(kReadbackFormatError));
}
