// A particle system drawn on Mesa through the whole camera render, compared with a golden made by
// our own runs (2/255 per channel, no pixel off: llvmpipe renders identically run to run, and the
// generators' fixed seeds make the system the same every run).
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tests/Filters/Support/PixelTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tools/DataBuilder/ShowcaseFountain.h"

#include <gtest/gtest.h>

using namespace ParticleTest;

class ParticlePixels : public FiltersTest::PortraitPixelFixture, protected ParticleFrames
{
protected:
    ParticlePixels() : PortraitPixelFixture(ColorRGBAf(0.05f, 0.05f, 0.12f, 1.0f)) {}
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
