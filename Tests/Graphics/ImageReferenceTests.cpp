/*
 * Tests views on pixel memory: when a view counts as empty, how it is clipped, and how blits
 * convert, crop and stretch between views. It also covers the free functions that pad borders,
 * build mip chains and copy compressed blocks. Most tests put small hand-written pixel values into
 * a buffer, run one operation and compare the whole destination, so that bytes written outside the
 * intended area show up as well. The Pixels helper pairs such a buffer with a view on it.
 */
#include "Runtime/Graphics/ImageReference.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A view on its own pixels, each a distinct number per byte.
struct Pixels
{
    Pixels(int width, int height, TextureFormat format)
        : bytes(size_t(width * height * GetBytesFromTextureFormat(format)), 0)
        , view(width, height, width * GetBytesFromTextureFormat(format), format, bytes.data())
    {
    }
    // Numbering starts at 1, so a zero in a destination means the byte was not written. Values
    // wrap after 255 bytes, which is more than these tests use.
    void Number()
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = UInt8(i + 1);
    }
    // Bytes of pixel (x, y).
    std::vector<UInt8> At(int x, int y) const
    {
        const int size = GetBytesFromTextureFormat(view.GetFormat());
        const UInt8* p = view.GetRowPtr(y) + x * size;
        return std::vector<UInt8>(p, p + size);
    }
    // Must stay declared before view: members are initialised in declaration order, and the view
    // takes bytes.data(). The vector must not be resized afterwards, or the view would point at
    // freed memory.
    std::vector<UInt8> bytes;
    ImageReference view;
};
}

TEST(ImageReference, ViewsWithoutPixelsFormatOrSizeAreEmpty)
{
    UInt8 data[64] = {};
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatRGBA32, data).IsEmpty());
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr).IsEmpty());
    EXPECT_TRUE(ImageReference(0, 2, 8, kTexFormatRGBA32, data).IsEmpty());
    EXPECT_TRUE(ImageReference(2, -1, 8, kTexFormatRGBA32, data).IsEmpty());
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatAlpha16, data).IsEmpty());
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatDXT1, data).IsEmpty());
    // An empty view still reports the size and format it was given, so neither can be used to tell
    // whether it has pixels; IsEmpty has to be asked.
    const ImageReference empty(2, 2, 8, kTexFormatDXT1, data);
    EXPECT_EQ(empty.GetWidth(), 2);
    EXPECT_EQ(empty.GetFormat(), TextureFormat(kTexFormatDXT1));

    // Operations on an empty view touch nothing.
    Pixels target(2, 2, kTexFormatRGBA32);
    target.view.BlitImage(empty);
    EXPECT_EQ(target.bytes, std::vector<UInt8>(16, 0));
}

TEST(ImageReference, ClippingKeepsThePartInsideTheView)
{
    Pixels image(4, 4, kTexFormatRGB24);
    // Columns -5 to 4 are cut to 0 to 3 and rows 2 to 11 to 2 to 3, giving 4 x 2. The row stride
    // stays that of the full image, 4 * 3 = 12 bytes, because the clip shares its memory.
    const ImageReference clipped = image.view.ClipImage(-5, 2, 10, 10);
    EXPECT_EQ(clipped.GetWidth(), 4);
    EXPECT_EQ(clipped.GetHeight(), 2);
    EXPECT_EQ(clipped.GetRowBytes(), 12);
    EXPECT_EQ(clipped.GetImageData(), image.view.GetRowPtr(2));

    const ImageReference inner = image.view.ClipImage(1, 1, 2, 2);
    // One RGB24 pixel to the right is 3 bytes into row 1.
    EXPECT_EQ(inner.GetImageData(), image.view.GetRowPtr(1) + 3);
    EXPECT_EQ(inner.GetWidth(), 2);
    // Column 4 is the first one outside a 4-wide image, so no overlap is left.
    EXPECT_TRUE(image.view.ClipImage(4, 0, 2, 2).IsEmpty());
    EXPECT_TRUE(ImageReference().ClipImage(0, 0, 1, 1).IsEmpty());
}

