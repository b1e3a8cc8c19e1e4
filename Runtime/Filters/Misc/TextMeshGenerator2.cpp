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

void SetDegenerate(std::vector<Vector3f>& vertices, std::vector<Vector2f>& uvs, int i, float x, float y)
{
    for (int k = 0; k < 4; ++k)
    {
        vertices[4 * i + k] = Vector3f(x, y, 0.0f);
        uvs[4 * i + k] = Vector2f(0.0f, 0.0f);
    }
}
}

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font* font, int anchor, float wrapWidth, float tabSize)
    : m_WrapWidth(wrapWidth)
    , m_Anchor(anchor)
    , m_TabSize(tabSize)
    , m_Font(font)
    , m_Text(text)
    , m_LastUsedFrame(0)
    , m_LineHeight(0.0f)
    , m_Key(0)
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    DestroyObject(GetMesh());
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
    std::vector<TextMeshGenerator2*>& sameKey = s_GeneratorsByKey[key];
    for (TextMeshGenerator2* generator : sameKey)
    {
        if (generator->Matches(text, fontID, anchor, wrapWidth, tabSize))
        {
            generator->m_LastUsedFrame = GetRenderedFrame();
            return *generator;
        }
    }
    if (anchor == kAnyAnchor)
        anchor = 0;
    if (whole.length > kMaxMeshGlyphs)
        ErrorString(Format("A text of %d characters is too long to draw whole: only its first %d are drawn", whole.length, int(kMaxMeshGlyphs)));
    TextMeshGenerator2* generator = new TextMeshGenerator2(text, font, anchor, wrapWidth, tabSize);
    generator->m_Key = key;
    generator->Generate();
    s_Generators.push_back(generator);
    sameKey.push_back(generator);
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

Mesh* TextMeshGenerator2::GetMesh() const
{
    return dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID());
}

void TextMeshGenerator2::FixLineOffset(std::vector<Vector3f>& vertices, int first, int last, float width)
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
    {
        for (int k = 0; k < 4; ++k)
            vertices[4 * i + k].x += offset;
        m_CursorPositions[i].x += offset;
    }
}

void TextMeshGenerator2::Generate()
{
    Font* font = GetFont();
    const int n = m_Text.length > 0 ? m_Text.length : 0;
    const UTF16* text = m_Text.text;
    m_LineHeight = font != nullptr ? Nearest(font->GetLineSpacing()) : 0.0f;
    const float lineHeight = m_LineHeight;
    const bool hasKerning = font != nullptr && !font->GetKerningValues().empty();

    // Every character owns four vertices (whitespace gets four degenerate ones and no indices);
    // the end of the text is a line feed of its own. The work arrays are kept from one layout to
    // the next (all on the main thread): a layout of the longest text still touches memory it has
    // used before, and every element is written below before it is read.
    static std::vector<Vector3f> s_Vertices;
    static std::vector<Vector2f> s_UVs;
    static std::vector<UInt16> s_Indices;
    std::vector<Vector3f>& vertices = s_Vertices;
    std::vector<Vector2f>& uvs = s_UVs;
    std::vector<UInt16>& indices = s_Indices;
    if (vertices.size() < size_t(n) * 4 + 4)
    {
        vertices.resize(size_t(n) * 4 + 4);
        uvs.resize(size_t(n) * 4 + 4);
    }
    indices.clear();
    indices.reserve(size_t(n) * 6);
    m_CursorPositions.resize(size_t(n) + 1);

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
            SetDegenerate(vertices, uvs, i, x, y);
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
            SetDegenerate(vertices, uvs, i, x, y);
            y += lineHeight;
            FixLineOffset(vertices, lineStart, i, lineWidth);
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
                FixLineOffset(vertices, lineStart, i - 1, lineWidth);
                y += lineHeight;
                maxWidth = std::max(maxWidth, lineWidth);
                x = m_TabSize;
                lineWidth = m_TabSize;
                lineStart = breakIndex = i + 1;
                pendingWhitespace = 0.0f;
                SetDegenerate(vertices, uvs, i, x, y);
            }
            else
            {
                x = stop;
                lineWidth = stop;
                SetDegenerate(vertices, uvs, i, x, y);
                pendingWhitespace = 0.0f;
                wordWidth = 0.0f;
                wordStart = x;
                breakIndex = i + 1;
            }
        }
        else
        {
            Rectf vert, uv;
            float w = 0.0f;
            if (font != nullptr)
            {
                font->GetCharacterRenderInfo(c, vert, uv);
                w = Nearest(font->GetCharacterWidth(c));
            }
            vert = Rectf(Nearest(vert.x), Nearest(vert.y), Nearest(vert.width), Nearest(vert.height));
            float kerning;
            if (hasKerning && i > 0 && font->GetKerningValue(text[i - 1], UInt16(c), kerning))
                x += kerning;

            const int v = 4 * i;
            vertices[v + 0] = Vector3f(x + vert.x, y - vert.y, 0.0f);
            vertices[v + 1] = Vector3f(x + vert.x + vert.width, y - vert.y, 0.0f);
            vertices[v + 2] = Vector3f(x + vert.x + vert.width, y - (vert.y + vert.height), 0.0f);
            vertices[v + 3] = Vector3f(x + vert.x, y - (vert.y + vert.height), 0.0f);
            uvs[v + 0] = Vector2f(uv.x, uv.y + uv.height);
            uvs[v + 1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
            uvs[v + 2] = Vector2f(uv.x + uv.width, uv.y);
            uvs[v + 3] = Vector2f(uv.x, uv.y);
            const UInt16 quad[6] = {UInt16(v + 1), UInt16(v + 2), UInt16(v), UInt16(v + 2), UInt16(v + 3), UInt16(v)};
            indices.insert(indices.end(), quad, quad + 6);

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
                FixLineOffset(vertices, lineStart, breakIndex - 1, whitespaceStart);
                for (int k = breakIndex; k <= i; ++k)
                {
                    for (int corner = 0; corner < 4; ++corner)
                    {
                        vertices[4 * k + corner].x -= wordStart;
                        vertices[4 * k + corner].y += lineHeight;
                    }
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

    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
    {
        mesh = new Mesh(kCreateObjectDefault);
        mesh->SetHideFlags(13);
        m_Mesh = mesh;
    }
    else
        mesh->Clear();
    mesh->SetVertices(vertices.data(), unsigned(n) * 4);
    mesh->SetUV(uvs.data(), n * 4);
    // Nothing collides with text: the mesh keeps no collision triangles of it.
    mesh->SetTrianglesComplex(indices.data(), unsigned(indices.size()), 0, Mesh::kIndices16Bit);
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
    if (Mesh* mesh = GetMesh())
        DrawUtil::DrawMeshRaw(*mesh, 0);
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
