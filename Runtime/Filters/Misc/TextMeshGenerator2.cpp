#include "Runtime/Filters/Misc/TextMeshGenerator2.h"

#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace
{
std::vector<TextMeshGenerator2*> s_Generators;
// The cache again, by a hash of everything a request must match but the anchor, each list oldest
// first: a GUI of a thousand labels finds each in a short list instead of comparing it with all.
std::unordered_map<uint64_t, std::vector<TextMeshGenerator2*>> s_GeneratorsByKey;

uint64_t HashBits(uint64_t hash, uint64_t bits)
{
    // FNV-1a, a whole word at a time.
    return (hash ^ bits) * 1099511628211ull;
}

uint64_t LayoutKey(const UTF16String& text, int fontID, float wrapWidth, float tabSize)
{
    uint32_t wrapBits, tabBits;
    std::memcpy(&wrapBits, &wrapWidth, sizeof(wrapBits));
    std::memcpy(&tabBits, &tabSize, sizeof(tabBits));
    uint64_t hash = 14695981039346656037ull;
    hash = HashBits(hash, uint32_t(fontID));
    hash = HashBits(hash, (uint64_t(wrapBits) << 32) | tabBits);
    const int length = text.length > 0 ? text.length : 0;
    hash = HashBits(hash, uint64_t(length));
    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        uint64_t units;
        std::memcpy(&units, text.text + i, sizeof(units));
        hash = HashBits(hash, units);
    }
    for (; i < length; ++i)
        hash = HashBits(hash, text.text[i]);
    return hash;
}

void RemoveFromKeyIndex(TextMeshGenerator2* generator, uint64_t key)
{
    auto found = s_GeneratorsByKey.find(key);
    if (found == s_GeneratorsByKey.end())
        return;
    std::vector<TextMeshGenerator2*>& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), generator), list.end());
    if (list.empty())
        s_GeneratorsByKey.erase(found);
}

// The work arrays of the meshes, kept from one mesh to the next (all on the main thread): making
// the mesh of a long text touches memory used before.
std::vector<Vector3f> s_Vertices;
std::vector<Vector2f> s_UVs;
std::vector<UInt16> s_Indices;

// Said once until the next flush (a level load): every key typed into a long field makes a text
// of its own, and the line would come again with each.
bool s_SaidTooLong = false;

// Horizontal alignment of each anchor: 0 left, 1 centre, 2 right.
const int kTextAnchorToAlignment[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};

// The built-in font, kept by identifier so a torn-down world's font is loaded again.
PPtr<Font> s_BuiltinFont;

Font* GetBuiltinFont()
{
    Font* font = s_BuiltinFont;
    if (font == nullptr)
    {
        font = LoadBuiltinFont();
        s_BuiltinFont = font;
    }
    return font;
}

int GetRenderedFrame()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetRenderFrameCount() : 0;
}

// Halves go away from zero, the result stays a float.
inline float Nearest(float value)
{
    return std::round(value);
}

// The next tab stop strictly after x. A tab size that is no positive number leaves the pen,
// and a stop past the int range is as far as the pen can get anyway.
float NextTabStop(float x, float tab)
{
    if (!(tab > 0.0f))
        return x;
    const float steps = std::floor(x / tab);
    if (!(std::fabs(steps) < 2147483520.0f))
        return x;
    return float(int(steps) + 1) * tab;
}

// A glyph's quad relative to the pen (as the font's rectangle) and its advance, in whole units as
// the layout places them. Plain numbers, so a table of them costs nothing to set up.
struct GlyphMetrics
{
    float x, y, width, height;
    float advance;
};

const int kSmallCharacters = 256;

GlyphMetrics MeasureGlyph(Font* font, int c)
{
    Rectf vert, uv;
    float advance = 0.0f;
    if (font != nullptr)
    {
        font->GetCharacterRenderInfo(c, vert, uv);
        advance = Nearest(font->GetCharacterWidth(c));
    }
    return GlyphMetrics{Nearest(vert.x), Nearest(vert.y), Nearest(vert.width), Nearest(vert.height), advance};
}

