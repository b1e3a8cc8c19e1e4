// Fonts: glyph lookup for grid and rectangle fonts, advances, kerning and their stored form.
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>

using FontTest::NewGridFont;

// Objects handed to Keep belong to the fixture, which destroys them after the test body in the
// order they were added. An object that a test destroys itself must stay out of Keep, or TearDown
// would destroy it a second time; this holds for the source and loaded fonts of the file tests.
class FontTests : public testing::Test
{
protected:
    void SetUp() override { EnsureMessageHandlersBuilt(); }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    // A produced font starts with its grid flag on and Reset leaves that flag alone, so it is
    // switched off by hand. No glyph is filed yet: a test fills GetCharacterRects and then awakens
    // the font before looking glyphs up.
    Font* NewRectFont(const std::string& name)
    {
        Font* font = Keep(static_cast<Font*>(Object::Produce(ClassID(Font))));
        font->Reset();
        font->SetName(name);
        font->SetGridFont(false);
        return font;
    }

    std::vector<Object*> m_Objects;
};

namespace
{
// The default quad is 8 wide with a height of -10, negative like the -1 of a grid cell. Tests that
// need just an index and an advance leave both rectangles out.
Font::CharacterInfo Glyph(int index, float width, const Rectf& vert = Rectf(0, 0, 8, -10), const Rectf& uv = Rectf(0, 0, 0.25f, 0.25f))
{
    Font::CharacterInfo info;
    info.index = index;
    info.width = width;
    info.vert = vert;
    info.uv = uv;
    return info;
}

// Compares with gtest's float tolerance of 4 units in the last place. The text in what tells apart
// cases that fail on the same line of a loop.
void ExpectRect(const Rectf& actual, const Rectf& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
    EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
}

// Searches direct children and returns the first of that name, or null when there is none. The
// pointer leads into the node's own list, so the tree must outlive it.
const TypeTree* Child(const TypeTree& node, const std::string& name)
{
    for (const TypeTree& child : node.m_Children)
    {
        if (child.m_Name == name)
            return &child;
    }
    return nullptr;
}
}

TEST_F(FontTests, ResetGivesTheDefaultsAndLeavesTheGridFlagAsConstructed)
{
    Font* font = Keep(static_cast<Font*>(Object::Produce(ClassID(Font))));
    EXPECT_TRUE(font->IsGridFont());
    // Each value set here differs from the default expected below, so a field that Reset skipped
    // would show. The grid flag is turned off for the opposite reason: it must still be off after
    // Reset.
    font->SetKerning(3.0f);
    font->SetLineSpacing(7.0f);
    font->SetFontCount(4, 2);
    font->SetAsciiStartOffset(32);
    font->SetConvertCase(Font::kUpperCase);
    font->GetCharacterRects().push_back(Glyph(65, 9));
    font->SetGridFont(false);
    font->Reset();
    EXPECT_FLOAT_EQ(font->GetKerning(), 1.0f);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 0.1f);
    EXPECT_EQ(font->GetFontCountX(), 16);
    EXPECT_EQ(font->GetFontCountY(), 16);
    EXPECT_EQ(font->GetAsciiStartOffset(), 0);
    EXPECT_EQ(font->GetConvertCase(), 0);
    EXPECT_TRUE(font->GetCharacterRects().empty());
    EXPECT_FALSE(font->IsGridFont());
}

// A glyph number is the character minus the start offset, 32 here, and counts cells row by row.
// For 'A', 65 - 32 = 33 is column 1 of row 2 in a grid 16 wide, so u is 1/16 = 0.0625. Texture v
// grows upwards, so the cell's lower edge is 1 - 3/16 = 0.8125.
TEST_F(FontTests, GridGlyphsAreCellsCountedFromTheTopLeft)
{
    Font* font = Keep(NewGridFont("Grid"));
    const struct
    {
        int character;
        int glyph;
        Rectf uv;
    } cases[] = {
        {'A', 33, Rectf(0.0625f, 0.8125f, 0.0625f, 0.0625f)},
        {' ', 0, Rectf(0.0f, 0.9375f, 0.0625f, 0.0625f)},
        {'/', 15, Rectf(0.9375f, 0.9375f, 0.0625f, 0.0625f)},
        {32 + 255, 255, Rectf(0.9375f, 0.0f, 0.0625f, 0.0625f)},
    };
    for (const auto& c : cases)
    {
        const std::string what = "character " + std::to_string(c.character);
        EXPECT_EQ(font->GetGlyphNo(c.character), c.glyph) << what;
        Rectf vert, uv;
        font->GetCharacterRenderInfo(c.character, vert, uv);
        ExpectRect(vert, Rectf(0, 0, 1, -1), what);
        ExpectRect(uv, c.uv, what);
    }

    // A 4 by 2 grid: cells are a quarter wide and half high.
    Font* small = Keep(NewGridFont("Small", 0, 4, 2));
    Rectf vert, uv;
    small->GetCharacterRenderInfo(6, vert, uv);
    ExpectRect(uv, Rectf(0.5f, 0.0f, 0.25f, 0.5f), "glyph 6 of a 4 by 2 grid");
    // Characters before the first cell and past the last have no cell: nothing of the texture
    // outside the grid is drawn for them.
    for (int character : {-1, 8, 9, 0xFFFF})
    {
        const std::string what = "character " + std::to_string(character) + " outside a 4 by 2 grid";
        // On the first pass vert and uv still hold glyph 6, so the zeros must be written by this
        // call. The values -1 and 8 lie just either side of the valid cells 0 to 7.
        small->GetCharacterRenderInfo(character, vert, uv);
        ExpectRect(vert, Rectf(), what);
        ExpectRect(uv, Rectf(), what);
        EXPECT_FALSE(small->HasCharacter(character)) << what;
    }
}

