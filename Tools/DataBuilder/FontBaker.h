#pragma once
// Bakes a TrueType font at one pixel size into what the engine draws text with: the glyphs of
// ASCII and Latin-1 in an 8-bit alpha atlas, each with its pixel rectangle, texture rectangle and
// advance, and the font's kerning pairs. The engine never rasterises; only this tool reads the
// font file, through FreeType.
#include "Runtime/Filters/Misc/Font.h"

#include <string>
#include <vector>

// Where the data builder finds the face it bakes into the built-in font (Debian's
// fonts-dejavu-core).
extern const char* const kBuiltinFontSourceFile;
// The pixel size of the built-in font.
const int kBuiltinFontPixelSize = 16;

struct BakedFont
{
    int atlasWidth = 0;
    int atlasHeight = 0;
    // One byte of coverage per texel, the texture's bottom row first.
    std::vector<UInt8> atlas;
    // One glyph per character, indexed by its code: pixel quads relative to the pen at the top of
    // the line, y up; texture rectangles from the atlas's bottom left; advances in pixels.
    std::vector<Font::CharacterInfo> glyphs;
    // Extra advance between two characters, in pixels, unrounded.
    Font::KerningValues kerning;
    // From one line's top to the next one's.
    float lineSpacing = 0.0f;
};

// The characters baked: printable ASCII and printable Latin-1.
std::vector<int> BakedCharacters();

// Renders the face's glyphs of BakedCharacters() at the pixel size. False with a message naming
// the file when it cannot be read or has none of the characters.
bool BakeFont(const std::string& fontFile, int pixelSize, BakedFont& font, std::string& error);

// A rectangle font of the baked glyphs and kerning, named and awoken; no texture yet.
Font* NewBakedFont(const BakedFont& baked, const std::string& name);
