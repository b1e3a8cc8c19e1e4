// Images that own their pixels, PNG and JPEG bytes loaded into textures, and PNG encoding. The
// files are made in the tests with libpng and libjpeg.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Graphics/Support/ImageFileFixtures.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGFile.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace
{
// Every byte of the image numbered, so that each channel of each pixel can be told apart.
Image NumberedImage(int width, int height, TextureFormat format)
{
    // Numbers start at 1 and wrap after 255. Only the rows themselves are filled, not the spare
    // pixel behind them, so that pixel keeps the value the constructor gave it.
    Image image(width, height, format);
    uint8_t* pixels = image.GetImageData();
    for (int i = 0; i < image.GetRowBytes() * image.GetHeight(); ++i)
        pixels[i] = uint8_t(i + 1);
    return image;
}

// Copies the rows in memory order, which is bottom row first. It reads stride times height bytes
// from the start, so it suits whole images and mip levels, not a clip that begins partway along a
// row.
std::vector<uint8_t> Bytes(const ImageReference& image)
{
    const uint8_t* data = image.GetImageData();
    return std::vector<uint8_t>(data, data + image.GetRowBytes() * image.GetHeight());
}

// Gives each test its own folder to write files into. A fatal failure in SetUp keeps gtest from
// running the test body, so no test goes on with an empty path. The error code passed to
// remove_all stops a failed clean-up from throwing.
class ImageFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTestFolder("image");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string m_Folder;
};

// Owns the textures of a test. NewTexture records each one and TearDown destroys them all, also
// after an assertion has ended the test early, so tests never destroy a texture themselves.
class ImageLoading : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
    }
    Texture2D& NewTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        // Reset comes before the texture is handed out, so tests receive it in its default state.
        texture->Reset();
        m_Textures.push_back(texture);
        // The reference stays valid when further textures are made: the vector may move its
        // pointers, but not the objects they point to.
        return *texture;
    }
    // Bytes of level 0 of image 0.
    static std::vector<uint8_t> Level0(Texture2D& texture)
    {
        ImageReference view;
        EXPECT_TRUE(texture.GetWriteImageReference(&view, 0, 0));
        // The view refers to the texture's own memory. Returning a copy lets a test load something
        // else into the same texture and still hold the earlier pixels.
        return Bytes(view);
    }
    std::vector<Texture2D*> m_Textures;
};

std::vector<uint8_t> QuestionMark()
{
    // The sizeof counts bytes only because kDummyErrorImage is an array; with a pointer it would
    // give the pointer's size. The loading tests compare the result with an 8 x 8 RGB24 level,
    // which is 192 bytes.
    return std::vector<uint8_t>(kDummyErrorImage, kDummyErrorImage + sizeof kDummyErrorImage);
}
}

TEST(Image, SizesAndFormatsItCannotHoldGiveAnEmptyImage)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
    };
    // Besides zero and negative sizes there is one whose pixel count, 10,000,000,000, does not fit
    // in 32 bits: a product computed in int would overflow and might look acceptable. The
    // remaining cases pair a valid size with a format that an image cannot hold.
    const Case cases[] = {{0, 4, 4}, {4, -1, 4}, {100000, 100000, 3}, {2, 2, 9}, {2, 2, kTexFormatDXT1}, {2, 2, 0}, {2, 2, TextureFormat(-1)}};
    for (const Case& c : cases)
    {
        Image image(c.width, c.height, c.format);
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.GetImageData(), nullptr);
    }
    // Formats 1 to 8 are held, with one pixel to spare after the last row.
    for (TextureFormat format = 1; format <= 8; ++format)
    {
        Image image(3, 2, format);
        ASSERT_FALSE(image.IsEmpty()) << format;
        EXPECT_EQ(image.GetRowBytes(), 3 * GetBytesFromTextureFormat(format));
        EXPECT_EQ(Bytes(image), std::vector<uint8_t>(size_t(image.GetRowBytes()) * 2, 0));
        // Writes the last byte of the spare pixel. For a 4-byte format this is byte 3 * 4 * 2 + 4
        // - 1 = 27, while the rows end at byte 23. Without the extra pixel the write would land
        // outside the allocation, which a memory checker reports.
        image.GetImageData()[image.GetRowBytes() * 2 + GetBytesFromTextureFormat(format) - 1] = 7;
    }
}