bool IsFiniteRect(const Rectf& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Whether the two rectangles overlap or touch.
bool Meet(const Rectf& a, const Rectf& b)
{
    return a.x <= b.GetXMax() && b.x <= a.GetXMax() && a.y <= b.GetYMax() && b.y <= a.GetYMax();
}

bool Holds(const Rectf& outer, const Rectf& inner)
{
    return outer.x <= inner.x && inner.GetXMax() <= outer.GetXMax() && outer.y <= inner.y && inner.GetYMax() <= outer.GetYMax();
}

void AddQuadIndices(std::vector<UInt16>& indices, int first)
{
    const UInt16 quad[6] = {UInt16(first + 1), UInt16(first + 2), UInt16(first), UInt16(first + 2), UInt16(first + 3), UInt16(first)};
    indices.insert(indices.end(), quad, quad + 6);
}

// Enough room in the work arrays for that many quads.
void ReserveQuads(size_t quads)
{
    if (s_Vertices.size() < quads * 4)
    {
        s_Vertices.resize(quads * 4);
        s_UVs.resize(quads * 4);
    }
    s_Indices.clear();
    s_Indices.reserve(quads * 6);
}
}

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font* font, int anchor, float wrapWidth, float tabSize)
    : m_WrapWidth(wrapWidth)
    , m_Anchor(anchor)
    , m_TabSize(tabSize)
    , m_Font(font)
    , m_Text(text)
    , m_GlyphCount(0)
    , m_LastUsedFrame(0)
    , m_LineHeight(0.0f)
    , m_Key(0)
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    DestroyObject(dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID()));
    DestroyObject(dynamic_instanceID_cast<Mesh*>(m_PartMesh.GetInstanceID()));
}

TextMeshGenerator2& TextMeshGenerator2::Get(const UTF16String& whole, Font* font, int anchor, float wrapWidth, float tabSize)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    const int fontID = font != nullptr ? font->GetInstanceID() : 0;
    // Past the 16-bit index limit the mesh cannot reach: only the characters up to it are laid
    // out, measured and kept, so a 1 MB label costs what its drawn part costs, and texts that
    // differ only beyond it share one layout. (A borrowed view of the whole text's start.)
    UTF16String text;
    text.text = whole.text;
    text.length = std::min(whole.length, int(kMaxMeshGlyphs));
    // Only layouts of the same key can match, and their list keeps the cache's order, so the
    // oldest match is the one a search of the whole cache would find.
    const uint64_t key = LayoutKey(text, fontID, wrapWidth, tabSize);
    auto found = s_GeneratorsByKey.find(key);
    if (found != s_GeneratorsByKey.end())
    {
        for (TextMeshGenerator2* generator : found->second)
        {
            if (generator->Matches(text, fontID, anchor, wrapWidth, tabSize))
            {
                generator->m_LastUsedFrame = GetRenderedFrame();
                return *generator;
            }
        }
    }
    if (anchor == kAnyAnchor)
        anchor = 0;
    if (whole.length > kMaxMeshGlyphs && !s_SaidTooLong)
    {
        s_SaidTooLong = true;
        ErrorString(Format("A text of %d characters is too long to draw whole: only its first %d are drawn", whole.length, int(kMaxMeshGlyphs)));
    }
    TextMeshGenerator2* generator = new TextMeshGenerator2(text, font, anchor, wrapWidth, tabSize);
    generator->m_Key = key;
    generator->Generate();
    // Looked up again: whatever ran since (the report above reaches the log's hooks) may have
    // flushed the cache and its index with it.
    s_Generators.push_back(generator);
    s_GeneratorsByKey[key].push_back(generator);
    return *generator;
}

bool TextMeshGenerator2::Matches(const UTF16String& text, int fontID, int anchor, float wrapWidth, float tabSize) const
{
    if (m_Font.GetInstanceID() != fontID || (m_Anchor != anchor && anchor != kAnyAnchor))
        return false;
    if (m_WrapWidth != wrapWidth || m_TabSize != tabSize || m_Text.length != text.length)
        return false;
    return text.length <= 0 || std::memcmp(m_Text.text, text.text, sizeof(UTF16) * size_t(text.length)) == 0;
}

Font* TextMeshGenerator2::GetFont() const
{
    Font* font = m_Font;
    return font != nullptr ? font : GetBuiltinFont();
}

