// Texture environments binding real textures on Mesa: what a quad shows through an environment's
// placement and through lightmap mode, read back and compared with goldens made by our own runs.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Varnix;

namespace
{
const int kSize = 64;

GfxDevice* CreateDevice()
{
    return new GfxDevice();
}

class TexEnvPixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kSize, kSize));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kSize, kSize);
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        device.Clear(true, true, grey, 1.0f);
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device.SetProjectionMatrix(identity);
        device.SetMatrix(identity);
        device.SetCulling(kCullOff);
        device.SetDepthParams(kDepthWriteOff, kFuncDisabled);
        device.SetBlending(kBlendOne, kBlendZero);
        device.SetLighting(false);
        const float white[4] = {1, 1, 1, 1};
        device.SetColor(white);
    }
    void TearDown() override
    {
        CheckGLESErrors("the test's calls");
        ClearCurrentLightmap();
        m_Sheet.reset();
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        m_Surface.reset();
    }

    // width x height texels, each from the callback (x, y counted from the bottom), nearest
    // filtering so texel edges stay sharp, repeated.
    template <class Texel>
    Texture2D& MakeTexture(int width, int height, Texel texel)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        texture->GetSettings().m_FilterMode = kTexFilterNearest;
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, false, 1));
        UInt8* pixel = texture->GetRawImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += 4)
                texel(x, y, pixel);
        texture->UpdateImageData();
        m_Textures.push_back(texture);
        return *texture;
    }

    // Quadrants of 4 x 4 texels: red lower left, green lower right, blue upper left, yellow
    // upper right, with a white texel in the lower left corner to show which way it is turned.
    Texture2D& Quadrants()
    {
        return MakeTexture(8, 8, [](int x, int y, UInt8* p) {
            static const UInt8 colors[4][4] = {{220, 40, 40, 255}, {40, 200, 40, 255}, {40, 60, 220, 255}, {230, 220, 40, 255}};
            const UInt8* c = colors[(y / 4) * 2 + x / 4];
            std::memcpy(p, c, 4);
            if (x == 0 && y == 0)
                std::memset(p, 255, 4);
        });
    }

    // Binds the environment to unit 0 and draws a quad over the rectangle (clip space) with
    // texture coordinates (0, 0) to (1, 1).
    void DrawThrough(TexEnv& texEnv, float x0, float y0, float x1, float y1)
    {
        texEnv.ApplyTexEnv(0, m_Property);
        DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
        void* vertices = nullptr;
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
        ASSERT_TRUE(vbo.GetChunk(channels, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
        const float quad[4][5] = {{x0, y0, 0, 0, 0}, {x1, y0, 0, 1, 0}, {x1, y1, 0, 1, 1}, {x0, y1, 0, 0, 1}};
        std::memcpy(vertices, quad, sizeof(quad));
        vbo.ReleaseChunk(4, 0);
        ChannelAssigns assigns;
        assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
        assigns.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        vbo.DrawChunk(assigns);
    }

    testing::AssertionResult MatchesGolden(const char* name)
    {
        return ::MatchesGolden(std::string("External/varnix/Library/Goldens/") + name + ".png", m_Surface->ReadPixels(), kSize, kSize);
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::vector<Texture2D*> m_Textures;
    std::unique_ptr<PropertySheet> m_Sheet{new PropertySheet()};
    const FastPropertyName m_Property = FastPropertyName("_MainTex");
};
}

TEST_F(TexEnvPixelTest, AQuadShowsItsTextureScaledOffsetAndTurned)
{
    Texture2D& texture = Quadrants();
    // Left: twice across and shifted a quarter; right: the same turned by 30 degrees.
    m_Sheet->SetTextureWithPlacement(m_Property, &texture, 2, 1, 0.25f, 0);
    TexEnv& texEnv = *m_Sheet->GetTexEnv(m_Property);
    DrawThrough(texEnv, -1, -0.5f, 0, 0.5f);
    m_Sheet->SetTextureRotation(m_Property, 30);
    DrawThrough(texEnv, 0, -0.5f, 1, 0.5f);
    EXPECT_TRUE(MatchesGolden("TexEnvPlacement"));
}

TEST_F(TexEnvPixelTest, LightmapModeShowsThePartOfTheCurrentLightmapItsPlacementPicks)
{
    Texture2D& texture = Quadrants();
    // A lightmap of horizontal bands, dark to light, with a red rising to the right.
    Texture2D& lightmap = MakeTexture(8, 8, [](int x, int y, UInt8* p) {
        p[0] = UInt8(x * 32);
        p[1] = p[2] = UInt8(40 + y * 30);
        p[3] = 255;
    });
    m_Sheet->SetTexture(m_Property, &texture);
    TexEnv& texEnv = *m_Sheet->GetTexEnv(m_Property);
    texEnv.SetLightmapMode(true);
    // Left: no lightmap set, so the environment's own texture; right: the upper right quarter of
    // the lightmap.
    DrawThrough(texEnv, -1, -0.5f, 0, 0.5f);
    const float quarter[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    SetCurrentLightmap(quarter, lightmap.GetGLTextureName());
    DrawThrough(texEnv, 0, -0.5f, 1, 0.5f);
    EXPECT_TRUE(MatchesGolden("TexEnvLightmap"));
}