// The start offset is 0 after Reset, so a character is its own glyph number here. The list holds
// glyphs 100 to 104 at positions 0 to 4, glyph 5 at position 5 and two entries for 300; lookups go
// by the stored index, not by position.
TEST_F(FontTests, RectangleGlyphsAreFiledByIndex)
{
    Font* font = NewRectFont("Rects");
    std::vector<Font::CharacterInfo>& rects = font->GetCharacterRects();
    for (int i = 0; i < 5; ++i)
        rects.push_back(Glyph(100 + i, 1.0f));
    // Position 5 with index -1 becomes glyph 5.
    rects.push_back(Glyph(-1, 6.0f, Rectf(1, 2, 3, -4), Rectf(0.5f, 0.25f, 0.125f, 0.0625f)));
    // A large glyph number stored twice keeps its first entry.
    rects.push_back(Glyph(300, 7.0f));
    rects.push_back(Glyph(300, 9.0f));
    font->AwakeFromLoad(kDidLoadFromDisk);

    EXPECT_EQ(font->GetCharacterRects()[5].index, 5);
    Rectf vert, uv;
    font->GetCharacterRenderInfo(5, vert, uv);
    ExpectRect(vert, Rectf(1, 2, 3, -4), "glyph 5");
    ExpectRect(uv, Rectf(0.5f, 0.25f, 0.125f, 0.0625f), "glyph 5");
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(5), 6.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(300), 7.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(104), 1.0f);

    // Missing glyphs, large and small, give zero rectangles and no advance.
    for (int missing : {301, 6, 65535})
    {
        // Position 6 holds glyph 300, so asking for 6 also shows that a position stands in for an
        // index only when the stored index is -1.
        font->GetCharacterRenderInfo(missing, vert, uv);
        ExpectRect(vert, Rectf(), "missing " + std::to_string(missing));
        ExpectRect(uv, Rectf(), "missing " + std::to_string(missing));
        EXPECT_EQ(font->GetCharacterWidth(missing), 0.0f) << missing;
    }

    // Caching again starts from clean tables.
    rects.erase(rects.begin() + 6);
    // The erased entry is the first 300, with advance 7. If the old table survived, the rule that
    // the first entry wins would keep answering 7 instead of the 9 now left in the list.
    font->CacheRects();
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(300), 9.0f);
}

// With offset 32 the space is glyph 0 and 'A' is glyph 33, while the tab gives 9 - 32 = -23. A
// negative number must end as a missing glyph and not as an index into a table.
TEST_F(FontTests, CharactersBelowTheStartOffsetHaveNoGlyph)
{
    Font* font = NewRectFont("Offset");
    font->SetAsciiStartOffset(32);
    font->GetCharacterRects().push_back(Glyph(0, 4.0f));
    font->GetCharacterRects().push_back(Glyph(33, 8.0f, Rectf(0, 0, 8, -10)));
    font->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(' '), 4.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('A'), 8.0f);
    Rectf vert(1, 1, 1, 1), uv(1, 1, 1, 1);
    font->GetCharacterRenderInfo('\t', vert, uv);
    ExpectRect(vert, Rectf(), "tab below the offset");
    ExpectRect(uv, Rectf(), "tab below the offset");
    EXPECT_EQ(font->GetCharacterWidth('\t'), 0.0f);
    EXPECT_FALSE(font->HasCharacter('\t'));
}

