#pragma once
// Lays a string out for one font as textured quads, for the text meshes in the scene and the
// GUI texts on the screen: one quad per visible character, lines going down from the anchor,
// each line aligned within the block and the block anchored around the origin, in glyph units
// times a character size. The caller owns the output: four vertices and six indices per UTF-16
// unit of the text. Nothing is allocated while laying out.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/UTF8.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <string>
#include <utility>
#include <vector>

class Font;

class TextMeshGenerator
{
public:
    struct Vertex
    {
        Vector3f position;
        Vector2f uv;
    };

    enum
    {
        // Characters whose four vertices each still fit the 16-bit indices of one draw.
        kMaxCharacters = 16383,
    };

    TextMeshGenerator();

    // The text, converted from UTF-8; an ill-formed text is empty.
    void SetText(const std::string& text);
    void SetText(const UTF16* units, int count);
    // Keeps the first kMaxCharacters units of a longer text; true when it cut the text.
    bool LimitToIndexRange();
    int GetTextLength() const { return int(m_Text.size()); }

    // Null stands for the built-in font, loaded on first need and kept.
    void SetFont(Font* font) { m_Font = font; }
    // The font, or the built-in font; null when neither is there, which lays out nothing.
    Font* GetFont() const;

    void SetOffsetZ(float z) { m_OffsetZ = z; }
    // 0 left, 1 centre, 2 right; other values align left.
    void SetAlignment(int alignment) { m_Alignment = alignment; }
    // 0 to 8: upper, middle, lower, each left, centre, right; other values act as upper left.
    void SetAnchor(int anchor) { m_Anchor = anchor; }
    // 1 upper case, 2 lower case, over ASCII letters.
    void SetConvertCase(int mode) { m_ConvertCase = mode; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    // Added to every character's advance, in glyph units.
    void SetExtraSpacing(float spacing) { m_ExtraSpacing = spacing; }
    // A multiple of the font's line spacing.
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    // The distance between tab stops, in output units.
    void SetTabSize(float size) { m_TabSize = size; }
    // Pen positions and vertices on whole units (grid fonts excepted).
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    // 1 or 2 keep the characters within the size of the clip rectangle.
    void SetClipMode(int mode) { m_ClipMode = mode; }
    void SetClipRect(const Rectf& rect) { m_ClipRect = rect; }

    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }

    // The character at i, case-converted when asked to.
    int GetCharacter(int i) const;
    // The next tab stop strictly after x.
    float CalculateTabPosition(float x) const;
    // The length of the line starting at start (trailing whitespace left out), and where the
    // next line starts.
    std::pair<float, int> CalculateLineLength(int start) const;

    // Writes the quads: at most four vertices and six indices per UTF-16 unit. Whitespace and
    // line feeds get four vertices at the pen and no indices; characters past a clip limit get
    // nothing. The bounds are the block's.
    void Generate(Vertex* vertices, UInt16* indices, int& vertexCount, int& indexCount, AABB& bounds) const;
    // The block's bounds alone.
    void CalculateBoundingBox(AABB& bounds) const;

private:
    struct Block
    {
        int lines;
        float width;
        float height;
        float lineStep;
        float x0;
        float y0;
    };
    Block MeasureBlock(const Font& font) const;
    int GetAnchor() const { return m_Anchor >= 0 && m_Anchor <= 8 ? m_Anchor : 0; }

    float m_OffsetZ;
    int m_Alignment;
    int m_Anchor;
    int m_ConvertCase;
    float m_CharacterSize;
    float m_ExtraSpacing;
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    int m_ClipMode;
    Rectf m_ClipRect;
    std::vector<UTF16> m_Text;
    Font* m_Font;
};

// With round on, x and y go to the nearest whole number, halves away from zero; z stays.
Vector3f RoundVertex(const Vector3f& vertex, bool round);

class Object;

// What the text meshes and the GUI texts both do with their stored settings as they wake.
// Older data kept the line spacing as units added to the font's own: the factor of the font's
// spacing it stands for, or 1 without a font spacing to divide by.
float LineSpacingFactorFromAddition(const Font* font, float addition);
// Anchors outside 0 to 8 and alignments outside 0 to 2 act as 0: logged naming the object (its
// kind as "text mesh" or "GUI text"), and set to 0.
void ClampStoredAnchorAndAlignment(Object& object, const char* kind, SInt16& anchor, SInt16& alignment);
