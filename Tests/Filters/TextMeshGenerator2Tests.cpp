// The cached GUI text layouts: one per text and settings, wrapping, alignment, cursor positions
// and their lifetime over rendered frames and level loads.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using FontTest::LayoutAdvance;
using FontTest::Text;

class TextLayouts : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        TextMeshGenerator2::Flush();
        m_Font = FontTest::NewLayoutFont("Layout");
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        m_Time->ResetTime();
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = m_Time;
    }

    void TearDown() override
    {
        TextMeshGenerator2::Flush();
        DestroyObject(m_Font);
        DestroyObject(m_Time);
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
    }

    // Advances the rendered frame count to the given frame.
    void RenderedFrame(int frame)
    {
        while (m_Time->GetRenderFrameCount() < frame)
            m_Time->Update();
    }

    TextMeshGenerator2& Layout(const std::string& text, int anchor = 0, float wrap = 0.0f, float tab = 16.0f)
    {
        Text units(text);
        return TextMeshGenerator2::Get(units, m_Font, anchor, wrap, tab);
    }

    Font* m_Font = nullptr;
    TimeManager* m_Time = nullptr;
};

namespace
{

std::vector<Vector2f> Positions(std::initializer_list<std::pair<float, float>> values)
{
    std::vector<Vector2f> out;
    for (const auto& v : values)
        out.push_back(Vector2f(v.first, v.second));
    return out;
}

std::string Describe(const std::vector<Vector2f>& positions)
{
    std::string out;
    for (const Vector2f& p : positions)
        out += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return out;
}
}

TEST_F(TextLayouts, OneLayoutServesEachTextFontAnchorWrapAndTab)
{
    TextMeshGenerator2& first = Layout("ab");
    EXPECT_EQ(&Layout("ab"), &first);
    EXPECT_EQ(TextMeshGenerator2::GetCache().size(), 1u);

    Font* other = FontTest::NewLayoutFont("Other");
    const struct
    {
        const char* what;
        std::function<TextMeshGenerator2&()> get;
    } different[] = {
        {"text", [&] { return std::ref(Layout("ba")); }},
        {"longer text", [&] { return std::ref(Layout("abc")); }},
        {"font", [&] { Text t("ab"); return std::ref(TextMeshGenerator2::Get(t, other, 0, 0.0f, 16.0f)); }},
        {"anchor", [&] { return std::ref(Layout("ab", 4)); }},
        {"wrap width", [&] { return std::ref(Layout("ab", 0, 50.0f)); }},
        {"tab size", [&] { return std::ref(Layout("ab", 0, 0.0f, 8.0f)); }},
    };
    for (const auto& c : different)
        EXPECT_NE(&c.get(), &first) << c.what;
    EXPECT_EQ(TextMeshGenerator2::GetCache().size(), 7u);

    // Anchor 9 finds the oldest layout of any anchor...
    EXPECT_EQ(&Layout("ab", TextMeshGenerator2::kAnyAnchor), &first);
    // ...and, finding none, makes one with anchor 0.
    TextMeshGenerator2& any = Layout("W", TextMeshGenerator2::kAnyAnchor);
    EXPECT_EQ(any.GetAnchor(), 0);
    EXPECT_EQ(&Layout("W", 0), &any);

    // Empty texts match each other whatever their pointers.
    Text none("");
    TextMeshGenerator2& empty = TextMeshGenerator2::Get(none, m_Font, 0, 0.0f, 16.0f);
    EXPECT_EQ(&Layout(""), &empty);
    TextMeshGenerator2::Flush();
    DestroyObject(other);
}

