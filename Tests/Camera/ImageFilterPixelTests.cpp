// A camera drawing through an image filter on Mesa, with the device's render targets switched on:
// the scene goes into a temporary texture and a filter that inverts its colours writes it to the
// window. Compared with the same scene drawn without the filter, pixel by pixel (1/255 apart at
// most), and with a golden made by our own run (2/255 per channel, no pixel off).
#include "External/varnix/Library/Varnix.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace CameraTest;

namespace imagefilterpixeltests
{
const int kFilterWidth = 320;
const int kFilterHeight = 480;

// Writes one minus the source's colour, with its alpha, into the destination over the whole
// viewport.
class InvertingFilter : public ImageFilter
{
public:
    void RenderImageFilter(RenderTexture* source, RenderTexture* destination) override
    {
        // The material is made on the first run and kept for later ones. The filter has no
        // destructor that frees it; the fixture's TearDown destroys it together with its shader.
        if (m_Material == nullptr)
            m_Material = Halvo::Material::CreateMaterial("Shader \"Test/Invert\" { SubShader { Pass { ZTest Always Cull Off ZWrite Off "
                                                         "SetTexture [_FilterSource] { combine one - texture, texture } } } }",
                13);
        ++m_Runs;
        // The destination has to be active before the quad is drawn, since drawing goes to
        // whichever target is active at that moment.
        RenderTexture::SetActive(destination);
        // The name must match the one in the shader text above, because that is how the pass finds
        // the source picture.
        Varnix::SetGlobalTexture(Varnix::FastPropertyName("_FilterSource"), source);
        GfxDevice& device = GetGfxDevice();
        // The full-screen projection replaces the current matrices, so they are saved here and
        // restored after the quad; otherwise later drawing would inherit the projection.
        device.PushMVPMatrices();
        LoadFullScreenOrthoMatrix();
        m_Material->SetPass(0);
        device.ImmediateBegin(2);
        // The same pairs serve as position and as texture coordinate, so the source covers the
        // viewport once, unflipped and unscaled.
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (const float* corner : corners)
        {
            // The texture coordinate comes before its vertex, because in immediate mode a vertex
            // takes the attributes set last.
            device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
        device.PopMVPMatrices();
    }
    int GetImageFilterSortIndex() override { return 0; }

    Halvo::Material* m_Material = nullptr;
    int m_Runs = 0;
};

class ImageFilterPixelTest : public SceneRenderFixture
{
protected:
    void SetUp() override
    {
        GfxDevice::SetRenderTargetsEnabled(true);
        // GL calls need a current context, so the surface is made before the base fixture is set
        // up and released only after that fixture has been torn down.
        m_Surface.reset(new GLTestSurface(kFilterWidth, kFilterHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        SceneRenderFixture::SetUp();
        GetScreenManager().SetResolution(kFilterWidth, kFilterHeight, true, 0);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.15f, 0.3f, 1.0f));
        m_Camera->SetClearFlags(Camera::kSolidColor);
    }
    void TearDown() override
    {
        // The camera holds the address of a member of this fixture, so the filter is taken off
        // while both still exist.
        m_Camera->GetImageFilters().RemoveImageFilter(&m_Filter);
        if (m_Filter.m_Material != nullptr)
        {
            // The shader is fetched first, since it can no longer be asked for once the material
            // is gone.
            Shader* shader = m_Filter.m_Material->GetShader();
            DestroyObject(m_Filter.m_Material);
            DestroyObject(shader);
        }
        // No pooled texture may still be the active target when Cleanup frees the pool.
        RenderTexture::SetActive(nullptr);
        RenderBufferManager::Cleanup();
        SceneRenderFixture::TearDown();
        m_Surface.reset();
        // The switch and the capabilities are global, so both are put back for tests that run
        // later in the same process.
        GfxDevice::SetRenderTargetsEnabled(false);
        gGraphicsCaps.InitGLES();
    }

    std::vector<uint8_t> Render()
    {
        m_Render->RenderCameras();
        return m_Surface->ReadPixels();
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    InvertingFilter m_Filter;
};
}

using namespace imagefilterpixeltests;

TEST_F(ImageFilterPixelTest, AFilterWritesTheScenesPictureInvertedToTheWindow)
{
    Shader* lit = NewShader("Lit", {Pass(kLightModeAlways)});
    NewLight("Sun", Light::kLightDirectional, AxisAngleToQuaternion(Vector3f::yAxis, 0.4f) * AxisAngleToQuaternion(Vector3f::xAxis, 0.5f));
    Halvo::Material* red = NewMaterial("Red", lit);
    red->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(0.9f, 0.2f, 0.2f, 1.0f));
    Halvo::Material* green = NewMaterial("Green", lit);
    green->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(0.2f, 0.9f, 0.3f, 1.0f));
    NewRenderer("far", Vector3f(0.4f, 0.3f, 6.0f), {green});
    NewRenderer("near", Vector3f(-0.3f, -0.2f, 4.0f), {red});

    // The reference picture is taken before the filter is added, so the single run counted below
    // belongs to the second render alone.
    const std::vector<uint8_t> plain = Render();
    m_Camera->GetImageFilters().AddImageFilter(&m_Filter);
    const std::vector<uint8_t> filtered = Render();
    EXPECT_EQ(m_Filter.m_Runs, 1);
    ASSERT_EQ(plain.size(), filtered.size());
    int worst = 0;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        // Every fourth byte is alpha, which the filter passes through unchanged. For the colours,
        // plain and filtered must add up to 255: 77 and 178 differ by 0, 77 and 179 by 1, which is
        // still accepted.
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(255 - int(plain[i]) - int(filtered[i])));
    }
    EXPECT_LE(worst, 1);
    EXPECT_TRUE(MatchesGolden("Camera/Goldens/ImageFilterInverted.png", filtered, kFilterWidth, kFilterHeight));
    // The scene's texture went back to the pool.
    EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 0u);
    // The one temporary texture stays in the pool as free, ready for reuse, until Cleanup in
    // TearDown.
    EXPECT_EQ(RenderBufferManager::GetFreeTextures().size(), 1u);
}
