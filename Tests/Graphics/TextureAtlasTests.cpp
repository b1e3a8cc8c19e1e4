// Packing textures into an atlas: the tree's splits, the atlas size and format, copied blocks
// and drawn pixels, and the list form's null and repeated entries.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Owns the textures a test makes, inputs and atlases alike: NewTexture records each pointer and
// TearDown destroys them, so tests must not destroy one themselves. The vector holds pointers, so
// references handed out earlier stay valid when it grows.
class AtlasPacking : public testing::Test
{
protected:
    // Runs ahead of the test body, because NewTexture produces its objects by class ID.
    void SetUp() override { EnsureEngineClassesRegistered(); }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
    }
    // A texture whose stored bytes all hold the fill value.
    Texture2D& NewTexture(int width, int height, TextureFormat format, bool mipMap = false, UInt8 fill = 0)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMap, 1));
        // memset must not get a null pointer, even for zero bytes, and one case below asks for 0 x
        // 0 textures. Without the check, a texture that has no pixel storage would break the
        // helper.
        if (texture->GetRawImageData() != nullptr)
            std::memset(texture->GetRawImageData(), fill, size_t(texture->GetCompleteImageSize()));
        m_Textures.push_back(texture);
        return *texture;
    }
    std::vector<Texture2D*> m_Textures;
};

// The edges are compared one by one with a few units of float tolerance. The checks are non-fatal,
// so a wrong rectangle reports every edge that is off.
void ExpectRect(const Rectf& actual, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}
}

TEST(AtlasNode, PaddedSplitsFallOnMultiplesOfFour)
{
    // The root's size, then what the first split must give: the size of child 0, which starts at
    // the origin, and the corner where child 1 starts.
    struct Case
    {
        float width, height;
        float child0Width, child0Height, child1X, child1Y;
    };
    // A 30 x 30 texture with padding 2: side by side in a wide leaf, one above the other in a tall one.
    const Case cases[] = {{64, 32, 32, 32, 32, 0}, {32, 64, 32, 32, 0, 32}};
    for (const Case& c : cases)
    {
        TexturePacker::Node root;
        root.SetRect(Rectf(0, 0, c.width, c.height));
        // 30 pixels plus a padding of 2 make 32, already a multiple of four, so the 64 x 32 root
        // is cut at x = 32 and the 32 x 64 root at y = 32.
        TexturePacker::Node* placed = root.Insert(30, 30, 2, true);
        // These two assertions are fatal because the lines below dereference the children; a leaf
        // that was not split would otherwise crash the test.
        ASSERT_NE(placed, nullptr);
        ASSERT_NE(root.GetChild(0), nullptr);
        // The padded texture fills child 0 exactly in the other direction too, so the returned
        // node is child 0 itself and not a deeper one.
        EXPECT_EQ(placed, root.GetChild(0));
        EXPECT_EQ(root.GetChild(0)->GetRect(), Rectf(0, 0, c.child0Width, c.child0Height));
        EXPECT_FLOAT_EQ(root.GetChild(1)->GetRect().x, c.child1X);
        EXPECT_FLOAT_EQ(root.GetChild(1)->GetRect().y, c.child1Y);
        // The space left takes a second one; a third finds none.
        EXPECT_NE(root.Insert(30, 30, 2, true), nullptr);
        EXPECT_EQ(root.Insert(30, 30, 2, true), nullptr);
    }
}