// The offset is 0, so the expected glyph is the converted character itself. 0x161 has the low byte
// 0x61, 'a', and becomes 'A'; 0xE9 is 233, which as a signed byte is 233 - 256 = -23. Without
// conversion the whole number passes, so 0x141 stays as it is. Mode 3 acts like no conversion.
TEST_F(FontTests, CaseConversionReadsTheLowByteAndChangesAsciiLettersOnly)
{
    Font* font = Keep(NewGridFont("Case", 0));
    const struct
    {
        int mode;
        int character;
        int glyph;
    } cases[] = {
        {Font::kNoCaseConversion, 'a', 'a'},
        {Font::kNoCaseConversion, 0x141, 0x141},
        {Font::kUpperCase, 'a', 'A'},
        {Font::kUpperCase, 'z', 'Z'},
        {Font::kUpperCase, 'A', 'A'},
        {Font::kUpperCase, '1', '1'},
        // Only the low byte counts, read as a signed character.
        {Font::kUpperCase, 0x161, 'A'},
        {Font::kUpperCase, 0xE9, -23},
        {Font::kLowerCase, 'Q', 'q'},
        {Font::kLowerCase, 'q', 'q'},
        {Font::kLowerCase, 0x15A, 'z'},
        {3, 'a', 'a'},
    };
    for (const auto& c : cases)
    {
        font->SetConvertCase(c.mode);
        EXPECT_EQ(font->GetGlyphNo(c.character), c.glyph) << "mode " << c.mode << " character " << c.character;
    }
    font->SetConvertCase(Font::kUpperCase);
    Rectf upperVert, upperUV, lowerVert, lowerUV;
    font->GetCharacterRenderInfo('a', lowerVert, lowerUV);
    font->GetCharacterRenderInfo('A', upperVert, upperUV);
    ExpectRect(lowerUV, upperUV, "'a' draws the glyph of 'A'");
}

TEST_F(FontTests, AdvancesComeFromKerningTablesTimesTheMultiplier)
{
    // Grid: per-character values keyed by character minus the start offset.
    Font* grid = Keep(static_cast<Font*>(Object::Produce(ClassID(Font))));
    grid->Reset();
    // The tab is character 9, so an offset of 8 keeps it inside the font as number 1; an offset of
    // 32 would put it before the first character.
    grid->SetAsciiStartOffset(8);
    grid->SetKerning(2.0f);
    // The advance is the listed value times the multiplier 2: 'i' gives 0.25 * 2 = 0.5 from its
    // first entry, where the second would give 1.5. The space has no entry and gets 2, which tells
    // it apart from the tab's 3 * 2 = 6.
    grid->GetPerCharacterKerning() = {{'\t', 3.0f}, {'i', 0.25f}, {'i', 0.75f}, {'W', 1.5f}};
    grid->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(grid->GetCharacterWidth('i'), 0.5f) << "the first entry of a character wins";
    EXPECT_FLOAT_EQ(grid->GetCharacterWidth('W'), 3.0f);
    EXPECT_FLOAT_EQ(grid->GetCharacterWidth('x'), 2.0f) << "no value: the multiplier alone";
    EXPECT_FLOAT_EQ(grid->GetCharacterWidth(' '), 2.0f);
    EXPECT_FLOAT_EQ(grid->GetTabWidth(), 6.0f) << "a grid font's tab unit is character 9";

    // Rectangle: the glyph's own width; the tab unit is the space.
    Font* rects = NewRectFont("Rects");
    rects->SetKerning(0.5f);
    rects->GetCharacterRects() = {Glyph(' ', 6.0f), Glyph('\t', 100.0f), Glyph('W', 20.0f)};
    rects->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(rects->GetCharacterWidth('W'), 10.0f);
    EXPECT_FLOAT_EQ(rects->GetTabWidth(), 3.0f);
}

