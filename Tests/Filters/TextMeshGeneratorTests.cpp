// The text layout of text meshes and GUI texts: lines measured and anchored as a block, aligned
// one by one, tabs, clipping, pixel snapping, kerning and missing glyphs, on the tiny grid and
// rectangle fonts the font tests build.
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What one layout wrote.
struct LaidText
{
    std::vector<TextMeshGenerator::Vertex> vertices;
    std::vector<UInt16> indices;
    AABB bounds;

    // The first corner of every four vertices: the pen for whitespace, and for the grid font's
    // one-unit cells, whose quads start at the pen, the glyph's pen too.
    std::vector<Vector2f> Pens() const
    {
        std::vector<Vector2f> pens;
        for (size_t i = 0; i < vertices.size(); i += 4)
            pens.push_back(Vector2f(vertices[i].position.x, vertices[i].position.y));
        return pens;
    }
};

static std::string DescribePens(const std::vector<Vector2f>& pens)
{
    std::string out;
    for (const Vector2f& p : pens)
        out += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return out;
}

static std::vector<Vector2f> PenList(std::initializer_list<std::pair<float, float>> values)
{
    std::vector<Vector2f> out;
    for (const auto& v : values)
        out.push_back(Vector2f(v.first, v.second));
    return out;
}

class TextMeshGeneratorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        // One-unit cells advancing one unit, a line a unit apart.
        m_Grid = FontTest::NewGridFont("Grid");
        m_Grid->SetLineSpacing(1.0f);
        m_Rect = FontTest::NewLayoutFont("Rectangles");
    }
    void TearDown() override
    {
        DestroyObject(m_Grid);
        DestroyObject(m_Rect);
    }

    // A generator with the font, the text, character size 1 and the font's own line spacing.
    TextMeshGenerator Generator(Font* font, const std::string& text, int anchor = 0, int alignment = 0)
    {
        TextMeshGenerator generator;
        generator.SetFont(font);
        generator.SetText(text);
        generator.SetAnchor(anchor);
        generator.SetAlignment(alignment);
        generator.SetLineSpacing(1.0f);
        generator.SetTabSize(2.0f);
        return generator;
    }

    static LaidText Lay(const TextMeshGenerator& generator)
    {
        const size_t units = size_t(generator.GetTextLength());
        LaidText laid;
        laid.vertices.assign(units * 4, TextMeshGenerator::Vertex());
        laid.indices.assign(units * 6, 0);
        int vertexCount = -1, indexCount = -1;
        generator.Generate(laid.vertices.data(), laid.indices.data(), vertexCount, indexCount, laid.bounds);
        EXPECT_LE(size_t(vertexCount), units * 4);
        EXPECT_LE(size_t(indexCount), units * 6);
        laid.vertices.resize(size_t(vertexCount));
        laid.indices.resize(size_t(indexCount));
        return laid;
    }

    Font* m_Grid = nullptr;
    Font* m_Rect = nullptr;
};

