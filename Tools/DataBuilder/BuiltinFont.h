#pragma once
// The built-in font every user of text falls back to: DejaVu Sans Bold baked at one pixel size
// under the resource name "Arial Rounded Bold.ttf", with its glyph texture, its material and the
// shader that material draws with.
#include <string>

class DataFolderBuilder;
class Font;

// The file IDs the built-in resource table reserves for them.
enum
{
    kBuiltinFontMaterialFileID = 10100,
    kBuiltinFontShaderFileID = 10101,
    kBuiltinFontFileID = 10102,
    kBuiltinFontTextureFileID = 10103,
};

// The text of "Font.shader": glyph coverage from the texture's alpha, tinted by "_Color".
extern const char* const kFontShaderSource;

// Bakes the font and adds the four objects to the built-in resources, handing the font out when
// asked. False with a message when the font file cannot be baked.
bool AddBuiltinFont(DataFolderBuilder& builder, const std::string& fontFile, std::string& error, Font** made = nullptr);
