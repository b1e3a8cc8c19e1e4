/*
 * Turns arbitrary bytes into a font through its stored read, then queries, lays out and rewrites
 * that font, checking each result. ReadFontInput handles one input: its first byte carries the
 * options and the rest is the stream. CheckCharacters covers the per-character answers, while the
 * layout and round-trip checks are left to the shared fuzz helpers. FontSeeds makes starting
 * inputs from valid fonts, passing options in the same bit layout that ReadFontInput unpacks.
 */
#include "Tests/Filters/Support/FontReadFuzzTarget.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Graphics/Texture.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Filters/Support/TextLayoutFuzzTarget.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/StoredObjectFuzz.h"
#include "Tools/DataBuilder/FontBaker.h"

#include <cmath>

namespace FontReadFuzz
{
namespace
{
const char* const kTarget = "fuzz_font_read";
// A mask, whereas kCaseShift counts positions: mode 20 (binary 10100) turns pixel correction on
// and gives case conversion 2.
const int kPixelCorrectBit = 4;
const int kCaseShift = 3;

#define FontCheck(condition) FuzzCheckAt(condition, kTarget, #condition)

bool IsFinite(const Rectf& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// Every character the layout can be handed: ASCII, Latin-1, a few beyond, and the ends of UTF-16.
const std::string& EveryKindOfCharacter()
{
    // Built on the first call and kept, so repeated inputs don't pay for the encoding again.
    static const std::string text = [] {
        std::string utf8;
        for (int c = 1; c < 0x80; ++c)
            utf8 += char(c);
        for (int c : {0xA0, 0xE9, 0xFF, 0x100, 0x20AC, 0x7FFF, 0xFFFD})
        {
            // Two bytes suffice below 0x800: 0xE9 becomes C3 A9. The larger values listed need
            // three, so 0x20AC becomes E2 82 AC; none needs four.
            if (c < 0x800)
            {
                utf8 += char(0xC0 | (c >> 6));
                utf8 += char(0x80 | (c & 0x3F));
            }
            else
            {
                utf8 += char(0xE0 | (c >> 12));
                utf8 += char(0x80 | ((c >> 6) & 0x3F));
                utf8 += char(0x80 | (c & 0x3F));
            }
        }
        return utf8 + "\n\tW a\n";
    }();
    return text;
}

void CheckCharacters(const Font& font)
{
    // Visits every code below 0x200, then strides by 0x3FF from 0x200 up to 0xFDC1, so the casts
    // to UInt16 below lose nothing.
    for (int c = 0; c < 0x10000; c += c < 0x200 ? 1 : 0x3FF)
    {
        Rectf vert, uv;
        font.GetCharacterRenderInfo(c, vert, uv);
        FontCheck(IsFinite(vert) && IsFinite(uv));
        FontCheck(std::isfinite(font.GetCharacterWidth(c)));
        // A grid font's cells all lie inside its texture, but for rounding.
        const float slack = 1e-4f;
        // Only characters the font has are held to the texture bounds; the finite checks above
        // apply to missing ones too.
        if (font.IsGridFont() && font.HasCharacter(c))
            FontCheck(uv.x >= -slack && uv.y >= -slack && uv.x + uv.width <= 1.0f + slack && uv.y + uv.height <= 1.0f + slack);
        float kerning = 0.0f;
        if (font.GetKerningValue(UInt16(c), UInt16('a'), kerning))
            FontCheck(std::isfinite(kerning));
    }
    FontCheck(std::isfinite(font.GetTabWidth()) && std::isfinite(font.GetLineSpacing()) && std::isfinite(font.GetKerning()));
}

// Consumes the font: it is destroyed once its seeds are stored, so anything still needed from it
// must be fetched before the call.
void AddFont(std::vector<std::vector<uint8_t>>& seeds, Font* font, int bits)
{
    StoredObjectFuzz::AddSeeds(seeds, *font, bits);
    DestroyObject(font);
}
}

void ReadFontInput(const uint8_t* data, size_t size)
{
    // The option byte is read unconditionally below, so an empty input has to stop here. An input
    // of one byte is valid and gives an empty stream.
    if (size == 0)
        return;
    EnsureEngineClassesRegistered();
    const int mode = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    // Refusals log; nothing else is checked of them.
    LogCapture quiet;

    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    StoredObjectFuzz::Read(*font, mode, bytes);
    font->AwakeFromLoad(kDidLoadFromDisk);
    CheckCharacters(*font);
    const float scale = font->GetPixelScale();
    FontCheck(std::isfinite(scale) && scale > 0.0f);

    TextMeshGenerator generator;
    generator.SetFont(font);
    generator.SetText(EveryKindOfCharacter());
    generator.LimitToIndexRange();
    generator.SetPixelCorrect((mode & kPixelCorrectBit) != 0);
    // The mask keeps two bits, so conversions 0 to 3 can all be reached and higher bits of the
    // byte are ignored.
    generator.SetConvertCase((mode >> kCaseShift) & 3);
    TextLayoutFuzz::CheckLayout(generator, kTarget);

    // What was kept writes and reads back to the same stream.
    FontCheck(StoredObjectFuzz::RoundTrips(*font));
    DestroyObject(font);
}

std::vector<std::vector<uint8_t>> FontSeeds(const std::vector<std::vector<uint8_t>>& assetFiles)
{
    EnsureEngineClassesRegistered();
    std::vector<std::vector<uint8_t>> seeds;
    AddFont(seeds, FontTest::NewGridFont("Grid"), 0);
    AddFont(seeds, FontTest::NewGridFont("Offset", -5, 4, 3), 1 << kCaseShift);
    AddFont(seeds, FontTest::NewLayoutFont("Rectangles"), kPixelCorrectBit);
    Font* blocks = FontTest::NewBlockLetterFont("Blocks");
    // Fetched before AddFont destroys the font, because the texture is a separate object that has
    // to be destroyed on its own.
    Object* texture = blocks->GetTexture();
    AddFont(seeds, blocks, kPixelCorrectBit | 2 << kCaseShift);
    DestroyObject(texture);
    BakedFont baked;
    std::string error;
    // A failed bake just leaves this seed out; the remaining ones are still collected.
    if (BakeFont(kBuiltinFontSourceFile, kBuiltinFontPixelSize, baked, error))
        AddFont(seeds, NewBakedFont(baked, "Baked"), kPixelCorrectBit);
    for (const std::vector<uint8_t>& file : assetFiles)
        StoredObjectFuzz::AddSeedsFromAssetFile(seeds, file, ClassID(Font));
    return seeds;
}
}

#undef FontCheck
