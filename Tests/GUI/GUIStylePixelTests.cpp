// Styles drawn on Mesa inside the clip stack, read back and compared with goldens made by our own
// runs (default tolerance: 2 of 255 per channel, no pixel over).
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/pass.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The phone's screen, which the GUI lays out on; the pictures keep its top left corner.
const int kStyleScreenWidth = 320;
const int kStyleScreenHeight = 480;
const int kStylePixelSize = 64;

GfxDevice* CreateStylePixelDevice()
{
    return new GfxDevice();
}

GfxDevice* CreateNoStylePixelDevice()
{
    return nullptr;
}

class GUIStylePixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        Varnix::InitVarnix();
        m_Surface.reset(new GLTestSurface(kStyleScreenWidth, kStyleScreenHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateStylePixelDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        GetScreenManager().SetResolution(kStyleScreenWidth, kStyleScreenHeight, true, 0);
        // The clip texture lives on the device: one another test made on its device is no use
        // here, and its name must be published in a sheet of this test's own.
        GUIStyle::CleanupGUIObjects();
        m_SavedShared = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetShared, &m_Shared);

        m_Base.reset(Varnix::ParseShader(gBaseString));
        ASSERT_NE(nullptr, m_Base);
        Varnix::SetBaseState(&m_Base->GetSubShader(0));
        Halvo::Material* material = GUIStyle::GetGUIMaterial();
        ASSERT_NE(nullptr, material);
        ASSERT_NE(nullptr, material->GetShader());
        LogCapture log;
        m_ClipShader.reset(Varnix::ParseShader(material->GetShader()->GetScript().c_str()));
        ASSERT_NE(nullptr, m_ClipShader);
        ASSERT_EQ(0u, log.Count());
        m_ClipShader->SetInEffectSheet(&m_Sheet);

        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        GetGfxDevice().Clear(true, true, grey, 1.0f);
    }
    void TearDown() override
    {
        GUIClip::EndThroughException();
        Varnix::currentShader = nullptr;
        m_ClipShader.reset();
        Varnix::SetBaseState(nullptr);
        m_Base.reset();
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
        GUIStyle::CleanupGUIObjects();
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetShared, m_SavedShared);
        TestSeams::SetGfxDeviceFactory(&CreateNoStylePixelDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        m_Surface.reset();
    }

    // 8 x 8 texels: a 2-texel frame of one colour round a fill of another, point filtered.
    Texture2D* NewFramedTexture(ColorRGBA32 frame, ColorRGBA32 fill)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, false, 1));
        UInt8* texels = texture->GetRawImageData();
        for (int y = 0; y < 8; y++)
        {
            for (int x = 0; x < 8; x++)
            {
                const bool edge = x < 2 || y < 2 || x > 5 || y > 5;
                const ColorRGBA32 c = edge ? frame : fill;
                UInt8* texel = texels + (y * 8 + x) * 4;
                texel[0] = c.r;
                texel[1] = c.g;
                texel[2] = c.b;
                texel[3] = c.a;
            }
        }
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->UpdateImageData();
        m_Textures.push_back(texture);
        return texture;
    }

    // The style's drawing filled the chunk; without passes of the GUI material's own it is drawn
    // with the first pass the clip shader parses into, as the material will set it.
    void DrawLastChunk(Texture2D* texture)
    {
        if (GUIStyle::GetGUIMaterial()->GetPassCount() > 0)
            return;
        m_Sheet.SetTexture(Varnix::FastPropertyName("_MainTex"), texture);
        Varnix::currentShader = m_ClipShader.get();
        Varnix::Pass* pass = m_ClipShader->GetSubShader(0).GetPass(0);
        ASSERT_TRUE(pass->ApplyPass());
        GetGfxDevice().GetDynamicVBO().DrawChunk(pass->GetChannels());
        Varnix::currentShader = nullptr;
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::unique_ptr<Varnix::IntShader> m_Base;
    std::unique_ptr<Varnix::IntShader> m_ClipShader;
    Varnix::PropertySheet m_Sheet;
    Varnix::GlobalPropertySheet m_Shared;
    Varnix::GlobalPropertySheet* m_SavedShared = nullptr;
    std::vector<Texture2D*> m_Textures;
};

// The top left corner of the screen's pixels, top row first.
std::vector<uint8_t> TopLeftCorner(const std::vector<uint8_t>& screen)
{
    std::vector<uint8_t> corner;
    for (int y = 0; y < kStylePixelSize; ++y)
    {
        const uint8_t* row = &screen[size_t(y * kStyleScreenWidth) * 4];
        corner.insert(corner.end(), row, row + kStylePixelSize * 4);
    }
    return corner;
}