// A grid answers by counting: 4 by 2 cells from 32 cover characters 32 to 39. A rectangle font
// answers from its glyphs, and a small glyph of width 0, such as 'B', counts as missing.
TEST_F(FontTests, HasCharacterFollowsTheGridSizeOrTheGlyphTables)
{
    Font* grid = Keep(NewGridFont("Grid", 32, 4, 2));
    Font* rects = NewRectFont("Rects");
    rects->GetCharacterRects() = {Glyph('A', 8.0f), Glyph('B', 0.0f), Glyph(0x2022, 0.0f)};
    rects->AwakeFromLoad(kDidLoadFromDisk);
    const struct
    {
        Font* font;
        int character;
        bool has;
    } cases[] = {
        {grid, 32, true},
        {grid, 39, true},
        {grid, 40, false},
        {grid, 31, false},
        {rects, 'A', true},
        {rects, 'B', false},
        {rects, 'C', false},
        // Large glyphs count when they exist, whatever their width.
        {rects, 0x2022, true},
        {rects, 0x2023, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.font->HasCharacter(c.character), c.has) << c.font->GetName() << " " << c.character;
}

TEST_F(FontTests, WithoutATextureThePixelScaleIsOneAndTheFontSaysSo)
{
    Font* font = Keep(NewGridFont("Bare"));
    LogCapture log;
    EXPECT_FLOAT_EQ(font->GetPixelScale(), 1.0f);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Unable to find texture for font");
    EXPECT_EQ(log.Reports()[0].mode, 1);
    EXPECT_EQ(log.Reports()[0].context, font);

    // A reference to something that is not a texture is no texture either.
    Mesh* mesh = Keep(static_cast<Mesh*>(Object::Produce(ClassID(Mesh))));
    // FromInstanceID takes a bare number, so a texture reference can be made to name a mesh. The
    // mismatch comes out when GetTexture resolves it, and yields null.
    font->SetTexture(PPtr<Texture>::FromInstanceID(mesh->GetInstanceID()));
    EXPECT_EQ(font->GetTexture(), nullptr);
    EXPECT_FLOAT_EQ(font->GetPixelScale(), 1.0f);
}

// The scale is 1 divided by the cell width in whole pixels. 256 / 16 gives 16 and so 1/16; 100 /
// 16 is cut from 6.25 to 6 and gives 1/6; 8 / 16 is cut to 0, which cannot be divided by, so 1 is
// used. A font without a grid also gets 1.
TEST_F(FontTests, ThePixelScaleOfAGridFontIsOneOverItsCellWidth)
{
    const struct
    {
        bool grid;
        int textureWidth;
        int countX;
        float scale;
    } cases[] = {
        {true, 256, 16, 1.0f / 16.0f},
        {true, 100, 16, 1.0f / 6.0f},
        // Cells under a pixel wide say nothing about pixels: one unit stays one pixel.
        {true, 8, 16, 1.0f},
        {false, 256, 16, 1.0f},
    };
    for (const auto& c : cases)
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
        ASSERT_TRUE(texture->InitTexture(c.textureWidth, 4, kTexFormatAlpha8, false));
        Font* font = Keep(NewGridFont("Scaled", 32, c.countX, 16));
        font->SetGridFont(c.grid);
        font->SetTexture(texture);
        LogCapture log;
        EXPECT_FLOAT_EQ(font->GetPixelScale(), c.scale) << c.textureWidth << " " << c.grid;
        EXPECT_EQ(log.Count(), 0u);
    }

    // Without a texture of its own the font takes its material's main texture.
    Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    ASSERT_TRUE(texture->InitTexture(128, 4, kTexFormatAlpha8, false));
    // A material keeps the textures its shader declares.
    Halvo::Material* material =
        Keep(Halvo::Material::CreateMaterial("Shader \"FontTest\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { } } }", 0));
    // The shader is an object of its own, so it is registered for destruction as well, after its
    // material.
    Keep(material->GetShader());
    material->SetTexture(Varnix::FastPropertyName("_MainTex"), texture);
    Font* font = Keep(NewGridFont("ByMaterial", 32, 16, 16));
    font->SetMaterial(material);
    EXPECT_EQ(font->GetTexture(), texture);
    EXPECT_FLOAT_EQ(font->GetPixelScale(), 1.0f / 8.0f);
}

// Neither text mesh is told to use the font, yet both are rebuilt: awakening a font outside a load
// reaches live text meshes in general, not just its own users. The meshes are made before the
// font, so a rebuild during its setup would be counted too.
TEST_F(FontTests, AFontChangedAtRunTimeRebuildsEveryLiveTextMesh)
{
    TextMesh* first = Keep(static_cast<TextMesh*>(Object::Produce(ClassID(TextMesh))));
    TextMesh* second = Keep(static_cast<TextMesh*>(Object::Produce(ClassID(TextMesh))));
    Font* font = Keep(NewGridFont("Live"));
    EXPECT_EQ(first->GetRebuildCount(), 0) << "a load leaves text meshes alone";
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(first->GetRebuildCount(), 1);
    EXPECT_EQ(second->GetRebuildCount(), 1);
    font->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(first->GetRebuildCount(), 1);
}