Mesh* TextMeshGenerator2::ReuseMesh(PPtr<Mesh>& reference)
{
    Mesh* mesh = dynamic_instanceID_cast<Mesh*>(reference.GetInstanceID());
    if (mesh == nullptr)
    {
        mesh = new Mesh(kCreateObjectDefault);
        mesh->SetHideFlags(13);
        reference = mesh;
    }
    else
        mesh->Clear();
    return mesh;
}

bool TextMeshGenerator2::IsGlyph(int i) const
{
    const UTF16 c = m_Text.text[i];
    return c != ' ' && c != '\n' && c != '\t';
}

void TextMeshGenerator2::MakeGlyphQuad(Font* font, bool hasKerning, int i, Vector3f* corners, Vector2f* uvs) const
{
    const int c = m_Text.text[i];
    Rectf vert, uv;
    if (font != nullptr)
        font->GetCharacterRenderInfo(c, vert, uv);
    vert = Rectf(Nearest(vert.x), Nearest(vert.y), Nearest(vert.width), Nearest(vert.height));
    // The cursor stands where the pen was before the pair's kerning moved it.
    float x = m_CursorPositions[size_t(i)].x;
    const float y = m_CursorPositions[size_t(i)].y;
    float kerning;
    if (hasKerning && i > 0 && font->GetKerningValue(m_Text.text[i - 1], UInt16(c), kerning))
        x += kerning;
    corners[0] = Vector3f(x + vert.x, y - vert.y, 0.0f);
    corners[1] = Vector3f(x + vert.x + vert.width, y - vert.y, 0.0f);
    corners[2] = Vector3f(x + vert.x + vert.width, y - (vert.y + vert.height), 0.0f);
    corners[3] = Vector3f(x + vert.x, y - (vert.y + vert.height), 0.0f);
    uvs[0] = Vector2f(uv.x, uv.y + uv.height);
    uvs[1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
    uvs[2] = Vector2f(uv.x + uv.width, uv.y);
    uvs[3] = Vector2f(uv.x, uv.y);
}

Mesh* TextMeshGenerator2::GetMesh()
{
    if (Mesh* made = dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID()))
        return made;
    Font* font = GetFont();
    const bool hasKerning = font != nullptr && !font->GetKerningValues().empty();
    const int n = m_Text.length > 0 ? m_Text.length : 0;
    ReserveQuads(size_t(n));
    for (int i = 0; i < n; ++i)
    {
        if (IsGlyph(i))
        {
            MakeGlyphQuad(font, hasKerning, i, &s_Vertices[size_t(4 * i)], &s_UVs[size_t(4 * i)]);
            AddQuadIndices(s_Indices, 4 * i);
            continue;
        }
        const Vector2f& at = m_CursorPositions[size_t(i)];
        for (int k = 0; k < 4; ++k)
        {
            s_Vertices[size_t(4 * i + k)] = Vector3f(at.x, at.y, 0.0f);
            s_UVs[size_t(4 * i + k)] = Vector2f(0.0f, 0.0f);
        }
    }
    Mesh* mesh = ReuseMesh(m_Mesh);
    mesh->SetVertices(s_Vertices.data(), unsigned(n) * 4);
    mesh->SetUV(s_UVs.data(), n * 4);
    // Nothing collides with text: the mesh keeps no collision triangles of it.
    mesh->SetTrianglesComplex(s_Indices.data(), unsigned(s_Indices.size()), 0, Mesh::kIndices16Bit);
    return mesh;
}

void TextMeshGenerator2::FixLineOffset(int first, int last, float width)
{
    const int alignment = kTextAnchorToAlignment[m_Anchor >= 0 && m_Anchor < 9 ? m_Anchor : 0];
    float offset;
    if (alignment == 1)
        offset = Nearest(-0.5f * width);
    else if (alignment == 2)
        offset = -width;
    else
        return;
    for (int i = first; i <= last; ++i)
        m_CursorPositions[i].x += offset;
}