TEST_F(TextMeshGeneratorTest, ACharacterIsAQuadAroundThePenWithItsTextureRectangleAndTheBlockIsAnchored)
{
    // "ab" with anchor 4: 35 wide (the kerning of "ab" does not count toward the line's length),
    // one line of 16.4 high, centred on the origin.
    TextMeshGenerator generator = Generator(m_Rect, "ab", 4);
    generator.SetOffsetZ(2.0f);
    const LaidText laid = Lay(generator);
    EXPECT_EQ(laid.bounds.m_Center, Vector3f(0, 0, 2));
    EXPECT_EQ(laid.bounds.m_Extent, Vector3f(17.5f, 8.2f, 0));
    AABB measured;
    generator.CalculateBoundingBox(measured);
    EXPECT_EQ(measured.m_Center, laid.bounds.m_Center);
    EXPECT_EQ(measured.m_Extent, laid.bounds.m_Extent);

    // 'a' at the pen (-17.5, 8.2): its quad (0.4, -2.6, 9.5, -12.2) and texture (97 / 256, 0.5,
    // 1 / 256, 0.25), the first corner taking the rectangle's top left.
    ASSERT_EQ(laid.vertices.size(), 8u);
    const float u = 97.0f / 256.0f, du = 1.0f / 256.0f;
    const struct
    {
        Vector3f position;
        Vector2f uv;
    } corners[4] = {
        {Vector3f(-17.1f, 5.6f, 2), Vector2f(u, 0.75f)},
        {Vector3f(-7.6f, 5.6f, 2), Vector2f(u + du, 0.75f)},
        {Vector3f(-7.6f, -6.6f, 2), Vector2f(u + du, 0.5f)},
        {Vector3f(-17.1f, -6.6f, 2), Vector2f(u, 0.5f)},
    };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(laid.vertices[size_t(k)].position.x, corners[k].position.x, 1e-5f) << k;
        EXPECT_NEAR(laid.vertices[size_t(k)].position.y, corners[k].position.y, 1e-5f) << k;
        EXPECT_EQ(laid.vertices[size_t(k)].position.z, 2.0f) << k;
        EXPECT_FLOAT_EQ(laid.vertices[size_t(k)].uv.x, corners[k].uv.x) << k;
        EXPECT_FLOAT_EQ(laid.vertices[size_t(k)].uv.y, corners[k].uv.y) << k;
    }
    // 'b' after the advance of 10 and the pair's kerning of -1.5.
    EXPECT_NEAR(laid.vertices[4].position.x, -17.5f + 10 - 1.5f + 0.4f, 1e-5f);
    EXPECT_EQ(laid.indices, (std::vector<UInt16>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
}

TEST_F(TextMeshGeneratorTest, AnchorsPlaceTheBlockAndAlignmentsEachLineWithinIt)
{
    // "ab\nc" in the grid font: two lines, 2 and 1 wide; every group of four starts at its pen.
    const struct
    {
        int anchor;
        int alignment;
        float x0, y0;
        float lastLineShift;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {1, 0, -1, 0, 0},
        {2, 0, -2, 0, 0},
        {3, 0, 0, 1, 0},
        {4, 0, -1, 1, 0},
        {5, 0, -2, 1, 0},
        {6, 0, 0, 2, 0},
        {7, 0, -1, 2, 0},
        {8, 0, -2, 2, 0},
        // Out of range: upper left, left aligned.
        {9, 0, 0, 0, 0},
        {-1, 0, 0, 0, 0},
        {0, 1, 0, 0, 0.5f},
        {0, 2, 0, 0, 1},
        {8, 2, -2, 2, 1},
        {0, 3, 0, 0, 0},
        {0, -2, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const LaidText laid = Lay(Generator(m_Grid, "ab\nc", c.anchor, c.alignment));
        const float x0 = c.x0, y0 = c.y0;
        // The line feed's vertices lie at the block's left edge, a line down.
        const std::vector<Vector2f> expected = PenList({{x0, y0}, {x0 + 1, y0}, {x0, y0 - 1}, {x0 + c.lastLineShift, y0 - 1}});
        EXPECT_EQ(laid.Pens(), expected) << "anchor " << c.anchor << ", alignment " << c.alignment << ": " << DescribePens(laid.Pens());
        EXPECT_EQ(laid.bounds.m_Center, Vector3f(x0 + 1, y0 - 1, 0)) << "anchor " << c.anchor;
        EXPECT_EQ(laid.bounds.m_Extent, Vector3f(1, 1, 0)) << "anchor " << c.anchor;
    }

    // The character size scales glyphs, advances and lines; extra spacing (in glyph units) adds
    // to each advance but not to a line's length; line spacing multiplies the font's.
    TextMeshGenerator scaled = Generator(m_Grid, "ab\nc");
    scaled.SetCharacterSize(2.0f);
    scaled.SetExtraSpacing(0.5f);
    scaled.SetLineSpacing(1.5f);
    const LaidText laid = Lay(scaled);
    EXPECT_EQ(laid.Pens(), PenList({{0, 0}, {3, 0}, {0, -3}, {0, -3}})) << DescribePens(laid.Pens());
    EXPECT_EQ(laid.vertices[2].position, Vector3f(2, -2, 0));
    EXPECT_EQ(laid.bounds.m_Extent, Vector3f(2, 3, 0));
}

TEST_F(TextMeshGeneratorTest, LinesCountTheirLengthUpToTheirLastCharacter)
{
    const struct
    {
        const char* text;
        int start;
        float length;
        int next;
    } cases[] = {
        {"a b", 0, 40, 4},
        // Two spaces count twice; trailing ones not at all.
        {"a  b", 0, 45, 5},
        {"a  ", 0, 10, 4},
        {"  a", 0, 20, 4},
        // A line feed ends the line; at one, or at the end, the line is empty.
        {"ab\nW", 0, 35, 3},
        {"ab\nW", 2, 0, 3},
        {"ab\nW", 3, 30, 5},
        {"ab\nW", 4, 0, 5},
        // A tab takes the pen to the next stop from the line's start: stops every 2 here.
        {"a\tb", 0, 12 + 25, 4},
    };
    for (const auto& c : cases)
    {
        TextMeshGenerator generator = Generator(m_Rect, c.text);
        const std::pair<float, int> line = generator.CalculateLineLength(c.start);
        EXPECT_FLOAT_EQ(line.first, c.length) << c.text << " from " << c.start;
        EXPECT_EQ(line.second, c.next) << c.text << " from " << c.start;
    }

    // A line feed at the very end adds its four vertices but no line.
    const LaidText trailing = Lay(Generator(m_Rect, "ab\n"));
    EXPECT_EQ(trailing.vertices.size(), 12u);
    EXPECT_EQ(trailing.indices.size(), 12u);
    EXPECT_FLOAT_EQ(trailing.bounds.m_Extent.y, 16.4f / 2);

    // An empty text is no line: nothing written, bounds a point at the origin.
    const LaidText empty = Lay(Generator(m_Rect, "", 8));
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_EQ(empty.bounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(empty.bounds.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(TextMeshGeneratorTest, TabsGoToTheNextStopFromTheLineStartSoAlignedLinesWithTabsLineUp)
{
    TextMeshGenerator generator = Generator(m_Grid, "");
    const struct
    {
        float x, stop;
    } stops[] = {{0, 2}, {1, 2}, {2, 4}, {3.5f, 4}, {-1, 0}, {-2, 0}};
    for (const auto& s : stops)
        EXPECT_EQ(generator.CalculateTabPosition(s.x), s.stop) << s.x;
    // Without a positive tab size, or far past the int range, the pen stays.
    generator.SetTabSize(0.0f);
    EXPECT_EQ(generator.CalculateTabPosition(3.0f), 3.0f);
    generator.SetTabSize(1e-30f);
    EXPECT_EQ(generator.CalculateTabPosition(3.0f), 3.0f);

    const struct
    {
        const char* what;
        const char* text;
        int anchor, alignment;
        std::vector<Vector2f> pens;
    } cases[] = {
        // Half a tab size in: the tab goes to one; on a stop: to the next.
        {"half a stop", "a\tb", 0, 0, PenList({{0, 0}, {2, 0}, {2, 0}})},
        {"on a stop", "ab\tc", 0, 0, PenList({{0, 0}, {1, 0}, {4, 0}, {4, 0}})},
        // Right-anchored, the stops count from the block's left edge and the line ends at 0.
        {"right anchored", "a\tb", 2, 0, PenList({{-3, 0}, {-1, 0}, {-1, 0}})},
        // Right-aligned under a longer line: the tab line still ends at the block's right edge.
        {"right aligned", "a\tb\nabcd", 0, 2, PenList({{1, 0}, {3, 0}, {3, 0}, {0, -1}, {0, -1}, {1, -1}, {2, -1}, {3, -1}})},
    };
    for (const auto& c : cases)
    {
        const LaidText laid = Lay(Generator(m_Grid, c.text, c.anchor, c.alignment));
        EXPECT_EQ(laid.Pens(), c.pens) << c.what << ": " << DescribePens(laid.Pens());
    }
}

TEST_F(TextMeshGeneratorTest, ClippingSkipsCharactersPastTheRightEdgeAndStopsBelowTheBottom)
{
    // Width 10: characters whose pen lies past x0 + 11 are skipped, with no quad and no advance,
    // until the next line feed.
    TextMeshGenerator wide = Generator(m_Grid, "aaaaaaaaaaaaaaa\naa");
    wide.SetClipMode(1);
    wide.SetClipRect(Rectf(100, 100, 10, 50));
    const LaidText clipped = Lay(wide);
    ASSERT_EQ(clipped.vertices.size(), size_t(12 * 4 + 4 + 2 * 4));
    EXPECT_EQ(clipped.indices.size(), size_t(14 * 6));
    EXPECT_EQ(clipped.vertices[11 * 4].position, Vector3f(11, 0, 0));
    EXPECT_EQ(clipped.vertices[13 * 4].position, Vector3f(0, -1, 0));

    // Height 2: a line feed that takes the pen below one line minus the limit ends the layout,
    // its own four vertices written.
    TextMeshGenerator tall = Generator(m_Grid, "a\nb\nc\nd");
    tall.SetClipMode(2);
    tall.SetClipRect(Rectf(0, 0, 10, 2));
    const LaidText stopped = Lay(tall);
    EXPECT_EQ(stopped.vertices.size(), 24u);
    EXPECT_EQ(stopped.indices.size(), 18u);
    // Clip mode 0 limits nothing.
    tall.SetClipMode(0);
    EXPECT_EQ(Lay(tall).vertices.size(), 28u);
}

TEST_F(TextMeshGeneratorTest, PixelCorrectRectangleFontsLandOnWholeUnitsAndGridFontsDoNot)
{
    EXPECT_EQ(RoundVertex(Vector3f(2.5f, -2.5f, 0.25f), true), Vector3f(3, -3, 0.25f));
    EXPECT_EQ(RoundVertex(Vector3f(2.5f, -2.5f, 0.25f), false), Vector3f(2.5f, -2.5f, 0.25f));

    // "aba": 'b' after the kerning at 8.5 (its quad at 8.9 rounds to 9), the pen then at
    // nearest(33.5) = 34 for the last 'a' (34.4 rounds to 34); unsnapped it starts at 33.9.
    TextMeshGenerator snapped = Generator(m_Rect, "aba");
    snapped.SetPixelCorrect(true);
    const LaidText laid = Lay(snapped);
    EXPECT_EQ(laid.vertices[0].position, Vector3f(0, -3, 0));
    EXPECT_EQ(laid.vertices[4].position, Vector3f(9, -3, 0));
    EXPECT_EQ(laid.vertices[8].position, Vector3f(34, -3, 0));
    snapped.SetPixelCorrect(false);
    EXPECT_NEAR(Lay(snapped).vertices[8].position.x, 33.9f, 1e-4f);

    TextMeshGenerator grid = Generator(m_Grid, "ab");
    grid.SetPixelCorrect(true);
    grid.SetCharacterSize(0.3f);
    EXPECT_FLOAT_EQ(Lay(grid).vertices[4].position.x, 0.3f);
}

TEST_F(TextMeshGeneratorTest, KerningReadsTheTextAsWrittenAndMissingGlyphsAreEmptyQuads)
{
    const struct
    {
        const char* what;
        const char* text;
        int convertCase;
        float secondPen;
    } cases[] = {
        {"the pair kerns", "ab", 0, 8.5f},
        // Lowered to "ab" for the glyphs, the text as written has no kerned pair.
        {"converted to the pair", "AB", 2, 10.0f},
        // Raised to "AB", which has no glyphs: an empty first glyph, but the pair as written kerns.
        {"converted from the pair", "ab", 1, -1.5f},
    };
    for (const auto& c : cases)
    {
        TextMeshGenerator generator = Generator(m_Rect, c.text);
        generator.SetConvertCase(c.convertCase);
        const LaidText laid = Lay(generator);
        ASSERT_EQ(laid.vertices.size(), 8u) << c.what;
        EXPECT_NEAR(laid.vertices[4].position.x - (c.convertCase == 1 ? 0.0f : 0.4f), c.secondPen, 1e-5f) << c.what;
    }

    // A character without a glyph is a quad of no size at the pen, with indices, and advances by
    // its width, 0 in a rectangle font.
    const LaidText missing = Lay(Generator(m_Rect, "za"));
    ASSERT_EQ(missing.vertices.size(), 8u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(missing.vertices[size_t(k)].position, Vector3f(0, 0, 0)) << k;
        EXPECT_EQ(missing.vertices[size_t(k)].uv, Vector2f(0, 0)) << k;
    }
    EXPECT_EQ(missing.indices.size(), 12u);
    EXPECT_NEAR(missing.vertices[4].position.x, 0.4f, 1e-5f);
}

TEST_F(TextMeshGeneratorTest, TextsPastTheIndexRangeAreCutAndAMissingBuiltInFontLaysOutNothing)
{
    TextMeshGenerator generator = Generator(m_Grid, std::string(TextMeshGenerator::kMaxCharacters, 'a'));
    EXPECT_FALSE(generator.LimitToIndexRange());
    generator.SetText(std::string(TextMeshGenerator::kMaxCharacters + 1, 'a'));
    EXPECT_TRUE(generator.LimitToIndexRange());
    EXPECT_EQ(generator.GetTextLength(), int(TextMeshGenerator::kMaxCharacters));
    const LaidText laid = Lay(generator);
    EXPECT_EQ(laid.indices.back(), UInt16(4 * (TextMeshGenerator::kMaxCharacters - 1)));

    // Ill-formed UTF-8 is no text.
    generator.SetText(std::string("a\xC3", 2) + "\xFF");
    EXPECT_EQ(generator.GetTextLength(), 0);

    // These tests have no built-in resources: without a font nothing is laid out.
    LogCapture log;
    TextMeshGenerator none = Generator(nullptr, "ab\ncd", 4);
    EXPECT_EQ(none.GetFont(), nullptr);
    const LaidText nothing = Lay(none);
    EXPECT_TRUE(nothing.vertices.empty());
    EXPECT_TRUE(nothing.indices.empty());
    EXPECT_EQ(nothing.bounds.m_Extent, Vector3f(0, 0, 0));
}
