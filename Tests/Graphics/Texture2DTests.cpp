/*
 * Exercises Texture2D through its pixel buffer, the power-of-two forms built from it, its stored
 * form in both byte orders and its settings, without looking at device calls. The fixture hands
 * out textures by reference and destroys them after each test. Stored bytes come from two sources:
 * WriteTexture and WriteSwapped take them from a live texture, while StoredTexture builds them by
 * hand so that its fields can contradict each other. They are then read back by
 * ReadObjectFromBytes in this machine's order or by ReadSwapped in the other one. LogCapture shows
 * whether a refusal or correction was reported, and for which object.
 */
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
// A std::array compares by value, so one EXPECT_EQ checks four channels. A braced Pixel inside a
// macro needs parentheses around it, since its commas would otherwise split the macro's arguments.
typedef std::array<UInt8, 4> Pixel;

// Textures are engine objects, made by Object::Produce and released by DestroyObject instead of
// new and delete. The fixture therefore keeps a list of them, which also covers tests that stop
// early at a failed ASSERT.
class Texture2DTest : public testing::Test
{
protected:
    // Object::Produce makes an object from its class ID, so the classes have to be registered
    // before the first NewTexture.
    void SetUp() override { EnsureEngineClassesRegistered(); }
    void TearDown() override
    {
        // A test that destroys a texture itself must also take it out of m_Textures, or this loop
        // destroys it a second time.
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
    }

    // Returns a texture without pixels. InitTexture is left to the caller because the reading
    // tests need an empty target whose size and format come from the stored bytes.
    Texture2D& NewTexture(const std::string& name = "Test")
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        texture->SetName(name);
        m_Textures.push_back(texture);
        return *texture;
    }

    // A texture whose pixel (x, y) of level 0 is (x, y, x + y, 255) in the given 4-byte format.
    Texture2D& Gradient(int width, int height, TextureFormat format, bool mipMap)
    {
        // The gradient is written once as RGBA32, and BlitImage converts it to the level's own
        // format. In ARGB32, for example, pixel (99, 59) ends up as the bytes 255, 99, 59, 158.
        Texture2D& texture = NewTexture();
        EXPECT_TRUE(texture.InitTexture(width, height, format, mipMap, 1));
        ImageReference level;
        EXPECT_TRUE(texture.GetWriteImageReference(&level, 0, 0));
        std::vector<UInt8> rgba(size_t(width * height * 4));
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                UInt8* p = &rgba[size_t(y * width + x) * 4];
                p[0] = UInt8(x);
                p[1] = UInt8(y);
                // The sum fits a byte for the sizes used here: the largest, 100 x 60, reaches 99 +
                // 59 = 158. A gradient with x + y above 255 would wrap.
                p[2] = UInt8(x + y);
                p[3] = 255;
            }
        }
        // The view points into the texture's own buffer, so this blit fills level 0 in place.
        level.BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba.data()));
        // Has to follow the blit: the lower mip levels and the stretched and padded forms are
        // derived from level 0 at this moment and would otherwise show the cleared buffer.
        texture.UpdateImageData();
        return texture;
    }

    std::vector<Texture2D*> m_Textures;
};