// Pins the names, types, order and editor flags of the fields in the current layout, version 3.
// Renaming, reordering or adding a field fails here; data already stored in the earlier layout
// must then still be readable.
TEST_F(FontTests, TheStoredFormListsItsFieldsInOrderWithTheGlyphDataHidden)
{
    Font* font = Keep(NewGridFont("Tree"));
    TypeTree tree;
    GenerateTypeTree(*font, tree);
    EXPECT_EQ(tree.m_Type, "Font");
    EXPECT_EQ(tree.m_Version, 3);
    const struct
    {
        const char* name;
        const char* type;
        bool hidden;
    } fields[] = {
        {"m_Name", "string", true},
        {"m_AsciiStartOffset", "int", false},
        {"m_FontCountX", "int", false},
        {"m_FontCountY", "int", false},
        {"m_Kerning", "float", false},
        {"m_LineSpacing", "float", false},
        {"m_PerCharacterKerning", "vector", false},
        {"m_ConvertCase", "int", false},
        {"m_DefaultMaterial", "PPtr<Material>", false},
        {"m_CharacterRects", "vector", true},
        {"m_Texture", "PPtr<Texture>", true},
        {"m_KerningValues", "map", true},
        {"m_GridFont", "bool", true},
    };
    // An assertion, because the loop indexes fields by a running count and would read past the
    // array if the tree had more children.
    ASSERT_EQ(tree.m_Children.size(), std::size(fields));
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, fields[i].name);
        EXPECT_EQ(child.m_Type, fields[i].type) << child.m_Name;
        EXPECT_EQ((child.m_MetaFlag & kHideInEditorMask) != 0, fields[i].hidden) << child.m_Name;
        ++i;
    }
    // front() steps into the container's array node, and back() takes that node's last child,
    // which describes one element.
    const TypeTree& perCharacter = Child(tree, "m_PerCharacterKerning")->m_Children.front().m_Children.back();
    EXPECT_EQ(perCharacter.m_Type, "pair");
    EXPECT_EQ(Child(perCharacter, "first")->m_Type, "int");
    EXPECT_EQ(Child(perCharacter, "second")->m_Type, "float");
    const TypeTree& glyph = Child(tree, "m_CharacterRects")->m_Children.front().m_Children.back();
    EXPECT_EQ(glyph.m_Type, "CharacterInfo");
    EXPECT_EQ(glyph.m_Version, 2);
    const std::vector<std::string> glyphFields = {"index", "uv", "vert", "width"};
    ASSERT_EQ(glyph.m_Children.size(), glyphFields.size());
    for (size_t k = 0; k < glyphFields.size(); ++k)
        EXPECT_EQ(std::next(glyph.m_Children.begin(), long(k))->m_Name, glyphFields[k]);
    EXPECT_EQ(Child(glyph, "uv")->m_Type, "Rectf");
    const TypeTree& kerning = Child(tree, "m_KerningValues")->m_Children.front().m_Children.back();
    EXPECT_EQ(kerning.m_Type, "pair");
    const TypeTree* key = Child(kerning, "first");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_Type, "pair");
    EXPECT_EQ(Child(*key, "first")->m_Type, "UInt16");
    EXPECT_EQ(Child(*key, "second")->m_Type, "UInt16");
    EXPECT_EQ(Child(kerning, "second")->m_Type, "float");
}

// Writes a font to an asset file in memory, destroys it, loads it back and compares the bytes of
// the two objects. A field lost or wrongly swapped in either byte order shows as a difference, and
// the lookups at the end show that the glyph tables were built again.
TEST_F(FontTests, AFontSurvivesAnAssetFileInEitherByteOrder)
{
    for (bool bigEndian : {false, true})
    {
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
        Font* source = static_cast<Font*>(Object::Produce(ClassID(Font)));
        source->Reset();
        source->SetName("Saved");
        source->SetGridFont(false);
        source->SetAsciiStartOffset(32);
        source->SetKerning(1.25f);
        source->SetLineSpacing(18.0f);
        source->SetConvertCase(Font::kLowerCase);
        source->GetPerCharacterKerning() = {{'i', 0.5f}};
        source->GetCharacterRects() = {Glyph(-1, 5.0f), Glyph(33, 9.0f, Rectf(1, -2, 8, -11), Rectf(0.5f, 0.25f, 0.125f, 0.25f)),
            Glyph(0x1E9E - 32, 11.0f)};
        source->GetKerningValues()[Font::KerningPair('A', 'V')] = -2.5f;
        source->GetKerningValues()[Font::KerningPair(0xE9, 'x')] = 0.75f;
        // The glyph of index -1 takes its list position at awakening, as the loaded one does.
        source->AwakeFromLoad(kDidLoadFromDisk);
        const std::vector<UInt8> expected = WriteObjectToBytes(*source);
        AssetFileWriter writer("fonts", SerializedFile::kCurrentFormatVersion, bigEndian);
        writer.AddObject(*source, 4);
        const std::vector<UInt8> file = writer.Build();
        DestroyObject(source);

        ASSERT_TRUE(manager->LoadMemoryStream("fonts", file.data(), int(file.size())));
        // Opened before the lookup by file ID, because that lookup is what reads the font and
        // where a report would arise.
        LogCapture log;
        Font* loaded = dynamic_instanceID_cast<Font*>(manager->GetInstanceIDFromPathAndFileID("fonts", 4));
        ASSERT_NE(loaded, nullptr) << bigEndian;
        EXPECT_EQ(log.Count(), 0u) << bigEndian;
        EXPECT_EQ(WriteObjectToBytes(*loaded), expected) << bigEndian;
        EXPECT_EQ(loaded->GetConvertCase(), Font::kLowerCase);
        // Lower-casing would send 'A' to another glyph and cut the large character to its low byte.
        loaded->SetConvertCase(Font::kNoCaseConversion);
        EXPECT_FLOAT_EQ(loaded->GetCharacterWidth('A'), 9.0f * 1.25f) << bigEndian;
        EXPECT_FLOAT_EQ(loaded->GetCharacterWidth(0x1E9E), 11.0f * 1.25f) << bigEndian;
        float kern = 0.0f;
        EXPECT_TRUE(loaded->GetKerningValue('A', 'V', kern)) << bigEndian;
        EXPECT_FLOAT_EQ(kern, -2.5f);
        EXPECT_TRUE(loaded->GetKerningValue(0xE9, 'x', kern)) << bigEndian;
        EXPECT_FLOAT_EQ(kern, 0.75f);
        EXPECT_FALSE(loaded->GetKerningValue('V', 'A', kern)) << bigEndian;
        // The font goes before the manager it was loaded through, and both go before the next
        // round reuses the same name and file ID.
        DestroyObject(loaded);
        manager.reset();
    }
}