TEST_F(TextLayouts, AGlyphIsAQuadBelowThePenWithRoundedCornersAndItsTextureRectangle)
{
    TextMeshGenerator2& layout = Layout("a b");
    Mesh* mesh = layout.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    ASSERT_EQ(mesh->GetVertexCount(), 12u);
    // The quad (0.4, -2.6, 9.5, -12.2) rounds to (0, -3, 10, -12): it spans y 3 to 15 below the pen.
    const float u = 97.0f / 256.0f, du = 1.0f / 256.0f;
    const Vector3f corners[4] = {Vector3f(0, 3, 0), Vector3f(10, 3, 0), Vector3f(10, 15, 0), Vector3f(0, 15, 0)};
    const Vector2f uvs[4] = {Vector2f(u, 0.75f), Vector2f(u + du, 0.75f), Vector2f(u + du, 0.5f), Vector2f(u, 0.5f)};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(mesh->GetVertices()[k], corners[k]) << k;
        EXPECT_FLOAT_EQ(mesh->GetUV()[k].x, uvs[k].x) << k;
        EXPECT_FLOAT_EQ(mesh->GetUV()[k].y, uvs[k].y) << k;
        // The space's four vertices sit on the pen with no texture.
        EXPECT_EQ(mesh->GetVertices()[4 + k], Vector3f(10, 0, 0)) << k;
        EXPECT_EQ(mesh->GetUV()[4 + k], Vector2f(0, 0)) << k;
    }
    EXPECT_EQ(mesh->GetVertices()[8], Vector3f(15, 3, 0));
    IndexList triangles;
    mesh->GetTriangles(triangles, 0);
    EXPECT_EQ(triangles, (IndexList{1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8}));
}

TEST_F(TextLayouts, LinesWrapAlignAndMeasureAsTheTableSays)
{
    const float a = LayoutAdvance('a'), b = LayoutAdvance('b'), space = LayoutAdvance(' ');
    ASSERT_EQ(a, 10.0f);
    ASSERT_EQ(b, 25.0f);
    ASSERT_EQ(space, 5.0f);
    const struct
    {
        const char* what;
        const char* text;
        int anchor;
        float wrap;
        float tab;
        std::vector<Vector2f> cursors;
        Rectf bounds;
    } cases[] = {
        {"an empty text is one line with one cursor", "", 0, 0.0f, 16.0f, Positions({{0, 0}}), Rectf(0, 0, 0, 16)},
        {"a trailing line feed adds a line", "a\n", 0, 0.0f, 16.0f, Positions({{0, 0}, {10, 0}, {0, 16}}), Rectf(0, 0, 10, 32)},
        {"spaces advance, trailing ones are not measured", "a  ", 0, 0.0f, 16.0f, Positions({{0, 0}, {10, 0}, {15, 0}, {20, 0}}),
            Rectf(0, 0, 10, 16)},
        // bbb would end at 110: it moves to the second line; the first is as wide as aaa.
        {"a word past the wrap width moves down", "aaa bbb", 0, 100.0f, 16.0f,
            Positions({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {0, 16}, {25, 16}, {50, 16}, {75, 16}}), Rectf(0, 0, 75, 32)},
        {"a word wider than the wrap width breaks before the glyph that does not fit", "bbbbb", 0, 100.0f, 16.0f,
            Positions({{0, 0}, {25, 0}, {50, 0}, {75, 0}, {0, 16}, {25, 16}}), Rectf(0, 0, 100, 32)},
        {"a tab stop inside the wrap width", "a\ta", 0, 100.0f, 40.0f, Positions({{0, 0}, {10, 0}, {40, 0}, {50, 0}}), Rectf(0, 0, 50, 16)},
        {"a tab on a stop moves to the next one", "aaaa\ta", 0, 0.0f, 40.0f,
            Positions({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {80, 0}, {90, 0}}), Rectf(0, 0, 90, 16)},
        // Nine a's end at 90; the next stop, 120, lies past 100: a new line starts at one tab size.
        {"a tab past the wrap width starts a line at the tab size", "aaaaaaaaa\tb", 0, 100.0f, 40.0f,
            Positions({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}, {90, 0}, {40, 16}, {65, 16}}),
            Rectf(0, 0, 90, 32)},
        {"a tab size of zero leaves the pen where it is", "a\tb", 0, 0.0f, 0.0f, Positions({{0, 0}, {10, 0}, {10, 0}, {35, 0}}),
            Rectf(0, 0, 35, 16)},
        // Every right-anchored line ends at x = 0.
        {"right-anchored lines end at zero", "aa\nb", 2, 0.0f, 16.0f, Positions({{-20, 0}, {-10, 0}, {0, 0}, {-25, 16}, {0, 16}}),
            Rectf(-25, 0, 25, 32)},
        {"lower right anchors like upper right", "aa\nb", 8, 0.0f, 16.0f, Positions({{-20, 0}, {-10, 0}, {0, 0}, {-25, 16}, {0, 16}}),
            Rectf(-25, 0, 25, 32)},
        // An 11-pixel line centres at nearest(-5.5) = -6.
        {"centred lines round half a width away from zero", "c\naa", 4, 0.0f, 16.0f, Positions({{-6, 0}, {5, 0}, {-10, 16}, {0, 16}, {10, 16}}),
            Rectf(-10, 0, 20, 32)},
        {"a wrapped centred block aligns each line by what stays on it", "aaa bbb", 1, 100.0f, 16.0f,
            Positions({{-15, 0}, {-5, 0}, {5, 0}, {15, 0}, {-38, 16}, {-13, 16}, {12, 16}, {37, 16}}), Rectf(-38, 0, 75, 32)},
        // The pair "ab" kerns by -1.5, unrounded; the line's measured width does not see it.
        {"pair kerning moves the pen unrounded", "ab", 0, 0.0f, 16.0f, Positions({{0, 0}, {10, 0}, {33.5f, 0}}), Rectf(0, 0, 35, 16)},
    };
    for (const auto& c : cases)
    {
        TextMeshGenerator2& layout = Layout(c.text, c.anchor, c.wrap, c.tab);
        EXPECT_EQ(layout.GetCursorPositions(), c.cursors) << c.what << ": " << Describe(layout.GetCursorPositions());
        EXPECT_EQ(layout.GetBounds(), c.bounds) << c.what << ": (" << layout.GetBounds().x << ", " << layout.GetBounds().y << ", "
                                                << layout.GetBounds().width << ", " << layout.GetBounds().height << ")";
    }
}

