// A line of the built-in font, as the data builder writes it, drawn on Mesa through its layout's
// mesh and the font's own material, read back and compared with a golden made by our own run
// (tolerance: 2 of 255 per channel, no pixel over).
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/UTF8.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace FontLine
{
const int kWidth = 192;
const int kHeight = 32;
// The pen starts here, in GUI pixels (y down, from the top left), as layouts are drawn.
const float kPenX = 4.0f;
const float kPenY = 6.0f;

GfxDevice* CreateTestDevice()
{
    return new GfxDevice();
}
GfxDevice* CreateNoDevice()
{
    return nullptr;
}

// A glyph's quad and texture rectangle as its layout put them in the mesh, in screen pixels
// (y down).
struct Quad
{
    float left, right, top, bottom;
    float u, v;
};

Quad GlyphQuad(const Mesh& mesh, size_t glyph)
{
    Quad quad = {1e9f, -1e9f, 1e9f, -1e9f, 1e9f, 1e9f};
    for (size_t corner = 4 * glyph; corner < 4 * glyph + 4; ++corner)
    {
        const Vector3f& vertex = mesh.GetVertices()[corner];
        quad.left = std::min(quad.left, kPenX + vertex.x);
        quad.right = std::max(quad.right, kPenX + vertex.x);
        quad.top = std::min(quad.top, kPenY + vertex.y);
        quad.bottom = std::max(quad.bottom, kPenY + vertex.y);
        quad.u = std::min(quad.u, mesh.GetUV()[corner].x);
        quad.v = std::min(quad.v, mesh.GetUV()[corner].y);
    }
    return quad;
}

// Rows come back top row first, as GUI pixels count them.
const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, int x, int yDown)
{
    return &pixels[size_t(yDown * kWidth + x) * 4];
}
}

TEST(BuiltinFontPixels, ALineOfTheBuiltinFontDrawsThroughItsMaterialInTheTextColour)
{
    GLTestSurface surface(FontLine::kWidth, FontLine::kHeight);
    ASSERT_TRUE(surface.IsValid());
    // The device comes before the font, so that its atlas is uploaded as it loads.
    TestSeams::SetGfxDeviceFactory(&FontLine::CreateTestDevice);
    ASSERT_TRUE(InitializeGfxDevice());
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, FontLine::kWidth, FontLine::kHeight);
    {
        OpenedSampleBundle bundle;
        ASSERT_TRUE(bundle.IsOpen()) << bundle.GetBuilderOutput();
        LogCapture log;
        Font* font = LoadBuiltinFont();
        ASSERT_NE(font, nullptr);
        Halvo::Material* material = font->GetMaterial();
        ASSERT_NE(material, nullptr);
        Texture2D* atlas = dynamic_cast<Texture2D*>(font->GetTexture());
        ASSERT_NE(atlas, nullptr);
        ASSERT_EQ(atlas->GetTextureFormat(), kTexFormatAlpha8);
        // Orange, so that a swapped or dropped channel shows.
        const ColorRGBAf textColor(1.0f, 0.5f, 0.0f, 1.0f);
        material->SetColor(Varnix::FastPropertyName("_Color"), textColor);

        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = time;
        const std::string text = "Halvo: AVATAR Tor!";
        std::vector<UTF16> units;
        ConvertUTF8toUTF16(text, units);
        UTF16String view;
        view.text = units.data();
        view.length = int(units.size());
        view.owns = false;
        TextMeshGenerator2& layout = TextMeshGenerator2::Get(view, font, 0, 0.0f, 16.0f);
        Mesh* mesh = layout.GetMesh();
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetVertices().size(), 4 * units.size());

        const float background[4] = {0.0f, 0.0f, 0.25f, 1.0f};
        device.Clear(true, true, background, 1.0f);
        Matrix4x4f projection;
        projection.SetOrtho(0, float(FontLine::kWidth), float(FontLine::kHeight), 0, -1, 1);
        device.SetProjectionMatrix(projection.GetPtr());
        Matrix4x4f pen;
        pen.SetTranslate(Vector3f(FontLine::kPenX, FontLine::kPenY, 0.0f));
        device.SetMatrix(pen.GetPtr());
        ASSERT_EQ(material->GetPassCount(), 1);
        ASSERT_TRUE(material->SetPass(0));
        layout.RenderRaw();
        const std::vector<uint8_t> pixels = surface.ReadPixels();
        ASSERT_EQ(pixels.size(), size_t(FontLine::kWidth * FontLine::kHeight * 4));

        // Where the "H"'s atlas cell is fully covered, the pixel is the text colour itself; where
        // it is empty, the background shows.
        const FontLine::Quad h = FontLine::GlyphQuad(*mesh, 0);
        const int width = atlas->GetDataWidth();
        const int cellLeft = int(std::lround(h.u * float(width)));
        const int cellBottom = int(std::lround(h.v * float(atlas->GetDataHeight())));
        const int columns = int(h.right - h.left), rows = int(h.bottom - h.top);
        ASSERT_GT(columns, 4);
        ASSERT_GT(rows, 4);
        int inked = 0, empty = 0;
        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                const UInt8 coverage = atlas->GetRawImageData()[size_t(cellBottom + row) * size_t(width) + size_t(cellLeft + column)];
                // The atlas keeps its rows bottom up.
                const uint8_t* pixel = FontLine::PixelAt(pixels, int(h.left) + column, int(h.bottom) - 1 - row);
                const std::vector<int> got(pixel, pixel + 3);
                if (coverage == 255)
                {
                    EXPECT_EQ(got, std::vector<int>({255, 128, 0})) << "ink of \"H\" at " << column << ", " << row;
                    ++inked;
                }
                else if (coverage == 0)
                {
                    EXPECT_EQ(got, std::vector<int>({0, 0, 64})) << "empty texel of \"H\" at " << column << ", " << row;
                    ++empty;
                }
            }
        }
        EXPECT_GT(inked, 20);
        EXPECT_GT(empty, 0);

        // Between the colon's quad and the "A"'s, across the space, nothing is drawn.
        const FontLine::Quad colon = FontLine::GlyphQuad(*mesh, 5), a = FontLine::GlyphQuad(*mesh, 7);
        ASSERT_GT(a.left - colon.right, 2.0f);
        const int gapX = int((colon.right + a.left) / 2.0f);
        for (int y = int(a.top); y < int(a.bottom); ++y)
        {
            const uint8_t* pixel = FontLine::PixelAt(pixels, gapX, y);
            EXPECT_EQ(std::vector<int>(pixel, pixel + 3), std::vector<int>({0, 0, 64})) << "between the glyphs at " << gapX << ", " << y;
        }
        EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/BuiltinFontLine.png", pixels, FontLine::kWidth, FontLine::kHeight));

        TextMeshGenerator2::Flush();
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
        DestroyObject(time);
        EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
    }
    TestSeams::SetGfxDeviceFactory(&FontLine::CreateNoDevice);
    InitializeGfxDevice();
    TestSeams::SetGfxDeviceFactory(nullptr);
}