void TextMeshGenerator2::Generate()
{
    Font* font = GetFont();
    const int n = m_Text.length > 0 ? m_Text.length : 0;
    const UTF16* text = m_Text.text;
    m_LineHeight = font != nullptr ? Nearest(font->GetLineSpacing()) : 0.0f;
    const float lineHeight = m_LineHeight;
    const bool hasKerning = font != nullptr && !font->GetKerningValues().empty();

    // Only the pen is laid out here: a glyph's quad follows from its cursor position, and is made
    // when the layout is drawn, for the glyphs that can be seen. The end of the text is a line
    // feed of its own.
    m_CursorPositions.resize(size_t(n) + 1);
    // How far quads reach from their cursors, as corners (left, top) and (right, bottom).
    float reachLeft = 0.0f, reachTop = 0.0f, reachRight = 0.0f, reachBottom = 0.0f;
    int glyphs = 0;

    // A long text repeats a few characters: the metrics of the first character codes are asked
    // of the font once a layout.
    GlyphMetrics smallMetrics[kSmallCharacters];
    bool knownMetrics[kSmallCharacters] = {};
    GlyphMetrics otherMetrics;
    auto metricsOf = [&](int c) -> const GlyphMetrics& {
        if (c >= 0 && c < kSmallCharacters)
        {
            if (!knownMetrics[c])
            {
                smallMetrics[c] = MeasureGlyph(font, c);
                knownMetrics[c] = true;
            }
            return smallMetrics[c];
        }
        otherMetrics = MeasureGlyph(font, c);
        return otherMetrics;
    };

    const bool wrap = m_WrapWidth != 0.0f;
    float x = 0.0f, y = 0.0f;
    float lineWidth = 0.0f, maxWidth = 0.0f, pendingWhitespace = 0.0f;
    float wordStart = 0.0f, whitespaceStart = 0.0f, wordWidth = 0.0f;
    int lineStart = 0, breakIndex = 0;

    for (int i = 0; i <= n; ++i)
    {
        const int c = i < n ? text[i] : '\n';
        m_CursorPositions[i] = Vector2f(x, y);
        if (c == ' ')
        {
            if (pendingWhitespace == 0.0f)
                whitespaceStart = x;
            const float w = font != nullptr ? font->GetCharacterWidth(' ') : 0.0f;
            x += w;
            pendingWhitespace += w;
            wordWidth = 0.0f;
            wordStart = x;
            breakIndex = i + 1;
        }
        else if (c == '\n')
        {
            y += lineHeight;
            FixLineOffset(lineStart, i, lineWidth);
            maxWidth = std::max(maxWidth, lineWidth);
            lineWidth = 0.0f;
            x = 0.0f;
            pendingWhitespace = 0.0f;
            lineStart = breakIndex = i + 1;
        }
        else if (c == '\t')
        {
            if (pendingWhitespace == 0.0f)
                whitespaceStart = x;
            const float stop = NextTabStop(x, m_TabSize);
            if (wrap && stop > m_WrapWidth)
            {
                FixLineOffset(lineStart, i - 1, lineWidth);
                y += lineHeight;
                maxWidth = std::max(maxWidth, lineWidth);
                x = m_TabSize;
                lineWidth = m_TabSize;
                lineStart = breakIndex = i + 1;
                pendingWhitespace = 0.0f;
            }
            else
            {
                x = stop;
                lineWidth = stop;
                pendingWhitespace = 0.0f;
                wordWidth = 0.0f;
                wordStart = x;
                breakIndex = i + 1;
            }
        }
        else
        {
            const GlyphMetrics& vert = metricsOf(c);
            const float w = vert.advance;
            float kerning = 0.0f;
            if (hasKerning && i > 0 && font->GetKerningValue(text[i - 1], UInt16(c), kerning))
                x += kerning;

            // The quad's corners relative to the cursor, which every later move shares.
            const float left = kerning + vert.x, right = left + vert.width;
            const float top = -vert.y, bottom = -(vert.y + vert.height);
            if (glyphs++ == 0)
            {
                reachLeft = reachRight = left;
                reachTop = reachBottom = top;
            }
            reachLeft = std::min(reachLeft, std::min(left, right));
            reachRight = std::max(reachRight, std::max(left, right));
            reachTop = std::min(reachTop, std::min(top, bottom));
            reachBottom = std::max(reachBottom, std::max(top, bottom));

            if (wrap && x + w > m_WrapWidth)
            {
                // No word break on this line yet: the character that does not fit starts the next.
                if (breakIndex == lineStart)
                {
                    breakIndex = i;
                    wordStart = x;
                    whitespaceStart = x;
                    wordWidth = 0.0f;
                }
                y += lineHeight;
                pendingWhitespace = 0.0f;
                x -= wordStart;
                FixLineOffset(lineStart, breakIndex - 1, whitespaceStart);
                for (int k = breakIndex; k <= i; ++k)
                {
                    m_CursorPositions[k].x -= wordStart;
                    m_CursorPositions[k].y += lineHeight;
                }
                // The line keeps what stays on it: the moved word's start is where it ends.
                maxWidth = std::max(maxWidth, whitespaceStart);
                lineWidth = wordWidth;
                lineStart = breakIndex;
                wordStart = 0.0f;
            }
            x += w;
            lineWidth += pendingWhitespace + w;
            wordWidth += w;
            pendingWhitespace = 0.0f;
        }
    }

    const int alignment = kTextAnchorToAlignment[m_Anchor >= 0 && m_Anchor < 9 ? m_Anchor : 0];
    m_Bounds.y = 0.0f;
    m_Bounds.height = y;
    m_Bounds.width = Nearest(maxWidth);
    m_Bounds.x = alignment == 1 ? -Nearest(0.5f * maxWidth) : alignment == 2 ? -Nearest(maxWidth) : 0.0f;

    // Where the quads lie, from the cursors of the glyphs where they ended up.
    m_GlyphCount = glyphs;
    m_GlyphReach = Rectf();
    m_InkBounds = Rectf();
    if (glyphs == 0)
        return;
    m_GlyphReach = Rectf(reachLeft, reachTop, reachRight - reachLeft, reachBottom - reachTop);
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool first = true;
    for (int i = 0; i < n; ++i)
    {
        if (!IsGlyph(i))
            continue;
        const Vector2f& p = m_CursorPositions[size_t(i)];
        if (first)
        {
            minX = maxX = p.x;
            minY = maxY = p.y;
            first = false;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    m_InkBounds = Rectf(minX + reachLeft, minY + reachTop, (maxX + reachRight) - (minX + reachLeft), (maxY + reachBottom) - (minY + reachTop));
}

Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& rect) const
{
    const int anchor = m_Anchor >= 0 && m_Anchor < 9 ? m_Anchor : 0;
    float x = rect.x;
    if (anchor % 3 == 1)
        x = rect.x + rect.width / 2.0f;
    else if (anchor % 3 == 2)
        x = rect.x + rect.width;
    float y = rect.y;
    if (anchor / 3 == 1)
        y = rect.y + (rect.height - m_Bounds.height) / 2.0f;
    else if (anchor / 3 == 2)
        y = rect.y + rect.height - m_Bounds.height;
    return Vector2f(Nearest(x), Nearest(y));
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    const int last = int(m_CursorPositions.size()) - 1;
    index = std::max(0, std::min(index, last));
    return m_CursorPositions[size_t(index)] + GetTextOffset(rect);
}

int TextMeshGenerator2::ComparePositions(const Vector2f& q, int m) const
{
    const int last = int(m_CursorPositions.size()) - 1;
    const Vector2f& at = m_CursorPositions[size_t(m)];
    if (q.y - m_LineHeight >= at.y)
        return 1;
    if (q.y < at.y)
        return -1;
    const Vector2f& next = m_CursorPositions[size_t(m < last ? m + 1 : m)];
    const float rightLimit = next.y == at.y ? (at.x + next.x) * 0.5f : (at.x + 10000.0f) * 0.5f;
    // A midpoint belongs to the later cursor, as the left limit below has it: were it also m's,
    // the answer for it would hang on which of the two the search happened to meet first.
    if (q.x >= rightLimit)
        return 1;
    const Vector2f& previous = m_CursorPositions[size_t(m > 0 ? m - 1 : m)];
    const float leftLimit = previous.y == at.y ? (at.x + previous.x) * 0.5f : (at.x - 10000.0f) * 0.5f;
    return q.x >= leftLimit ? 0 : -1;
}

int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& position) const
{
    const Vector2f q = position - GetTextOffset(rect);
    int lo = 0;
    int hi = int(m_CursorPositions.size()) - 1;
    while (lo <= hi)
    {
        const int m = lo + (hi - lo) / 2;
        const int side = ComparePositions(q, m);
        if (side == 0)
            return m;
        if (side > 0)
            lo = m + 1;
        else
            hi = m - 1;
    }
    return std::max(hi, 0);
}

