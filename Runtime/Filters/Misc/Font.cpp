#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstdint>

IMPLEMENT_CLASS(Font)

const char* const kBuiltinFontName = "Arial Rounded Bold.ttf";

namespace
{
// The built-in assets users of text load are hidden and never saved.
const int kBuiltinFontHideFlags = 15;

const Varnix::FastPropertyName kFontMainTexProperty("_MainTex");

// Glyph measures, kerning and spacing are multiplied together and summed along a text: a stored
// value beyond a million glyph units is damage, and could make the products infinite.
const float kMaxGlyphUnits = 1000000.0f;

bool IsGlyphMeasure(float value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxGlyphUnits;
}

bool IsGlyphRect(const Rectf& r)
{
    return IsGlyphMeasure(r.x) && IsGlyphMeasure(r.y) && IsGlyphMeasure(r.width) && IsGlyphMeasure(r.height);
}

int ConvertCase(int c, int mode)
{
    // Only the low byte takes part, read as a signed character; only ASCII letters change.
    const int low = (signed char)(c & 0xFF);
    if (mode == Font::kUpperCase)
        return low >= 'a' && low <= 'z' ? low - 'a' + 'A' : low;
    return low >= 'A' && low <= 'Z' ? low - 'A' + 'a' : low;
}

// Glyph numbers are kept clear of the int range's ends: stored offsets and characters are
// checked on load, so the subtraction below cannot overflow for any 16-bit character.
const int kMaxStartOffset = 1 << 20;
// Every 16-bit character has a cell in a grid of 256 by 256; larger sides only make cells that no
// character reaches, and columns and rows the glyph placement no longer holds.
const int kMaxGridSide = 256;
}

Font::Font(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_Kerning(1.0f)
    , m_LineSpacing(0.1f)
    , m_AsciiStartOffset(0)
    , m_FontCountX(16)
    , m_FontCountY(16)
    , m_ConvertCase(kNoCaseConversion)
    , m_GridFont(true)
{
}

void Font::Reset()
{
    Super::Reset();
    m_KerningValues.clear();
    m_PerCharacterKerning.clear();
    m_PerCharacterKerningLookup.clear();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_ConvertCase = kNoCaseConversion;
    m_DefaultMaterial = PPtr<Halvo::Material>();
    m_Texture = PPtr<Texture>();
    m_CharacterRects.clear();
}

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(m_AsciiStartOffset);
    TRANSFER(m_FontCountX);
    TRANSFER(m_FontCountY);
    TRANSFER(m_Kerning);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_PerCharacterKerning);
    TRANSFER(m_ConvertCase);
    TRANSFER(m_DefaultMaterial);
    transfer.Transfer(m_CharacterRects, "m_CharacterRects", kHideInEditorMask);
    transfer.Transfer(m_Texture, "m_Texture", kHideInEditorMask);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kHideInEditorMask);
    transfer.Transfer(m_GridFont, "m_GridFont", kHideInEditorMask);
    // The first stored layout measured line spacing from one line's bottom to the next one's top.
    if (transfer.IsOldVersion(1))
        m_LineSpacing += 1.0f;
}

IMPLEMENT_OBJECT_SERIALIZE(Font)

std::string Font::FindStoredProblem() const
{
    if (m_GridFont && (m_FontCountX <= 0 || m_FontCountY <= 0))
        return Format("its grid of %d by %d cells is empty", m_FontCountX, m_FontCountY);
    if (m_GridFont && (m_FontCountX > kMaxGridSide || m_FontCountY > kMaxGridSide))
        return Format("its grid of %d by %d cells is larger than %d by %d", m_FontCountX, m_FontCountY, kMaxGridSide, kMaxGridSide);
    if (m_AsciiStartOffset < -kMaxStartOffset || m_AsciiStartOffset > kMaxStartOffset)
        return Format("its first character %d is out of range", m_AsciiStartOffset);
    if (!IsGlyphMeasure(m_Kerning) || !IsGlyphMeasure(m_LineSpacing))
        return "its kerning or line spacing is not a number within a million";
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        const CharacterInfo& glyph = m_CharacterRects[i];
        if (glyph.index < -1)
            return Format("glyph %d has the index %d", int(i), glyph.index);
        if (!IsGlyphRect(glyph.uv) || !IsGlyphRect(glyph.vert) || !IsGlyphMeasure(glyph.width))
            return Format("glyph %d has a rectangle or width that is not a number within a million", int(i));
    }
    for (const auto& entry : m_PerCharacterKerning)
    {
        if (entry.first < -kMaxStartOffset || entry.first > kMaxStartOffset || !IsGlyphMeasure(entry.second))
            return Format("the kerning of character %d is out of range", entry.first);
    }
    for (const auto& entry : m_KerningValues)
    {
        if (!IsGlyphMeasure(entry.second))
            return Format("the kerning of the pair %d, %d is not a number within a million", entry.first.first, entry.first.second);
    }
    return std::string();
}