TEST(Image, ReformattingConvertsWithTheBlitModeAndRefusesWhatNoImageHolds)
{
    // The bytes 1 to 8 make two pixels. Dropping alpha removes 4 and 8, and the stride shrinks
    // from 8 to 6.
    Image rgba = NumberedImage(2, 1, kTexFormatRGBA32);
    rgba.ReformatImage(2, 1, kTexFormatRGB24, ImageReference::kBlitCopy);
    EXPECT_EQ(rgba.GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(rgba.GetRowBytes(), 6);
    EXPECT_EQ(Bytes(rgba), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));

    Image rgb = NumberedImage(1, 1, kTexFormatRGB24);
    rgb.ReformatImage(1, 1, kTexFormatARGB32, ImageReference::kBlitCopy);
    EXPECT_EQ(Bytes(rgb), (std::vector<uint8_t>{255, 1, 2, 3}));

    // Copying keeps the overlap; scaling stretches by the nearest pixel.
    Image copied = NumberedImage(2, 1, kTexFormatRGB24);
    copied.ReformatImage(4, 2, kTexFormatRGB24, ImageReference::kBlitCopy);
    // The new image has 2 rows of 12 bytes. The old row fills the first 6 bytes and the rest is
    // zero, so enlarging by copying must not leave uninitialised memory behind.
    std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6};
    expected.resize(24, 0);
    EXPECT_EQ(Bytes(copied), expected);
    Image grown = NumberedImage(2, 1, kTexFormatRGB24);
    grown.ReformatImage(4, 2, kTexFormatRGB24, ImageReference::kBlitScale);
    // Each of the two pixels is doubled along the row. The source has one row, so both destination
    // rows are the same.
    const std::vector<uint8_t> row = {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6};
    expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(Bytes(grown), expected);

    LogCapture log;
    Image kept = NumberedImage(1, 1, kTexFormatRGB24);
    // A refused reformat must leave size, format and pixels alone and report once. One call fails
    // on the size and the other on the format, hence two log entries.
    kept.ReformatImage(0, 1, kTexFormatRGB24);
    kept.ReformatImage(1, 1, 9);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(Bytes(kept), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Image, ClearingSetsTheChannelsOfTheModeAndFlippingReversesTheRows)
{
    struct Case
    {
        ImageReference::ClearMode mode;
        std::vector<uint8_t> pixel;
    };
    // ARGB32 bytes: alpha, red, green, blue.
    const Case cases[] = {
        {ImageReference::kClearColor, {1, 10, 20, 30}},
        {ImageReference::kClearAlpha, {40, 2, 3, 4}},
        {ImageReference::kClearAll, {40, 10, 20, 30}},
    };
    for (const Case& c : cases)
    {
        // The pixel starts as alpha 1, red 2, green 3, blue 4. Any of these left in the result is
        // a channel the mode did not touch: clearing colour keeps alpha 1, clearing alpha keeps 2,
        // 3, 4.
        Image image = NumberedImage(1, 1, kTexFormatARGB32);
        image.ClearImage(ColorRGBA32(10, 20, 30, 40), c.mode);
        EXPECT_EQ(Bytes(image), c.pixel) << c.mode;
    }

    // An odd number of rows, so the middle one has to stay in place while the outer two swap.
    Image rows = NumberedImage(1, 3, kTexFormatRGB24);
    rows.FlipImageY();
    EXPECT_EQ(Bytes(rows), (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    // A default view has no pixels; both calls have to return without touching memory.
    ImageReference empty;
    empty.FlipImageY();
    empty.ClearImage(ColorRGBA32(1, 2, 3, 4));
}

TEST(Image, DXT1BlocksBecomeDXT5BlocksBehindAnOpaqueAlphaBlock)
{
    // Two block columns, one row, into a three-column destination.
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(48, 0xAA);
    // A DXT5 block is 16 bytes: 8 for alpha, then 8 for colour in the layout DXT1 uses, so the
    // colour half can be copied as it is.
    BlitCopyCompressedDXT1ToDXT5(source.data(), 8, 4, destination.data(), 12, 4);
    for (int block = 0; block < 2; ++block)
    {
        // With all alpha bytes 0xFF both endpoints are 255 and each texel has index 7. When the
        // first endpoint is not greater than the second, that index means 255, so the block is
        // opaque.
        EXPECT_EQ(std::vector<uint8_t>(destination.begin() + block * 16, destination.begin() + block * 16 + 8), std::vector<uint8_t>(8, 0xFF));
        EXPECT_EQ(std::vector<uint8_t>(destination.begin() + block * 16 + 8, destination.begin() + block * 16 + 16),
            std::vector<uint8_t>(source.begin() + block * 8, source.begin() + block * 8 + 8));
    }
    // The third block column has no source. This function does not zero it, so the caller has to
    // fill it if it matters.
    EXPECT_EQ(std::vector<uint8_t>(destination.begin() + 32, destination.end()), std::vector<uint8_t>(16, 0xAA));
}

TEST(Image, PNGBytesHoldThreeOrFourChannelsTopRowFirst)
{
    struct Case
    {
        TextureFormat format;
        bool hasAlpha;
    };
    // The file gets an alpha channel exactly when the image format has one. Alpha8 therefore gives
    // four channels although it stores one.
    const Case cases[] = {{kTexFormatRGB24, false}, {kTexFormatRGB565, false}, {kTexFormatRGBA32, true}, {kTexFormatARGB32, true},
        {kTexFormatAlpha8, true}, {kTexFormatARGB4444, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const Image image = NumberedImage(3, 2, c.format);
        std::vector<UInt8> bytes;
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, bytes));
        png_image png;
        // libpng's simplified interface needs the structure zeroed and the version set before the
        // first call.
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()));
        // Tested before the next line replaces png.format, which until then describes what the
        // file holds.
        EXPECT_EQ((png.format & PNG_FORMAT_FLAG_ALPHA) != 0, c.hasAlpha);
        // Setting the format between the two read calls asks libpng to convert to RGBA.
        // PNG_IMAGE_SIZE is computed from this field, so the buffer must be sized after the
        // change.
        png.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
        ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
        // The file's first pixel is the image's top left one, converted as a blit converts it.
        Image top(1, 1, kTexFormatRGBA32);
        // Row 1 of the two is the top one, as images store the bottom row first. Blitting it to
        // RGBA32 gives the bytes to expect for each source format in turn.
        top.BlitImage(image.ClipImage(0, 1, 1, 1));
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), Bytes(top));
    }
    // The vector starts non-empty to show that a failed conversion clears it rather than leaving
    // old bytes behind.
    std::vector<UInt8> bytes = {1};
    EXPECT_FALSE(ConvertImageToPNGBuffer(Image(), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ImageFiles, APNGFileHoldsTheRowsTopFirstInTheImagesChannels)
{
    const TextureFormat formats[] = {kTexFormatRGB24, kTexFormatRGBA32};
    for (TextureFormat format : formats)
    {
        SCOPED_TRACE(format);
        const Image image = NumberedImage(3, 2, format);
        // The format number is part of the name, so neither pass can read back the other's file.
        const std::string path = AppendPathName(m_Folder, "image" + std::to_string(format) + ".png");
        ASSERT_TRUE(ConvertImageToPNGFile(image, path));

        PNGFile file;
        ASSERT_TRUE(ReadPNGFile(path, file));
        EXPECT_EQ(file.width, 3);
        EXPECT_EQ(file.height, 2);
        EXPECT_EQ(file.hasAlpha, format == kTexFormatRGBA32);
        const std::vector<uint8_t> bytes = Bytes(image);
        const size_t rowBytes = size_t(image.GetRowBytes());
        // With two rows, reversing them means taking the second half of the bytes and then the
        // first.
        std::vector<uint8_t> topFirst(bytes.begin() + long(rowBytes), bytes.end());
        topFirst.insert(topFirst.end(), bytes.begin(), bytes.begin() + long(rowBytes));
        EXPECT_EQ(file.pixels, topFirst);
    }
}

// A failed encoding must not leave an empty file where a picture was expected, nor wipe one.
TEST_F(ImageFiles, AnImageThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    LogCapture log;
    const std::string empty = AppendPathName(m_Folder, "empty.png");
    EXPECT_FALSE(ConvertImageToPNGFile(Image(0, 0, kTexFormatRGB24), empty));
    EXPECT_FALSE(std::filesystem::exists(empty));
    const std::string kept = AppendPathName(m_Folder, "kept.png");
    ASSERT_TRUE(ConvertImageToPNGFile(NumberedImage(2, 2, kTexFormatRGB24), kept));
    const auto keptSize = std::filesystem::file_size(kept);
    // The path already holds a good picture. An unchanged size shows that the file was not opened
    // for writing, which would have truncated it, before the image was found to be empty.
    EXPECT_FALSE(ConvertImageToPNGFile(Image(), kept));
    EXPECT_EQ(std::filesystem::file_size(kept), keptSize);
    const std::string unwritable = AppendPathName(m_Folder, "missing/folder/shot.png");
    EXPECT_FALSE(ConvertImageToPNGFile(NumberedImage(2, 2, kTexFormatRGB24), unwritable));
    // Three calls fail and the successful one logs nothing, so entry 0 belongs to the empty image,
    // entry 1 to the kept file and entry 2 to the path whose folders do not exist.
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_NE(log.Reports()[0].message.find(empty), std::string::npos);
    EXPECT_NE(log.Reports()[2].message.find(unwritable), std::string::npos);
}

TEST_F(ImageLoading, APalettePNGWithTransparencyLoadsAsARGB32TopRowInTheLastImageRow)
{
    TestPNG png;
    png.width = 3;
    png.height = 2;
    png.colorType = PNG_COLOR_TYPE_PALETTE;
    png.bitDepth = 8;
    png.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Two alpha values for three palette entries: index 0 is fully transparent, index 1 half, and
    // index 2 has none, which in a PNG means opaque.
    png.transparency = {0, 128};
    // The top row is red, green, blue and the bottom row blue, green, red. The different order
    // makes a missing flip visible.
    png.rows = {0, 1, 2, 2, 1, 0};
    const std::vector<uint8_t> bytes = EncodeTestPNG(png);
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(texture, bytes.data(), bytes.size()));
    EXPECT_EQ(texture.GetDataWidth(), 3);
    EXPECT_EQ(texture.GetDataHeight(), 2);
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatARGB32);
    // Alpha, red, green, blue; row 0 is the picture's bottom row.
    EXPECT_EQ(Level0(texture), (std::vector<uint8_t>{255, 0, 0, 255, 128, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 128, 0, 255, 0,
                                   255, 0, 0, 255}));
}

