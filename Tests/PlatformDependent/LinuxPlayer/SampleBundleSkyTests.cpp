// The showcase's effects: the camera's six-sided sky and flare layer, the render settings' sky and
// halo falloff, the scene's halo manager, the bright point's lens flare, the ball's halo and the
// projector over the ball, as the bundle holds them; and the real player's picture at frame 40,
// when the flare has faded fully in (a golden of the player's RGB565 screenshot, 8/255 per
// channel, no pixel off), with the probe's line and no error.
#include "External/varnix/Library/intshader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLayers/FlareLayer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

using LoadingTest::FindGameObject;

TEST(SampleBundleSky, TheShowcaseHoldsItsSkyFlareHaloAndProjector)
{
    OpenedSampleBundle bundle({"--showcase"});
    ASSERT_TRUE(bundle.IsOpen()) << bundle.GetBuilderOutput();
    LogCapture log;
    ASSERT_EQ(bundle.LoadFirstLevel(), "");

    Halvo::GameObject* cameraObject = FindGameObject("Main Camera");
    ASSERT_NE(cameraObject, nullptr);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    Skybox* skybox = cameraObject->QueryComponent<Skybox>();
    ASSERT_TRUE(camera != nullptr && skybox != nullptr && cameraObject->QueryComponent<FlareLayer>() != nullptr);
    Halvo::Material* sky = skybox->GetMaterial();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(camera->GetSkyboxMaterial(), sky);
    EXPECT_EQ(camera->GetClearFlags(), UInt32(Camera::kSkybox));
    ASSERT_NE(sky->GetShader(), nullptr);
    EXPECT_TRUE(sky->GetShader()->IsSupported());
    EXPECT_EQ(sky->GetShader()->GetRuntimeShader()->GetSubShader(0).GetPassCount(), 6);

    RenderSettings* settings = GetRenderSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetSkyboxMaterial().GetInstanceID(), sky->GetInstanceID());
    Texture2D* falloff = dynamic_instanceID_cast<Texture2D*>(settings->GetHaloTexture().GetInstanceID());
    ASSERT_NE(falloff, nullptr);
    EXPECT_EQ(falloff->GetName(), "Halo Falloff");

    // The ball's halo is registered with the scene's halo manager.
    HaloManager* halos = GetHaloManager();
    ASSERT_NE(halos, nullptr);
    Halvo::GameObject* ball = FindGameObject("Ball");
    ASSERT_NE(ball, nullptr);
    Halo* halo = ball->QueryComponent<Halo>();
    ASSERT_NE(halo, nullptr);
    EXPECT_NE(halo->GetHandle(), 0);
    ASSERT_EQ(halos->GetHalos().size(), 1u);
    EXPECT_EQ(halos->GetHalos()[0].size, kShowcaseHaloSize);
    EXPECT_EQ(halos->GetHalos()[0].color, kShowcaseHaloColor);

    Halvo::GameObject* point = FindGameObject(kShowcaseFlareName);
    ASSERT_NE(point, nullptr);
    LensFlare* lensFlare = point->QueryComponent<LensFlare>();
    ASSERT_NE(lensFlare, nullptr);
    EXPECT_NE(lensFlare->GetHandle(), 0);
    Flare* flare = lensFlare->GetFlare();
    ASSERT_NE(flare, nullptr);
    EXPECT_TRUE(flare->IsDrawable());
    EXPECT_EQ(flare->GetTextureLayout(), 3);
    ASSERT_NE(flare->GetTexture(), nullptr);
    EXPECT_EQ(flare->GetTexture()->GetName(), "Flare Grid");

    Halvo::GameObject* caster = FindGameObject(kShowcaseProjectorName);
    ASSERT_NE(caster, nullptr);
    Projector* projector = caster->QueryComponent<Projector>();
    ASSERT_NE(projector, nullptr);
    EXPECT_TRUE(projector->GetOrthographic());
    EXPECT_EQ(projector->GetOrthographicSize(), kShowcaseShadowRadius);
    ASSERT_NE(projector->GetMaterial(), nullptr);
    EXPECT_TRUE(projector->GetMaterial()->GetShader()->IsSupported());
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;
    // The asset-file readers' kept corpus holds the showcase level (the physics tests write it):
    // its sky, flare, halo and projector records are fuzzed with the rest.
    std::string keptLevel;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("Fuzz/PlayerLoop/corpus/serialized_file/showcase-level"), keptLevel));
    for (const char* name : {kShowcaseFlareName, kShowcaseProjectorName, "Showcase Flare", "Flare Grid", "Halo Falloff", "Sky Face 4"})
        EXPECT_NE(keptLevel.find(name), std::string::npos) << name;
}

TEST(SampleBundleSky, ThePlayerShowsTheEffectsWithTheFlareFullyInAtFrame40)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
    const std::string screenshot = folder.Join("frame40.png");
    ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "40", "--screenshot", screenshot, bundle}, &output,
                  &errors),
        0)
        << output << errors;
    EXPECT_EQ(output.find("(Error:"), std::string::npos) << output;
    EXPECT_EQ(errors, "");
    EXPECT_NE(output.find("Effects: flare brightness 1, sky Sky, shadow radius 0.9"), std::string::npos) << output;
    PNGFile png;
    ASSERT_TRUE(ReadPNGFile(screenshot, png)) << screenshot;
    const std::vector<uint8_t> pixels = OpaqueRGBAPixels(png);
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 480);
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseEffects.png", pixels, png.width, png.height, kScreenshotTolerance));
}
