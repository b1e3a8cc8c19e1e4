// A particle system drawn on Mesa through the whole camera render, compared with a golden made by
// our own runs (2/255 per channel, no pixel off: llvmpipe renders identically run to run, and the
// generators' fixed seeds make the system the same every run).
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tools/DataBuilder/ShowcaseFountain.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ParticleTest;

class ParticlePixels : public CameraTest::SceneRenderFixture, protected ParticleFrames
{
protected:
    void SetUp() override
    {
        m_Surface.reset(new GLTestSurface(kWidth, kHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        SceneRenderFixture::SetUp();
        GetScreenManager().SetResolution(kWidth, kHeight, true, 0);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.05f, 0.05f, 0.12f, 1.0f));
        m_Camera->SetClearFlags(Camera::kSolidColor);
    }
    void TearDown() override
    {
        SceneRenderFixture::TearDown();
        m_Surface.reset();
    }

    static const int kWidth = 320;
    static const int kHeight = 480;
    std::unique_ptr<GLTestSurface> m_Surface;
};

TEST_F(ParticlePixels, TheFountainAfterThirtyFrames)
{
    Shader* shader = Keep(NewAdditiveParticleShader());
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    Texture2D* sheet = Keep(NewSoftDotSheetTexture());
    sheet->UpdateImageData();
    Halvo::Material* material = Keep(NewFountainMaterial(*shader, *sheet));

    // Two units below the eye's line and five ahead, shooting up toward it.
    ParticleSystem fountain = NewSystem("Fountain", kWithAnimator | kWithRenderer, Vector3f(0.0f, -2.0f, 5.0f));
    SetUpFountain(*fountain.emitter, *fountain.animator, *fountain.renderer);
    fountain.renderer->SetMaterial(PPtr<Halvo::Material>(material), 0);
    Steps(30);
    Renderer::UpdateAllRenderers();
    ASSERT_GT(fountain.emitter->GetParticleCount(), 20);

    m_Render->RenderCameras();
    EXPECT_TRUE(MatchesGolden("Filters/Goldens/FountainAfterThirtyFrames.png", m_Surface->ReadPixels(), kWidth, kHeight));
}
