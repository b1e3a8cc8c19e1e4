#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Game/GameTexts.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/SampleBundle.h"

namespace
{
const float kMatchCameraHeight = 14.0f;
const float kMatchSunTilt = 70.0f * 3.14159265f / 180.0f;
}

bool WriteMatchScene(SampleSceneAssets& assets, std::string& error)
{
    DataFolderBuilder& builder = assets.builder;
    const int level = kMatchLevel;
    // The camera looks straight down, the pitch's length upright on the portrait screen; touches'
    // rays are taken from it, which scripts find by its tag.
    Halvo::GameObject& camera = NewObjectAt("Main Camera", Vector3f(0.0f, kMatchCameraHeight, 0.0f), "Camera");
    camera.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 3.14159265f / 2.0f));
    camera.SetTag(unsigned(StringToTag(kMainCameraTag)));
    AddComponent(camera, "AudioListener", nullptr);
    builder.AddSceneObject(level, camera);
    Halvo::GameObject& sun = NewObjectAt("Directional Light", Vector3f(0.0f, 10.0f, -5.0f), "Light");
    sun.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kMatchSunTilt));
    Light* sunLight = sun.QueryComponent<Light>();
    sunLight->SetType(Light::kLightDirectional);
    sunLight->SetColor(kSampleSunColor);
    sunLight->SetIntensity(kSampleSunIntensity);
    builder.AddSceneObject(level, sun);

    AddPlanePitch(assets, level);
    // The ball waits on the centre spot.
    builder.AddSceneObject(level, NewSampleBall(assets, level, Vector3f(0.0f, kSampleBallRadius, 0.0f)));
    builder.AddSceneObject(level, NewObjectAt("Ground Marker", Vector3f(0.0f, 0.05f, 0.0f)));

    // The template the player pieces are cloned from: inactive, so that it never takes part itself
    // (its set-up never runs and searches for pieces skip it), while its clones start active. It
    // carries its collider and looks; a piece adds its own body when it sets itself up.
    Halvo::GameObject& piece = NewObjectAt("Piece", Vector3f(0.0f, kSamplePieceRadius, 0.0f), "SphereCollider");
    const float pieceScale = kSamplePieceRadius / 0.5f;
    piece.QueryComponent<Transform>()->SetLocalScale(Vector3f(pieceScale, pieceScale, pieceScale));
    piece.QueryComponent<SphereCollider>()->SetRadius(0.5f);
    AddMeshRenderer(piece, assets.sphere, assets.defaultMaterial);
    piece.SetTag(unsigned(StringToTag(GameTexts::kFirstImpactTag)));
    piece.Deactivate(Halvo::kNormalDeactivate);
    builder.AddSceneObject(level, piece);
    MatchHudPictures pictures = {nullptr, nullptr, nullptr};
    return WriteMatchGoals(assets, pictures, error) && WriteMatchHud(assets, pictures, error);
}