TEST_F(TextLayouts, WrappedGlyphsMoveWithTheirCursors)
{
    TextMeshGenerator2& layout = Layout("aaa bbb", 0, 100.0f);
    Mesh* mesh = layout.GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Each b's quad starts at its cursor, three pixels below it.
    for (int i = 4; i < 7; ++i)
    {
        const Vector2f cursor = layout.GetCursorPositions()[size_t(i)];
        EXPECT_EQ(mesh->GetVertices()[size_t(4 * i)], Vector3f(cursor.x, cursor.y + 3, 0)) << i;
    }
    // The kerned b sits 1.5 pixels left of its cursor.
    TextMeshGenerator2& kerned = Layout("ab");
    EXPECT_EQ(kerned.GetMesh()->GetVertices()[4], Vector3f(8.5f, 3, 0));
}

TEST_F(TextLayouts, CursorsAndIndicesFollowThePlacementRectangle)
{
    TextMeshGenerator2& layout = Layout("aaa bbb", 0, 100.0f);
    const Rectf rect(100, 50, 200, 80);
    EXPECT_EQ(layout.GetTextOffset(rect), Vector2f(100, 50));
    EXPECT_EQ(layout.GetCursorPosition(rect, 5), Vector2f(125, 66));
    EXPECT_EQ(layout.GetCursorPosition(rect, -3), Vector2f(100, 50));
    EXPECT_EQ(layout.GetCursorPosition(rect, 99), Vector2f(175, 66));

    const struct
    {
        const char* what;
        Vector2f position;
        int index;
    } cases[] = {
        {"left of the first line", Vector2f(40, 55), 0},
        {"right of the first line", Vector2f(290, 55), 3},
        {"left of the second line", Vector2f(-400, 70), 4},
        {"right of the second line", Vector2f(400, 70), 7},
        {"nearer the second a than the first", Vector2f(106, 55), 1},
        {"just before the midpoint", Vector2f(104.5f, 55), 0},
        // Wherever the search meets it, a midpoint belongs to the later cursor.
        {"on the midpoint of the first a", Vector2f(105, 55), 1},
        {"on the midpoint of the second a", Vector2f(115, 55), 2},
        {"on the midpoint of the third a", Vector2f(125, 55), 3},
        {"on a line's lower edge belongs to the next", Vector2f(120, 66), 5},
        {"above the text", Vector2f(130, 10), 0},
        {"below the text", Vector2f(130, 400), 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.GetCursorIndexAtPosition(rect, c.position), c.index) << c.what;

    // The offset by anchor column and row, brought to whole pixels.
    const struct
    {
        int anchor;
        Vector2f offset;
    } offsets[] = {
        {0, Vector2f(100, 50)},
        {1, Vector2f(200, 50)},
        {2, Vector2f(300, 50)},
        {3, Vector2f(100, 74)},
        {5, Vector2f(300, 74)},
        {7, Vector2f(200, 98)},
    };
    for (const auto& o : offsets)
        EXPECT_EQ(Layout("aaa bbb", o.anchor, 100.0f).GetTextOffset(rect), o.offset) << o.anchor;
    EXPECT_EQ(Layout("a", 4).GetTextOffset(Rectf(0, 0, 11, 11)), Vector2f(6, -3)) << "halves go away from zero";
}

TEST_F(TextLayouts, ALayoutLivesFiveFramesPastItsLastUseAndItsMeshGoesWithIt)
{
    RenderedFrame(10);
    TextMeshGenerator2& layout = Layout("aaa");
    EXPECT_EQ(layout.GetLastUsedFrame(), 0) << "made, not yet used";
    layout.RenderRaw();
    EXPECT_EQ(layout.GetLastUsedFrame(), 10);
    const int meshID = layout.GetMesh()->GetInstanceID();
    for (int frame = 11; frame <= 15; ++frame)
    {
        RenderedFrame(frame);
        TextMeshGenerator2::GarbageCollect();
        ASSERT_EQ(TextMeshGenerator2::GetCache().size(), 1u) << frame;
    }
    // Found again at 15: the clock starts over.
    EXPECT_EQ(&Layout("aaa"), &layout);
    EXPECT_EQ(layout.GetLastUsedFrame(), 15);
    RenderedFrame(21);
    TextMeshGenerator2::GarbageCollect();
    EXPECT_TRUE(TextMeshGenerator2::GetCache().empty());
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
    // Asked for again, the text is laid out anew: nothing of the dropped layout is found.
    TextMeshGenerator2& again = Layout("aaa");
    EXPECT_EQ(TextMeshGenerator2::GetCache(), std::vector<TextMeshGenerator2*>{&again});
    EXPECT_NE(again.GetMesh(), nullptr);
}

TEST_F(TextLayouts, CollectingKeepsTheOrderOfTheLayoutsThatStay)
{
    RenderedFrame(20);
    TextMeshGenerator2& old1 = Layout("a");
    TextMeshGenerator2& kept1 = Layout("b");
    TextMeshGenerator2& old2 = Layout("c");
    TextMeshGenerator2& kept2 = Layout("W");
    kept1.RenderRaw();
    kept2.RenderRaw();
    (void)old1;
    (void)old2;
    TextMeshGenerator2::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator2::GetCache(), (std::vector<TextMeshGenerator2*>{&kept1, &kept2}));
}

