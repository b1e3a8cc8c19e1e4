/*
 * Turns raw bytes into text layouts and aborts when a layout breaks its rules. An input is a fixed
 * block of settings followed by text; ReadSettings decodes the block and MakeInput writes the same
 * format for seeds and tests. LayOutTextInput runs each input twice, through a bare generator
 * examined by CheckLayout and through a TextMesh whose mesh is held to broader limits. The only
 * state kept between inputs is the font cache in KeptFont.
 */
#include "Tests/Filters/Support/TextLayoutFuzzTarget.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/DataBuilder/FontBaker.h"

#include <cstring>

namespace TextLayoutFuzz
{
namespace
{
const char* const kTarget = "fuzz_text_layout";

// The fonts live as long as the process; a world torn down in between makes them again.
Font* KeptFont(int which)
{
    // By identifier, to see whether a font is still alive; by pointer too, which keeps it
    // reachable for the leak checker at exit (a plain array, which no destructor empties first).
    static int s_FontIDs[3];
    static Font* s_Fonts[3];
    // The stored pointer is only compared, not followed, until the identifier is seen to lead to
    // the same object. After a world is torn down the lookup no longer matches, and the font is
    // made again.
    if (s_Fonts[which] != nullptr && Object::IDToPointer(s_FontIDs[which]) == s_Fonts[which])
        return s_Fonts[which];
    Font* font = nullptr;
    if (which == 0)
        font = FontTest::NewGridFont("Fuzz Grid");
    else if (which == 1)
        font = FontTest::NewLayoutFont("Fuzz Rectangles");
    else
    {
        // When baking fails, the rectangle font is returned from its own slot and slot 2 is left
        // as it was, so the next request for font 2 tries to bake again.
        BakedFont baked;
        std::string error;
        // Without the face on this machine the rectangle font stands in.
        if (!BakeFont(kBuiltinFontSourceFile, kBuiltinFontPixelSize, baked, error))
            return KeptFont(1);
        font = NewBakedFont(baked, "Fuzz Baked");
    }
    s_FontIDs[which] = font->GetInstanceID();
    s_Fonts[which] = font;
    return font;
}

float ReadFloat(const uint8_t* data)
{
    // Copied bytewise because input bytes need not be aligned for a float. Every bit pattern is
    // let through, NaN and infinities included.
    float value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// Writes the machine's own byte order, which is what ReadFloat expects.
void WriteFloat(std::vector<uint8_t>& out, float value)
{
    uint8_t bytes[sizeof(float)];
    std::memcpy(bytes, &value, sizeof(value));
    out.insert(out.end(), bytes, bytes + sizeof(bytes));
}

// Reads four single bytes, then seven floats at offsets 4 to 28, 32 bytes in all. The caller must
// have checked the size. The order has to match MakeInput, or kept inputs change meaning. Anchor
// and alignment are signed: a byte of 0xFF becomes -1.
Settings ReadSettings(const uint8_t* data)
{
    Settings settings;
    settings.font = data[0];
    settings.anchor = int8_t(data[1]);
    settings.alignment = int8_t(data[2]);
    settings.flags = data[3];
    const uint8_t* floats = data + 4;
    settings.characterSize = ReadFloat(floats);
    settings.lineSpacing = ReadFloat(floats + 4);
    settings.tabSize = ReadFloat(floats + 8);
    settings.extraSpacing = ReadFloat(floats + 12);
    settings.clipWidth = ReadFloat(floats + 16);
    settings.clipHeight = ReadFloat(floats + 20);
    settings.offsetZ = ReadFloat(floats + 24);
    return settings;
}
}

void CheckLayout(const TextMeshGenerator& generator, const char* target)
{
    // Room for the worst case of one quad a unit: three units get 12 vertices and 18 indices.
    const size_t units = size_t(generator.GetTextLength());
    std::vector<TextMeshGenerator::Vertex> vertices(units * 4);
    std::vector<UInt16> indices(units * 6);
    // Starting at -1 makes the checks below fail if Generate leaves a count unset.
    int vertexCount = -1, indexCount = -1;
    AABB bounds;
    generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    FuzzCheckAt(vertexCount >= 0 && size_t(vertexCount) <= units * 4, target, "at most four vertices a unit");
    FuzzCheckAt(indexCount >= 0 && size_t(indexCount) <= units * 6, target, "at most six indices a unit");
    FuzzCheckAt(vertexCount % 4 == 0 && indexCount % 6 == 0, target, "whole quads");
    for (int i = 0; i < indexCount; ++i)
        FuzzCheckAt(indices[size_t(i)] < vertexCount, target, "every index names a vertex written");
    AABB measured;
    generator.CalculateBoundingBox(measured);
    // Compared as bytes, so NaN bounds that extreme settings may produce still match when both
    // calculations give the same bits; a float comparison would reject them.
    FuzzCheckAt(std::memcmp(&measured, &bounds, sizeof(AABB)) == 0, target, "the measured bounds are the laid-out ones");
}

void LayOutTextInput(const uint8_t* data, size_t size)
{
    // Too short to hold the settings is not a failure, as a fuzzer tries any length. Exactly 32
    // bytes is a valid input with an empty text.
    if (size < kSettingsSize)
        return;
    EnsureMessageHandlersBuilt();
    const Settings settings = ReadSettings(data);
    // Built with an explicit length, so zero bytes stay in the text instead of ending it. Nothing
    // checks here that the bytes are valid UTF-8.
    const std::string text(reinterpret_cast<const char*>(data + kSettingsSize), size - kSettingsSize);
    Font* font = KeptFont(settings.font % 3);
    // Lines that refuse a text or a font are expected; nothing else is checked of them.
    LogCapture quiet;

    TextMeshGenerator generator;
    generator.SetFont(font);
    generator.SetText(text);
    // Has to come before CheckLayout, which sizes its buffers from the text length and holds the
    // indices in 16 bits.
    generator.LimitToIndexRange();
    generator.SetAnchor(settings.anchor);
    generator.SetAlignment(settings.alignment);
    generator.SetPixelCorrect((settings.flags & 1) != 0);
    // Flags of 13, binary 01101, mean pixel-correct, clip mode 2 and case conversion 1. Bits 5 to
    // 7 are ignored.
    generator.SetClipMode((settings.flags >> 1) & 3);
    generator.SetConvertCase((settings.flags >> 3) & 3);
    generator.SetCharacterSize(settings.characterSize);
    generator.SetLineSpacing(settings.lineSpacing);
    generator.SetTabSize(settings.tabSize);
    generator.SetExtraSpacing(settings.extraSpacing);
    generator.SetClipRect(Rectf(0.0f, 0.0f, settings.clipWidth, settings.clipHeight));
    generator.SetOffsetZ(settings.offsetZ);
    CheckLayout(generator, kTarget);

    // The same as a text mesh, whose mesh must hold what the layout wrote.
    TextMesh* textMesh = static_cast<TextMesh*>(Object::Produce(ClassID(TextMesh)));
    textMesh->Reset();
    textMesh->SetFont(font);
    textMesh->SetAnchor(settings.anchor);
    textMesh->SetAlignment(settings.alignment);
    textMesh->SetCharacterSize(settings.characterSize);
    textMesh->SetLineSpacing(settings.lineSpacing);
    textMesh->SetTabSize(settings.tabSize);
    textMesh->SetOffsetZ(settings.offsetZ);
    textMesh->SetText(text);
    const Mesh* mesh = textMesh->GetMesh();
    // The flags, extra spacing and clip rectangle are not passed to the text mesh, so its mesh is
    // held to general limits and not compared with the vertices laid out above.
    FuzzCheckAt(mesh->GetVertexCount() <= 4u * TextMeshGenerator::kMaxCharacters, kTarget, "a text mesh stays within one draw");
    FuzzCheckAt(mesh->GetSubMeshCount() == 1, kTarget, "a text mesh has one submesh");
    // One process runs many inputs, so each must destroy its text mesh; the font stays for the
    // next. The mesh pointer is not used past this point.
    DestroyObject(textMesh);
}

std::vector<uint8_t> MakeInput(const Settings& settings, const std::string& text)
{
    std::vector<uint8_t> out = {settings.font, uint8_t(settings.anchor), uint8_t(settings.alignment), settings.flags};
    for (float value : {settings.characterSize, settings.lineSpacing, settings.tabSize, settings.extraSpacing, settings.clipWidth,
             settings.clipHeight, settings.offsetZ})
        WriteFloat(out, value);
    // The text carries no length or terminator: whatever follows the settings is text.
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::vector<std::vector<uint8_t>> TextLayoutSeeds()
{
    const Settings plain = {0, 0, 0, 0, 1.0f, 1.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::vector<uint8_t>> seeds;
    const char* const texts[] = {"", "HALVO", "ab\ncd\n", "a\tb\tc\n\tW", "  a  b  ", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xFF\xFE broken"};
    for (uint8_t font = 0; font < 3; ++font)
    {
        // Six anchors from -1 to 9 for each of three fonts give 18 seeds. Both ends lie outside
        // the 0 to 8 of a three by three grid of anchors.
        for (int anchor = -1; anchor <= 9; anchor += 2)
        {
            Settings settings = plain;
            settings.font = font;
            settings.anchor = int8_t(anchor);
            settings.alignment = int8_t((anchor + 1) % 4);
            // Reuses the anchor as flag bits: -1 becomes 31, which sets every flag field to its
            // maximum, while 5 means pixel-correct with clip mode 2.
            settings.flags = uint8_t(anchor & 0x1F);
            settings.characterSize = font == 1 ? 0.1f : 1.0f;
            // Runs from 1 to 11, so the seeds keep a positive tab size even at anchor -1.
            settings.tabSize = 2.0f + float(anchor);
            settings.clipWidth = 3.0f;
            settings.clipHeight = 2.0f;
            seeds.push_back(MakeInput(settings, texts[size_t(anchor + 1) % (sizeof(texts) / sizeof(texts[0]))]));
        }
    }
    return seeds;
}
}
