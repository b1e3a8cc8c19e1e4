/*
 * Turns a font file into plain glyph data and then into an engine Font. BakeFont first renders
 * each available character into its own buffer, because the atlas height is known only once all
 * glyphs have been placed; it then packs them on shelves, copies the pixels and derives the
 * rectangles. Kerning is read last, while the FreeType face is still open. NewBakedFont needs a
 * BakedFont that BakeFont has filled, and uses its metrics but not its atlas.
 */
#include "Tools/DataBuilder/FontBaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

// The header's extern declaration gives this constant external linkage; without that include it
// would be local to this file.
const char* const kBuiltinFontSourceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

namespace
{
// Texels left empty around every glyph, so filtering never reaches a neighbour.
const int kPadding = 1;
// The width is fixed and only the height grows with the glyphs.
const int kAtlasWidth = 256;

// Releases FreeType on every return path of BakeFont, including those where one or both handles
// are still null. The face must go first, since closing the library also destroys the faces it
// owns.
struct FreeTypeFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// Holds its own copy of the pixels because FreeType reuses the face's one glyph slot at the next
// load. left and top are the bitmap's offsets from the pen and up from the baseline; atlasX and
// atlasY count from the atlas's top left.
struct RenderedGlyph
{
    int character;
    int left, top, width, rows;
    float advance;
    std::vector<UInt8> coverage;
    int atlasX = 0, atlasY = 0;
};

// A value that is already a power of two is kept: 256 gives 256 and 257 gives 512.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value)
        result *= 2;
    return result;
}
}

std::vector<int> BakedCharacters()
{
    std::vector<int> characters;
    // The gap from 127 to 159 leaves out control codes. That makes 95 + 96 = 191 characters in
    // ascending order, which is also the packing order.
    for (int c = 32; c < 127; ++c)
        characters.push_back(c);
    for (int c = 160; c < 256; ++c)
        characters.push_back(c);
    return characters;
}