// KerningCompare settles both the order of the kerning map and which keys it treats as one, so a
// change to it alters the iteration order and may merge or split pairs.
TEST_F(FontTests, KerningPairsSortByTheirLowBytesAsSignedNumbers)
{
    Font::KerningCompare less;
    // 0xE9 reads as -23, so it sorts before every ASCII character.
    EXPECT_TRUE(less(Font::KerningPair(0xE9, 'a'), Font::KerningPair('A', 'a')));
    EXPECT_FALSE(less(Font::KerningPair('A', 'a'), Font::KerningPair(0xE9, 'a')));
    EXPECT_TRUE(less(Font::KerningPair('A', 0xFF), Font::KerningPair('A', 0)));
    // Only the low bytes count: two characters sharing one are the same key.
    EXPECT_FALSE(less(Font::KerningPair(0x141, 'a'), Font::KerningPair('A', 'a')));
    // False both ways round is how an ordered map sees equal keys, so setting the pair with 0x141
    // would change the value kept for 'A'.
    EXPECT_FALSE(less(Font::KerningPair('A', 'a'), Font::KerningPair(0x141, 'a')));

    Font* font = NewRectFont("Pairs");
    font->GetKerningValues()[Font::KerningPair('A', 'V')] = -1.0f;
    font->GetKerningValues()[Font::KerningPair('T', 'o')] = -2.0f;
    font->GetKerningValues()[Font::KerningPair(0xC0, 'V')] = -3.0f;
    // 0xC0 reads as 192 - 256 = -64 and comes before 65 and 84, while by plain value it would come
    // last. The key itself still reads back as 0xC0, since only the comparison narrows it.
    std::vector<int> firsts;
    for (const auto& entry : font->GetKerningValues())
        firsts.push_back(entry.first.first);
    EXPECT_EQ(firsts, (std::vector<int>{0xC0, 'A', 'T'}));
}

namespace
{
// The glyph record of the first stored layout, before it kept an advance of its own.
struct OldCharacterInfo
{
    int index = -1;
    Rectf uv;
    Rectf vert;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(index);
        TRANSFER(uv);
        TRANSFER(vert);
    }
};

// A font as the first stored layout kept it.
struct FontVersion1
{
    // The load test fills only m_CharacterRects. The other members go into the stored bytes with
    // these starting values, of which the name, the line spacing 0.25 and the grid flag are
    // checked after loading.
    std::string m_Name = "Old";
    int m_AsciiStartOffset = 32;
    int m_FontCountX = 16;
    int m_FontCountY = 16;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.25f;
    std::vector<std::pair<int, float>> m_PerCharacterKerning;
    int m_ConvertCase = 0;
    PPtr<Halvo::Material> m_DefaultMaterial;
    std::vector<OldCharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    std::map<std::pair<UInt16, UInt16>, float> m_KerningValues;
    bool m_GridFont = false;

    static const char* GetTypeString() { return "Font"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current font writes version 3. The calls below give the stored order, which is the
        // same field order as in the current layout.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
        TRANSFER(m_AsciiStartOffset);
        TRANSFER(m_FontCountX);
        TRANSFER(m_FontCountY);
        TRANSFER(m_Kerning);
        TRANSFER(m_LineSpacing);
        TRANSFER(m_PerCharacterKerning);
        TRANSFER(m_ConvertCase);
        TRANSFER(m_DefaultMaterial);
        TRANSFER(m_CharacterRects);
        TRANSFER(m_Texture);
        TRANSFER(m_KerningValues);
        TRANSFER(m_GridFont);
    }
};
}