void ExpectStylePixel(const std::vector<uint8_t>& pixels, int x, int yDown, const int (&color)[3], const char* what)
{
    const uint8_t* pixel = &pixels[size_t(yDown * kStylePixelSize + x) * 4];
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(pixel[channel]), color[channel], 2) << what << " at " << x << ", " << yDown << ", channel " << channel;
}
}

TEST_F(GUIStylePixelTest, BoxesInAClippedGroupAreCutAtTheGroupsEdges)
{
    Texture2D* box = NewFramedTexture(ColorRGBA32(255, 255, 255, 255), ColorRGBA32(40, 160, 60, 255));
    Texture2D* half = NewFramedTexture(ColorRGBA32(230, 60, 40, 255), ColorRGBA32(230, 60, 40, 128));
    GUIStyle style;
    style.m_States[GUIStyle::kNormal].background = box;
    style.m_Border = RectOffset(2, 2, 2, 2);
    const FontTest::Text noText("");

    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    GUIClip::Begin(repaint, repaint.type);
    // Unclipped: a box in the screen's top left corner.
    style.Draw(Rectf(2, 2, 20, 10), noText, nullptr, false, false, false, false);
    DrawLastChunk(box);
    // A group at (16, 16) of 40 x 30, scrolled by (-4, -2): local (0, 0) lies at screen (12, 14),
    // and boxes reaching over its top left and bottom right corners are cut at its edges.
    GUIClip::Push(repaint, repaint.type, Rectf(16, 16, 40, 30), Vector2f(-4, -2), Vector2f(0, 0), false);
    style.Draw(Rectf(-6, -6, 24, 16), noText, nullptr, false, false, false, false);
    DrawLastChunk(box);
    style.m_States[GUIStyle::kNormal].background = half;
    style.Draw(Rectf(30, 22, 30, 20), noText, nullptr, false, false, false, false);
    DrawLastChunk(half);
    // A child group wholly outside this one hides what it holds.
    GUIClip::Push(repaint, repaint.type, Rectf(60, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    style.Draw(Rectf(-70, 0, 64, 64), noText, nullptr, false, false, false, false);
    DrawLastChunk(half);
    GUIClip::Pop(repaint, repaint.type);
    GUIClip::Pop(repaint, repaint.type);
    GUIClip::End(repaint.type);

    const std::vector<uint8_t> screen = m_Surface->ReadPixels();
    ASSERT_EQ(screen.size(), size_t(kStyleScreenWidth * kStyleScreenHeight * 4));
    const std::vector<uint8_t> pixels = TopLeftCorner(screen);
    // Rows top first, as GUI pixels run. The borders keep 2 pixels; the half-transparent fill
    // blends with the grey behind it.
    const int grey[3] = {64, 64, 64}, white[3] = {255, 255, 255}, green[3] = {40, 160, 60}, red[3] = {230, 60, 40};
    const int halfRed[3] = {147, 62, 52};
    const struct
    {
        const char* what;
        int x, y;
        const int (&color)[3];
    } probes[] = {
        {"unclipped box: frame", 2, 2, white},
        {"unclipped box: fill", 12, 7, green},
        {"unclipped box: right frame", 21, 7, white},
        {"right of the unclipped box", 22, 7, grey},
        // The first box in the group spans screen (6, 8) to (30, 24): only its part right of
        // and below the group's corner shows.
        {"grouped box: fill at the group's corner", 16, 16, green},
        {"left of the group", 15, 18, grey},
        {"above the group", 18, 15, grey},
        {"grouped box: right frame", 29, 18, white},
        {"grouped box: bottom frame", 20, 23, white},
        {"below the grouped box", 20, 24, grey},
        // The second spans screen (42, 36) to (72, 56), cut at the group's right and bottom
        // edges, x 56 and y 46.
        {"half box: frame", 42, 40, red},
        {"half box: fill", 50, 40, halfRed},
        {"half box: fill at the group's corner", 55, 45, halfRed},
        {"right of the group", 56, 40, grey},
        {"below the group", 50, 46, grey},
        // The box in the child outside the group would cover the whole screen.
        {"far corner", 63, 63, grey},
        {"between the boxes", 40, 30, grey},
    };
    for (const auto& probe : probes)
        ExpectStylePixel(pixels, probe.x, probe.y, probe.color, probe.what);
    EXPECT_TRUE(MatchesGolden("GUI/Goldens/ClippedGroup.png", pixels, kStylePixelSize, kStylePixelSize));
}

namespace
{
// The layout font's glyphs each sample one texel of this 256 x 4 alpha strip (column = the
// character's code, row 2): "a" and "c" full ink, "b" half, every other code none, so each glyph
// draws as a block of the text colour.
Texture2D* NewGlyphStrip(std::vector<Texture2D*>& owned)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    EXPECT_TRUE(texture->InitTexture(256, 4, kTexFormatAlpha8, false, 1));
    UInt8* texels = texture->GetRawImageData();
    std::fill(texels, texels + 256 * 4, UInt8(0));
    texels[2 * 256 + 'a'] = 255;
    texels[2 * 256 + 'b'] = 128;
    texels[2 * 256 + 'c'] = 255;
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    texture->UpdateImageData();
    owned.push_back(texture);
    return texture;
}
}

TEST_F(GUIStylePixelTest, StyledBoxesDrawTheirStatesBackgroundAndCentredTextInItsColour)
{
    Font* font = FontTest::NewLayoutFont("Layout");
    font->SetTexture(NewGlyphStrip(m_Textures));
    GUIStyle style;
    style.m_Font = font;
    style.m_Alignment = 4; // middle centre
    style.m_Border = RectOffset(2, 2, 2, 2);
    style.m_Padding = RectOffset(4, 4, 4, 4);
    style.m_States[GUIStyle::kNormal].background = NewFramedTexture(ColorRGBA32(255, 255, 255, 255), ColorRGBA32(40, 60, 160, 255));
    style.m_States[GUIStyle::kNormal].textColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
    style.m_States[GUIStyle::kHover].background = NewFramedTexture(ColorRGBA32(230, 60, 40, 255), ColorRGBA32(20, 20, 20, 255));
    style.m_States[GUIStyle::kHover].textColor = ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f);
    const FontTest::Text text("abc");

    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    GUIClip::Begin(repaint, repaint.type);
    style.Draw(Rectf(2, 2, 60, 26), text, nullptr, false, false, false, false);
    style.Draw(Rectf(2, 34, 60, 26), text, nullptr, true, false, false, false);
    GUIClip::End(repaint.type);

    const std::vector<uint8_t> screen = m_Surface->ReadPixels();
    ASSERT_EQ(screen.size(), size_t(kStyleScreenWidth * kStyleScreenHeight * 4));
    const std::vector<uint8_t> pixels = TopLeftCorner(screen);
    TextMeshGenerator2::Flush();
    DestroyObject(font);
    // Rows top first. The text is centred on its advance of 46 pixels in the padded box: "a" at
    // x 9 to 18, "b" to 41, "c" to 51, rows 10 to 21 of the first box and 42 to 53 of the second.
    // Half ink blends the text colour with the fill.
    const int grey[3] = {64, 64, 64}, white[3] = {255, 255, 255}, blue[3] = {40, 60, 160}, yellow[3] = {255, 255, 0};
    const int halfYellow[3] = {148, 158, 80}, red[3] = {230, 60, 40}, dark[3] = {20, 20, 20}, cyan[3] = {0, 255, 255};
    const int halfCyan[3] = {10, 138, 138};
    const struct
    {
        const char* what;
        int x, y;
        const int (&color)[3];
    } probes[] = {
        {"normal: frame", 2, 2, white},
        {"normal: fill left of the text", 7, 15, blue},
        {"normal: ink of a", 12, 15, yellow},
        {"normal: half ink of b", 30, 15, halfYellow},
        {"normal: ink of c", 46, 15, yellow},
        {"normal: fill right of the text", 55, 15, blue},
        {"normal: fill above the text", 30, 8, blue},
        {"normal: fill below the text", 30, 23, blue},
        {"between the boxes", 30, 30, grey},
        {"hover: frame", 2, 34, red},
        {"hover: fill left of the text", 7, 47, dark},
        {"hover: ink of a", 12, 47, cyan},
        {"hover: half ink of b", 30, 47, halfCyan},
        {"hover: ink of c", 46, 47, cyan},
        {"right of the boxes", 62, 47, grey},
    };
    for (const auto& probe : probes)
        ExpectStylePixel(pixels, probe.x, probe.y, probe.color, probe.what);
    EXPECT_TRUE(MatchesGolden("GUI/Goldens/StyledBoxesWithText.png", pixels, kStylePixelSize, kStylePixelSize));
}