TEST_F(ImageLoading, DeepGreyAndInterlacedPNGsLoadAsEightBitARGB)
{
    struct Case
    {
        const char* name;
        TestPNG png;
        std::vector<uint8_t> level0;
    };
    std::vector<Case> cases;
    {
        // 16-bit RGB: the high bytes remain.
        TestPNG png;
        png.width = 1;
        png.height = 1;
        png.bitDepth = 16;
        png.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
        cases.push_back({"16-bit", png, {255, 0x12, 0x56, 0x9A}});
    }
    {
        // 2-bit grey: 0, 1, 2, 3 widen to 0, 85, 170, 255 in all three channels.
        TestPNG png;
        png.width = 4;
        png.height = 1;
        png.colorType = PNG_COLOR_TYPE_GRAY;
        png.bitDepth = 2;
        // 0x1B is 00 01 10 11 in binary, four 2-bit samples in one byte with the leftmost pixel in
        // the high bits.
        png.rows = {0x1B};
        cases.push_back({"grey", png, {255, 0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255}});
    }
    {
        // Grey with alpha.
        TestPNG png;
        png.width = 1;
        png.height = 1;
        png.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        png.rows = {200, 50};
        cases.push_back({"grey alpha", png, {50, 200, 200, 200}});
    }
    {
        // Interlaced RGBA: every pass lands.
        TestPNG png;
        // PNG interlacing works in 8 x 8 tiles. With 9 pixels each way, the passes also have to
        // deal with a partial tile at the right and lower edges.
        png.width = 9;
        png.height = 9;
        png.colorType = PNG_COLOR_TYPE_RGBA;
        png.interlaced = true;
        std::vector<uint8_t> level0(9 * 9 * 4);
        for (int y = 0; y < 9; ++y)
        {
            for (int x = 0; x < 9; ++x)
            {
                // None of the values wraps: x and y reach 8, so red and green stop at 160 and
                // alpha goes no lower than 255 - 64 = 191.
                const uint8_t r = uint8_t(x * 20), g = uint8_t(y * 20), b = uint8_t(x + y), a = uint8_t(255 - x * y);
                png.rows.insert(png.rows.end(), {r, g, b, a});
                // The file's row y becomes image row 8 - y: the top row, 0, lands in row 8. The
                // file order is red, green, blue, alpha, while ARGB32 wants alpha first.
                uint8_t* out = &level0[(size_t(8 - y) * 9 + size_t(x)) * 4];
                out[0] = a;
                out[1] = r;
                out[2] = g;
                out[3] = b;
            }
        }
        cases.push_back({"interlaced", png, level0});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = EncodeTestPNG(c.png);
        Texture2D& texture = NewTexture();
        // Calls the PNG loader directly, so a failure here cannot come from the choice between
        // JPEG and PNG.
        ASSERT_TRUE(LoadPngIntoTexture(texture, bytes.data(), bytes.size()));
        EXPECT_EQ(texture.GetTextureFormat(), kTexFormatARGB32);
        EXPECT_EQ(Level0(texture), c.level0);
    }
}

