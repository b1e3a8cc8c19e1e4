/*
 * Lays a text out as textured quads in two passes, measuring and then placing. The measuring pass
 * walks the lines, takes the widest and their number, and derives the block's upper left corner
 * from the anchor. Generate starts its pen at that corner, moves it right by character and down by
 * line, and writes into arrays the caller has sized. Both passes use the same line lengths and the
 * same tab rule, so a change to one alone would put aligned lines out of place. The free functions
 * at the end serve the loading of stored text settings.
 */
#include "Runtime/Filters/Misc/TextMeshGenerator.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/FloatConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The built-in font, kept by identifier so a torn-down world's font is loaded again.
PPtr<Font> s_GeneratorBuiltinFont;

Font* GetGeneratorBuiltinFont()
{
    Font* font = s_GeneratorBuiltinFont;
    if (font == nullptr)
    {
        font = LoadBuiltinFont();
        s_GeneratorBuiltinFont = font;
    }
    return font;
}

// Halves go away from zero, the result stays a float.
inline float NearestWhole(float value)
{
    return std::round(value);
}

int ConvertCharacterCase(int c, int mode)
{
    // Only the low byte takes part, read as a signed character; only ASCII letters change.
    const int low = (signed char)(c & 0xFF);
    // Mode 1 gives capitals and any other mode small letters; GetCharacter calls this only for 1
    // and 2.
    if (mode == 1)
        return low >= 'a' && low <= 'z' ? low - 'a' + 'A' : low;
    return low >= 'A' && low <= 'Z' ? low - 'A' + 'a' : low;
}

void WriteWhitespaceQuad(TextMeshGenerator::Vertex* vertices, int at, const Vector3f& position)
{
    // All four corners share one point, so the quad has no area, and callers add no indices for
    // it. It keeps four vertices for each text unit as long as nothing is clipped.
    for (int k = 0; k < 4; ++k)
    {
        vertices[at + k].position = position;
        vertices[at + k].uv = Vector2f(0.0f, 0.0f);
    }
}
}

TextMeshGenerator::TextMeshGenerator()
    : m_OffsetZ(0.0f)
    , m_Alignment(0)
    , m_Anchor(0)
    , m_ConvertCase(0)
    , m_CharacterSize(1.0f)
    , m_ExtraSpacing(0.0f)
    , m_LineSpacing(0.0f)
    , m_TabSize(0.0f)
    , m_PixelCorrect(false)
    , m_ClipMode(0)
    , m_Font(nullptr)
{
}

void TextMeshGenerator::SetText(const std::string& text)
{
    // Lengths and positions in this class count UTF-16 units, so a character outside the basic
    // plane counts as two.
    ConvertUTF8toUTF16(text, m_Text);
}

void TextMeshGenerator::SetText(const UTF16* units, int count)
{
    m_Text.assign(units, units + (count > 0 ? count : 0));
}

bool TextMeshGenerator::LimitToIndexRange()
{
    if (m_Text.size() <= size_t(kMaxCharacters))
        return false;
    m_Text.resize(size_t(kMaxCharacters));
    return true;
}

Font* TextMeshGenerator::GetFont() const
{
    // The result is still null when the built-in font cannot be loaded, so callers have to check
    // it.
    return m_Font != nullptr ? m_Font : GetGeneratorBuiltinFont();
}

int TextMeshGenerator::GetCharacter(int i) const
{
    // The index must lie inside the text. Case conversion happens on reading, and the stored text
    // stays as it was set.
    const int c = m_Text[size_t(i)];
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
        return ConvertCharacterCase(c, m_ConvertCase);
    return c;
}

float TextMeshGenerator::CalculateTabPosition(float x) const
{
    // Without a positive tab size there is no next stop, and a stop past the int range is as
    // far as the pen can get anyway: the pen stays.
    if (!(m_TabSize > 0.0f))
        return x;
    // With stops 20 apart, a pen at 30 goes to 40, and a pen already on the stop at 40 goes on to
    // 60.
    const float steps = std::floor(x / m_TabSize);
    // The comparison is negated so that a value that is not a number is caught too. The limit is
    // the largest float below 2 to the 31st, so the conversion and the added 1 stay within int.
    if (!(std::fabs(steps) < 2147483520.0f))
        return x;
    return float(FloorfToInt(steps) + 1) * m_TabSize;
}

