/*
 * Builds small fonts in memory with known metrics, so that text tests can predict their results
 * without font files. The font builders return new objects that the caller must destroy, and the
 * block letter font is a grid font with a drawn texture added. Text holds UTF-16 units together
 * with a view onto them. ScopedBuiltinFont places a caller's font and material at the built-in
 * font's resource entries for as long as it lives.
 */
#include "Tests/Filters/Support/FontTestSupport.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <cmath>
#include <cstring>

namespace FontTest
{
Text::Text(const std::string& utf8)
{
    ConvertUTF8toUTF16(utf8, m_Units);
    Bind();
}

Text::Text(const std::vector<UTF16>& units) : m_Units(units)
{
    Bind();
}

// The view borrows m_Units' storage, so the units must be in place first; resizing them later
// could leave it dangling. Empty text gives a null pointer with length 0.
void Text::Bind()
{
    m_View.text = m_Units.empty() ? nullptr : m_Units.data();
    m_View.length = int(m_Units.size());
    m_View.owns = false;
}

Font* NewGridFont(const std::string& name, int startOffset, int countX, int countY)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    font->SetName(name);
    font->SetAsciiStartOffset(startOffset);
    font->SetFontCount(countX, countY);
    font->AwakeFromLoad(kDidLoadFromDisk);
    return font;
}

namespace
{
// Shared by NewLayoutFont and LayoutAdvance, so the font and the advances expected of it can't
// drift apart.
const struct
{
    char character;
    float advance;
} kLayoutGlyphs[] = {{' ', 5.0f}, {'a', 10.0f}, {'b', 25.0f}, {'c', 10.5f}, {'W', 30.0f}};
}

Font* NewLayoutFont(const std::string& name)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    font->SetName(name);
    font->SetGridFont(false);
    font->SetLineSpacing(16.4f);
    for (const auto& glyph : kLayoutGlyphs)
    {
        Font::CharacterInfo info;
        info.index = (unsigned char)glyph.character;
        // The height is negative, so the rectangle runs downwards: for 'a', x goes from 0.4 to 9.9
        // and y from -2.6 to -14.8. The fractions give pixel rounding something to change.
        info.vert = Rectf(0.4f, -2.6f, glyph.advance - 0.5f, -12.2f);
        // Each character gets its own column of 1/256, so a quad can be traced back to its
        // character: 'a' (97) starts at 97/256.
        info.uv = Rectf(float(info.index) / 256.0f, 0.5f, 1.0f / 256.0f, 0.25f);
        info.width = glyph.advance;
        font->GetCharacterRects().push_back(info);
    }
    // The pair is ordered: only 'a' followed by 'b' gets an entry, not 'b' followed by 'a'.
    font->GetKerningValues()[Font::KerningPair('a', 'b')] = -1.5f;
    font->AwakeFromLoad(kDidLoadFromDisk);
    return font;
}

// Gives the advance rounded to whole pixels, halves away from zero, so 'c' at 10.5 yields 11.
// Characters outside the table yield 0.
float LayoutAdvance(char c)
{
    for (const auto& glyph : kLayoutGlyphs)
    {
        if (glyph.character == c)
            return std::round(glyph.advance);
    }
    return 0.0f;
}

namespace
{
// Capital letters of 5 by 7 pixels, top row first.
const struct
{
    char character;
    const char* rows[7];
} kBlockLetters[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
};
}

// Draws the letters into a 64 by 64 sheet of 8 by 8 cells, covering codes 32 to 95. The texture is
// a second object besides the returned font, and the caller has to destroy both.
Font* NewBlockLetterFont(const std::string& name)
{
    const int cell = 8, cells = 8, size = cell * cells;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatAlpha8, false, 1);
    UInt8* texels = texture->GetRawImageData();
    // Only the '#' texels are written below, so the rest must be cleared first. Alpha8 takes one
    // byte per texel, hence size * size bytes.
    std::memset(texels, 0, size_t(size * size));
    for (const auto& letter : kBlockLetters)
    {
        // 'A' (65) is glyph 33, in column 1 of cell row 4: left is 9 and top is 31, so its seven
        // rows fill texel rows 31 down to 25.
        const int glyph = letter.character - 32;
        const int left = (glyph % cells) * cell + 1;
        // Rows are stored bottom first: the cell's top row is the highest.
        const int top = size - 1 - (glyph / cells) * cell;
        for (int row = 0; row < 7; ++row)
        {
            for (int column = 0; column < 5; ++column)
            {
                if (letter.rows[row][column] == '#')
                    texels[(top - row) * size + left + column] = 255;
            }
        }
    }
    // Sampled texel by texel, so no cell bleeds into its neighbour's quad.
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    // Has to follow the last texel write, or the drawn letters would not be part of the update.
    texture->UpdateImageData();
    // The start offset of 32 and the cell counts must match the glyph arithmetic above, or
    // characters would show other cells.
    Font* font = NewGridFont(name, 32, cells, cells);
    font->SetLineSpacing(1.25f);
    font->SetTexture(texture);
    return font;
}

ScopedBuiltinFont::ScopedBuiltinFont(Font* font, Object* material)
{
    // A manager is created only when none exists, and m_Manager then owns it; otherwise the
    // existing one is used and left in place.
    if (GetPersistentManagerPtr() == nullptr)
        m_Manager.reset(new PathNamePersistentManager(0, 2));
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // Another test may have registered a lone resource of its own: the font's entries are what counts.
    if (resources.GetResources().count(kBuiltinFontName) == 0)
        resources.InitializeResources();
    // Several resources can share the font's name, so the class of each entry decides whether the
    // font or the material goes there. Other classes, and a null argument, are skipped.
    const auto range = resources.GetResources().equal_range(kBuiltinFontName);
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = it->second.classID == ClassID(Font) ? static_cast<Object*>(font)
            : it->second.classID == ClassID(Material)        ? material
                                                             : nullptr;
        if (object == nullptr)
            continue;
        GetPersistentManager().MakeObjectPersistentAtFileID(object->GetInstanceID(), it->second.fileID, kResourcePath);
        // Remembers only what was really placed, by instance ID, so the destructor undoes exactly
        // that.
        m_Placed.push_back(object->GetInstanceID());
    }
}

ScopedBuiltinFont::~ScopedBuiltinFont()
{
    // The objects are detached before m_Manager is reset, since it may be the very manager holding
    // them. The font and material themselves stay with the caller.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
    {
        for (int instanceID : m_Placed)
            persistent->MakeObjectUnpersistent(instanceID, kDontDestroyFromFile);
    }
    m_Manager.reset();
}
}