TEST_F(ImageLoading, AFileGammaIsCorrectedForAScreenGammaOfTwo)
{
    TestPNG png;
    png.width = 1;
    png.height = 1;
    png.rows = {128, 128, 128};
    png.gamma = 1.0;
    const std::vector<uint8_t> bytes = EncodeTestPNG(png);
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(LoadPngIntoTexture(texture, bytes.data(), bytes.size()));
    // A linear file shown at gamma 2: 255 * (128 / 255) ^ (1 / 2).
    const int expected = int(std::lround(255.0 * std::sqrt(128.0 / 255.0)));
    const std::vector<uint8_t> pixel = Level0(texture);
    EXPECT_NEAR(pixel[1], expected, 1);
    // Byte 0 is alpha, so bytes 1 and 3 are red and blue; a grey pixel must stay grey.
    EXPECT_EQ(pixel[1], pixel[3]);

    // A file gamma of 0.5 times a screen gamma of 2 is 1, so the samples must come through
    // exactly.
    png.gamma = 0.5;
    const std::vector<uint8_t> unchanged = EncodeTestPNG(png);
    ASSERT_TRUE(LoadPngIntoTexture(texture, unchanged.data(), unchanged.size()));
    EXPECT_EQ(Level0(texture)[1], 128);
}

TEST_F(ImageLoading, JPEGsLoadAsRGB24AndGreyFillsAllThreeChannels)
{
    std::vector<uint8_t> grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i % 16 * 16);
    const std::vector<uint8_t> greyBytes = EncodeTestJPEG(16, 8, 1, grey);
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(texture, greyBytes.data(), greyBytes.size()));
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture.GetDataWidth(), 16);
    EXPECT_EQ(texture.GetDataHeight(), 8);
    const std::vector<uint8_t> pixels = Level0(texture);
    // JPEG is lossy, so the grey levels themselves are not compared; what must hold exactly is
    // that the three channels of a pixel are equal.
    for (size_t i = 0; i < pixels.size(); i += 3)
    {
        EXPECT_EQ(pixels[i], pixels[i + 1]);
        EXPECT_EQ(pixels[i], pixels[i + 2]);
    }

    // Red at the top, blue at the bottom: channels in order, top row in the last image row.
    std::vector<uint8_t> colour(8 * 16 * 3, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            colour[(size_t(y) * 8 + size_t(x)) * 3 + (y < 8 ? 0 : 2)] = 255;
    const std::vector<uint8_t> colourBytes = EncodeTestJPEG(8, 16, 3, colour);
    ASSERT_TRUE(LoadJpegIntoTexture(texture, colourBytes.data(), colourBytes.size()));
    const std::vector<uint8_t> loaded = Level0(texture);
    // Row 15 is the picture's top row and row 0 its bottom row. Both samples lie as far as
    // possible from the colour edge in the middle, where compression blurs most, and the limits
    // leave room for the remaining loss.
    const uint8_t* top = &loaded[(15 * 8 + 4) * 3];
    const uint8_t* bottom = &loaded[(0 * 8 + 4) * 3];
    EXPECT_GT(top[0], 240);
    EXPECT_LT(top[2], 15);
    EXPECT_GT(bottom[2], 240);
    EXPECT_LT(bottom[0], 15);
}