TEST(ImageReference, CopyingConvertsEveryFormatThroughItsChannels)
{
    struct Case
    {
        TextureFormat from;
        std::vector<UInt8> source;
        TextureFormat to;
        std::vector<UInt8> expected;
    };
    // Multi-byte pixels are listed in memory order. The bytes 0x65, 0x87 form 0x8765: alpha 8, red
    // 7, green 6, blue 5, widened to 0x88, 0x77, 0x66, 0x55. An Alpha8 source gives white with
    // that alpha, and an Alpha8 destination keeps nothing but the alpha.
    const Case cases[] = {
        // ARGB32 bytes are alpha, red, green, blue.
        {kTexFormatARGB32, {0x11, 0x22, 0x33, 0x44}, kTexFormatRGBA32, {0x22, 0x33, 0x44, 0x11}},
        {kTexFormatRGBA32, {0x22, 0x33, 0x44, 0x11}, kTexFormatARGB32, {0x11, 0x22, 0x33, 0x44}},
        // Without source alpha the destination is opaque.
        {kTexFormatRGB24, {1, 2, 3}, kTexFormatRGBA32, {1, 2, 3, 255}},
        {kTexFormatRGB24Alt, {1, 2, 3}, kTexFormatARGB32, {255, 1, 2, 3}},
        {kTexFormatRGBA32, {9, 8, 7, 6}, kTexFormatRGB24, {9, 8, 7}},
        // 0xF00F: alpha 15, blue 15, little-endian; nibbles widen by repetition.
        {kTexFormatARGB4444, {0x0F, 0xF0}, kTexFormatRGBA32, {0, 0, 255, 255}},
        {kTexFormatARGB4444, {0x65, 0x87}, kTexFormatRGBA32, {0x77, 0x66, 0x55, 0x88}},
        {kTexFormatRGBA32, {0x77, 0x66, 0x55, 0x88}, kTexFormatARGB4444, {0x65, 0x87}},
        // Red 31, green 0, blue 31 in 5:6:5.
        {kTexFormatRGB565, {0x1F, 0xF8}, kTexFormatRGB24, {255, 0, 255}},
        {kTexFormatRGB565, {0xE0, 0x07}, kTexFormatRGB24, {0, 255, 0}},
        {kTexFormatRGB24, {255, 0, 255}, kTexFormatRGB565, {0x1F, 0xF8}},
        {kTexFormatAlpha8, {0x40}, kTexFormatRGBA32, {255, 255, 255, 0x40}},
        {kTexFormatRGBA32, {1, 2, 3, 0x80}, kTexFormatAlpha8, {0x80}},
    };
    for (const Case& c : cases)
    {
        // The case is const while the view needs a writable pointer, hence the copy. With one
        // pixel per image, the row stride is simply the source's size.
        std::vector<UInt8> source = c.source;
        ImageReference from(1, 1, int(source.size()), c.from, source.data());
        Pixels to(1, 1, c.to);
        to.view.BlitImage(from, ImageReference::kBlitCopy);
        EXPECT_EQ(to.bytes, c.expected) << c.from << " to " << c.to;
    }
}

TEST(ImageReference, CopyTakesTheOverlapFromTheLowerLeftCorner)
{
    Pixels source(3, 2, kTexFormatAlpha8);
    source.Number();
    Pixels destination(2, 3, kTexFormatAlpha8);
    destination.view.BlitImage(source.view, ImageReference::kBlitCopy);
    // The source rows are 1 2 3 and 4 5 6. The overlap is 2 x 2, so column 3 is dropped and the
    // destination's third row stays zero.
    EXPECT_EQ(destination.bytes, (std::vector<UInt8>{1, 2, 4, 5, 0, 0}));
}

TEST(ImageReference, StretchingSamplesNearestOrBilinear)
{
    // Row 0 is 0 100 and row 1 is 200 40. At twice the size, nearest sampling turns each source
    // pixel into a 2 x 2 block.
    std::vector<UInt8> source = {0, 100, 200, 40};
    ImageReference from(2, 2, 2, kTexFormatAlpha8, source.data());

    Pixels nearest(4, 4, kTexFormatAlpha8);
    nearest.view.BlitImage(from, ImageReference::kBlitScale);
    EXPECT_EQ(nearest.bytes, (std::vector<UInt8>{0, 0, 100, 100, 0, 0, 100, 100, 200, 200, 40, 40, 200, 200, 40, 40}));

    // Halving averages each 2 x 2 block.
    Pixels half(1, 1, kTexFormatAlpha8);
    half.view.BlitImage(from, ImageReference::kBlitBilinearScale);
    // (0 + 100 + 200 + 40) / 4 = 85.
    EXPECT_EQ(half.bytes[0], 85);

    // Doubling blends towards the neighbours and keeps the edges.
    Pixels doubled(4, 1, kTexFormatAlpha8);
    std::vector<UInt8> row = {0, 100};
    doubled.view.BlitImage(ImageReference(2, 1, 2, kTexFormatAlpha8, row.data()), ImageReference::kBlitBilinearScale);
    // Pixel centres are mapped: destination column 1 lies at 1.5 / 2 - 0.5 = 0.25 between the two
    // source pixels, giving 25, and column 2 at 0.75, giving 75. The outer columns fall at -0.25
    // and 1.25 and are held at the edge values.
    EXPECT_EQ(doubled.bytes, (std::vector<UInt8>{0, 25, 75, 100}));
}