// Version 1 data is upgraded on reading: line spacing gains 1, so 0.25 becomes 1.25, and a glyph
// stored without a width takes the width of its quad, 7 here. With offset 32, glyph 33 is 'A', and
// the multiplier 1 leaves its advance at 7.
TEST_F(FontTests, TheFirstStoredLayoutGainsALineAndGlyphsAdvanceByTheirQuad)
{
    FontVersion1 old;
    OldCharacterInfo glyph;
    glyph.index = 33;
    glyph.vert = Rectf(1, -2, 7, -9);
    glyph.uv = Rectf(0.5f, 0.5f, 0.25f, 0.25f);
    old.m_CharacterRects.push_back(glyph);
    // The tree describes the old layout and the bytes hold the values. The reader needs both,
    // because it matches stored fields to the current ones through the tree.
    const TypeTree tree = SerializeTest::BuildTree(old);
    const std::vector<UInt8> bytes = SerializeTest::WriteToBytes(old);

    Font* font = Keep(static_cast<Font*>(Object::Produce(ClassID(Font))));
    font->Reset();
    SafeReadObjectFromBytes(*font, tree, bytes);
    font->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(font->GetName(), "Old");
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 1.25f);
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('A'), 7.0f);
    ASSERT_EQ(font->GetCharacterRects().size(), 1u);
    EXPECT_FLOAT_EQ(font->GetCharacterRects()[0].width, 7.0f);

    // Current data keeps its spacing and advances as stored.
    Font* current = Keep(NewGridFont("Current"));
    current->SetLineSpacing(0.25f);
    Font* copy = Keep(static_cast<Font*>(Object::Produce(ClassID(Font))));
    TypeTree currentTree;
    GenerateTypeTree(*current, currentTree);
    SafeReadObjectFromBytes(*copy, currentTree, WriteObjectToBytes(*current));
    EXPECT_FLOAT_EQ(copy->GetLineSpacing(), 0.25f);
}