TEST_F(ImageLoading, ATextureOfTheJPEGsSizeAndFormatKeepsItsMipMaps)
{
    const std::vector<uint8_t> bytes = EncodeTestJPEG(16, 16, 3, GradientPixels(16, 16));
    Texture2D& same = NewTexture();
    ASSERT_TRUE(same.InitTexture(16, 16, kTexFormatRGB24, true, 1));
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(same, bytes.data(), bytes.size()));
    EXPECT_TRUE(same.HasMipMap());
    // 16, 8, 4, 2 and 1 make five levels.
    EXPECT_EQ(same.CountDataMipmaps(), 5);
    // The update rebuilt level 1 from the decoded level 0.
    ImageReference level1;
    ASSERT_TRUE(same.GetWriteImageReference(&level1, 0, 1));
    EXPECT_NE(Bytes(level1), std::vector<uint8_t>(8 * 8 * 3, 0));

    // Another size is reinitialised, keeping the mip setting.
    Texture2D& other = NewTexture();
    // Both size and format differ from the JPEG's here. Only the absence of mips carries over.
    ASSERT_TRUE(other.InitTexture(4, 4, kTexFormatARGB32, false, 1));
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(other, bytes.data(), bytes.size()));
    EXPECT_EQ(other.GetDataWidth(), 16);
    EXPECT_EQ(other.GetTextureFormat(), kTexFormatRGB24);
    EXPECT_FALSE(other.HasMipMap());
}