TEST_F(TextLayouts, AFlushDropsEveryLayout)
{
    Layout("a").RenderRaw();
    Layout("b").RenderRaw();
    const int meshID = Layout("b").GetMesh()->GetInstanceID();
    TextMeshGenerator2::Flush();
    EXPECT_TRUE(TextMeshGenerator2::GetCache().empty());
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
    TextMeshGenerator2& again = Layout("b");
    EXPECT_EQ(TextMeshGenerator2::GetCache(), std::vector<TextMeshGenerator2*>{&again});
    EXPECT_NE(again.GetMesh(), nullptr);
}

// Only what the mesh can draw is laid out and measured: the layout, its cursor positions and its
// size end where the 16-bit indices do, and a longer text that differs only past that point is
// the same layout.
TEST_F(TextLayouts, AVeryLongTextIsLaidOutAndMeasuredAsFarAsItsMeshReaches)
{
    const int length = TextMeshGenerator2::kMaxMeshGlyphs + 17;
    const int drawn = TextMeshGenerator2::kMaxMeshGlyphs;
    std::vector<UTF16> units(size_t(length), 'a');
    Text text(units);
    LogCapture log;
    TextMeshGenerator2& layout = TextMeshGenerator2::Get(text, m_Font, 0, 0.0f, 16.0f);
    EXPECT_EQ(log.CountContaining("only its first 16383 are drawn"), 1) << log.Count();
    EXPECT_EQ(layout.GetText().length, drawn);
    EXPECT_EQ(layout.GetBounds().width, 10.0f * float(drawn));
    EXPECT_EQ(layout.GetCursorPositions().size(), size_t(drawn) + 1);
    // An index past the laid-out text stands at its end; a point past it finds the end.
    EXPECT_EQ(layout.GetCursorPosition(Rectf(), length), Vector2f(10.0f * float(drawn), 0.0f));
    EXPECT_EQ(layout.GetCursorIndexAtPosition(Rectf(), Vector2f(10.0f * float(length) + 50.0f, 4)), drawn);
    EXPECT_EQ(layout.GetCursorIndexAtPosition(Rectf(), Vector2f(10.0f * float(drawn - 3) + 1.0f, 4)), drawn - 3);
    Mesh* mesh = layout.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 4u * TextMeshGenerator2::kMaxMeshGlyphs);
    IndexList triangles;
    mesh->GetTriangles(triangles, 0);
    EXPECT_EQ(triangles.size(), 6u * TextMeshGenerator2::kMaxMeshGlyphs);
    // A second request finds it and says nothing more; so does a text that differs only where
    // nothing is drawn, while one that differs in its drawn part is a layout of its own.
    log.Clear();
    EXPECT_EQ(&TextMeshGenerator2::Get(text, m_Font, 0, 0.0f, 16.0f), &layout);
    units.back() = 'b';
    units.push_back('c');
    EXPECT_EQ(&TextMeshGenerator2::Get(Text(units), m_Font, 0, 0.0f, 16.0f), &layout);
    EXPECT_EQ(log.Count(), 0u);
    units[size_t(drawn) - 1] = 'b';
    EXPECT_NE(&TextMeshGenerator2::Get(Text(units), m_Font, 0, 0.0f, 16.0f), &layout);
    // The line is said once until the next flush (a level load), or every key typed into a long
    // field would say it again; after a flush the next long text is reported.
    EXPECT_EQ(log.Count(), 0u);
    TextMeshGenerator2::Flush();
    TextMeshGenerator2::Get(Text(units), m_Font, 0, 0.0f, 16.0f);
    EXPECT_EQ(log.CountContaining("A text of 16401 characters is too long to draw whole: only its first 16383 are drawn"), 1) << log.Count();
}