TEST_F(AtlasPacking, TwoTexturesSideBySideAreDrawnIntoAnARGB32Atlas)
{
    Texture2D& red = NewTexture(64, 64, kTexFormatARGB32);
    Texture2D& blue = NewTexture(64, 64, kTexFormatRGB24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            red.SetPixel(0, x, y, ColorRGBAf(1, 0, 0, 1));
            blue.SetPixel(0, x, y, ColorRGBAf(0, 0, 1, 1));
        }
    // The target starts as 4 x 4 RGB24, matching neither the size nor the format expected
    // afterwards, so those checks can pass only if packing sets up the texture anew.
    Texture2D& atlas = NewTexture(4, 4, kTexFormatRGB24);
    Texture2D* inputs[] = {&red, &blue};
    Rectf rects[2];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 1024, 2, inputs, rects, 0));
    // Without padding, two 64 x 64 pictures need 128 x 64. Each rectangle is a fraction of that:
    // 64 / 128 = 0.5 wide and 64 / 64 = 1 high.
    EXPECT_EQ(atlas.GetDataWidth(), 128);
    EXPECT_EQ(atlas.GetDataHeight(), 64);
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
    ExpectRect(rects[0], 0, 0, 0.5f, 1);
    ExpectRect(rects[1], 0.5f, 0, 0.5f, 1);
    // Column 10 lies in the left picture and column 100 in the right one, which starts at 64.
    // Exact comparison works because channels of 0 and 1 survive storage in a byte unchanged.
    EXPECT_EQ(atlas.GetPixel(0, 10, 10), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(atlas.GetPixel(0, 100, 60), ColorRGBAf(0, 0, 1, 1));
}

// Twice as wide as high, with a second row: a rectangle's height and y are fractions of the
// atlas's height, its width and x of its width, and each picture lands where its rectangle says.
TEST_F(AtlasPacking, FourWidePicturesFillTwoRowsOfAWideAtlas)
{
    // Four different colours, so that a picture drawn into another one's rectangle is noticed.
    const ColorRGBAf colours[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 0, 1)};
    std::vector<Texture2D*> inputs;
    for (const ColorRGBAf& colour : colours)
    {
        Texture2D& picture = NewTexture(64, 32, kTexFormatARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                picture.SetPixel(0, x, y, colour);
        inputs.push_back(&picture);
    }
    Texture2D& atlas = NewTexture(4, 4, kTexFormatRGB24);
    Rectf rects[4];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 1024, 4, inputs.data(), rects, 0));
    // Fatal, because the sample points below are computed from a literal 128 and 64 and would fall
    // on the wrong pixels in an atlas of another size.
    ASSERT_EQ(atlas.GetDataWidth(), 128);
    ASSERT_EQ(atlas.GetDataHeight(), 64);
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(rects[i].width, 0.5f);
        EXPECT_FLOAT_EQ(rects[i].height, 0.5f);
        corners.push_back({rects[i].x, rects[i].y});
        // Takes the centre of the rectangle, well away from its edges. For a corner at (0.5, 0.5)
        // that is 0.75 * 128 = 96 and 0.75 * 64 = 48; scaling both by the same side would miss the
        // picture.
        const int x = int((rects[i].x + rects[i].width * 0.5f) * 128.0f);
        const int y = int((rects[i].y + rects[i].height * 0.5f) * 64.0f);
        EXPECT_EQ(atlas.GetPixel(0, x, y), colours[i]);
    }
    // Which input gets which quarter is left open. Sorting by x and then y compares the corners as
    // a set, which also shows that no two pictures share a place.
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.0f}, {0.5f, 0.5f}}));
}

TEST_F(AtlasPacking, DXT1InputsKeepTheirBlocksInADXT1Atlas)
{
    std::vector<Texture2D*> inputs;
    // Each input has its own fill byte, 0x10 to 0x13, so a block found in the atlas can be traced
    // to its source. The bytes are compared as stored and not as decoded colours.
    for (int i = 0; i < 4; ++i)
        inputs.push_back(&NewTexture(32, 32, kTexFormatDXT1, false, UInt8(0x10 + i)));
    Texture2D& atlas = NewTexture(4, 4, kTexFormatRGB24);
    Rectf rects[4];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 1024, 4, inputs.data(), rects, 0));
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatDXT1);
    EXPECT_EQ(atlas.GetDataWidth(), 64);
    EXPECT_EQ(atlas.GetDataHeight(), 64);
    // Every block of every input lands unchanged in the block grid of its rectangle.
    const UInt8* blocks = atlas.GetRawImageData();
    for (int i = 0; i < 4; ++i)
    {
        // Turns the rectangle's corner into block coordinates, a DXT block covering 4 x 4 pixels:
        // 0.5 * 64 / 4 = 8. A 32 pixel input then spans 8 blocks each way.
        const int bx = int(rects[i].x * 64) / 4;
        const int by = int(rects[i].y * 64) / 4;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
            {
                // The atlas has 64 / 4 = 16 blocks in a row and DXT1 takes 8 bytes for each. The
                // first block of an input at block (8, 8) is therefore at byte (8 * 16 + 8) * 8 =
                // 1088.
                const UInt8* block = blocks + ((by + row) * 16 + bx + column) * 8;
                EXPECT_EQ(std::vector<UInt8>(block, block + 8), std::vector<UInt8>(8, UInt8(0x10 + i))) << i;
            }
    }
}