// Loading used to answer true when nothing decoded: the placeholder stays, the answer is false.
TEST_F(ImageLoading, BytesThatDecodeAsNeitherGiveTheQuestionMarkWithoutMipsAndFalse)
{
    // The fixed seed gives the same noise on every run, because the output of mt19937 is laid down
    // by the standard.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(300);
    for (uint8_t& byte : noise)
        byte = uint8_t(random());
    const std::vector<uint8_t> jpeg = EncodeTestJPEG(16, 16, 3, GradientPixels(16, 16));
    TestPNG tiny;
    tiny.width = 2;
    tiny.height = 2;
    tiny.rows = std::vector<uint8_t>(12, 9);
    const std::vector<uint8_t> png = EncodeTestPNG(tiny);
    // Larger than any texture: a 10001 x 1 bit-per-pixel grey PNG and a 10001 x 8 grey JPEG.
    TestPNG wide;
    wide.width = 10001;
    wide.height = 1;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.bitDepth = 1;
    // 10001 pixels of one bit need 1251 bytes, as 1250 bytes hold only 10000.
    wide.rows = std::vector<uint8_t>(1251, 0);
    const std::vector<uint8_t> widePNG = EncodeTestPNG(wide);
    const std::vector<uint8_t> wideJPEG = EncodeTestJPEG(10001, 8, 1, std::vector<uint8_t>(10001 * 8, 128), 10);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"seven bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J'}},
        {"noise", noise},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
        {"JPEG header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
        {"wide PNG", widePNG},
        {"wide JPEG", wideJPEG},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& texture = NewTexture();
        // The texture starts with another size, another format and mips, so each check below can
        // only pass if the placeholder really replaced what was there.
        ASSERT_TRUE(texture.InitTexture(32, 32, kTexFormatARGB32, true, 1));
        LogCapture log;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LoadMemoryBufferIntoTexture(texture, c.bytes.data(), c.bytes.size()));
        // libjpeg's default error handler prints to stderr, so an empty capture shows that the
        // default output is not reached. Reading the capture also ends it, which has to happen
        // before the next pass starts a new one.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(texture.GetDataWidth(), 8);
        EXPECT_EQ(texture.GetDataHeight(), 8);
        EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
        EXPECT_FALSE(texture.HasMipMap());
        EXPECT_EQ(Level0(texture), QuestionMark());
    }
    // A JPEG whose picture data is cut short ends there instead of reading on.
    Texture2D& cut = NewTexture();
    // Dropping 20 bytes removes the end marker and the last of the compressed data, but leaves the
    // header with the picture's size. That is enough for the load to count as a success, unlike
    // the 20-byte header above.
    const std::vector<uint8_t> half(jpeg.begin(), jpeg.end() - 20);
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(cut, half.data(), half.size()));
    EXPECT_EQ(cut.GetDataWidth(), 16);
}