void TextMeshGenerator2::RenderRaw()
{
    m_LastUsedFrame = GetRenderedFrame();
    DrawUtil::DrawMeshRaw(*GetMesh(), 0);
}

void TextMeshGenerator2::RenderRawWithin(const Rectf& visible)
{
    // A rectangle that is no number draws as the whole mesh did before any was given.
    if (!IsFiniteRect(visible))
    {
        RenderRaw();
        return;
    }
    m_LastUsedFrame = GetRenderedFrame();
    if (m_GlyphCount == 0 || !(visible.width > 0.0f && visible.height > 0.0f) || !Meet(m_InkBounds, visible))
        return;
    if (m_GlyphCount <= kWholeMeshGlyphs || Holds(visible, m_InkBounds))
        DrawUtil::DrawMeshRaw(*GetMesh(), 0);
    else
        RenderGlyphsWithin(visible);
}

void TextMeshGenerator2::RenderGlyphsWithin(const Rectf& visible)
{
    Mesh* mesh = dynamic_instanceID_cast<Mesh*>(m_PartMesh.GetInstanceID());
    if (mesh == nullptr || visible != m_PartRect)
    {
        // A glyph may show when the rectangle its quad can reach from its cursor meets the
        // visible one: its cursor lies within these limits.
        const float left = visible.x - m_GlyphReach.GetXMax(), right = visible.GetXMax() - m_GlyphReach.x;
        const float top = visible.y - m_GlyphReach.GetYMax(), bottom = visible.GetYMax() - m_GlyphReach.y;
        Font* font = GetFont();
        const bool hasKerning = font != nullptr && !font->GetKerningValues().empty();
        const int n = m_Text.length > 0 ? m_Text.length : 0;
        ReserveQuads(size_t(m_GlyphCount));
        int quads = 0;
        for (int i = 0; i < n; ++i)
        {
            const Vector2f& p = m_CursorPositions[size_t(i)];
            if (p.x < left || p.x > right || p.y < top || p.y > bottom || !IsGlyph(i))
                continue;
            MakeGlyphQuad(font, hasKerning, i, &s_Vertices[size_t(4 * quads)], &s_UVs[size_t(4 * quads)]);
            AddQuadIndices(s_Indices, 4 * quads);
            ++quads;
        }
        mesh = ReuseMesh(m_PartMesh);
        mesh->SetVertices(s_Vertices.data(), unsigned(quads) * 4);
        mesh->SetUV(s_UVs.data(), quads * 4);
        mesh->SetTrianglesComplex(s_Indices.data(), unsigned(s_Indices.size()), 0, Mesh::kIndices16Bit);
        m_PartRect = visible;
    }
    DrawUtil::DrawMeshRaw(*mesh, 0);
}

Mesh* TextMeshGenerator2::GetPartMesh() const
{
    return dynamic_instanceID_cast<Mesh*>(m_PartMesh.GetInstanceID());
}

void TextMeshGenerator2::GarbageCollect()
{
    const int frame = GetRenderedFrame();
    for (size_t i = s_Generators.size(); i-- > 0;)
    {
        TextMeshGenerator2* generator = s_Generators[i];
        if (frame - generator->m_LastUsedFrame > 5)
        {
            s_Generators.erase(s_Generators.begin() + long(i));
            RemoveFromKeyIndex(generator, generator->m_Key);
            delete generator;
        }
    }
}

void TextMeshGenerator2::Flush()
{
    s_SaidTooLong = false;
    std::vector<TextMeshGenerator2*> generators;
    generators.swap(s_Generators);
    s_GeneratorsByKey.clear();
    for (TextMeshGenerator2* generator : generators)
        delete generator;
}

const std::vector<TextMeshGenerator2*>& TextMeshGenerator2::GetCache()
{
    return s_Generators;
}