TEST_F(AtlasPacking, DXT1BesideDXT5MakesADXT5AtlasWithOpaqueAlphaBlocks)
{
    // Both inputs have mip maps, which the atlas must keep; one with and one without would give an
    // uncompressed atlas, as the next test shows.
    Texture2D& dxt1 = NewTexture(16, 16, kTexFormatDXT1, true, 0x21);
    Texture2D& dxt5 = NewTexture(16, 16, kTexFormatDXT5, true, 0x35);
    Texture2D& atlas = NewTexture(4, 4, kTexFormatRGB24);
    Texture2D* inputs[] = {&dxt1, &dxt5};
    Rectf rects[2];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 1024, 2, inputs, rects, 0));
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatDXT5);
    EXPECT_TRUE(atlas.HasMipMap());
    const int width = atlas.GetDataWidth();
    const UInt8* blocks = atlas.GetRawImageData();
    const int bx = int(rects[0].x * width) / 4;
    const int by = int(rects[0].y * atlas.GetDataHeight()) / 4;
    // A DXT5 block takes 16 bytes, twice a DXT1 block: 8 for alpha, then 8 for colour. Only blocks
    // of the largest level are looked at.
    const UInt8* block = blocks + (by * (width / 4) + bx) * 16;
    // With every byte 0xFF both alpha end points are 255 and each pixel selects index 7, which
    // means 255 when the first end point is not above the second. The whole block is opaque.
    EXPECT_EQ(std::vector<UInt8>(block, block + 8), std::vector<UInt8>(8, 0xFF));
    // The DXT1 block itself moves unchanged into the colour half.
    EXPECT_EQ(std::vector<UInt8>(block + 8, block + 16), std::vector<UInt8>(8, 0x21));
    // The input that is DXT5 already keeps all 16 bytes, its own alpha included.
    const UInt8* other = blocks + (int(rects[1].y * atlas.GetDataHeight()) / 4 * (width / 4) + int(rects[1].x * width) / 4) * 16;
    EXPECT_EQ(std::vector<UInt8>(other, other + 16), std::vector<UInt8>(16, 0x35));
}