// PNG bytes are tried as JPEG first: the JPEG library must not print about them.
TEST_F(ImageLoading, PNGBytesLoadWithoutTheJPEGLibraryPrinting)
{
    TestPNG tiny;
    tiny.width = 2;
    tiny.height = 1;
    tiny.rows = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> bytes = EncodeTestPNG(tiny);
    Texture2D& texture = NewTexture();
    LogCapture log;
    // Both streams are captured, and the log must stay empty as well: the JPEG attempt that fails
    // first is not an error when the PNG attempt then succeeds.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(texture, bytes.data(), bytes.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Level0(texture), (std::vector<uint8_t>{255, 1, 2, 3, 255, 4, 5, 6}));
}

TEST_F(ImageLoading, EncodedTexturesLoadBackExactly)
{
    const TextureFormat formats[] = {kTexFormatARGB32, kTexFormatRGB24};
    for (TextureFormat format : formats)
    {
        SCOPED_TRACE(format);
        Texture2D& texture = NewTexture();
        ASSERT_TRUE(texture.InitTexture(5, 3, format, false, 1));
        ImageReference view;
        ASSERT_TRUE(texture.GetWriteImageReference(&view, 0, 0));
        // The values wrap, but as 37 is odd they do not repeat within 256 bytes. The larger level
        // has only 5 * 3 * 4 = 60, so any swapped pixel, row or channel shows.
        for (int i = 0; i < view.GetRowBytes() * view.GetHeight(); ++i)
            view.GetImageData()[i] = uint8_t(i * 37 + 11);
        std::vector<UInt8> bytes;
        ASSERT_TRUE(texture.EncodeToPNG(bytes));
        Texture2D& loaded = NewTexture();
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(loaded, bytes.data(), bytes.size()));
        // PNGs load as ARGB32 even when the encoded texture was RGB24.
        EXPECT_EQ(loaded.GetTextureFormat(), kTexFormatARGB32);
        Image expected(5, 3, kTexFormatARGB32);
        // The blit does the same conversion as the trip through the file: ARGB32 stays as it is
        // and RGB24 gains alpha 255. Rows need no reversal, since writing the top row first and
        // loading it into the last row cancel out.
        expected.BlitImage(view);
        EXPECT_EQ(Level0(loaded), Bytes(expected));
    }
}