// Returns the line's length and the index where the next line starts. With characters 10 wide and
// spaces 5 wide, "a b" measures 25, while "ab" followed by two spaces measures 20.
std::pair<float, int> TextMeshGenerator::CalculateLineLength(int start) const
{
    const int size = int(m_Text.size());
    if (start >= size || GetCharacter(start) == '\n')
        return std::make_pair(0.0f, start + 1);
    const Font* font = GetFont();
    // Whitespace counts only once a character follows it. A tab takes the pen to the stop
    // Generate puts it at, measured from the line's start, so aligned lines with tabs line up.
    float length = 0.0f, pending = 0.0f;
    int i = start;
    for (; i < size; ++i)
    {
        const int c = GetCharacter(i);
        if (c == '\n')
            break;
        if (c == ' ')
            pending += (font != nullptr ? font->GetCharacterWidth(' ') : 0.0f) * m_CharacterSize;
        else if (c == '\t')
        {
            // The pen includes spaces not yet counted. With characters 10 wide and stops 40 apart,
            // an "a", a tab and a "b" give a pen of 10, 30 pending and a length of 50.
            const float pen = length + pending;
            pending += CalculateTabPosition(pen) - pen;
        }
        else
        {
            length += pending + (font != nullptr ? font->GetCharacterWidth(c) : 0.0f) * m_CharacterSize;
            pending = 0.0f;
        }
    }
    // This steps over the newline. At the end of the text it gives one past the size, which ends
    // the loop in MeasureBlock.
    return std::make_pair(length, i + 1);
}

