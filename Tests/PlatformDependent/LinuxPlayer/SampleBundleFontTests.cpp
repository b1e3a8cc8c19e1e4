// The built-in font in the bundle the data builder writes: found by name with its texture,
// material and shader, its glyphs where FreeType drew them, and text laid out with it advancing
// as FreeType says.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace
{
// The expected values come from this installed file, so the test needs it in this very place;
// without it Face::face stays null and the test stops at its first check.
const char* const kFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const int kPixelSize = 16;

// The face the data builder bakes, at its size.
struct Face
{
    // Both handles start null so that the destructor can tell what was opened, even when the
    // constructor gave up half way.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Face()
    {
        // The face can only be opened from a library that started, hence the order of the two
        // calls. A failure is not reported here: the user of a Face has to check that face is not
        // null before calling Advance or Kerning.
        if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFaceFile, 0, &face) == 0)
            FT_Set_Pixel_Sizes(face, 0, kPixelSize);
    }
    ~Face()
    {
        // The face goes before the library that owns it, as FT_Done_FreeType also destroys the
        // faces still open and would leave this handle dangling.
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    // FreeType gives advances in 64ths of a pixel, so 640 becomes 10.0. Loading a character
    // overwrites the face's one glyph slot, and whatever was read through that slot before is
    // gone.
    float Advance(int c)
    {
        FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT);
        return float(face->glyph->advance.x) / 64.0f;
    }
    // Kerning is looked up by glyph index, not by character code. The unfitted mode keeps
    // fractions of a pixel: -45 becomes -0.703125. A pair without kerning gives zero.
    float Kerning(int a, int b)
    {
        FT_Vector delta = {0, 0};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(a)), FT_Get_Char_Index(face, FT_ULong(b)), FT_KERNING_UNFITTED, &delta);
        return float(delta.x) / 64.0f;
    }
};
}