namespace
{
// Words of the layout font's glyphs, "c" and "b" among the a's, to the given length.
std::string LayoutWords(size_t length)
{
    std::string words;
    for (int i = 0; words.size() < length; ++i)
        words += std::string(size_t(1 + i % 3), 'a') + (i % 2 == 0 ? "c" : "b") + " ";
    words.resize(length);
    return words;
}

// Block capitals and spaces to the given length.
std::string BlockWords(size_t length)
{
    std::string words;
    while (words.size() < length)
        words += "HALVO LOTT AXE ";
    words.resize(length);
    return words;
}
}

// A text longer than its layout draws whole, clipped by its style or by a group, draws only the
// glyphs that can show; the picture must be the one its short start gives, drawn from its whole
// mesh and cut by the clip texture alone. Far into a line and far down wrapped lines, in a font
// of pixels and in a grid font drawn at eight pixels a glyph unit.
TEST_F(GUIStylePixelTest, ALongClippedTextDrawsWhatItsShortStartDraws)
{
    Font* layoutFont = FontTest::NewLayoutFont("Layout");
    layoutFont->SetTexture(NewGlyphStrip(m_Textures));
    Font* blockFont = FontTest::NewBlockLetterFont("Blocks");
    const Rectf noGroup(0, 0, 0, 0);
    const struct
    {
        const char* what;
        Font* font;
        bool wordWrap;
        std::string text;
        Rectf group;
        Vector2f scroll;
        Rectf rect;
    } cases[] = {
        {"a line in its own box", layoutFont, false, LayoutWords(4000), noGroup, Vector2f(0, 0), Rectf(4, 4, 46, 20)},
        {"a line far into a group that cuts it", layoutFont, false, LayoutWords(4000), Rectf(8, 8, 47, 24), Vector2f(0, 0),
            Rectf(-1503, 2, 1600, 20)},
        {"wrapped lines far down a group scrolled up", layoutFont, true, LayoutWords(4000), Rectf(8, 8, 48, 41), Vector2f(0, -301),
            Rectf(0, 0, 48, 3000)},
        {"block letters in their own box", blockFont, false, BlockWords(4000), noGroup, Vector2f(0, 0), Rectf(3, 5, 53, 17)},
    };
    const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    for (const auto& c : cases)
    {
        GUIStyle style;
        style.m_Font = c.font;
        style.m_WordWrap = c.wordWrap;
        style.m_Clipping = 1;
        style.m_States[GUIStyle::kNormal].textColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
        // The long text, then its start, short enough to draw its whole mesh.
        std::vector<uint8_t> pictures[2];
        for (int part = 0; part < 2; ++part)
        {
            const std::string text = part == 0 ? c.text : c.text.substr(0, 600);
            const FontTest::Text units(text);
            TextMeshGenerator2::Flush();
            GetGfxDevice().Clear(true, true, grey, 1.0f);
            InputEvent repaint;
            repaint.type = InputEvent::kRepaint;
            GUIClip::Begin(repaint, repaint.type);
            const bool grouped = c.group.width > 0.0f;
            if (grouped)
                GUIClip::Push(repaint, repaint.type, c.group, c.scroll, Vector2f(0, 0), false);
            style.Draw(c.rect, units, nullptr, false, false, false, false);
            const int glyphs = [&] {
                int count = 0;
                for (char ch : text)
                    count += ch != ' ';
                return count;
            }();
            EXPECT_EQ(glyphs > TextMeshGenerator2::kWholeMeshGlyphs, part == 0) << c.what;
            if (grouped)
                GUIClip::Pop(repaint, repaint.type);
            GUIClip::End(repaint.type);
            pictures[part] = m_Surface->ReadPixels();
        }
        ASSERT_EQ(pictures[0].size(), size_t(kStyleScreenWidth * kStyleScreenHeight * 4)) << c.what;
        // Ink shows, and only where the short start puts it.
        int inked = 0;
        for (size_t i = 0; i < pictures[1].size(); i += 4)
            inked += pictures[1][i] > 200 && pictures[1][i + 1] > 200;
        EXPECT_GT(inked, 40) << c.what;
        EXPECT_TRUE(pictures[0] == pictures[1]) << c.what;
    }
    TextMeshGenerator2::Flush();
    Texture* blockTexture = blockFont->GetTexture();
    DestroyObject(blockFont);
    DestroyObject(blockTexture);
    DestroyObject(layoutFont);
}