void Font::EmptyRefusedFont()
{
    m_GridFont = false;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_AsciiStartOffset = 0;
    m_Kerning = 1.0f;
    if (!IsGlyphMeasure(m_LineSpacing))
        m_LineSpacing = 0.1f;
    m_CharacterRects.clear();
    m_PerCharacterKerning.clear();
    m_KerningValues.clear();
    m_Texture = PPtr<Texture>();
    m_DefaultMaterial = PPtr<Halvo::Material>();
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kDidLoadFromDisk) != 0)
    {
        const std::string problem = FindStoredProblem();
        if (!problem.empty())
        {
            ErrorStringObject(Format("The font '%s' is refused and left without glyphs: %s.", EscapeForLog(GetName()).c_str(), problem.c_str()), this);
            EmptyRefusedFont();
        }
    }

    m_PerCharacterKerningLookup.clear();
    for (const auto& entry : m_PerCharacterKerning)
    {
        const int64_t key = int64_t(entry.first) - m_AsciiStartOffset;
        if (key >= INT32_MIN && key <= INT32_MAX)
            m_PerCharacterKerningLookup.insert(std::make_pair(int(key), entry.second));
    }
    CacheRects();

    if ((mode & kDidLoadFromDisk) == 0)
    {
        std::vector<Object*> textMeshes;
        Object::FindObjectsOfType(ClassID(TextMesh), &textMeshes);
        for (Object* textMesh : textMeshes)
            static_cast<TextMesh*>(textMesh)->ApplyToMesh();
    }
}

void Font::CacheRects()
{
    for (CharacterInfo& glyph : m_SmallGlyphs)
        glyph = CharacterInfo();
    m_LargeGlyphs.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& glyph = m_CharacterRects[i];
        if (glyph.index == -1)
            glyph.index = int(i);
        // Other negative indices only reach here in fonts made at run time: they have no slot.
        if (glyph.index < 0)
            continue;
        if (glyph.index < 256)
            m_SmallGlyphs[glyph.index] = glyph;
        else
            m_LargeGlyphs.insert(glyph);
    }
}

int Font::GetGlyphNo(int c) const
{
    if (m_ConvertCase == kUpperCase || m_ConvertCase == kLowerCase)
        c = ConvertCase(c, m_ConvertCase);
    return int(int64_t(c) - m_AsciiStartOffset);
}

const Font::CharacterInfo* Font::FindRectGlyph(int glyph) const
{
    if (glyph < 0)
        return nullptr;
    if (glyph < 256)
        return &m_SmallGlyphs[glyph];
    CharacterInfo key;
    key.index = glyph;
    std::set<CharacterInfo>::const_iterator found = m_LargeGlyphs.find(key);
    return found != m_LargeGlyphs.end() ? &*found : nullptr;
}

void Font::GetCharacterRenderInfo(int c, Rectf& vert, Rectf& uv) const
{
    const int glyph = GetGlyphNo(c);
    if (m_GridFont)
    {
        // A character outside the grid has no cell, as a rectangle font's missing glyph has no
        // rectangle: it is not drawn from whatever of the texture lies beyond the grid.
        if (!HasCharacter(c))
        {
            vert = Rectf();
            uv = Rectf();
            return;
        }
        vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        const int countX = m_FontCountX > 0 ? m_FontCountX : 1;
        const int countY = m_FontCountY > 0 ? m_FontCountY : 1;
        const SInt16 column = SInt16(glyph % countX);
        const SInt16 row = SInt16(glyph / countX);
        const float left = float(column) / float(countX);
        const float right = float(column + 1) / float(countX);
        const float top = 1.0f - float(row) / float(countY);
        const float bottom = top - 1.0f / float(countY);
        uv = Rectf(left, bottom, right - left, top - bottom);
        return;
    }
    if (const CharacterInfo* info = FindRectGlyph(glyph))
    {
        vert = info->vert;
        uv = info->uv;
    }
    else
    {
        vert = Rectf();
        uv = Rectf();
    }
}

float Font::GetCharacterWidth(int c) const
{
    const int glyph = GetGlyphNo(c);
    if (m_GridFont)
    {
        std::map<int, float>::const_iterator found = m_PerCharacterKerningLookup.find(glyph);
        return found != m_PerCharacterKerningLookup.end() ? found->second * m_Kerning : m_Kerning;
    }
    const CharacterInfo* info = FindRectGlyph(glyph);
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

float Font::GetTabWidth() const
{
    return GetCharacterWidth(m_GridFont ? '\t' : ' ');
}

bool Font::HasCharacter(int c) const
{
    const int glyph = GetGlyphNo(c);
    if (glyph < 0)
        return false;
    if (m_GridFont)
        return int64_t(glyph) < int64_t(m_FontCountX) * int64_t(m_FontCountY);
    if (glyph < 256)
        return m_SmallGlyphs[glyph].width != 0.0f;
    return FindRectGlyph(glyph) != nullptr;
}

bool Font::GetKerningValue(UInt16 first, UInt16 second, float& value) const
{
    KerningValues::const_iterator found = m_KerningValues.find(KerningPair(first, second));
    if (found == m_KerningValues.end())
        return false;
    value = found->second;
    return true;
}

Texture* Font::GetTexture() const
{
    if (Texture* texture = dynamic_instanceID_cast<Texture*>(m_Texture.GetInstanceID()))
        return texture;
    if (Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(m_DefaultMaterial.GetInstanceID()))
        return material->GetTexture(kFontMainTexProperty);
    return nullptr;
}

float Font::GetPixelScale()
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
    {
        ErrorStringObject("Unable to find texture for font", this);
        return 1.0f;
    }
    if (!m_GridFont)
        return 1.0f;
    // A texture narrower than the grid has cells under a pixel wide: no scale says how many
    // pixels a glyph unit is, so it is taken as one rather than infinite.
    const int cellWidth = m_FontCountX > 0 ? texture->GetDataWidth() / m_FontCountX : 0;
    return cellWidth > 0 ? 1.0f / float(cellWidth) : 1.0f;
}

Font* LoadBuiltinFont()
{
    return GetBuiltinResourceManager().GetResource<Font>(kBuiltinFontName, kBuiltinFontHideFlags);
}