// Whatever runs while a layout is made may flush the cache: here a log hook that flushes on the
// line a too-long text says. The new layout still joins the cache and is found again.
TEST_F(TextLayouts, AFlushWhileALayoutIsMadeLeavesTheNewLayoutCachedAndFound)
{
    Layout("made before");
    std::vector<UTF16> units(size_t(TextMeshGenerator2::kMaxMeshGlyphs) + 1, 'a');
    Text text(units);
    RegisterLogToConsole([](const std::string&, int, const char*, long, int, Object*, int) { TextMeshGenerator2::Flush(); });
    TextMeshGenerator2& made = TextMeshGenerator2::Get(text, m_Font, 0, 0.0f, 16.0f);
    RegisterLogToConsole(nullptr);
    EXPECT_EQ(TextMeshGenerator2::GetCache(), std::vector<TextMeshGenerator2*>{&made});
    EXPECT_EQ(&TextMeshGenerator2::Get(text, m_Font, 0, 0.0f, 16.0f), &made);
    EXPECT_EQ(TextMeshGenerator2::GetCache().size(), 1u);
}

namespace
{
// A glyph's quad as a mesh holds it: four corners and their texture coordinates.
struct GlyphQuad
{
    Vector3f corners[4];
    Vector2f uvs[4];

    bool operator==(const GlyphQuad& other) const
    {
        for (int k = 0; k < 4; ++k)
        {
            if (!(corners[k] == other.corners[k]) || !(uvs[k] == other.uvs[k]))
                return false;
        }
        return true;
    }
    // Whether it overlaps or touches the rectangle.
    bool Meets(const Rectf& r) const
    {
        float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
        for (const Vector3f& c : corners)
        {
            left = std::min(left, c.x);
            right = std::max(right, c.x);
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y);
        }
        return left <= r.GetXMax() && r.x <= right && top <= r.GetYMax() && r.y <= bottom;
    }
};