// Rows are taken as tightly packed, so width must be that of the level data points at, not of the
// texture. Level 1 of a form 128 wide needs 64.
Pixel RGBAAt(const UInt8* data, int width, int x, int y)
{
    const UInt8* p = data + size_t(y * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// ARGB32 bytes of a level as red, green, blue, alpha.
Pixel ARGBAt(const UInt8* data, int width, int x, int y)
{
    // Alpha is stored first. Moving it last lets the same expected Pixel serve both formats: the
    // bytes 255, 99, 10, 109 come back as {99, 10, 109, 255}.
    const UInt8* p = data + size_t(y * width + x) * 4;
    return {p[1], p[2], p[3], p[0]};
}

std::vector<UInt8> WriteTexture(Texture2D& texture)
{
    return WriteObjectToBytes(texture);
}

// Reads the object with the byte-swapping reader and returns where the reader's cache ended.
// Comparing that with bytes.size() shows that the padding after the pixels was consumed too and
// nothing was left over.
int ReadSwapped(Object& object, const std::vector<UInt8>& bytes)
{
    MemoryCacherRead cacher(bytes.data(), int(bytes.size()));
    StreamedBinaryRead<true> reader;
    reader.Init(0).InitRead(cacher, 0, int(bytes.size()));
    object.VirtualRedirectTransfer(reader);
    return reader.GetCache().End();
}

// The stored image of a texture as a machine of the other byte order writes it.
std::vector<UInt8> WriteSwapped(Texture2D& texture)
{
    // Writes in this machine's order first and then swaps in place, guided by the type tree. The
    // tree lists the pixels only as TypelessData, which gives no element size; how they are
    // swapped depends on the format, so the texture is passed along as well.
    std::vector<UInt8> bytes = WriteTexture(texture);
    TypeTree tree;
    GenerateTypeTree(texture, tree);
    EXPECT_TRUE(SwapStreamToBigEndian(tree, bytes, 0, &texture));
    return bytes;
}

// The streamed fields of a texture before its pixels, built by hand in either byte order.
struct StoredTexture
{
    std::string name;
    // The defaults agree with each other: 2 x 1 pixels of ARGB32 take 2 * 1 * 4 = 8 bytes, which
    // matches completeImageSize and the eight pixel bytes. A test can thus change one field and
    // know that this field causes the refusal.
    int width = 2, height = 1, completeImageSize = 8, format = kTexFormatARGB32;
    bool mipMap = false;
    int imageCount = 1, dimension = 2;
    int filter = 1, aniso = 1;
    float bias = 0.0f;
    int wrap = 0;
    std::vector<UInt8> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    // A negative value means that the count written before the pixels is taken from pixels.size().
    // Resizing pixels then still gives a readable stream, and only the sum of size and format is
    // off.
    int byteCount = -1;

    std::vector<UInt8> Bytes(bool bigEndian) const
    {
        std::vector<UInt8> out;
        // Emits four bytes, highest first for big endian and lowest first otherwise. 0x11223344 is
        // shifted by 24, 16, 8, 0 to give 11 22 33 44, or by 0, 8, 16, 24 to give 44 33 22 11.
        auto put = [&](UInt32 value) {
            for (int i = 0; i < 4; ++i)
                out.push_back(UInt8(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
        };
        // A string is its length, its characters and zeros up to the next multiple of four.
        // "Swapped" takes 4 + 7 = 11 bytes and one zero. The name comes first, so out.size()
        // measures alignment from the start of the stream.
        put(UInt32(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
        put(UInt32(width));
        put(UInt32(height));
        put(UInt32(completeImageSize));
        put(UInt32(format));
        // The flag is one byte and the field after it starts on a multiple of four. The stream is
        // aligned before the flag, so three zeros are enough whatever the name's length.
        out.push_back(mipMap ? 1 : 0);
        out.resize(out.size() + 3, 0);
        put(UInt32(imageCount));
        put(UInt32(dimension));
        put(UInt32(filter));
        put(UInt32(aniso));
        // The float's bits are copied into an integer so that put can order its bytes like those
        // of the other fields. 1.5f becomes 0x3FC00000.
        UInt32 biasBits;
        std::memcpy(&biasBits, &bias, 4);
        put(biasBits);
        put(UInt32(wrap));
        put(UInt32(byteCount < 0 ? int(pixels.size()) : byteCount));
        // Pixels go out as given in both byte orders; bigEndian affects just the fields around
        // them. A test supplies the bytes as they are stored and states what reading should make
        // of them.
        out.insert(out.end(), pixels.begin(), pixels.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
        return out;
    }
};

// Passes for a Varnix::TexEnv by address only: the settings test casts a pointer to it, and
// CountMipBias casts it back. It has no TexEnv layout, so the counting hooks must be in place
// before a texture that links it sends a notification.
struct CountingTexEnv
{
    int mipBiasPushes = 0;
    float lastBias = 0.0f;
};

// Reads the bias from the texture at the time of the push, so lastBias also shows that
// SetMipMapBias stored the new value before notifying.
void CountMipBias(Varnix::TexEnv& environment, const Texture& texture)
{
    CountingTexEnv& counter = reinterpret_cast<CountingTexEnv&>(environment);
    ++counter.mipBiasPushes;
    counter.lastBias = texture.GetSettings().m_MipBias;
}

// Fills the second slot of the hook table. It must leave its argument alone, because the
// environment passed in this test is a CountingTexEnv.
void IgnoreUVScale(Varnix::TexEnv&, const Texture&)
{
}
}

// A refused InitTexture must leave the texture as it was. The buffer address taken before the
// refusals is compared afterwards, which also rules out a new buffer of the same size.
TEST_F(Texture2DTest, InitTextureRefusesBadSizesAndFormatsAndKeepsItsPixels)
{
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, false, 1));
    const UInt8* pixels = texture.GetRawImageData();
    struct Case
    {
        int width, height;
        TextureFormat format;
        const char* message;
    };
    // Each row breaks a single argument and keeps the others valid, so the one report expected can
    // come only from that check. 10001 is just past the limit that passes further down.
    const Case cases[] = {
        {10001, 4, kTexFormatRGBA32, "Texture has out of range widht / height"},
        {4, -1, kTexFormatRGBA32, "Texture has out of range widht / height"},
        {4, 4, 0, "TextureFormat is invalid!"},
        {4, 4, 13, "TextureFormat is invalid!"},
        {4, 4, 34, "TextureFormat is invalid!"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case makes the count and Reports()[0] refer to this case alone.
        // The ASSERT on the count keeps the lines after it from indexing an empty list.
        LogCapture log;
        EXPECT_FALSE(texture.InitTexture(c.width, c.height, c.format, false, 1));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, c.message);
        EXPECT_EQ(log.Reports()[0].context, &texture);
        EXPECT_EQ(log.Reports()[0].mode, int(kLogError));
    }
    EXPECT_EQ(texture.GetRawImageData(), pixels);
    EXPECT_EQ(texture.GetDataWidth(), 4);

    // The limits themselves pass; a 0 x 0 texture has one level.
    EXPECT_TRUE(texture.InitTexture(10000, 1, kTexFormatAlpha8, false, 1));
    EXPECT_TRUE(texture.InitTexture(0, 0, kTexFormatRGBA32, true, 1));
    EXPECT_EQ(texture.CountDataMipmaps(), 1);
}

TEST_F(Texture2DTest, PixelsThatCannotBeHadRefuseTheTextureNamingIt)
{
#if HALVO_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer cannot run under a limit on the address space";
#else
    // In a child whose address space is limited to 4 GB, the 12.8 GB of six 10000 x 10000 float
    // images with their mip chains cannot be had; the sizes also pass 2^31 on the way.
    auto hugeTexture = [this]() -> int {
        // The 4 is widened to rlim_t before the shift, since 4 << 30 does not fit an int.
        const rlim_t limit = rlim_t(4) << 30;
        const rlimit bounded = {limit, limit};
        // Lowers the hard limit together with the soft one, which an ordinary process cannot raise
        // again. That is acceptable only because the lambda runs in the child made by EXPECT_EXIT.
        setrlimit(RLIMIT_AS, &bounded);
        Texture2D& texture = NewTexture("Huge");
        // Each step that can fail returns its own code, since a failed expectation in the child
        // would not be counted in the parent. 1 is the small texture failing, 2 the huge one being
        // accepted, 3 a wrong message and 4 lost pixels or size.
        if (!texture.InitTexture(4, 4, kTexFormatRGBA32, false, 1))
            return 1;
        const UInt8* pixels = texture.GetRawImageData();
        LogCapture log;
        if (texture.InitTexture(10000, 10000, kTexFormatARGBFloat, true, 6))
            return 2;
        // One chain from 10000 x 10000 down to 1 x 1 has 133332873 pixels of 16 bytes, or
        // 2133325968 bytes, which just fits a signed 32-bit integer. Six of them plus one spare
        // pixel of 16 bytes give 12799955824, so the total needs 64 bits.
        if (log.Messages() != std::vector<std::string>{"Texture 'Huge' could not get 12799955824 bytes for its pixels"})
            return 3;
        return texture.GetRawImageData() == pixels && texture.GetDataWidth() == 4 ? 0 : 4;
    };
    // _exit: the child must not run the exit handlers of a process whose other threads (the
    // renderer's, once a context was made) did not come with it across the fork.
    EXPECT_EXIT(_exit(hugeTexture()), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(Texture2DTest, PixelsAreLaidOutAsImagesOfMipChainsPlusOneSparePixel)
{
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.InitTexture(8, 4, kTexFormatRGB24, true, 2));
    EXPECT_EQ(texture.GetDimension(), kTexDim2D);
    EXPECT_EQ(texture.CountDataMipmaps(), 4);
    // 8x4, 4x2, 2x1, 1x1.
    const SInt64 complete = (32 + 8 + 2 + 1) * 3;
    EXPECT_EQ(texture.GetCompleteImageSize(), complete);
    // A fresh buffer is cleared, the spare pixel included.
    const UInt8* data = texture.GetRawImageData();
    EXPECT_EQ(std::vector<UInt8>(data, data + 2 * complete + 3), std::vector<UInt8>(size_t(2 * complete + 3), 0));

    ImageReference view;
    // Image 1, level 2 lies behind one whole image of 129 bytes and behind levels 0 and 1 of 32 +
    // 8 pixels, at offset 129 + 120 = 249. Rows have no padding: 2 pixels of 3 bytes make 6.
    ASSERT_TRUE(texture.GetWriteImageReference(&view, 1, 2));
    EXPECT_EQ(view.GetWidth(), 2);
    EXPECT_EQ(view.GetHeight(), 1);
    EXPECT_EQ(view.GetRowBytes(), 6);
    EXPECT_EQ(view.GetImageData(), data + complete + (32 + 8) * 3);
    // Power-of-two sizes share the one buffer.
    EXPECT_EQ(texture.GetScaledRepresentation().data, data);
    EXPECT_EQ(texture.GetUnscaledRepresentation().data, data);
    EXPECT_EQ(texture.GetUnscaledGLTextureName(), texture.GetGLTextureName());
    EXPECT_EQ(texture.GetTexelSizeX(), 1.0f / 8);
    EXPECT_EQ(texture.GetTexelSizeY(), 1.0f / 4);

    Texture2D& compressed = NewTexture();
    ASSERT_TRUE(compressed.InitTexture(8, 8, kTexFormatDXT1, false, 1));
    // The view starts out pointing at a known address, so the check after the refusal shows that a
    // failed GetWriteImageReference leaves the caller's view unchanged.
    ImageReference untouched(1, 1, 4, kTexFormatRGBA32, view.GetImageData());
    EXPECT_FALSE(compressed.GetWriteImageReference(&untouched, 0, 0));
    EXPECT_EQ(untouched.GetImageData(), view.GetImageData());
    EXPECT_EQ(compressed.GetCompleteImageSize(), 32);
}

// 100 x 60 is not a power of two on either axis, so two further buffers of 128 x 64 are made: one
// stretched over the whole area, one holding the image at its own size with repeated edges.
TEST_F(Texture2DTest, NonPowerOfTwoTexturesAreStretchedAndPadded)
{
    Texture2D& texture = Gradient(100, 60, kTexFormatARGB32, true);
    const Texture2D::TextureRepresentation& scaled = texture.GetScaledRepresentation();
    const Texture2D::TextureRepresentation& unscaled = texture.GetUnscaledRepresentation();
    EXPECT_TRUE(texture.IsNonPowerOfTwo());
    EXPECT_EQ(scaled.width, 128);
    EXPECT_EQ(scaled.height, 64);
    EXPECT_EQ(unscaled.width, 128);
    EXPECT_EQ(unscaled.height, 64);
    EXPECT_EQ(scaled.format, TextureFormat(kTexFormatARGB32));
    EXPECT_EQ(texture.CountMipmaps(), 8);
    EXPECT_EQ(texture.GetGLWidth(), 128);
    EXPECT_EQ(texture.GetDataWidth(), 100);
    // Texel sizes follow the 128 x 64 the device gets, while GetDataWidth still reports the 100 of
    // the stored image.
    EXPECT_EQ(texture.GetTexelSizeX(), 1.0f / 128);
    EXPECT_EQ(texture.GetTexelSizeY(), 1.0f / 64);
    EXPECT_EQ(texture.GetUnscaledGLTextureName(), texture.GetGLTextureName() + 1);
    EXPECT_NE(scaled.data, texture.GetRawImageData());
    EXPECT_NE(unscaled.data, scaled.data);

    // Padded: the image in the lower left, column 99 repeated to the right, row 59 upwards.
    EXPECT_EQ(ARGBAt(unscaled.data, 128, 0, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(ARGBAt(unscaled.data, 128, 99, 59), (Pixel{99, 59, 158, 255}));
    EXPECT_EQ(ARGBAt(unscaled.data, 128, 127, 10), (Pixel{99, 10, 109, 255}));
    EXPECT_EQ(ARGBAt(unscaled.data, 128, 40, 63), (Pixel{40, 59, 99, 255}));
    EXPECT_EQ(ARGBAt(unscaled.data, 128, 127, 63), (Pixel{99, 59, 158, 255}));
    // Stretched: the corners keep the image's corners, the middle its middle.
    EXPECT_EQ(ARGBAt(scaled.data, 128, 0, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(ARGBAt(scaled.data, 128, 127, 63), (Pixel{99, 59, 158, 255}));
    // Texel (64, 32) is halfway across 128 x 64 and so falls near (50, 30) of the source. The
    // tolerance of 1 leaves room for filtering and rounding.
    const Pixel middle = ARGBAt(scaled.data, 128, 64, 32);
    EXPECT_NEAR(middle[0], 50, 1);
    EXPECT_NEAR(middle[1], 30, 1);

    // Level 1 of the padded form comes from level 1 of the data: 50 x 30 padded to 64 x 32.
    const UInt8* unscaled1 = unscaled.data + CalculateImageSize(128, 64, kTexFormatARGB32);
    const UInt8* data1 = texture.GetRawImageData() + CalculateImageSize(100, 60, kTexFormatARGB32);
    EXPECT_EQ(ARGBAt(unscaled1, 64, 49, 29), ARGBAt(data1, 50, 49, 29));
    EXPECT_EQ(ARGBAt(unscaled1, 64, 63, 31), ARGBAt(data1, 50, 49, 29));
}

TEST_F(Texture2DTest, CompressedNonPowerOfTwoTexturesDecodeTheirStretchedForm)
{
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.InitTexture(100, 60, kTexFormatDXT5, false, 1));
    // Every block: alpha 0x80 throughout, colour pure green.
    UInt8* blocks = texture.GetRawImageData();
    const SInt64 size = texture.GetCompleteImageSize();
    ASSERT_EQ(size, 25 * 15 * 16);
    // Identical blocks make the expected colour independent of how the image is stretched, since
    // filtering equal texels gives the same texel again.
    const UInt8 block[16] = {0x80, 0x80, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0, 0, 0, 0, 0, 0};
    for (SInt64 i = 0; i < size; i += 16)
        std::memcpy(blocks + i, block, 16);
    // Rebuilds the device forms from the blocks just written without trying to rebuild mip levels,
    // which compressed formats do not support.
    texture.UpdateImageDataDontTouchMipmap();

    const Texture2D::TextureRepresentation& scaled = texture.GetScaledRepresentation();
    const Texture2D::TextureRepresentation& unscaled = texture.GetUnscaledRepresentation();
    // Stretching needs single texels, so that form is decoded to RGBA32. Padding can move whole 4
    // x 4 blocks and keeps DXT5.
    EXPECT_EQ(scaled.format, TextureFormat(kTexFormatRGBA32));
    EXPECT_EQ(unscaled.format, TextureFormat(kTexFormatDXT5));
    EXPECT_EQ(RGBAAt(scaled.data, 128, 127, 63), (Pixel{0, 255, 0, 0x80}));
    EXPECT_EQ(RGBAAt(scaled.data, 128, 3, 40), (Pixel{0, 255, 0, 0x80}));
    // The padded form copies the 25 x 15 blocks into a 32 x 16 grid and zeroes the rest.
    ASSERT_EQ(unscaled.imageSize, 32 * 16 * 16);
    // The block at column c of row r starts at (r * 32 + c) * 16. Columns 0 to 24 of rows 0 to 14
    // hold the image, so (24, 0) and (24, 14) are the last ones copied in their rows.
    EXPECT_EQ(std::memcmp(unscaled.data + 24 * 16, block, 16), 0);
    EXPECT_EQ(std::memcmp(unscaled.data + (14 * 32 + 24) * 16, block, 16), 0);
    EXPECT_EQ(std::vector<UInt8>(unscaled.data + 25 * 16, unscaled.data + 32 * 16), std::vector<UInt8>(7 * 16, 0));
    EXPECT_EQ(std::vector<UInt8>(unscaled.data + 15 * 32 * 16, unscaled.data + 16 * 32 * 16), std::vector<UInt8>(32 * 16, 0));

    // PVRTC's padded form is decoded as well: its blocks cannot be copied into a larger grid.
    Texture2D& pvrtc = NewTexture();
    ASSERT_TRUE(pvrtc.InitTexture(24, 8, kTexFormatPVRTC_RGBA4, false, 1));
    EXPECT_EQ(pvrtc.GetScaledRepresentation().format, TextureFormat(kTexFormatRGBA32));
    EXPECT_EQ(pvrtc.GetUnscaledRepresentation().format, TextureFormat(kTexFormatRGBA32));
}

TEST_F(Texture2DTest, RebuildingMipMapsAveragesLevelZeroButNotForCompressedFormats)
{
    Texture2D& texture = Gradient(4, 4, kTexFormatRGBA32, true);
    const UInt8* level1 = texture.GetRawImageData() + 16 * 4;
    // (0..1, 0..1) average 0.5, rounded up.
    EXPECT_EQ(RGBAAt(level1, 2, 0, 0), (Pixel{1, 1, 1, 255}));
    // Texels 2 and 3 on both axes: red and green average 2.5 and round up to 3, blue is (4 + 5 + 5
    // + 6) / 4 = 5.
    EXPECT_EQ(RGBAAt(level1, 2, 1, 1), (Pixel{3, 3, 5, 255}));

    Texture2D& compressed = NewTexture();
    ASSERT_TRUE(compressed.InitTexture(8, 8, kTexFormatDXT1, true, 1));
    LogCapture log;
    compressed.UpdateImageData();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"});
    EXPECT_EQ(log.Reports()[0].context, &compressed);
}

TEST_F(Texture2DTest, SourceLevelsForBlitsAreTheLargestStillCoveringTheDestination)
{
    // A destination larger on both axes takes level 0. One shrinking axis is enough for a lower
    // level: in the second case only the width shrinks, in the third only the height.
    EXPECT_EQ(SourceMipLevelForBlit(100, 60, 128, 64), 0);
    EXPECT_EQ(SourceMipLevelForBlit(100, 60, 32, 64), 2);
    EXPECT_EQ(SourceMipLevelForBlit(100, 60, 128, 8), 3);
    EXPECT_EQ(SourceMipLevelForBlit(4, 4, 64, 64), 0);
}

TEST_F(Texture2DTest, StoredFormRoundTripsWithItsFieldsInOrder)
{
    Texture2D& texture = Gradient(6, 4, kTexFormatRGB565, true);
    texture.SetName("Grass");
    texture.GetSettings().m_FilterMode = kTexFilterTrilinear;
    texture.GetSettings().m_Aniso = 4;
    texture.GetSettings().m_MipBias = -0.5f;
    texture.GetSettings().m_WrapMode = kTexWrapClamp;

    // The order of these fields is the stored format itself. StoredTexture::Bytes writes the same
    // order by hand, so a field that is added or moved has to change in both places.
    TypeTree tree;
    GenerateTypeTree(texture, tree);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_Width:int", "m_Height:int", "m_CompleteImageSize:int",
                          "m_TextureFormat:int", "m_MipMap:bool", "m_ImageCount:int", "m_TextureDimension:int",
                          "m_TextureSettings:GLTextureSettings", "image data:TypelessData"}));
    const std::vector<const TypeTree*> children = [&] {
        std::vector<const TypeTree*> out;
        for (const TypeTree& child : tree.m_Children)
            out.push_back(&child);
        return out;
    }();
    // Child 5 is m_MipMap. Its align flag is what puts three bytes of padding behind the single
    // byte of the bool.
    EXPECT_NE(children[5]->m_MetaFlag & kAlignBytesFlag, 0);
    std::vector<std::string> settings;
    for (const TypeTree& child : children[8]->m_Children)
        settings.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(settings, (std::vector<std::string>{"m_FilterMode:int", "m_Aniso:int", "m_MipBias:float", "m_WrapMode:int"}));

    const std::vector<UInt8> bytes = WriteTexture(texture);
    Texture2D& copy = NewTexture("");
    EXPECT_EQ(ReadObjectFromBytes(copy, bytes), int(bytes.size()));
    EXPECT_EQ(copy.GetName(), "Grass");
    EXPECT_EQ(copy.GetDataWidth(), 6);
    EXPECT_TRUE(copy.HasMipMap());
    EXPECT_EQ(copy.GetTextureFormat(), TextureFormat(kTexFormatRGB565));
    EXPECT_EQ(copy.GetSettings().m_FilterMode, kTexFilterTrilinear);
    EXPECT_EQ(copy.GetSettings().m_MipBias, -0.5f);
    EXPECT_EQ(copy.GetSettings().m_WrapMode, kTexWrapClamp);
    // An ASSERT, because the memcmp below reads as many bytes from the copy as the original has.
    ASSERT_EQ(copy.GetCompleteImageSize(), texture.GetCompleteImageSize());
    EXPECT_EQ(std::memcmp(copy.GetRawImageData(), texture.GetRawImageData(), size_t(texture.GetCompleteImageSize())), 0);
    // The device forms are ready after reading: 6 x 4 is stretched to 8 x 4.
    EXPECT_EQ(copy.GetScaledRepresentation().width, 8);
    EXPECT_NE(copy.GetScaledRepresentation().data, nullptr);

    // Through the converting reader under the stored tree as well.
    Texture2D& safe = NewTexture("");
    SafeReadObjectFromBytes(safe, tree, bytes);
    ASSERT_EQ(safe.GetCompleteImageSize(), texture.GetCompleteImageSize());
    EXPECT_EQ(std::memcmp(safe.GetRawImageData(), texture.GetRawImageData(), size_t(texture.GetCompleteImageSize())), 0);
}

TEST_F(Texture2DTest, TheOtherByteOrderSwapsOnly16BitAndFloatPixels)
{
    struct Case
    {
        TextureFormat format;
        int width;
        std::vector<UInt8> stored;
        std::vector<UInt8> read;
    };
    // RGB565 and ARGB4444 swap in pairs, and each float channel in groups of four. Alpha16 keeps
    // its bytes although its elements are 16 bits wide. The three bytes of RGB24 also test the
    // padding behind the pixels.
    const Case cases[] = {
        {kTexFormatRGB565, 2, {0x12, 0x34, 0x56, 0x78}, {0x34, 0x12, 0x78, 0x56}},
        {kTexFormatARGB4444, 2, {0x12, 0x34, 0x56, 0x78}, {0x34, 0x12, 0x78, 0x56}},
        {kTexFormatARGBFloat, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
            {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13}},
        {kTexFormatARGB32, 1, {0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33, 0x44}},
        {kTexFormatAlpha16, 2, {0x12, 0x34, 0x56, 0x78}, {0x12, 0x34, 0x56, 0x78}},
        {kTexFormatRGB24, 1, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        StoredTexture stored;
        stored.name = "Swapped";
        stored.width = c.width;
        stored.completeImageSize = int(c.stored.size());
        stored.format = int(c.format);
        stored.pixels = c.stored;
        // Neither value survives a missed swap: the filter 2, stored as 00 00 00 02, would read as
        // 0x02000000 on a little-endian machine.
        stored.filter = 2;
        stored.bias = 1.5f;
        const std::vector<UInt8> bytes = stored.Bytes(true);
        Texture2D& texture = NewTexture("");
        LogCapture log;
        EXPECT_EQ(ReadSwapped(texture, bytes), int(bytes.size())) << c.format;
        EXPECT_EQ(log.Count(), 0u) << c.format;
        EXPECT_EQ(texture.GetName(), "Swapped");
        EXPECT_EQ(texture.GetSettings().m_FilterMode, 2);
        EXPECT_EQ(texture.GetSettings().m_MipBias, 1.5f);
        ASSERT_NE(texture.GetRawImageData(), nullptr) << c.format;
        EXPECT_EQ(std::vector<UInt8>(texture.GetRawImageData(), texture.GetRawImageData() + c.read.size()), c.read) << c.format;

        // The same bytes in this machine's order read unchanged.
        Texture2D& native = NewTexture("");
        ReadObjectFromBytes(native, stored.Bytes(false));
        EXPECT_EQ(std::vector<UInt8>(native.GetRawImageData(), native.GetRawImageData() + c.stored.size()), c.stored);
    }
}

TEST_F(Texture2DTest, TheAssetWriterStoresPixelsInTheOtherByteOrderByFormat)
{
    // Every texel differs, so a swap that went wrong shows.
    Texture2D& texture = Gradient(4, 2, kTexFormatARGB4444, false);
    const std::vector<UInt8> swapped = WriteSwapped(texture);
    const std::vector<UInt8> native = WriteTexture(texture);
    // 4 x 2 pixels of two bytes fill the last 16 bytes. That is a multiple of four, so no padding
    // follows and the offset can be counted from the end.
    const size_t pixelStart = native.size() - 16;
    for (size_t i = pixelStart; i < native.size(); i += 2)
    {
        EXPECT_EQ(swapped[i], native[i + 1]);
        EXPECT_EQ(swapped[i + 1], native[i]);
    }
    Texture2D& copy = NewTexture("");
    EXPECT_EQ(ReadSwapped(copy, swapped), int(swapped.size()));
    EXPECT_EQ(std::memcmp(copy.GetRawImageData(), texture.GetRawImageData(), 16), 0);

    // Byte formats keep their bytes.
    Texture2D& bytesOnly = Gradient(2, 2, kTexFormatARGB32, false);
    const std::vector<UInt8> swappedBytes = WriteSwapped(bytesOnly);
    const std::vector<UInt8> nativeBytes = WriteTexture(bytesOnly);
    EXPECT_EQ(std::vector<UInt8>(swappedBytes.end() - 16, swappedBytes.end()), std::vector<UInt8>(nativeBytes.end() - 16, nativeBytes.end()));
}

TEST_F(Texture2DTest, StoredTexturesThatDoNotAddUpAreRefusedEmpty)
{
    struct Case
    {
        const char* what;
        StoredTexture stored;
    };
    std::vector<Case> cases;
    // Each case starts from the consistent defaults and applies its change to them. The name is
    // set because the refusal has to mention it.
    auto add = [&](const char* what, auto change) {
        StoredTexture stored;
        stored.name = "Broken";
        change(stored);
        cases.push_back({what, stored});
    };
    add("width above 10000", [](StoredTexture& s) { s.width = 10001; });
    add("negative height", [](StoredTexture& s) { s.height = -1; });
    add("format 0", [](StoredTexture& s) { s.format = 0; });
    add("format 13", [](StoredTexture& s) { s.format = 13; });
    add("format 34", [](StoredTexture& s) { s.format = 34; });
    add("no image", [](StoredTexture& s) { s.imageCount = 0; });
    add("negative images", [](StoredTexture& s) { s.imageCount = -3; });
    add("too few bytes", [](StoredTexture& s) { s.pixels.resize(4); });
    add("too many bytes", [](StoredTexture& s) { s.pixels.resize(12); });
    add("two images, one image of data", [](StoredTexture& s) { s.imageCount = 2; });
    // With mip maps, 2 x 1 needs a 1 x 1 level too: 3 pixels or 12 bytes, where 8 are stored.
    add("mip chain missing", [](StoredTexture& s) { s.mipMap = true; });
    // Claims about 12.8 GB against 8 stored bytes. The total does not fit 32 bits, so the
    // comparison has to be made in 64 bits and before memory is requested.
    add("huge chain of six", [](StoredTexture& s) {
        s.width = 10000;
        s.height = 10000;
        s.format = kTexFormatARGBFloat;
        s.mipMap = true;
        s.imageCount = 6;
    });
    for (const Case& c : cases)
    {
        for (bool bigEndian : {false, true})
        {
            Texture2D& texture = NewTexture("");
            LogCapture log;
            const std::vector<UInt8> bytes = c.stored.Bytes(bigEndian);
            if (bigEndian)
                ReadSwapped(texture, bytes);
            else
                ReadObjectFromBytes(texture, bytes);
            EXPECT_TRUE(log.Contains("Texture 'Broken' is refused")) << c.what;
            EXPECT_EQ(texture.GetRawImageData(), nullptr) << c.what;
            EXPECT_EQ(texture.GetDataWidth(), 0) << c.what;
            EXPECT_EQ(texture.GetImageCount(), 0) << c.what;
            EXPECT_EQ(texture.GetScaledRepresentation().data, nullptr) << c.what;
            // Nothing to upload or extract, and no crash trying.
            texture.AwakeFromLoad(kDidLoadFromDisk);
            texture.UpdateImageData();
            UInt8 out[16] = {};
            ImageReference view(2, 2, 8, kTexFormatRGBA32, out);
            EXPECT_FALSE(texture.ExtractImage(&view, 0));
        }
    }

    // A stored complete size that disagrees is recomputed, with a line naming the texture; a
    // dimension of 1 reads as 2D.
    for (const SInt32 complete : {1234, INT_MAX})
    {
        // Size, format and byte count agree on 8 bytes here, and only the stored complete size
        // differs. It can be derived from the others, so it is corrected and reported instead of
        // causing a refusal.
        StoredTexture old;
        old.name = "Sized";
        old.completeImageSize = complete;
        old.dimension = 1;
        Texture2D& texture = NewTexture("");
        LogCapture log;
        ReadObjectFromBytes(texture, old.Bytes(false));
        ASSERT_EQ(log.Count(), 1u) << complete;
        EXPECT_NE(log.Messages()[0].find("Texture 'Sized' stores a complete image size of " + std::to_string(complete) + " bytes where its size and format give 8"),
            std::string::npos)
            << log.Messages()[0];
        EXPECT_EQ(log.Reports()[0].context, &texture);
        EXPECT_EQ(texture.GetCompleteImageSize(), 8);
        EXPECT_EQ(texture.GetDimension(), kTexDim2D);
        EXPECT_NE(texture.GetRawImageData(), nullptr);
    }

    // A texture stored before it had pixels reads as empty, quietly.
    LogCapture log;
    // InitTexture is not called, so the written form has no pixel bytes at all. That separates it
    // from the "no image" case above, where an image count of 0 comes with eight bytes of data.
    Texture2D& empty = NewTexture("Blank");
    Texture2D& copy = NewTexture("");
    ReadObjectFromBytes(copy, WriteTexture(empty));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(copy.GetRawImageData(), nullptr);
}

TEST_F(Texture2DTest, SettingsApplyOnChangeAndPushTheMipBiasToEnvironments)
{
    // Static, so that the table outlives the call that hands over its address.
    static const TexEnvNotifyHooks kCounting = {&CountMipBias, &IgnoreUVScale};
    SetTexEnvNotifyHooks(&kCounting);
    Texture2D& texture = Gradient(4, 4, kTexFormatRGBA32, false);
    CountingTexEnv environment;
    Texture::TexEnvUserNode node(reinterpret_cast<Varnix::TexEnv*>(&environment));
    texture.GetTexEnvUsers().push_back(node);

    // Clears what the set-up marked, so the dirty bits checked below come from SetFilterMode.
    texture.ClearDirty();
    texture.SetFilterMode(kTexFilterNearest);
    texture.SetFilterMode(kTexFilterNearest);
    EXPECT_EQ(environment.mipBiasPushes, 1);
    EXPECT_NE(texture.GetDirtyBits(), 0);
    texture.SetWrapMode(kTexWrapClamp);
    texture.SetWrapMode(kTexWrapClamp);
    texture.SetAnisoLevel(3);
    texture.SetAnisoLevel(3);
    // One push for the filter, one for the wrap mode and one for the aniso level; the repeated
    // calls with equal values add none.
    EXPECT_EQ(environment.mipBiasPushes, 3);
    // The bias is pushed every time, also when unchanged.
    texture.SetMipMapBias(0.25f);
    texture.SetMipMapBias(0.25f);
    EXPECT_EQ(environment.mipBiasPushes, 5);
    EXPECT_EQ(environment.lastBias, 0.25f);
    EXPECT_EQ(texture.GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_EQ(texture.GetSettings().m_Aniso, 3);

    // A new anisotropic mode applies every live texture's settings again; the same mode does not.
    const int pushes = environment.mipBiasPushes;
    // Mode 2 sets the bounds to 9 and 16, mode 0 caps the upper one at 1, and mode 1 gives 1 and
    // 16. The push count rises by one because a single texture has the counter linked.
    Texture::SetAnisoLimit(2);
    EXPECT_EQ(gUserMinAniso, 9);
    EXPECT_EQ(gUserMaxAniso, 16);
    EXPECT_EQ(environment.mipBiasPushes, pushes + 1);
    Texture::SetAnisoLimit(2);
    EXPECT_EQ(environment.mipBiasPushes, pushes + 1);
    Texture::SetAnisoLimit(0);
    EXPECT_EQ(gUserMaxAniso, 1);
    Texture::SetAnisoLimit(1);
    EXPECT_EQ(gUserMinAniso, 1);
    EXPECT_EQ(gUserMaxAniso, 16);

    // Destroying the texture unlinks its users.
    node.RemoveFromList();
    // The node and the counter live on this stack frame while the texture lives until TearDown, so
    // the link and the hooks must both be gone before the test returns.
    SetTexEnvNotifyHooks(nullptr);
}

TEST_F(Texture2DTest, ANegativeMasterLimitCountsAsZero)
{
    Texture::SetMasterTextureLimit(-3);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 0);
    Texture::SetMasterTextureLimit(2);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    // The limit is static and would otherwise carry over into later tests.
    Texture::SetMasterTextureLimit(0);
}

TEST(ConvertTextureEndianess, SwapsByFormat)
{
    struct Case
    {
        TextureFormat format;
        std::vector<UInt8> before, after;
    };
    // Bytes that do not fill a whole element stay where they are: the fifth byte of the RGB565
    // row, and the last two of the float row after its one group of four.
    const Case cases[] = {
        {kTexFormatRGB565, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}},
        {kTexFormatARGB4444, {1, 2}, {2, 1}},
        {kTexFormatARGBFloat, {1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 5, 6}},
        {kTexFormatAlpha16, {1, 2}, {1, 2}},
        {kTexFormatARGB32, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {kTexFormatDXT5, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt8> data = c.before;
        ConvertTextureEndianessRead(c.format, data.data(), SInt64(data.size()));
        EXPECT_EQ(data, c.after) << c.format;
    }
}
