#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/SampleScripts.h"
#include "Tools/DataBuilder/SampleShaders.h"

namespace
{
// A box collider on a child of the goal, placed in the goal's own frame (the mouth at z = 0,
// the net towards +z).
BoxCollider& AddGoalBox(Halvo::GameObject& goal, const std::string& name, const Vector3f& centre, const Vector3f& size)
{
    Halvo::GameObject& part = NewObjectAt(goal.GetName() + " " + name, Vector3f(0.0f, 0.0f, 0.0f), "BoxCollider");
    Transform* transform = part.QueryComponent<Transform>();
    transform->SetParent(goal.QueryComponent<Transform>());
    transform->SetLocalPosition(centre);
    BoxCollider* box = part.QueryComponent<BoxCollider>();
    box->SetSize(size);
    return *box;
}

// One goal behind the goal line at the distance along z (the bottom goal at a negative one,
// turned to face the centre), with its frame, the net's walls, roof and floor, and the trigger
// that counts the goal once the ball's centre is over the line.
struct GoalLooks
{
    Mesh& frames;
    Halvo::Material& frameMaterial;
    Mesh& net;
    Halvo::Material& netMaterial;
    PhysicMaterial& netSurface;
};

bool AddGoal(SampleSceneAssets& assets, const std::string& name, float lineZ, bool countsForBottom, const GoalLooks& looks,
    AudioSource& goalSound, std::string& error)
{
    Halvo::GameObject& goal = NewObjectAt(name, Vector3f(0.0f, 0.0f, lineZ));
    if (lineZ < 0.0f)
        goal.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 3.14159265f));
    AddMeshRenderer(goal, looks.frames, looks.frameMaterial);
    // The net hangs inside the frame; it is drawn after the pitch and the ball, which show through.
    Halvo::GameObject& net = NewObjectAt(name + " Net", Vector3f(0.0f, 0.0f, 0.0f));
    net.QueryComponent<Transform>()->SetParent(goal.QueryComponent<Transform>());
    net.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    AddMeshRenderer(net, looks.net, looks.netMaterial);

    const float t = kGoalBarThickness, halfMouth = kGoalMouthWidth * 0.5f;
    const float wide = kGoalMouthWidth + 2.0f * t, tall = kGoalHeight + t;
    for (float side : {-1.0f, 1.0f})
        AddGoalBox(goal, side < 0.0f ? "Left Net" : "Right Net", Vector3f(side * (halfMouth + t * 0.5f), tall * 0.5f, kGoalDepth * 0.5f), Vector3f(t, tall, kGoalDepth))
            .SetMaterial(&looks.netSurface);
    AddGoalBox(goal, "Back Net", Vector3f(0.0f, tall * 0.5f, kGoalDepth - t * 0.5f), Vector3f(wide, tall, t)).SetMaterial(&looks.netSurface);
    AddGoalBox(goal, "Roof Net", Vector3f(0.0f, kGoalHeight + t * 0.5f, kGoalDepth * 0.5f), Vector3f(wide, t, kGoalDepth)).SetMaterial(&looks.netSurface);
    // The goal stands on the pitch's slab, which reaches under it: a floor of its own, level with
    // the slab, would meet a ball rolling in at its front edge and kick it up.

    const float triggerFront = kSampleBallRadius, triggerBack = kGoalDepth - t;
    BoxCollider& trigger = AddGoalBox(goal, "Trigger", Vector3f(0.0f, kGoalHeight * 0.5f, (triggerFront + triggerBack) * 0.5f),
        Vector3f(kGoalMouthWidth, kGoalHeight, triggerBack - triggerFront));
    trigger.SetIsTrigger(true);
    MonoBehaviour* script = AddScriptComponent(trigger.GetGameObject(), "GoalTrigger", error);
    if (script == nullptr || !SetScriptField(*script, "countsForBottom", countsForBottom, error) ||
        !SetScriptField(*script, "goalSound", static_cast<Object*>(&goalSound), error))
        return false;
    assets.builder.AddSceneObject(kMatchLevel, goal);
    return true;
}
}

bool WriteMatchGoals(SampleSceneAssets& assets, MatchHudPictures& pictures, std::string& error)
{
    DataFolderBuilder& builder = assets.builder;
    const int level = kMatchLevel;

    // Heard the same wherever the camera is: the cheer is for both players.
    AudioClip* cheer = NewGoalSound();
    builder.AddSceneObject(level, *cheer);
    Halvo::GameObject& sound = NewObjectAt("Goal Sound", Vector3f(0.0f, 0.0f, 0.0f));
    AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
    source->Reset();
    source->SetAudioClip(cheer);
    source->SetPlayOnAwake(false);
    source->SetRolloffFactor(0.0f);
    sound.AddComponent(source);
    builder.AddSceneObject(level, sound);

    // What the heads-up display shows while a goal sequence runs.
    pictures.goal = DrawGoalPicture().NewScreenTexture("Goal Picture");
    pictures.bottomWin = DrawWinPicture(true).NewScreenTexture("Bottom Win Picture");
    pictures.topWin = DrawWinPicture(false).NewScreenTexture("Top Win Picture");
    for (Texture2D* picture : {pictures.goal, pictures.bottomWin, pictures.topWin})
        builder.AddSceneObject(level, *picture);

    Mesh* frames = NewGoalFramesMesh();
    builder.AddSceneObject(level, *frames);
    Halvo::Material* frameMaterial = NewLitMaterial("Goal Frame", assets.diffuse, nullptr);
    builder.AddSceneObject(level, *frameMaterial);

    Shader* netShader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    netShader->Reset();
    netShader->SetName("Goal Net.shader");
    // Parsed here so that the material gets the declared slots its values are stored in.
    if (!netShader->SetScript(kGoalNetShaderSource))
    {
        error = "the goal net's shader does not parse";
        return false;
    }
    builder.AddSceneObject(level, *netShader);
    Texture2D* netPicture = DrawGoalNet().NewTexture("Goal Net");
    builder.AddSceneObject(level, *netPicture);
    Halvo::Material* netMaterial = Halvo::Material::CreateMaterial(*netShader, 0);
    netMaterial->SetName("Goal Net");
    netMaterial->SetTexture(Varnix::FastPropertyName("_MainTex"), netPicture);
    builder.AddSceneObject(level, *netMaterial);
    Mesh* net = NewGoalNetMesh();
    builder.AddSceneObject(level, *net);

    // A net takes the ball in and gives nothing back: the ball meets it with no bounce, whatever its
    // own, and slides along it without the grip by which a spinning ball would climb it, so that it
    // stays in the goal while the goal picture shows. Bouncing off a lively net, it rolled back out
    // over the line.
    PhysicMaterial& netSurface = *NewNamed<PhysicMaterial>("Net");
    netSurface.SetDynamicFriction(0.0f);
    netSurface.SetStaticFriction(0.0f);
    netSurface.SetFrictionCombine(kKitCombineMinimum);
    netSurface.SetBouncyness(0.0f);
    netSurface.SetBounceCombine(kKitCombineMinimum);
    builder.AddSceneObject(level, netSurface);
    const GoalLooks looks = {*frames, *frameMaterial, *net, *netMaterial, netSurface};
    const float goalLine = kSamplePitchLength * 0.5f - kTouchlineInset;
    // The ball in the far goal is the bottom player's goal; the top player scores at the near end.
    return AddGoal(assets, "Top Goal", goalLine, true, looks, *source, error) &&
           AddGoal(assets, "Bottom Goal", -goalLine, false, looks, *source, error);
}
