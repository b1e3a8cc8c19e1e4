#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// Every byte of the image numbered, so that each channel of each pixel can be told apart.
Image NumberedImage(int width, int height, int format)
{
    Image image(width, height, format);
    uint8_t* pixels = image.GetImageData();
    for (int i = 0; i < image.GetRowBytes() * image.GetHeight(); ++i)
        pixels[i] = uint8_t(i + 1);
    return image;
}

std::vector<uint8_t> Bytes(const Image& image)
{
    const uint8_t* data = image.GetImageData();
    return std::vector<uint8_t>(data, data + image.GetRowBytes() * image.GetHeight());
}

class ImageFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/halvo-image-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string m_Folder;
};
}

TEST(Image, SizesAndFormatsItCannotHoldGiveAnEmptyImage)
{
    struct Case
    {
        int width, height, format;
    };
    const Case cases[] = {{0, 4, 4}, {4, -1, 4}, {100000, 2, 3}, {2, 2, 5}, {2, 2, -1}};
    for (const Case& c : cases)
    {
        Image image(c.width, c.height, c.format);
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.GetImageData(), nullptr);
        EXPECT_EQ(image.GetWidth() * image.GetHeight(), 0);
    }
    Image image(3, 2, kTexFormatRGB24);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.GetRowBytes(), 9);
    EXPECT_EQ(Bytes(image), std::vector<uint8_t>(18, 0));
}

TEST(Image, ReformattingConvertsChannelsAndSamplesTheNearestPixel)
{
    Image rgba = NumberedImage(2, 1, kTexFormatRGBA32);
    rgba.ReformatImage(2, 1, kTexFormatRGB24, 0);
    EXPECT_EQ(rgba.GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(Bytes(rgba), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));

    Image rgb = NumberedImage(1, 1, kTexFormatRGB24);
    rgb.ReformatImage(1, 1, kTexFormatRGBA32, 0);
    EXPECT_EQ(Bytes(rgb), (std::vector<uint8_t>{1, 2, 3, 255}));

    Image grown = NumberedImage(2, 1, kTexFormatRGB24);
    grown.ReformatImage(4, 2, kTexFormatRGB24, 0);
    const std::vector<uint8_t> row = {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6};
    std::vector<uint8_t> expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(Bytes(grown), expected);

    LogCapture log;
    Image kept = NumberedImage(1, 1, kTexFormatRGB24);
    kept.ReformatImage(0, 1, kTexFormatRGB24, 0);
    kept.ReformatImage(1, 1, 9, 0);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(Bytes(kept), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ImageFiles, APNGFileHoldsTheRowsTopFirstInTheImagesChannels)
{
    // Image rows run bottom-up: the file's first row is the image's last.
    const int formats[] = {kTexFormatRGB24, kTexFormatRGBA32};
    for (int format : formats)
    {
        SCOPED_TRACE(format);
        const Image image = NumberedImage(3, 2, format);
        const std::string path = AppendPathName(m_Folder, "image" + std::to_string(format) + ".png");
        ASSERT_TRUE(ConvertImageToPNGFile(image, path));

        PNGFile file;
        ASSERT_TRUE(ReadPNGFile(path, file));
        EXPECT_EQ(file.width, 3);
        EXPECT_EQ(file.height, 2);
        EXPECT_EQ(file.hasAlpha, format == kTexFormatRGBA32);
        const std::vector<uint8_t> bytes = Bytes(image);
        const size_t rowBytes = size_t(image.GetRowBytes());
        std::vector<uint8_t> topFirst(bytes.begin() + long(rowBytes), bytes.end());
        topFirst.insert(topFirst.end(), bytes.begin(), bytes.begin() + long(rowBytes));
        EXPECT_EQ(file.pixels, topFirst);
    }
}

TEST_F(ImageFiles, AnImageThatCannotBeWrittenIsReported)
{
    LogCapture log;
    EXPECT_FALSE(ConvertImageToPNGFile(Image(0, 0, kTexFormatRGB24), AppendPathName(m_Folder, "empty.png")));
    const std::string unwritable = AppendPathName(m_Folder, "missing/folder/shot.png");
    EXPECT_FALSE(ConvertImageToPNGFile(NumberedImage(2, 2, kTexFormatRGB24), unwritable));
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_NE(log.Reports()[1].message.find(unwritable), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(AppendPathName(m_Folder, "empty.png")));
}

// Textures do not decode images yet: the placeholder must not report a decode it did not do.
TEST(Image, LoadingBytesIntoATextureIsNotClaimedBeforeItIsBuilt)
{
    EnsureEngineClassesRegistered();
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    ASSERT_NE(texture, nullptr);
    const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_FALSE(LoadMemoryBufferIntoTexture(*texture, png, sizeof png));
    DestroyObject(texture);
}
