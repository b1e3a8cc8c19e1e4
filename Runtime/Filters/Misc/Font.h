#pragma once
// A font: a texture of glyphs with a table saying where each glyph lies in it, where its quad
// lies around the pen and how far the pen moves; or, for a grid font, a texture cut into equal
// cells. Fonts are baked at build time; the engine never rasterises.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Texture;
namespace Halvo
{
class Material;
}

// The name of the font every user of text falls back to.
extern const char* const kBuiltinFontName;

class Font : public NamedObject
{
    REGISTER_DERIVED_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One glyph of a rectangle font.
    struct CharacterInfo
    {
        DECLARE_SERIALIZE(CharacterInfo)

        // -1 stands for the glyph's position in the list.
        int index = -1;
        // In texture coordinates, origin at the bottom left.
        Rectf uv;
        // Relative to the pen, y up.
        Rectf vert;
        // Pen advance before the font's kerning multiplier.
        float width = 0.0f;

        bool operator<(const CharacterInfo& other) const { return index < other.index; }
    };

    typedef std::pair<UInt16, UInt16> KerningPair;
    // Pairs compare their first, then their second characters, each by its low byte read as a
    // signed 8-bit number: stored maps are sorted that way and searched with it.
    struct KerningCompare
    {
        bool operator()(const KerningPair& a, const KerningPair& b) const
        {
            const signed char a1 = (signed char)(a.first & 0xFF), b1 = (signed char)(b.first & 0xFF);
            if (a1 != b1)
                return a1 < b1;
            return (signed char)(a.second & 0xFF) < (signed char)(b.second & 0xFF);
        }
    };
    typedef std::map<KerningPair, float, KerningCompare> KerningValues;
    typedef std::vector<std::pair<int, float>> PerCharacterKerning;
    typedef std::vector<CharacterInfo> CharacterRects;

    enum
    {
        kNoCaseConversion = 0,
        kUpperCase = 1,
        kLowerCase = 2,
    };

    explicit Font(ObjectCreationMode mode);

    void Reset() override;
    // Builds the lookups from the stored lists. A font read from a file is checked first and
    // refused, left without glyphs, when its data could not be used safely. Unless the font was
    // just loaded, live text meshes rebuild so a change shows at once.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A font whose stored kerning or spacing is no finite number is refused whole, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }

    int GetGlyphNo(int c) const;
    // The glyph's quad relative to the pen and its texture rectangle; zero for a missing glyph.
    void GetCharacterRenderInfo(int c, Rectf& vert, Rectf& uv) const;
    float GetCharacterWidth(int c) const;
    // The advance of the tab unit: the tab glyph of a grid font, the space of a rectangle font.
    float GetTabWidth() const;
    bool HasCharacter(int c) const;
    // Texture pixels per glyph unit, as a scale: 1 for rectangle fonts.
    float GetPixelScale();
    // Rebuilds the small and large glyph tables from the glyph rectangles.
    void CacheRects();

    // The glyph texture: m_Texture, else the material's "_MainTex"; null when neither gives one.
    Texture* GetTexture() const;

    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetFontCountX() const { return m_FontCountX; }
    int GetFontCountY() const { return m_FontCountY; }
    void SetFontCount(int x, int y)
    {
        m_FontCountX = x;
        m_FontCountY = y;
    }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int mode) { m_ConvertCase = mode; }
    bool IsGridFont() const { return m_GridFont; }
    void SetGridFont(bool grid) { m_GridFont = grid; }

    PPtr<Halvo::Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Halvo::Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    // A value scripts keep with the font for the run; no file stores it.
    const Vector2f& GetHackedOffset() const { return m_HackedOffset; }
    void SetHackedOffset(const Vector2f& offset) { m_HackedOffset = offset; }

    // The stored lists; the lookups follow them at the next awakening.
    CharacterRects& GetCharacterRects() { return m_CharacterRects; }
    PerCharacterKerning& GetPerCharacterKerning() { return m_PerCharacterKerning; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    // The extra advance before `second` when it follows `first`; false when the pair has none.
    bool GetKerningValue(UInt16 first, UInt16 second, float& value) const;

private:
    // Why a font read from a file cannot be used as stored, or empty.
    std::string FindStoredProblem() const;
    void EmptyRefusedFont();
    const CharacterInfo* FindRectGlyph(int glyph) const;

    KerningValues m_KerningValues;
    PerCharacterKerning m_PerCharacterKerning;
    // Built from m_PerCharacterKerning, keyed by glyph number.
    std::map<int, float> m_PerCharacterKerningLookup;
    float m_Kerning;
    float m_LineSpacing;
    int m_AsciiStartOffset;
    int m_FontCountX;
    int m_FontCountY;
    int m_ConvertCase;
    PPtr<Halvo::Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    Vector2f m_HackedOffset = Vector2f(0.0f, 0.0f);
    bool m_GridFont;
    CharacterRects m_CharacterRects;
    // Glyphs numbered 256 and above, ordered by index; below that, the fixed table.
    std::set<CharacterInfo> m_LargeGlyphs;
    CharacterInfo m_SmallGlyphs[256];
};

// The built-in font "Arial Rounded Bold.ttf" from the built-in resources, or null (logged) when
// the file has none. Each caller keeps its own reference to it.
Font* LoadBuiltinFont();

template <class TransferFunction>
void Font::CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(index);
    TRANSFER(uv);
    TRANSFER(vert);
    TRANSFER(width);
    // Glyph records older than the advance field advance by the width of their quad.
    if (transfer.IsOldVersion(1))
        width = vert.width;
}
