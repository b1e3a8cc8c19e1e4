// The GUI's two texture-drawing shaders on Mesa: textures drawn through the screen texture drawing
// with materials made from the scripting interface's shader texts, read back and compared with a
// golden made by our own runs (tolerance 2 of 255 per channel, no pixel over) and probed.
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Varnix.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
const int kDrawTextureSurfaceSize = 64;

GfxDevice* CreateDrawTexturePixelDevice()
{
    return new GfxDevice();
}

class GUITextureDrawingPixels : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kDrawTextureSurfaceSize, kDrawTextureSurfaceSize));
        ASSERT_TRUE(m_Surface->IsValid());
        SetGfxDevicePlatform(&CreateDrawTexturePixelDevice, nullptr);
        ASSERT_TRUE(InitializeGfxDevice());
        Shader::GetDefault();
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kDrawTextureSurfaceSize, kDrawTextureSurfaceSize);
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        device.Clear(true, true, grey, 1.0f);
        // GUI pixels: y down from the top left corner.
        const float s = 2.0f / float(kDrawTextureSurfaceSize);
        const float projection[16] = {s, 0, 0, 0, 0, -s, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device.SetProjectionMatrix(projection);
        device.SetMatrix(identity);
    }
    void TearDown() override
    {
        CheckGLESErrors("the test's calls");
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        Varnix::currentShader = nullptr;
        SetGfxDevicePlatform(nullptr, nullptr);
        InitializeGfxDevice();
        m_Surface.reset();
    }

    Halvo::Material* TextureMaterial(bool blend)
    {
        const std::string text = CallManaged("GUITextureDrawingApi:ShaderText(bool)", nullptr, {&blend}).Text();
        LogCapture log;
        Halvo::Material* material = Halvo::Material::CreateMaterial(text.c_str(), 13);
        EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Messages()[0] : "");
        m_Objects.push_back(material->GetShader());
        m_Objects.push_back(material);
        return material;
    }

    // 4 x 4 texels, point filtered: the left half opaque red, the right half white at half alpha.
    Texture2D* HalfRedHalfVeiled()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, false, 1));
        UInt8* texels = texture->GetRawImageData();
        for (int i = 0; i < 16; ++i)
        {
            const bool left = i % 4 < 2;
            const UInt8 texel[4] = {255, UInt8(left ? 0 : 255), UInt8(left ? 0 : 255), UInt8(left ? 255 : 128)};
            std::copy(texel, texel + 4, texels + i * 4);
        }
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->UpdateImageData();
        m_Objects.push_back(texture);
        return texture;
    }

    const UInt8* Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kDrawTextureSurfaceSize + x) * 4];
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::vector<Object*> m_Objects;
};

void ExpectPixel(const UInt8* pixel, int r, int g, int b, const char* what)
{
    EXPECT_LE(std::abs(pixel[0] - r), 2) << what << " red " << int(pixel[0]);
    EXPECT_LE(std::abs(pixel[1] - g), 2) << what << " green " << int(pixel[1]);
    EXPECT_LE(std::abs(pixel[2] - b), 2) << what << " blue " << int(pixel[2]);
}
} // namespace

TEST_F(GUITextureDrawingPixels, TheBlendShaderVeilsByAlphaTheOpaqueOneCoversAndBothTakeTheColour)
{
    Texture2D* texture = HalfRedHalfVeiled();
    Halvo::Material* blend = TextureMaterial(true);
    Halvo::Material* opaque = TextureMaterial(false);
    const Rectf whole(0, 0, 1, 1);
    DrawGUITexture(Rectf(0, 0, 32, 32), texture, whole, 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), blend);
    DrawGUITexture(Rectf(32, 0, 32, 32), texture, whole, 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), opaque);
    DrawGUITexture(Rectf(0, 32, 32, 32), texture, whole, 0, 0, 0, 0, ColorRGBA32(128, 255, 255, 255), blend);
    const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(kDrawTextureSurfaceSize * kDrawTextureSurfaceSize * 4));
    ExpectPixel(Pixel(pixels, 8, 16), 255, 0, 0, "blended, opaque texel");
    ExpectPixel(Pixel(pixels, 24, 16), 160, 160, 160, "blended, half-alpha white over grey");
    ExpectPixel(Pixel(pixels, 40, 16), 255, 0, 0, "opaque, red");
    ExpectPixel(Pixel(pixels, 56, 16), 255, 255, 255, "opaque, the veiled texel covers");
    ExpectPixel(Pixel(pixels, 8, 48), 128, 0, 0, "tinted");
    ExpectPixel(Pixel(pixels, 48, 48), 64, 64, 64, "nothing drawn there");
    EXPECT_TRUE(MatchesGolden("Export/Goldens/GUIDrawTexture.png", pixels, kDrawTextureSurfaceSize, kDrawTextureSurfaceSize));
}