// The quads the mesh draws: each pair of triangles spans four consecutive vertices.
std::vector<GlyphQuad> DrawnQuads(Mesh& mesh)
{
    IndexList triangles;
    mesh.GetTriangles(triangles, 0);
    std::vector<GlyphQuad> quads;
    for (size_t t = 0; t + 6 <= triangles.size(); t += 6)
    {
        const UInt32 first = *std::min_element(triangles.begin() + long(t), triangles.begin() + long(t + 6));
        GlyphQuad quad;
        for (UInt32 k = 0; k < 4; ++k)
        {
            quad.corners[k] = mesh.GetVertices()[first + k];
            quad.uvs[k] = mesh.GetUV()[first + k];
        }
        quads.push_back(quad);
    }
    return quads;
}

// Words of one to four a's, some ending in a kerned "ab", between spaces and now and then a tab:
// about three quarters of the characters are glyphs.
std::string LongWords(size_t length)
{
    std::string words;
    for (int i = 0; words.size() < length; ++i)
        words += std::string(size_t(1 + i % 4), 'a') + (i % 3 == 0 ? "b" : "") + (i % 7 == 6 ? "\t" : " ");
    return words;
}
}

// A long text partly inside the rectangle its drawer shows draws from a mesh of the glyphs that
// may meet it: every glyph of the whole mesh that meets the rectangle is there exactly as the
// whole mesh has it, and few others are. Nothing is made for a text shown whole or not at all, nor
// for a short one, which draws its whole mesh.
TEST_F(TextLayouts, ALongTextPartlyShownDrawsTheGlyphsThatMeetTheRectangleAsTheWholeMeshHasThem)
{
    const std::string words = LongWords(3000);
    const struct
    {
        const char* what;
        int anchor;
        float wrap;
        Rectf visible;
    } cases[] = {
        {"a band of wrapped lines", 0, 300.0f, Rectf(-50, 400, 400, 40)},
        {"a corner inside centred lines", 1, 300.0f, Rectf(-20, 800, 60, 50)},
        {"a stretch of one line", 0, 0.0f, Rectf(12000, -20, 70, 60)},
        {"the end of a right-anchored line, one pixel high", 2, 0.0f, Rectf(-40, 10, 100, 1)},
        {"a rectangle thinner than a glyph", 0, 300.0f, Rectf(101, 200, 0.25f, 300)},
    };
    for (const auto& c : cases)
    {
        TextMeshGenerator2& layout = Layout(words, c.anchor, c.wrap);
        layout.RenderRawWithin(c.visible);
        Mesh* part = layout.GetPartMesh();
        ASSERT_NE(part, nullptr) << c.what;
        const std::vector<GlyphQuad> drawn = DrawnQuads(*part);
        const std::vector<GlyphQuad> whole = DrawnQuads(*layout.GetMesh());
        ASSERT_GT(whole.size(), size_t(TextMeshGenerator2::kWholeMeshGlyphs)) << c.what;
        int meeting = 0;
        for (const GlyphQuad& quad : whole)
        {
            if (!quad.Meets(c.visible))
                continue;
            ++meeting;
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), quad), drawn.end()) << c.what << ": a glyph at " << quad.corners[0].x
                                                                                << ", " << quad.corners[0].y << " is missing";
        }
        EXPECT_GT(meeting, 0) << c.what;
        for (const GlyphQuad& quad : drawn)
            EXPECT_NE(std::find(whole.begin(), whole.end(), quad), whole.end()) << c.what << ": a quad the whole mesh does not have";
        EXPECT_LT(drawn.size(), whole.size() / 10) << c.what;
    }

    // Touching a glyph's right edge is meeting it.
    TextMeshGenerator2& wrapped = Layout(words, 0, 300.0f);
    const GlyphQuad chosen = DrawnQuads(*wrapped.GetMesh())[700];
    const Rectf edge(chosen.corners[1].x, chosen.corners[1].y, 3, 1);
    wrapped.RenderRawWithin(edge);
    ASSERT_NE(wrapped.GetPartMesh(), nullptr);
    const std::vector<GlyphQuad> atEdge = DrawnQuads(*wrapped.GetPartMesh());
    EXPECT_NE(std::find(atEdge.begin(), atEdge.end(), chosen), atEdge.end());

    const struct
    {
        const char* what;
        std::string text;
        Rectf visible;
    } noPart[] = {
        {"shown whole", words, Rectf(-100, -100, 1000, 100000)},
        {"not shown at all", words, Rectf(-100, -100, 50, 50)},
        {"no area", words, Rectf(0, 0, 300, 0)},
        {"short", LongWords(800), Rectf(-50, 100, 400, 40)},
    };
    for (const auto& c : noPart)
    {
        TextMeshGenerator2::Flush();
        TextMeshGenerator2& layout = Layout(c.text, 0, 300.0f);
        layout.RenderRawWithin(c.visible);
        EXPECT_EQ(layout.GetPartMesh(), nullptr) << c.what;
    }
}

