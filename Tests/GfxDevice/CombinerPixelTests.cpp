// Texture combiners on Mesa: a quad drawn through one pass per combine form, read back and
// compared with goldens made by our own runs (default tolerance: 2 of 255 per channel).
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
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
// The textures are 8 texels wide, so a texel covers 4 by 4 pixels of the surface.
const int kSize = 32;

GfxDevice* CreateCombinerPixelDevice()
{
    return new GfxDevice();
}

// One drawing and its golden. The number of colour words is the number of stages in the pass.
struct Form
{
    const char* golden;
    // Colour words of the stages; the second stage reads the detail texture.
    std::vector<unsigned> colorWords;
    vec4 primary;
    vec4 constant;
};

class CombinerPixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered before textures are produced, and the surface and the factory are
        // in place before the device is initialised.
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kSize, kSize));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateCombinerPixelDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        m_Shader.SetInEffectSheet(&m_Sheet);
        currentShader = &m_Shader;

        // Four quadrants (red, green, blue, yellow), opaque on the left, a quarter opaque on the
        // right: the lerp shows the alpha.
        m_Sheet.SetTexture(m_Base, &MakeTexture([](int x, int y, UInt8* p) {
            static const UInt8 colors[4][3] = {{220, 40, 40}, {40, 200, 40}, {40, 60, 220}, {230, 220, 40}};
            // The index is row half times two plus column half: x 5, y 2 gives 1, green, and x 1,
            // y 6 gives 2, blue.
            std::memcpy(p, colors[(y / 4) * 2 + x / 4], 3);
            p[3] = x < 4 ? 255 : 64;
        }));
        // Horizontal stripes two texels high.
        m_Sheet.SetTexture(m_Detail, &MakeTexture([](int, int y, UInt8* p) {
            // Rows 0 and 1 are dark, 2 and 3 light, and so on, so the second texture can be told
            // from the quadrants of the first.
            const UInt8 grey = (y / 2) % 2 == 0 ? 64 : 224;
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }));
    }
    void TearDown() override
    {
        CheckGLESErrors("the test's calls");
        currentShader = nullptr;
        // The sheet lets go of the textures before they are destroyed.
        m_Sheet.SetTexture(m_Base, nullptr);
        m_Sheet.SetTexture(m_Detail, nullptr);
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
        // The device is initialised again without this test's factory while the surface is still
        // there; the surface goes last.
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        m_Surface.reset();
    }

    template <class Texel>
    Texture2D& MakeTexture(Texel texel)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        // Nearest filtering keeps a texel's colour unmixed with its neighbours, so texel edges
        // stay sharp in the golden.
        texture->GetSettings().m_FilterMode = kTexFilterNearest;
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, false, 1));
        UInt8* pixel = texture->GetRawImageData();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x, pixel += 4)
                texel(x, y, pixel);
        // Called after the fill, since the texels are written to the texture's own image data
        // first.
        texture->UpdateImageData();
        m_Textures.push_back(texture);
        return *texture;
    }

    // The quad through a pass of the form, filling the surface, both units reading (0, 0) to
    // (1, 1).
    void DrawThrough(const Form& form)
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kSize, kSize);
        // A grey that shows wherever the quad fails to cover the surface.
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        device.Clear(true, true, grey, 1.0f);
        // With both matrices identity, the corners at -1 and 1 land exactly on the edges of the
        // viewport.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device.SetProjectionMatrix(identity);
        device.SetMatrix(identity);

        ShaderState state;
        // With culling off and the depth test set to pass, neither winding nor depth can hide the
        // quad.
        state.m_Cull = kCullOff;
        state.m_ZTest = kFuncAlways;
        // The vertices carry no colour, so the primary colour of the combiners comes from the pass
        // state.
        state.m_Color = form.primary;
        Pass* pass = new Pass(state);
        std::vector<TextureBinding*> stages;
        for (size_t i = 0; i < form.colorWords.size(); ++i)
        {
            TextureBinding* stage = new TextureBinding();
            stage->m_TextureName = i == 0 ? m_Base : m_Detail;
            stage->m_CombColor = form.colorWords[i];
            stage->m_ConstantColor = form.constant;
            stage->m_HasConstantColor = true;
            stages.push_back(stage);
        }
        pass->SetTexEnvs(stages);
        // A combine form the device refuses makes the pass unsupported, so this is checked before
        // the pass is applied.
        ASSERT_TRUE(pass->IsPassSupported());
        pass->ApplyPass();

        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
        ASSERT_TRUE(vbo.GetChunk(channels, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
        // A vertex is seven floats: three for the position and two for each of two texture
        // coordinates, matching the channels asked for above.
        const float quad[4][7] = {{-1, -1, 0, 0, 0, 0, 0}, {1, -1, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 1, 1, 1}, {-1, 1, 0, 0, 1, 0, 1}};
        std::memcpy(vertices, quad, sizeof(quad));
        vbo.ReleaseChunk(4, 0);
        ChannelAssigns assigns;
        bool grab = false;
        pass->CollectChannels(assigns, grab);
        // The second coordinate set is bound by hand so that unit 1 gets coordinates in the
        // two-stage form.
        assigns.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
        vbo.DrawChunk(assigns);
        pass->Release();
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::vector<Texture2D*> m_Textures;
    PropertySheet m_Sheet;
    // Declared after the sheet it points to, so it is destroyed before it.
    IntShader m_Shader;
    const FastPropertyName m_Base = FastPropertyName("_CombinerBase");
    const FastPropertyName m_Detail = FastPropertyName("_CombinerDetail");
};
}

TEST_F(CombinerPixelTest, EachCombineFormDrawsItsGolden)
{
    const vec4 none(0, 0, 0, 0);
    // The lerp weighs by the texture's alpha. On the right, alpha 64 keeps a quarter of the
    // texture: a channel of 40 against white gives about 40 * 0.25 + 255 * 0.75 = 201. On the left
    // the texture is unchanged.
    const Form forms[] = {
        // texture * primary double
        {"CombinerModulateDouble", {0x02010103}, vec4(0.6f, 0.5f, 0.4f, 1), none},
        // texture + primary
        {"CombinerAdd", {0x01010203}, vec4(0.25f, 0.25f, 0.25f, 1), none},
        // texture + - primary
        {"CombinerAddSigned", {0x01010303}, vec4(0.75f, 0.5f, 0.25f, 1), none},
        // texture - primary
        {"CombinerSubtract", {0x01010403}, vec4(0.2f, 0.1f, 0.3f, 1), none},
        // texture lerp (texture) primary: the texture where it is opaque, mostly primary where not
        {"CombinerLerp", {0x01018103}, vec4(1, 1, 1, 1), none},
        // texture dot3 primary
        {"CombinerDot3", {0x01010603}, vec4(0.9f, 0.6f, 0.3f, 1), none},
        // texture, then detail * previous
        {"CombinerTwoStages", {0x01010000, 0x01010100}, vec4(1, 1, 1, 1), none},
        // texture * constant
        {"CombinerConstantColor", {0x01010102}, vec4(1, 1, 1, 1), vec4(0.2f, 0.8f, 1.0f, 1)},
    };
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.golden);
        // The forms share one surface; DrawThrough clears it first, so nothing of the form before
        // is left in the picture.
        DrawThrough(form);
        EXPECT_TRUE(MatchesGolden(std::string("GfxDevice/Goldens/") + form.golden + ".png", m_Surface->ReadPixels(), kSize, kSize));
    }
}