bool BakeFont(const std::string& fontFile, int pixelSize, BakedFont& baked, std::string& error)
{
    baked = BakedFont();
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0)
    {
        error = "cannot start FreeType to bake " + fontFile;
        return false;
    }
    if (FT_New_Face(ft.library, fontFile.c_str(), 0, &ft.face) != 0)
    {
        error = "cannot read the font " + fontFile;
        return false;
    }
    // The sign is tested before the cast, which would turn a negative size into a huge one. A
    // width of 0 tells FreeType to use the height for both.
    if (pixelSize <= 0 || FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixelSize)) != 0)
    {
        error = "the font " + fontFile + " has no size of " + std::to_string(pixelSize) + " pixels";
        return false;
    }
    // FreeType gives these in 64ths of a pixel. The ascender is kept whole so that glyph
    // rectangles stay on whole pixels.
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    const int ascender = int(metrics.ascender / 64);
    baked.lineSpacing = float(metrics.height) / 64.0f;

    std::vector<RenderedGlyph> glyphs;
    for (int c : BakedCharacters())
    {
        // Index 0 is the font's missing-glyph shape, so such characters are left out rather than
        // baked as boxes.
        const FT_UInt index = FT_Get_Char_Index(ft.face, FT_ULong(c));
        if (index == 0 || FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // A space has no rows but is kept for its advance.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
            continue;
        RenderedGlyph glyph;
        glyph.character = c;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        glyph.advance = float(slot->advance.x) / 64.0f;
        // Rows are packed tightly here, while the source steps by its pitch, which can be wider
        // than the glyph.
        glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
        for (int y = 0; y < glyph.rows; ++y)
            std::memcpy(&glyph.coverage[size_t(y) * size_t(glyph.width)], bitmap.buffer + long(y) * bitmap.pitch, size_t(glyph.width));
        glyphs.push_back(std::move(glyph));
    }
    if (glyphs.empty())
    {
        error = "the font " + fontFile + " has none of the characters to bake";
        return false;
    }

    // Shelves from the atlas's top down, in character order; the height is the next power of two.
    int x = kPadding, shelfTop = kPadding, shelfHeight = 0;
    for (RenderedGlyph& glyph : glyphs)
    {
        // With x at 240, a glyph 16 wide needs 257 columns and starts a new shelf. If the old
        // shelf began at 1 and its tallest glyph had 14 rows, the new one begins at 16.
        if (x + glyph.width + kPadding > kAtlasWidth)
        {
            x = kPadding;
            shelfTop += shelfHeight + kPadding;
            shelfHeight = 0;
        }
        glyph.atlasX = x;
        glyph.atlasY = shelfTop;
        x += glyph.width + kPadding;
        shelfHeight = std::max(shelfHeight, glyph.rows);
    }
    baked.atlasWidth = kAtlasWidth;
    // The last shelf was never closed, so its height is added here: 101 + 14 + 1 = 116 gives 128.
    baked.atlasHeight = NextPowerOfTwo(shelfTop + shelfHeight + kPadding);
    baked.atlas.assign(size_t(baked.atlasWidth) * size_t(baked.atlasHeight), 0);

    const float texelWidth = 1.0f / float(baked.atlasWidth), texelHeight = 1.0f / float(baked.atlasHeight);
    for (const RenderedGlyph& glyph : glyphs)
    {
        // Bitmap rows run top down; the texture's rows run bottom up.
        for (int row = 0; row < glyph.rows; ++row)
        {
            // In an atlas 128 high, a glyph of 10 rows at atlasY 16 fills rows 111 down to 102.
            const int atlasRow = baked.atlasHeight - 1 - (glyph.atlasY + row);
            std::memcpy(&baked.atlas[size_t(atlasRow) * size_t(baked.atlasWidth) + size_t(glyph.atlasX)],
                &glyph.coverage[size_t(row) * size_t(glyph.width)], size_t(glyph.width));
        }
        // With an ascender of 16, a glyph with top 12 and 12 rows starts at y -4 and has height
        // -12, so it ends at -16, on the baseline.
        Font::CharacterInfo info;
        info.index = glyph.character;
        // The pen stands at the line's top; the glyph hangs from the baseline one ascender below.
        info.vert = Rectf(float(glyph.left), float(glyph.top - ascender), float(glyph.width), -float(glyph.rows));
        // The same row the copy above reached last, 102 in a 128-high atlas for 10 rows at 16, so
        // the texture rectangle and the pixels agree.
        const int bottomRow = baked.atlasHeight - (glyph.atlasY + glyph.rows);
        info.uv = Rectf(float(glyph.atlasX) * texelWidth, float(bottomRow) * texelHeight, float(glyph.width) * texelWidth,
            float(glyph.rows) * texelHeight);
        info.width = glyph.advance;
        baked.glyphs.push_back(info);
    }

    if (FT_HAS_KERNING(ft.face))
    {
        for (const RenderedGlyph& first : glyphs)
        {
            // Kerning is looked up by glyph index, but stored under character codes. Order
            // matters, so each pair is tried both ways, and only nonzero values are stored.
            const FT_UInt left = FT_Get_Char_Index(ft.face, FT_ULong(first.character));
            for (const RenderedGlyph& second : glyphs)
            {
                FT_Vector delta;
                const FT_UInt right = FT_Get_Char_Index(ft.face, FT_ULong(second.character));
                if (FT_Get_Kerning(ft.face, left, right, FT_KERNING_UNFITTED, &delta) == 0 && delta.x != 0)
                    baked.kerning[Font::KerningPair(UInt16(first.character), UInt16(second.character))] = float(delta.x) / 64.0f;
            }
        }
    }
    return true;
}

Font* NewBakedFont(const BakedFont& baked, const std::string& name)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    font->SetName(name);
    font->SetGridFont(false);
    font->SetAsciiStartOffset(0);
    font->SetLineSpacing(baked.lineSpacing);
    // The glyphs and kerning are set before AwakeFromLoad, so the font wakes with its data in
    // place.
    font->GetCharacterRects() = baked.glyphs;
    font->GetKerningValues() = baked.kerning;
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return font;
}
