#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/SampleScripts.h"
#include "Tools/DataBuilder/ShowcaseSky.h"

bool AddShowcaseSky(SampleSceneAssets& assets, int level, Halvo::GameObject& camera, Halvo::GameObject& ball, RenderSettings& settings,
    std::string& error)
{
    DataFolderBuilder& builder = assets.builder;
    Shader* skyShader = NewShowcaseShader(kShowcaseSkyShaderText, "Showcase/Sky");
    Shader* shadowShader = NewShowcaseShader(kShowcaseShadowShaderText, "Showcase/Round Shadow");
    if (skyShader == nullptr || shadowShader == nullptr)
    {
        error = "the showcase's sky or shadow shader does not parse";
        return false;
    }
    builder.AddSceneObject(level, *skyShader);
    builder.AddSceneObject(level, *shadowShader);

    // The sky: six faces drawn here, shown by the camera's own skybox and kept by the scene too.
    Texture2D* faces[6];
    for (int face = 0; face < 6; ++face)
    {
        faces[face] = NewSkyFaceTexture(face);
        builder.AddSceneObject(level, *faces[face]);
    }
    Halvo::Material* sky = NewSkyMaterial(*skyShader, faces);
    builder.AddSceneObject(level, *sky);
    // The camera and the ball are stored already: the components they gain are stored one by one.
    Skybox* skybox = static_cast<Skybox*>(AddComponent(camera, "Skybox", nullptr));
    skybox->SetMaterial(sky);
    builder.AddSceneObject(level, *skybox);
    builder.AddSceneObject(level, *AddComponent(camera, "FlareLayer", nullptr));

    Texture2D* falloff = NewHaloFalloffTexture();
    builder.AddSceneObject(level, *falloff);
    settings.SetSkyboxMaterial(sky);
    settings.SetHaloTexture(falloff);
    HaloManager* halos = static_cast<HaloManager*>(Object::Produce(ClassID(HaloManager)));
    halos->Reset();
    builder.AddSceneManager(level, *halos);

    // A bright point high above the far end of the pitch, its flare over the grid of flare images.
    Texture2D* grid = NewFlareGridTexture();
    Flare* flare = NewShowcaseFlare(*grid);
    builder.AddSceneObject(level, *grid);
    builder.AddSceneObject(level, *flare);
    Halvo::GameObject& point = NewObjectAt(kShowcaseFlareName, kShowcaseFlarePosition, "LensFlare");
    LensFlare* lensFlare = point.QueryComponent<LensFlare>();
    lensFlare->SetFlare(flare);
    builder.AddSceneObject(level, point);

    // The ball glows, and a projector straight above where it starts casts a round shadow down.
    Halo* glow = static_cast<Halo*>(AddComponent(ball, "Halo", nullptr));
    glow->SetColor(kShowcaseHaloColor);
    glow->SetSize(kShowcaseHaloSize);
    builder.AddSceneObject(level, *glow);
    Texture2D* round = NewRoundShadowTexture();
    Halvo::Material* shadow = NewRoundShadowMaterial(*shadowShader, *round);
    builder.AddSceneObject(level, *round);
    builder.AddSceneObject(level, *shadow);
    // The ball's own marker script keeps the projector over it at the projector's height.
    Halvo::GameObject& caster = NewObjectAt(kShowcaseProjectorName, kShowcaseProjectorPosition, "Projector");
    caster.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f));
    Projector* projector = caster.QueryComponent<Projector>();
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(kShowcaseShadowRadius);
    projector->SetNearClipPlane(0.1f);
    projector->SetFarClipPlane(kShowcaseProjectorPosition.y + 1.0f);
    projector->SetMaterial(shadow);
    projector->SetIgnoreLayers(1u << kShowcaseBallLayer);
    MonoBehaviour* follow = AddScriptComponent(caster, "GroundMarkerFollow", error);
    if (follow == nullptr || !SetScriptField(*follow, "target", ball.QueryComponent<Transform>(), error)
        || !SetScriptField(*follow, "height", kShowcaseProjectorPosition.y, error))
        return false;
    // A probe says what the effects are made of.
    MonoBehaviour* probe = AddScriptComponent(caster, "EffectsProbe", error);
    if (probe == nullptr || !SetScriptField(*probe, "flare", lensFlare, error) || !SetScriptField(*probe, "sky", skybox, error)
        || !SetScriptField(*probe, "shadow", projector, error))
        return false;
    builder.AddSceneObject(level, caster);
    return true;
}
