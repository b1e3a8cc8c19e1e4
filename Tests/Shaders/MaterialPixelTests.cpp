// Materials drawn on Mesa: quads drawn through a material's passes, with the channels the pass
// asks for, read back and compared with goldens made by our own runs (default tolerance: 2 of 255
// per channel, no pixel over).
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
const int kMaterialSurfaceSize = 64;

GfxDevice* CreateMaterialPixelDevice()
{
    return new GfxDevice();
}

class MaterialPixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kMaterialSurfaceSize, kMaterialSurfaceSize));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateMaterialPixelDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kMaterialSurfaceSize, kMaterialSurfaceSize);
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        device.Clear(true, true, grey, 1.0f);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device.SetProjectionMatrix(identity);
        device.SetMatrix(identity);
        const float ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
        device.SetAmbient(ambient);
    }
    void TearDown() override
    {
        CheckGLESErrors("the test's calls");
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        Varnix::currentShader = nullptr;
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        m_Surface.reset();
    }

    Halvo::Material* MakeMaterial(const char* text)
    {
        Halvo::Material* material = Halvo::Material::CreateMaterial(text, 0);
        m_Objects.push_back(material->GetShader());
        m_Objects.push_back(material);
        return material;
    }

    // A quad over the rectangle (clip space) with texture coordinates (0, 0) to (1, 1) and normals
    // towards the viewer; clockwise (the device's front faces) unless turned away.
    void DrawQuad(Halvo::Material& material, int pass, float x0, float y0, float x1, float y1, bool turnedAway = false)
    {
        ASSERT_TRUE(material.SetPass(pass));
        DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
        void* vertices = nullptr;
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
        ASSERT_TRUE(vbo.GetChunk(channels, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
        float quad[4][8] = {{x0, y0, 0, 0, 0, -1, 0, 0}, {x0, y1, 0, 0, 0, -1, 0, 1}, {x1, y1, 0, 0, 0, -1, 1, 1},
            {x1, y0, 0, 0, 0, -1, 1, 0}};
        if (turnedAway)
            std::swap(quad[1], quad[3]);
        std::memcpy(vertices, quad, sizeof(quad));
        vbo.ReleaseChunk(4, 0);
        // The channels the pass just applied reads.
        vbo.DrawChunk(material.GetShader()->GetChannels());
    }

    testing::AssertionResult MatchesGolden(const char* name)
    {
        return ::MatchesGolden(std::string("Shaders/Goldens/") + name + ".png", m_Surface->ReadPixels(), kMaterialSurfaceSize, kMaterialSurfaceSize);
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::vector<Object*> m_Objects;
};
}

TEST_F(MaterialPixelTest, ARedShaderDrawsARedQuad)
{
    LogCapture log;
    Halvo::Material* material = MakeMaterial("Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }");
    ASSERT_TRUE(material->GetShader()->IsSupported());
    DrawQuad(*material, 0, -0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    EXPECT_TRUE(MatchesGolden("MaterialRedQuad"));
}

TEST_F(MaterialPixelTest, ABrokenShaderDrawsWithDefaultAndItsBackFacesDarkRed)
{
    LogCapture log;
    Halvo::Material* material = MakeMaterial("Shader \"Broken\" { SubShader { Pass { Color (1,0,0,1) } ");
    ASSERT_FALSE(material->GetShader()->IsSupported());
    ASSERT_EQ(material->GetPassCount(), 2);
    // A white light from the viewer, so that the passes' diffuse colours show over the ambient.
    GfxVertexLight light = {{0, 0, 1, 0}, {1, 0, 0, 0}, {1, 1, 1, 1}, 0.0f, 0.0f, -1.0f};
    GetGfxDevice().SetLight(0, light);
    GetGfxDevice().EnableLight(0);
    // The left quad faces the viewer: lit grey by the first pass, culled by the second. The right
    // one is turned away: culled by the first, dark red from the second.
    for (int pass = 0; pass < 2; ++pass)
    {
        DrawQuad(*material, pass, -0.9f, -0.5f, -0.1f, 0.5f);
        DrawQuad(*material, pass, 0.1f, -0.5f, 0.9f, 0.5f, true);
    }
    EXPECT_TRUE(MatchesGolden("MaterialBrokenShaderDrawsDefault"));
    GetGfxDevice().DisableLight(0);
}

TEST_F(MaterialPixelTest, ATexturedMaterialShowsItsTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    m_Objects.push_back(texture);
    texture->Reset();
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, false, 1));
    UInt8* pixel = texture->GetRawImageData();
    // A checker of red and blue, with a white texel in the lower left corner.
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x, pixel += 4)
        {
            const UInt8 red[4] = {220, 40, 40, 255}, blue[4] = {40, 60, 220, 255}, white[4] = {255, 255, 255, 255};
            std::memcpy(pixel, x == 0 && y == 0 ? white : (x + y) % 2 == 0 ? red : blue, 4);
        }
    }
    texture->UpdateImageData();

    Halvo::Material* material = MakeMaterial("Shader \"Textured\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
                                              "SubShader { Pass { SetTexture [_MainTex] { combine texture } } } }");
    ASSERT_TRUE(material->GetShader()->IsSupported());
    material->SetTexture(Varnix::FastPropertyName("_MainTex"), texture);
    DrawQuad(*material, 0, -0.75f, -0.75f, 0.75f, 0.75f);
    EXPECT_TRUE(MatchesGolden("MaterialTexturedQuad"));
}
