// A grab pass drawn by a camera on Mesa, with the device's render targets switched on: the scene
// goes into a temporary texture through the copy filter, the grab copies it at half size, and the
// object's second pass shows the grabbed picture inverted where the object lies. The scene's
// texture reaches the window unchanged around it. Compared with a golden made by our own run
// (2/255 per channel, no pixel off).
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace CameraTest;

namespace grabpasspixeltests
{
const int kGrabWidth = 320;
const int kGrabHeight = 480;

class GrabPassPixelTest : public SceneRenderFixture
{
protected:
    void SetUp() override
    {
        GfxDevice::SetRenderTargetsEnabled(true);
        m_Surface.reset(new GLTestSurface(kGrabWidth, kGrabHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        SceneRenderFixture::SetUp();
        GetScreenManager().SetResolution(kGrabWidth, kGrabHeight, true, 0);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
        m_Camera->SetClearFlags(Camera::kSolidColor);
    }
    void TearDown() override
    {
        gRenderTextureRequired = false;
        DestroyRenderers();
        if (m_Glass != nullptr)
        {
            Shader* shader = m_Glass->GetShader();
            DestroyObject(m_Glass);
            DestroyObject(shader);
        }
        RenderTexture::SetActive(nullptr);
        RenderBufferManager::Cleanup();
        SceneRenderFixture::TearDown();
        m_Surface.reset();
        GfxDevice::SetRenderTargetsEnabled(false);
        gGraphicsCaps.InitGLES();
    }

    std::vector<int> PixelAt(const std::vector<uint8_t>& pixels, int x, int yDown) const
    {
        const uint8_t* pixel = &pixels[size_t(yDown * kGrabWidth + x) * 4];
        return {pixel[0], pixel[1], pixel[2]};
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    Halvo::Material* m_Glass = nullptr;
};
}

using namespace grabpasspixeltests;

TEST_F(GrabPassPixelTest, TheObjectShowsWhatIsBehindItInverted)
{
    m_Glass = Halvo::Material::CreateMaterial("Shader \"Glass\" { SubShader { GrabPass { } "
                                              "Pass { ZWrite Off SetTexture [_GrabTexture] { combine one - texture, texture } } } }",
        0);
    ASSERT_NE(m_Glass, nullptr);
    ASSERT_TRUE(m_Glass->GetShader()->IsSupported());
    EXPECT_TRUE(m_Glass->GetRequiresRenderToTexture());
    // A real renderer asks for the picture when it is given such a material.
    gRenderTextureRequired = true;
    // A red cube half behind the glass: its covered half must show where it lies, inverted.
    Shader* lit = NewShader("Lit", {Pass(kLightModeAlways)});
    NewLight("Sun", Light::kLightDirectional, Quaternionf::identity());
    Halvo::Material* red = NewMaterial("Red", lit);
    red->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(0.9f, 0.2f, 0.2f, 1.0f));
    NewRenderer("behind", Vector3f(1.0f, 0.6f, 6.0f), {red});
    NewRenderer("glass", Vector3f(0.0f, 0.0f, 3.0f), {m_Glass});

    m_Render->RenderCameras();
    const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(kGrabWidth * kGrabHeight * 4));
    const std::vector<int> background = PixelAt(pixels, 10, 10);
    EXPECT_EQ(background, (std::vector<int>{51, 102, 153}));
    const std::vector<int> inside = PixelAt(pixels, kGrabWidth / 2, kGrabHeight / 2);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LE(std::abs(inside[size_t(channel)] - (255 - background[size_t(channel)])), 2) << channel;
    EXPECT_TRUE(MatchesGolden("Camera/Goldens/GrabPassInverted.png", pixels, kGrabWidth, kGrabHeight));
    // The scene's texture went back to the pool; the grab keeps its own for the next frame.
    EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 1u);
}
