// The showcase's fountain: loaded from the bundle the data builder writes with its emitter,
// animator and renderer, and drawn by the real player headless with the fixed clock, the same on
// every run since the particle generators start from fixed seeds.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

using namespace LoadingTest;

namespace
{
// Adds the builder run to the data folder fixture. WriteShowcase has to come first in a test,
// since both StartUp and the real player read the bundle it leaves in m_BundleFolder.
class SampleBundleParticlesTest : public DataFolderTest
{
protected:
    // Returns void because gtest's fatal assertions need it. A failed one ends only this helper,
    // not the test that called it.
    void WriteShowcase()
    {
        std::string output, errors;
        ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_BundleFolder}, &output, &errors), 0) << output << errors;
    }
};
}

TEST_F(SampleBundleParticlesTest, TheFountainLoadsBesideTheCrateWithItsSheetAndAdditiveShader)
{
    WriteShowcase();
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    // Only errors fail the test here; reports of other kinds may appear while the level loads.
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;

    Halvo::GameObject* fountain = FindGameObject("Fountain");
    ASSERT_NE(fountain, nullptr);
    EllipsoidParticleEmitter* emitter = fountain->QueryComponent<EllipsoidParticleEmitter>();
    ParticleAnimator* animator = fountain->QueryComponent<ParticleAnimator>();
    ParticleRenderer* renderer = fountain->QueryComponent<ParticleRenderer>();
    ASSERT_TRUE(emitter != nullptr && animator != nullptr && renderer != nullptr);
    // These checks look at signs and bounds, not exact values, so the fountain can be tuned
    // without touching the test. What must stay is its form: drops set off upwards, are pulled
    // back down and grow on the way.
    EXPECT_TRUE(emitter->GetUseWorldSpace());
    EXPECT_GT(emitter->GetWorldVelocity().y, 0.0f);
    EXPECT_LT(animator->GetForce().y, 0.0f);
    EXPECT_GT(animator->GetSizeGrow(), 0.0f);
    EXPECT_LT(animator->GetDamping(), 1.0f);
    EXPECT_EQ(animator->GetColorAnimationBytes()[4].a, 0) << "the drops fade out";
    EXPECT_EQ(renderer->GetRenderMode(), int(ParticleRenderer::kBillboard));
    EXPECT_EQ(renderer->GetNumUVFrames(), 4);
    // The renderer's material reference is resolved through its instance id. The cast gives null
    // if the id leads to no object or to one that isn't a material.
    Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(renderer->GetMaterial(0).GetInstanceID());
    ASSERT_NE(material, nullptr);
    Shader* shader = material->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetName(), "Particles/Additive");
    EXPECT_TRUE(shader->IsSupported());
}

// Two seconds in: the fountain at full height beside the crate, the ball rolled off it. A second
// run draws the very same frame.
TEST_F(SampleBundleParticlesTest, ThePlayerDrawsTheFountainTheSameOnEveryRun)
{
    WriteShowcase();
    std::vector<uint8_t> first;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        // Each run writes its own file, fountain-0.png and then fountain-1.png, so the second
        // comparison can't read the first run's picture by mistake.
        const std::string screenshot = m_BundleFolder + "/fountain-" + std::to_string(run) + ".png";
        std::string output, errors;
        // 120 frames are the two seconds named above, at 60 frames a second. The fixed clock ties
        // the simulated time to the frame count and not to the speed of the machine.
        ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "120", "--screenshot", screenshot, m_BundleFolder},
                      &output, &errors),
            0)
            << output << errors;
        // The error stream must be empty, while ordinary output is allowed and only searched for
        // the mark of a logged error.
        EXPECT_EQ(errors, "");
        EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
        PNGFile png;
        ASSERT_TRUE(ReadPNGFile(screenshot, png)) << screenshot;
        const std::vector<uint8_t> pixels = OpaqueRGBAPixels(png);
        // The first run is compared with the stored image within a tolerance, the second with the
        // first run's pixels exactly. A small difference that the tolerance would let through
        // still shows up as a run that doesn't repeat.
        if (run == 0)
        {
            EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseFountain.png", pixels, png.width, png.height,
                kScreenshotTolerance));
            first = pixels;
        }
        else
            EXPECT_TRUE(pixels == first) << "a second run drew another frame";
    }
}