// Each case takes a sound font, damages it and sends it through a file. Loading must still give an
// object, with one report that names the font and the reason, and that object must be empty rather
// than half filled.
TEST_F(FontTests, ABrokenStoredFontIsRefusedWithItsNameAndLeftWithoutGlyphs)
{
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    static constexpr float inf = std::numeric_limits<float>::infinity();
    // The reason is a part of the expected message. A grid may be 256 by 256, enough for the 65536
    // values of a 16-bit character, so 16 by 257 fails on its rows alone. Size counts and not
    // sign, so a multiplier of -2e6 fails too. An offset of -2147483000 would turn character 1000
    // into 2147484000, beyond the largest int, 2147483647.
    const struct
    {
        const char* what;
        std::function<void(Font&)> damage;
        const char* reason;
    } cases[] = {
        {"an empty grid", [](Font& f) { f.SetFontCount(0, 16); }, "grid of 0 by 16 cells"},
        {"a negative grid", [](Font& f) { f.SetFontCount(16, -2); }, "grid of 16 by -2 cells"},
        {"a grid wider than any character needs", [](Font& f) { f.SetFontCount(65535, 65535); }, "grid of 65535 by 65535 cells is larger"},
        {"a grid one row too tall", [](Font& f) { f.SetFontCount(16, 257); }, "grid of 16 by 257 cells is larger than 256 by 256"},
        {"a glyph index below -1", [](Font& f) { f.SetGridFont(false); f.GetCharacterRects()[1].index = -7; }, "glyph 1 has the index -7"},
        {"a rectangle that is no number", [](Font& f) { f.GetCharacterRects()[0].uv.width = nan; }, "glyph 0 has a rectangle"},
        {"an infinite advance", [](Font& f) { f.GetCharacterRects()[1].width = inf; }, "glyph 1 has a rectangle or width"},
        // Finite, but its product with the kerning multiplier is not.
        {"an advance past a million", [](Font& f) { f.GetCharacterRects()[1].width = 1e30f; }, "glyph 1 has a rectangle or width"},
        {"a kerning multiplier past a million", [](Font& f) { f.SetKerning(-2e6f); }, "kerning or line spacing"},
        {"a kerning pair that is no number", [](Font& f) { f.GetKerningValues()[Font::KerningPair('A', 'V')] = nan; }, "pair 65, 86"},
        {"a line spacing that is no number", [](Font& f) { f.SetLineSpacing(nan); }, "line spacing"},
        {"a first character far out", [](Font& f) { f.SetAsciiStartOffset(-2147483000); }, "first character"},
        {"a kerned character far out", [](Font& f) { f.GetPerCharacterKerning() = {{2147483000, 1.0f}}; }, "character 2147483000"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
        Font* source = static_cast<Font*>(Object::Produce(ClassID(Font)));
        source->Reset();
        source->SetName("Broken \"Font\"");
        source->GetCharacterRects() = {Glyph('A', 8.0f), Glyph('B', 9.0f)};
        c.damage(*source);
        AssetFileWriter writer("broken");
        writer.AddObject(*source, 1);
        const std::vector<UInt8> file = writer.Build();
        DestroyObject(source);

        // Opening the file succeeds even here; the refusal comes when the font itself is read from
        // it.
        ASSERT_TRUE(manager->LoadMemoryStream("broken", file.data(), int(file.size()))) << c.what;
        LogCapture log;
        Font* loaded = dynamic_instanceID_cast<Font*>(manager->GetInstanceIDFromPathAndFileID("broken", 1));
        ASSERT_NE(loaded, nullptr) << c.what;
        ASSERT_EQ(log.Count(), 1u) << c.what;
        const LoggedReport& report = log.Reports()[0];
        EXPECT_EQ(report.mode, 1) << c.what;
        EXPECT_EQ(report.context, loaded) << c.what;
        EXPECT_NE(report.message.find("The font 'Broken \"Font\"' is refused"), std::string::npos) << report.message;
        EXPECT_NE(report.message.find(c.reason), std::string::npos) << c.what << ": " << report.message;

        // Nothing of it is drawn or measured, and nothing divides by its grid.
        EXPECT_FALSE(loaded->IsGridFont()) << c.what;
        EXPECT_TRUE(loaded->GetCharacterRects().empty()) << c.what;
        EXPECT_TRUE(loaded->GetKerningValues().empty()) << c.what;
        EXPECT_FALSE(loaded->HasCharacter('A')) << c.what;
        EXPECT_EQ(loaded->GetCharacterWidth('A'), 0.0f) << c.what;
        EXPECT_EQ(loaded->GetTextureReference().GetInstanceID(), 0) << c.what;
        EXPECT_TRUE(std::isfinite(loaded->GetLineSpacing())) << c.what;
        DestroyObject(loaded);
        manager.reset();
    }
}

// A stored font whose texture or material names an object of another class keeps its glyphs
// and draws as a font whose reference is missing.
TEST_F(FontTests, AStoredReferenceOfTheWrongClassReadsAsMissing)
{
    for (const bool texture : {true, false})
    {
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
        Font* source = static_cast<Font*>(Object::Produce(ClassID(Font)));
        source->Reset();
        source->GetCharacterRects() = {Glyph('A', 8.0f)};
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        if (texture)
            source->SetTexture(PPtr<Texture>::FromInstanceID(mesh->GetInstanceID()));
        else
            source->SetMaterial(PPtr<Halvo::Material>::FromInstanceID(mesh->GetInstanceID()));
        AssetFileWriter writer("broken");
        writer.AddObject(*source, 1);
        // The mesh goes into the same file as the font, so the reference leads to a real object of
        // the wrong class and not to nothing.
        writer.AddObject(*mesh, 2);
        const std::vector<UInt8> file = writer.Build();
        DestroyObject(source);
        DestroyObject(mesh);

        ASSERT_TRUE(manager->LoadMemoryStream("broken", file.data(), int(file.size())));
        LogCapture log;
        Font* loaded = dynamic_instanceID_cast<Font*>(manager->GetInstanceIDFromPathAndFileID("broken", 1));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(log.Count(), 1u) << texture;
        EXPECT_EQ(log.Reports()[0].context, loaded);
        EXPECT_TRUE(log.Contains(texture ? "The field 'm_Texture' of the Font with file ID 1 in 'broken' refers to a Mesh where a Texture belongs"
                                         : "The field 'm_DefaultMaterial' of the Font with file ID 1 in 'broken' refers to a Mesh where a Material belongs"))
            << log.Reports()[0].message;
        EXPECT_EQ(loaded->GetTextureReference().GetInstanceID(), 0);
        // The font keeps its default grid of 16 by 16 cells from offset 0, which covers 'A' as
        // cell 65; a refused font would answer no.
        EXPECT_TRUE(loaded->HasCharacter('A'));
        DestroyObject(loaded);
        manager.reset();
    }
}

// Counts of 0 are refused in a stored font but can be set by code at run time. Drawing then treats
// each count as 1, which keeps the uv finite, while HasCharacter finds no cell for 'A'.
TEST_F(FontTests, AGridFontMadeAtRunTimeWithNoCellsDividesByNothing)
{
    Font* font = Keep(NewGridFont("Runtime", 0, 0, 0));
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    Rectf vert, uv;
    font->GetCharacterRenderInfo('A', vert, uv);
    EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << "counts below 1 act as one cell";
    EXPECT_FALSE(font->HasCharacter('A'));
}