TEST(SampleBundleFont, TheBuiltinFontLoadsByNameAndLaysTextOutAsFreeTypeAdvances)
{
    OpenedSampleBundle bundle;
    ASSERT_TRUE(bundle.IsOpen()) << bundle.GetBuilderOutput();
    {
        LogCapture log;
        Face face;
        ASSERT_NE(face.face, nullptr);

        Font* font = LoadBuiltinFont();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetName(), kBuiltinFontName);
        EXPECT_FALSE(font->IsGridFont());
        EXPECT_EQ(font->GetLineSpacing(), float(face.face->size->metrics.height) / 64.0f);
        Texture2D* texture = dynamic_cast<Texture2D*>(font->GetTexture());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
        EXPECT_FALSE(texture->HasMipMap());
        EXPECT_EQ(font->GetPixelScale(), 1.0f);
        Halvo::Material* material = font->GetMaterial();
        ASSERT_NE(material, nullptr);
        // The same object is expected, not an equal one: the font's material is the one found
        // under the font's name.
        EXPECT_EQ(material, GetBuiltinResourceManager().GetResource(ClassID(Material), kBuiltinFontName, 0));
        Shader* shader = dynamic_cast<Shader*>(GetBuiltinResourceManager().GetResource(ClassID(Shader), "Font.shader", 0));
        ASSERT_NE(shader, nullptr);
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the script begins with that text.
        EXPECT_EQ(shader->GetScript().rfind("Shader \"Font\" {", 0), 0u) << shader->GetScript();
        EXPECT_TRUE(shader->IsSupported());
        EXPECT_EQ(material->GetShader(), shader);
        EXPECT_EQ(material->GetTexture(Varnix::FastPropertyName("_MainTex")), texture);

        // Every printable ASCII and Latin-1 character, and nothing between them.
        for (int c = 0; c < 256; ++c)
            EXPECT_EQ(font->HasCharacter(c), (c >= 32 && c < 127) || c >= 160) << c;

        // The glyph of "g", which reaches below the baseline, lies in the texture as FreeType drew
        // it, its top row highest; its quad hangs from the baseline one ascender below the pen.
        ASSERT_EQ(FT_Load_Char(face.face, 'g', FT_LOAD_RENDER), 0);
        // This points into the face's shared slot, so the bitmap has to be compared before
        // face.Advance loads other characters further down.
        const FT_GlyphSlot slot = face.face->glyph;
        Rectf vert, uv;
        font->GetCharacterRenderInfo('g', vert, uv);
        const int ascender = int(face.face->size->metrics.ascender / 64);
        // The height is negative because the quad runs down from its top edge. With an ascender of
        // 15, a bitmap top of 9 and 13 rows, it starts at -6 and ends at -19, four below the
        // baseline at -15.
        EXPECT_EQ(vert, Rectf(float(slot->bitmap_left), float(slot->bitmap_top - ascender), float(slot->bitmap.width), -float(slot->bitmap.rows)));
        const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
        // The coordinates are fractions of the texture's size. Rounding matters, as a product of
        // 36.9999 would be cut to texel 36 instead of 37.
        const int left = int(std::lround(uv.x * float(width))), bottom = int(std::lround(uv.y * float(height)));
        EXPECT_EQ(std::lround(uv.width * float(width)), long(slot->bitmap.width));
        EXPECT_EQ(std::lround(uv.height * float(height)), long(slot->bitmap.rows));
        const UInt8* texels = texture->GetRawImageData();
        int differing = 0, covered = 0;
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
        {
            for (unsigned column = 0; column < slot->bitmap.width; ++column)
            {
                // Rows in FreeType's buffer are pitch bytes apart, which may be more than the
                // glyph's width.
                const UInt8 drawn = slot->bitmap.buffer[long(row) * slot->bitmap.pitch + long(column)];
                // FreeType's rows run from the top and the texture's from the bottom: with 13 rows
                // and bottom at 40, row 0 is texel row 52 and row 12 is texel row 40.
                const int texelRow = bottom + int(slot->bitmap.rows - 1 - row);
                differing += texels[size_t(texelRow) * size_t(width) + size_t(left) + column] != drawn;
                covered += drawn != 0;
            }
        }
        EXPECT_EQ(differing, 0);
        // Without this, a blank glyph compared with blank texels would pass.
        EXPECT_GT(covered, 10);

        // A line of text advances by FreeType's advances plus its kerning.
        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = time;
        const std::string text = "AVATAR Tor! Weiß café";
        std::vector<UTF16> units;
        // The ß and the é take two bytes each in UTF-8 but one unit here, so the 23 bytes become
        // 21 units and an index into units counts characters.
        ConvertUTF8toUTF16(text, units);
        UTF16String view;
        view.text = units.data();
        view.length = int(units.size());
        // The view only borrows the vector's storage, so units has to outlive it and keep its
        // size.
        view.owns = false;
        TextMeshGenerator2& layout = TextMeshGenerator2::Get(view, nullptr, 0, 0.0f, 16.0f);
        // No font was passed to Get, so the layout has to have taken the built-in one by itself.
        EXPECT_EQ(layout.GetFont(), font);
        // The cursor before a character stands where the previous advance left the pen; the pair's
        // kerning moves the glyph and everything after it.
        Mesh* mesh = layout.GetMesh();
        ASSERT_NE(mesh, nullptr);
        float pen = 0.0f;
        int kerned = 0;
        for (size_t i = 0; i < units.size(); ++i)
        {
            EXPECT_NEAR(layout.GetCursorPositions()[i].x, pen, 1e-4f) << "before character " << i << " of " << text;
            const float kerning = i > 0 ? face.Kerning(units[i - 1], units[i]) : 0.0f;
            kerned += kerning != 0.0f;
            // Added only after the cursor check and before the glyph check: with the pen at 11 and
            // a kerning of -1, the cursor is expected at 11 and the glyph at 10 plus its own
            // offset.
            pen += kerning;
            if (units[i] != ' ')
            {
                font->GetCharacterRenderInfo(units[i], vert, uv);
                // Each character has four vertices, spaces included, so the T of "Tor!", at index
                // 7, starts at vertex 28.
                EXPECT_NEAR(mesh->GetVertices()[4 * i].x, pen + vert.x, 1e-4f) << "glyph " << i << " of " << text;
            }
            pen += face.Advance(units[i]);
        }
        // The last cursor position lies past the final character, so it is the width of the whole
        // line.
        EXPECT_NEAR(layout.GetCursorPositions().back().x, pen, 1e-4f);
        EXPECT_GE(kerned, 3) << "the face kerns AV, VA, AT and To";
        TextMeshGenerator2::Flush();
        // Cleared before the object is destroyed, so that the context does not keep a pointer to a
        // dead manager.
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
        DestroyObject(time);
        EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
    }
}