TEST_F(TextLayouts, TextWithoutAnyFontMeasuresNothingAndStillAnswers)
{
    // No built-in resources are loaded here: the built-in font is missing.
    Text text("ab\tc\n");
    TextMeshGenerator2& layout = TextMeshGenerator2::Get(text, nullptr, 0, 10.0f, 0.0f);
    EXPECT_EQ(layout.GetBounds(), Rectf(0, 0, 0, 0));
    EXPECT_EQ(layout.GetCursorPositions().size(), 6u);
    EXPECT_EQ(layout.GetCursorIndexAtPosition(Rectf(), Vector2f(3, 3)), 5);
    EXPECT_EQ(&TextMeshGenerator2::Get(text, nullptr, 0, 10.0f, 0.0f), &layout);
}

TEST_F(TextLayouts, AGridFontLaysOutOneUnitCellsWithPerCharacterAdvances)
{
    Font* grid = FontTest::NewGridFont("Grid", 32);
    grid->SetLineSpacing(2.4f);
    grid->SetKerning(8.0f);
    grid->GetPerCharacterKerning() = {{'i', 0.5f}};
    grid->AwakeFromLoad(kDidLoadFromDisk);
    Text text("iA");
    TextMeshGenerator2& layout = TextMeshGenerator2::Get(text, grid, 0, 0.0f, 16.0f);
    EXPECT_EQ(layout.GetCursorPositions(), Positions({{0, 0}, {4, 0}, {12, 0}}));
    EXPECT_EQ(layout.GetBounds(), Rectf(0, 0, 12, 2));
    // The cell's quad (0, 0, 1, -1) hangs one pixel below the pen.
    EXPECT_EQ(layout.GetMesh()->GetVertices()[6], Vector3f(5, 1, 0));
    TextMeshGenerator2::Flush();
    DestroyObject(grid);
}