TEST(ImageReference, FloatPixelsAreNotBlitted)
{
    // Sixteen bytes hold one pixel of four floats. They are non-zero, so the zeros expected in the
    // destination show that nothing was copied.
    std::vector<UInt8> floats(16, 0x3F);
    Pixels to(1, 1, kTexFormatRGBA32);
    LogCapture log;
    to.view.BlitImage(ImageReference(1, 1, 16, kTexFormatARGBFloat, floats.data()));
    EXPECT_EQ(to.bytes, std::vector<UInt8>(4, 0));
    EXPECT_TRUE(log.Contains("Float images are not supported"));
}

TEST(ImageReference, PaddingRepeatsTheLastColumnAndRow)
{
    Pixels image(4, 4, kTexFormatAlpha8);
    // The 2 x 2 source in the lower left corner: row 0 = 1 2, row 1 = 3 4.
    image.bytes[0] = 1;
    image.bytes[1] = 2;
    image.bytes[4] = 3;
    image.bytes[5] = 4;
    // The two numbers are the size of the part already filled. The corner beyond it takes the last
    // pixel of both directions, here 4.
    PadImageBorder(image.view, 2, 2);
    EXPECT_EQ(image.bytes, (std::vector<UInt8>{1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4, 3, 4, 4, 4}));

    // When the filled part is the whole image there is no border, and the pixels must stay as they
    // are.
    Pixels whole(2, 2, kTexFormatAlpha8);
    whole.Number();
    PadImageBorder(whole.view, 2, 2);
    EXPECT_EQ(whole.bytes, (std::vector<UInt8>{1, 2, 3, 4}));
}

TEST(ImageReference, MipChainsAverageEachLevelIntoTheNext)
{
    // 4 x 2 RGBA32 level 0, then 2 x 1 and 1 x 1, one spare pixel.
    std::vector<UInt8> chain((8 + 2 + 1 + 1) * 4, 0xEE);
    const UInt8 level0[8] = {0, 40, 80, 120, 200, 240, 20, 60};
    for (int i = 0; i < 8; ++i)
    {
        // The channels differ by their index, so an average that mixed channels would not give the
        // expected runs such as 120, 121, 122, 123.
        for (int c = 0; c < 4; ++c)
            chain[size_t(i * 4 + c)] = UInt8(level0[i] + c);
    }
    // The levels lie back to back: level 0 in bytes 0 to 31, level 1 from 32 and level 2 from 40.
    // The spare pixel from byte 44 must keep its 0xEE.
    CreateMipMap(chain.data(), 4, 2, 1, 4, kTexFormatRGBA32);
    // (0 + 40 + 200 + 240) / 4 = 120, (80 + 120 + 20 + 60) / 4 = 70, then (120 + 70) / 2 = 95.
    EXPECT_EQ(std::vector<UInt8>(chain.begin() + 32, chain.begin() + 44),
        (std::vector<UInt8>{120, 121, 122, 123, 70, 71, 72, 73, 95, 96, 97, 98}));
    EXPECT_EQ(std::vector<UInt8>(chain.begin() + 44, chain.end()), std::vector<UInt8>(4, 0xEE));
}

TEST(ImageReference, CompressedBlocksAreCopiedIntoALargerGrid)
{
    // A 5 x 3 DXT1 level (2 x 1 blocks) into an 8 x 8 one (2 x 2 blocks).
    std::vector<UInt8> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = UInt8(i + 1);
    std::vector<UInt8> destination(32, 0xAA);
    BlitCopyCompressedImage(kTexFormatDXT1, source.data(), 5, 3, destination.data(), 8, 8, true);
    // A DXT1 block takes 8 bytes. Both grids are two blocks wide, so the source row lands
    // unchanged in the first 16 bytes and the second block row is zeroed.
    std::vector<UInt8> expected(source);
    expected.resize(32, 0);
    EXPECT_EQ(destination, expected);

    // A 4 x 4 DXT5 level (one block) into 12 x 4 (three blocks): the rest of the row zeroed.
    std::vector<UInt8> block(16, 7);
    std::vector<UInt8> wide(48, 0xAA);
    BlitCopyCompressedImage(kTexFormatDXT5, block.data(), 4, 4, wide.data(), 12, 4, true);
    // A DXT5 block takes 16 bytes, so only the first third of the 48 is copied.
    std::vector<UInt8> wideExpected(48, 0);
    std::fill(wideExpected.begin(), wideExpected.begin() + 16, 7);
    EXPECT_EQ(wide, wideExpected);

    // Without zero filling the rest stays as it was.
    std::vector<UInt8> kept(48, 0xAA);
    BlitCopyCompressedImage(kTexFormatDXT5, block.data(), 4, 4, kept.data(), 12, 4, false);
    EXPECT_EQ(kept[16], 0xAA);
}