TextMeshGenerator::Block TextMeshGenerator::MeasureBlock(const Font& font) const
{
    Block block = {0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const int size = int(m_Text.size());
    // A newline that ends the text opens no further line: "a" with one newline counts as one line,
    // with two newlines as two.
    for (int start = 0; start < size;)
    {
        const std::pair<float, int> line = CalculateLineLength(start);
        ++block.lines;
        block.width = std::max(block.width, line.first);
        start = line.second;
    }
    block.lineStep = m_LineSpacing * font.GetLineSpacing() * m_CharacterSize;
    block.height = block.lineStep * float(block.lines);
    const int anchor = GetAnchor();
    // Anchors 0 to 8 form a grid of three columns by three rows. Anchor 5 is column 2, row 1: a
    // block 100 wide and 40 high then starts at x = -100 and y = 20, which puts the origin at the
    // middle of its right edge.
    const int column = anchor % 3, row = anchor / 3;
    block.x0 = column == 1 ? -block.width / 2.0f : column == 2 ? -block.width : 0.0f;
    block.y0 = row == 1 ? block.height / 2.0f : row == 2 ? block.height : 0.0f;
    return block;
}

void TextMeshGenerator::CalculateBoundingBox(AABB& bounds) const
{
    const Font* font = GetFont();
    if (font == nullptr)
    {
        bounds = AABB(Vector3f(0.0f, 0.0f, m_OffsetZ), Vector3f::zero);
        return;
    }
    const Block block = MeasureBlock(*font);
    // The y axis points up and lines run downwards, so the block's start is the top of the box and
    // the height is taken off for the minimum.
    bounds.FromMinMaxAABB(MinMaxAABB(Vector3f(block.x0, block.y0 - block.height, m_OffsetZ), Vector3f(block.x0 + block.width, block.y0, m_OffsetZ)));
}

void TextMeshGenerator::Generate(Vertex* vertices, UInt16* indices, int& vertexCount, int& indexCount, AABB& bounds) const
{
    vertexCount = 0;
    indexCount = 0;
    const Font* font = GetFont();
    if (font == nullptr)
    {
        bounds = AABB(Vector3f(0.0f, 0.0f, m_OffsetZ), Vector3f::zero);
        return;
    }
    const Block block = MeasureBlock(*font);
    bounds.FromMinMaxAABB(MinMaxAABB(Vector3f(block.x0, block.y0 - block.height, m_OffsetZ), Vector3f(block.x0 + block.width, block.y0, m_OffsetZ)));

    const bool snap = m_PixelCorrect && !font->IsGridFont();
    const bool clip = m_ClipMode == 1 || m_ClipMode == 2;
    const float infinity = std::numeric_limits<float>::infinity();
    // One unit of slack is added to the clip size. Without clipping the limits are infinite, and
    // both comparisons below stay false.
    const float maxX = clip ? block.x0 + m_ClipRect.width + 1.0f : infinity;
    const float maxY = clip ? block.y0 + m_ClipRect.height + 1.0f : infinity;
    const bool hasKerning = !font->GetKerningValues().empty();
    const float spaceWidth = font->GetCharacterWidth(' ');

    const int size = int(m_Text.size());
    float x = block.x0, y = block.y0;
    // Tab stops are measured from where the line starts once aligned, as its length counts them.
    float lineX = block.x0;
    bool lineStart = true;
    for (int i = 0; i < size; ++i)
    {
        const int c = GetCharacter(i);
        if (lineStart)
        {
            // Measured once at each line's first character. In a block 100 wide, a line of 60 is
            // moved by 20 when centred and by 40 with alignment 2.
            const float length = CalculateLineLength(i).first;
            if (m_Alignment == 1)
                x += (block.width - length) / 2.0f;
            else if (m_Alignment == 2)
                x += block.width - length;
            lineX = x;
            lineStart = false;
        }

        if (c == ' ')
        {
            WriteWhitespaceQuad(vertices, vertexCount, RoundVertex(Vector3f(x, y, m_OffsetZ), snap));
            vertexCount += 4;
            x += spaceWidth * m_CharacterSize;
        }
        else if (c == '\t')
        {
            x = lineX + CalculateTabPosition(x - lineX);
            WriteWhitespaceQuad(vertices, vertexCount, RoundVertex(Vector3f(x, y, m_OffsetZ), snap));
            vertexCount += 4;
        }
        else if (c == '\n')
        {
            // The pen goes down before the quad is written, so a newline's vertices lie at the
            // block's left edge on the line below.
            y -= block.lineStep;
            WriteWhitespaceQuad(vertices, vertexCount, Vector3f(block.x0, y, m_OffsetZ));
            vertexCount += 4;
            // Stops once the next line would not fit whole. With the block's top at 0, a line step
            // of 20 and a clip height of 50, the limit is 51: the line at -20 reaches down to 40
            // and stays, the one at -40 would reach 60 and ends the layout.
            if (y < block.lineStep - maxY)
                break;
            x = block.x0;
            lineStart = true;
        }
        else
        {
            Rectf vert, uv;
            font->GetCharacterRenderInfo(c, vert, uv);
            vert = Rectf(vert.x * m_CharacterSize, vert.y * m_CharacterSize, vert.width * m_CharacterSize, vert.height * m_CharacterSize);
            float kerning;
            // Kerning depends on the unit before this one and moves the pen ahead of both the clip
            // test and the quad.
            if (hasKerning && i > 0 && font->GetKerningValue(m_Text[size_t(i - 1)], m_Text[size_t(i)], kerning))
                x += kerning * m_CharacterSize;
            // Past the clip's right edge a character is skipped: no quad and no advance.
            if (x > maxX)
                continue;
            const int n = vertexCount;
            // The corners run around the rectangle. The v coordinate runs against y: the edge at
            // vert.y takes the far end of the texture rectangle.
            vertices[n + 0].position = RoundVertex(Vector3f(x + vert.x, y + vert.y, m_OffsetZ), snap);
            vertices[n + 0].uv = Vector2f(uv.x, uv.y + uv.height);
            vertices[n + 1].position = RoundVertex(Vector3f(x + vert.x + vert.width, y + vert.y, m_OffsetZ), snap);
            vertices[n + 1].uv = Vector2f(uv.x + uv.width, uv.y + uv.height);
            vertices[n + 2].position = RoundVertex(Vector3f(x + vert.x + vert.width, y + vert.y + vert.height, m_OffsetZ), snap);
            vertices[n + 2].uv = Vector2f(uv.x + uv.width, uv.y);
            vertices[n + 3].position = RoundVertex(Vector3f(x + vert.x, y + vert.y + vert.height, m_OffsetZ), snap);
            vertices[n + 3].uv = Vector2f(uv.x, uv.y);
            // Two triangles share the edge between corners 0 and 2. Indices have 16 bits: a quad
            // starting at vertex 65536 would wrap to 0, so long texts must go through
            // LimitToIndexRange first.
            const UInt16 quad[6] = {UInt16(n + 1), UInt16(n + 2), UInt16(n), UInt16(n + 2), UInt16(n + 3), UInt16(n)};
            std::copy(quad, quad + 6, indices + indexCount);
            vertexCount += 4;
            indexCount += 6;
            x += m_CharacterSize * m_ExtraSpacing + font->GetCharacterWidth(c) * m_CharacterSize;
            // Rounding the pen after each character puts the next one on a whole position: with
            // widths of 7.4 the pen goes from 0 to 7 and then to 14.
            if (snap)
                x = NearestWhole(x);
        }
    }
}

Vector3f RoundVertex(const Vector3f& vertex, bool round)
{
    if (!round)
        return vertex;
    // Depth is left unrounded, since only the position across the screen has to be whole.
    return Vector3f(NearestWhole(vertex.x), NearestWhole(vertex.y), vertex.z);
}

float LineSpacingFactorFromAddition(const Font* font, float addition)
{
    const float fontSpacing = font != nullptr ? font->GetLineSpacing() : 0.0f;
    // A font spacing of 16 with a stored addition of 4 gives 1.25, which the layout multiplies by
    // 16 again to reach 20. Without a font, or with a font spacing of 0, the factor is 1.
    return fontSpacing != 0.0f ? (fontSpacing + addition) / fontSpacing : 1.0f;
}

void ClampStoredAnchorAndAlignment(Object& object, const char* kind, SInt16& anchor, SInt16& alignment)
{
    const bool badAnchor = anchor < 0 || anchor > 8;
    const bool badAlignment = alignment < 0 || alignment > 2;
    if (!badAnchor && !badAlignment)
        return;
    // Logged before the values change, so that the line shows what was stored.
    ErrorStringObject(Format("The %s '%s' has the anchor %d and the alignment %d: anchors outside 0 to 8 and alignments outside 0 to 2 act as 0.",
                          kind, EscapeForLog(object.GetName()).c_str(), int(anchor), int(alignment)),
        &object);
    // Each value is put right by itself: anchor 9 with alignment 2 becomes anchor 0 and keeps its
    // alignment.
    if (badAnchor)
        anchor = 0;
    if (badAlignment)
        alignment = 0;
}
