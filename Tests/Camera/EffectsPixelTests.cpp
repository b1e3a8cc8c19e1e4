// Skies, flares, halos and projectors drawn by a camera on Mesa with the showcase's own effects:
// a six-sided sky seen across three faces, a lens flare faded fully in over 20 frames at 60 a
// second, a halo beside it and a round shadow projected onto a lit box. Compared with a golden
// made by our own run (2/255 per channel, no pixel off).
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tools/DataBuilder/ShowcaseSky.h"

#include <gtest/gtest.h>

#include <memory>

using namespace CameraTest;

namespace effectspixeltests
{
const int kEffectsWidth = 320;
const int kEffectsHeight = 480;

class EffectsPixelTest : public SceneRenderFixture
{
protected:
    void SetUp() override
    {
        m_Surface.reset(new GLTestSurface(kEffectsWidth, kEffectsHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        SceneRenderFixture::SetUp();
        GetScreenManager().SetResolution(kEffectsWidth, kEffectsHeight, true, 0);
        m_Time.reset(new ScopedTimeManager());
        (*m_Time)->SetCaptureFramerate(60);
        m_Halos = static_cast<HaloManager*>(Object::Produce(ClassID(HaloManager)));
        GetManagerContext().m_Managers[ManagerContext::kHaloManager] = m_Halos;
    }
    void TearDown() override
    {
        GetManagerContext().m_Managers[ManagerContext::kHaloManager] = nullptr;
        DestroyObject(m_Halos);
        DestroyRenderers();
        m_Time.reset();
        SceneRenderFixture::TearDown();
        m_Surface.reset();
    }

    // The builders leave uploading to loading, which these textures never go through.
    Texture2D* Uploaded(Texture2D* texture)
    {
        Keep(texture)->UpdateImageData();
        return texture;
    }

    Vector3f InView(const Vector3f& local) const { return m_Camera->QueryComponent<Transform>()->TransformPoint(local); }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::unique_ptr<ScopedTimeManager> m_Time;
    HaloManager* m_Halos = nullptr;
};
}

using namespace effectspixeltests;

TEST_F(EffectsPixelTest, TheSkyFlareHaloAndProjectedShadowDrawAsTheShowcaseShowsThem)
{
    // Turned and raised, the camera sees the sky's front, side and top faces.
    Transform& eye = *m_Camera->QueryComponent<Transform>();
    const Quaternionf turn = EulerToQuaternion(Vector3f(-0.3f, 0.6f, 0.0f));
    eye.SetRotation(turn);
    m_Camera->SetFar(100.0f);
    m_Camera->SetClearFlags(Camera::kSkybox);

    Shader* skyShader = Keep(NewShowcaseShader(kShowcaseSkyShaderText, "Showcase/Sky"));
    ASSERT_NE(skyShader, nullptr);
    Texture2D* faces[6];
    for (int face = 0; face < 6; ++face)
        faces[face] = Uploaded(NewSkyFaceTexture(face));
    Settings().SetSkyboxMaterial(Keep(NewSkyMaterial(*skyShader, faces)));
    Settings().SetHaloTexture(Uploaded(NewHaloFalloffTexture()));

    // A lit box below the view's centre, with the round shadow cast onto it from behind the camera.
    NewLight("Sun", Light::kLightDirectional, EulerToQuaternion(Vector3f(0.8f, 0.4f, 0.0f)));
    Halvo::Material* red = NewMaterial("Red", NewShader("Lit", {Pass(kLightModeAlways)}));
    red->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(0.9f, 0.3f, 0.2f, 1.0f));
    NewRenderer("box", InView(Vector3f(0.0f, -0.6f, 5.0f)), {red});
    Shader* shadowShader = Keep(NewShowcaseShader(kShowcaseShadowShaderText, "Showcase/Round Shadow"));
    ASSERT_NE(shadowShader, nullptr);
    Halvo::GameObject& caster = NewGameObject("Caster");
    caster.QueryComponent<Transform>()->SetPosition(InView(Vector3f(0.0f, -0.6f, 0.0f)));
    caster.QueryComponent<Transform>()->SetRotation(turn);
    Projector* projector = static_cast<Projector*>(AddComponent(caster, "Projector", nullptr));
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(0.4f);
    projector->SetFarClipPlane(20.0f);
    projector->SetMaterial(Keep(NewRoundShadowMaterial(*shadowShader, *Uploaded(NewRoundShadowTexture()))));

    const int halo = m_Halos->AddHalo();
    m_Halos->UpdateHalo(halo, InView(Vector3f(1.0f, 0.7f, 8.0f)), ColorRGBA32(255, 210, 140, 255), 1.0f, 1);

    AddComponent(m_Camera->GetGameObject(), "FlareLayer", nullptr);
    Flare* flare = Keep(NewShowcaseFlare(*Uploaded(NewFlareGridTexture())));
    Halvo::GameObject& light = NewGameObject("Bright point");
    const Vector3f lightPosition = InView(Vector3f(-1.2f, 1.4f, 20.0f));
    light.QueryComponent<Transform>()->SetPosition(lightPosition);
    static_cast<LensFlare*>(AddComponent(light, "LensFlare", nullptr))->SetFlare(flare);

    for (int frame = 0; frame < 20; ++frame)
    {
        (*m_Time)->Update();
        m_Render->RenderCameras();
    }
    const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(kEffectsWidth * kEffectsHeight * 4));
    // The flare's glow sits on the light, whitest there.
    const Vector3f screen = m_Camera->WorldToScreenPoint(lightPosition);
    const size_t at = (size_t(kEffectsHeight - 1 - int(screen.y)) * kEffectsWidth + size_t(screen.x)) * 4;
    EXPECT_GE(pixels[at], 240);
    EXPECT_GE(pixels[at + 1], 230);
    EXPECT_TRUE(MatchesGolden("Camera/Goldens/Effects.png", pixels, kEffectsWidth, kEffectsHeight));
}
