#pragma once
// The text layout as a fuzz target, shared by the fuzz program and the test that replays its
// kept inputs: any settings and any UTF-8 laid out with the tiny fonts the font tests build and
// with the built-in font as the data builder bakes it, directly and as a text mesh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TextMeshGenerator;

namespace TextLayoutFuzz
{
// The settings that lead every input, before its text.
struct Settings
{
    // 0 the grid font, 1 the rectangle font, 2 the baked font; other values wrap around.
    uint8_t font;
    int8_t anchor;
    int8_t alignment;
    // Bit 0 pixel-correct, bits 1-2 the clip mode, bits 3-4 the case conversion.
    uint8_t flags;
    float characterSize;
    float lineSpacing;
    float tabSize;
    float extraSpacing;
    float clipWidth;
    float clipHeight;
    float offsetZ;
};
const size_t kSettingsSize = 4 + 7 * sizeof(float);

// Lays the input out; the layout must stay within four vertices and six indices per UTF-16
// unit, in whole quads, with every index naming a vertex written (aborts otherwise, so the
// fuzzer reports it).
void LayOutTextInput(const uint8_t* data, size_t size);

// Checks a generator's layout by the rules above; aborts naming the target when one is broken.
void CheckLayout(const TextMeshGenerator& generator, const char* target);

// An input of the settings and the text.
std::vector<uint8_t> MakeInput(const Settings& settings, const std::string& text);

// Inputs over every font, anchor, alignment, tabs, line feeds, clipping and multi-byte text.
std::vector<std::vector<uint8_t>> TextLayoutSeeds();
}