TEST_F(AtlasPacking, InputsThatCannotStayCompressedMakeAnARGB32Atlas)
{
    // What is paired with a 16 x 16 DXT1 texture that has no mip maps. Each case differs from it
    // in one respect, format or mip maps, and that alone must be enough to give up compression.
    struct Case
    {
        const char* name;
        TextureFormat second;
        bool secondMips;
    };
    const Case cases[] = {
        {"DXT3 among DXT1", kTexFormatDXT3, false},
        {"mips beside none", kTexFormatDXT1, true},
        {"uncompressed", kTexFormatRGB24, false},
        // PVRTC blocks cannot be copied into a DXT atlas: they are drawn decoded.
        {"PVRTC", kTexFormatPVRTC_RGB4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& first = NewTexture(16, 16, kTexFormatDXT1, false, 0);
        Texture2D& second = NewTexture(16, 16, c.second, c.secondMips, 0);
        Texture2D& atlas = NewTexture(4, 4, kTexFormatRGB24);
        Texture2D* inputs[] = {&first, &second};
        Rectf rects[2];
        ASSERT_TRUE(PackTextureAtlas(&atlas, 1024, 2, inputs, rects, 0));
        EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
    }
    // A PVRTC-only list too, with its decoded pixels drawn: 0-filled 4-bit blocks decode opaque black.
    Texture2D& pvrtc = NewTexture(16, 16, kTexFormatPVRTC_RGB4, false, 0);
    Texture2D& atlas = NewTexture(4, 4, kTexFormatRGB24);
    Texture2D* inputs[] = {&pvrtc};
    Rectf rect;
    ASSERT_TRUE(PackTextureAtlas(&atlas, 1024, 1, inputs, &rect, 0));
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
    // The expected pixels come from the texture's own decoder, so the test checks that packing
    // draws what ExtractImage yields.
    Image decoded(16, 16, kTexFormatARGB32);
    ASSERT_TRUE(pvrtc.ExtractImage(&decoded));
    ImageReference level0;
    ASSERT_TRUE(atlas.GetWriteImageReference(&level0, 0, 0));
    // Compares 16 * 16 pixels of four bytes, 1024 in all, in one run. This relies on the atlas
    // being 16 pixels wide too, with no gap between its rows.
    EXPECT_EQ(std::memcmp(level0.GetImageData(), decoded.GetImageData(), 16 * 16 * 4), 0);
}

TEST_F(AtlasPacking, SizesAreBoundByAPowerOfTwoMaximumOfAtLeastEight)
{
    // Square inputs of one size, the maximum passed in, and the atlas that must result. rectWidth
    // is checked for the first input alone, as its share of the atlas's width.
    struct Case
    {
        const char* name;
        int inputs, size, maximum;
        int atlasWidth, atlasHeight;
        float rectWidth;
    };
    const Case cases[] = {
        // Three 1024 squares halved once into a 1024 square.
        {"three large", 3, 1024, 1024, 1024, 1024, 0.5f},
        // A maximum of 4 is taken as 8.
        {"maximum 4", 1, 8, 4, 8, 8, 1.0f},
        // 100 is taken as 64: two 64 squares are halved to fit.
        {"maximum 100", 2, 64, 100, 64, 64, 0.5f},
        // Inputs without area get an 8 x 8 atlas.
        {"no area", 2, 0, 1024, 8, 8, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Texture2D*> inputs;
        for (int i = 0; i < c.inputs; ++i)
            inputs.push_back(&NewTexture(c.size, c.size, kTexFormatARGB32));
        Texture2D& atlas = NewTexture(4, 4, kTexFormatRGB24);
        // One rectangle for each input, since packing writes its results into an array that the
        // caller provides.
        std::vector<Rectf> rects(size_t(c.inputs));
        ASSERT_TRUE(PackTextureAtlas(&atlas, c.maximum, c.inputs, inputs.data(), rects.data(), 0));
        EXPECT_EQ(atlas.GetDataWidth(), c.atlasWidth);
        EXPECT_EQ(atlas.GetDataHeight(), c.atlasHeight);
        EXPECT_FLOAT_EQ(rects[0].width, c.rectWidth);
    }
}

TEST_F(AtlasPacking, TheListFormPacksEachTextureOnceAndSkipsNulls)
{
    Texture2D& a = NewTexture(32, 32, kTexFormatARGB32);
    Texture2D& atlas = NewTexture(4, 4, kTexFormatRGB24);
    Texture2D* inputs[] = {&a, nullptr, &a};
    // Filled with a value no result can have, so a rectangle that was not written would show, the
    // one of the null entry included.
    Rectf rects[3] = {Rectf(9, 9, 9, 9), Rectf(9, 9, 9, 9), Rectf(9, 9, 9, 9)};
    ASSERT_TRUE(PackTextureAtlasSimple(&atlas, 2048, 3, inputs, rects, 2));
    // A second copy of the texture would need a larger atlas. The width of 32 also shows that the
    // padding of 2 adds nothing around a lone texture.
    EXPECT_EQ(atlas.GetDataWidth(), 32);
    ExpectRect(rects[0], 0, 0, 1, 1);
    EXPECT_EQ(rects[2], rects[0]);
    EXPECT_EQ(rects[1], Rectf(0, 0, 0, 0));

    Texture2D* none[] = {nullptr};
    // A list with nothing to pack still succeeds. rects[0] held (0, 0, 1, 1) from the call above,
    // so the zero rectangle must come from this one.
    EXPECT_TRUE(PackTextureAtlasSimple(&atlas, 1024, 1, none, rects, 0));
    EXPECT_EQ(rects[0], Rectf(0, 0, 0, 0));
}
