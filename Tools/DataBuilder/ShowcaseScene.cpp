#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/AssetWriter/WebDataFileWriter.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/SampleScripts.h"
#include "Tools/DataBuilder/SampleShaders.h"
#include "Tools/DataBuilder/ShowcaseArm.h"
#include "Tools/DataBuilder/ShowcaseEffects.h"
#include "Tools/DataBuilder/ShowcaseFountain.h"
#include "Tools/DataBuilder/WalkwayMeshes.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <cmath>
#include <vector>

namespace
{
// A sine tone at half the full level, faded in and out over 5 ms so that it starts and stops
// without a click.
AudioClip& NewToneClip(const std::string& name)
{
    const int frames = int(kSampleToneSeconds * float(kSampleToneFrequency));
    const int fade = kSampleToneFrequency / 200;
    std::vector<SInt16> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const double envelope = std::min(1.0, std::min(double(i), double(frames - 1 - i)) / double(fade));
        const double phase = 2.0 * M_PI * double(kSampleToneHertz) * double(i) / double(kSampleToneFrequency);
        samples[size_t(i)] = SInt16(std::lround(0.5 * 32767.0 * envelope * std::sin(phase)));
    }
    AudioClip* clip = NewNamed<AudioClip>(name);
    clip->SetData(AudioClip::kFormatMono16, kSampleToneFrequency, int(samples.size() * sizeof(SInt16)), kSampleToneSeconds,
        samples.data());
    return *clip;
}

// The swinger's loop: out to the far point in the first half, back in the second, easing at both
// ends, turned from one side to the other meanwhile; the beat comes at the far point.
AnimationClip& NewSwayClip()
{
    AnimationClip* clip = NewNamed<AnimationClip>("Showcase Sway");
    const Vector3f from(kSampleSwingerFrom[0], kSampleSwingerFrom[1], kSampleSwingerFrom[2]);
    const Vector3f to(kSampleSwingerTo[0], kSampleSwingerTo[1], kSampleSwingerTo[2]);
    const float half = 0.5f * kSampleSwayLoopSeconds;
    AnimationClip::Vector3Curve position;
    for (const KeyframeTpl<Vector3f>& key : {KeyframeTpl<Vector3f>(0.0f, from), KeyframeTpl<Vector3f>(half, to),
             KeyframeTpl<Vector3f>(kSampleSwayLoopSeconds, from)})
        position.curve.AddKey(key);
    clip->GetPositionCurves().push_back(position);
    const Vector3f axis(0.0f, 0.0f, 1.0f);
    const float swing = kSampleSwingerSwing * float(M_PI) / 180.0f;
    AnimationClip::QuaternionCurve rotation;
    for (const KeyframeTpl<Quaternionf>& key : {KeyframeTpl<Quaternionf>(0.0f, AxisAngleToQuaternion(axis, -swing)),
             KeyframeTpl<Quaternionf>(half, AxisAngleToQuaternion(axis, swing)),
             KeyframeTpl<Quaternionf>(kSampleSwayLoopSeconds, AxisAngleToQuaternion(axis, -swing))})
        rotation.curve.AddKey(key);
    clip->GetRotationCurves().push_back(rotation);
    AnimationEvent beat;
    beat.time = kSampleSwayBeatTime;
    beat.functionName = "Beat";
    clip->AddEvent(beat);
    return *clip;
}

// A lit material of one colour, stored in the level.
Halvo::Material& NewColouredMaterial(SampleSceneAssets& assets, int level, const std::string& name, const ColorRGBAf& colour)
{
    Halvo::Material* material = NewLitMaterial(name, assets.diffuse, nullptr);
    material->SetColor(Varnix::FastPropertyName("_Color"), colour);
    assets.builder.AddSceneObject(level, *material);
    return *material;
}

// A child of the parent at the local position that only shows the mesh, scaled and turned so.
Halvo::GameObject& AddLook(Halvo::GameObject& parent, const std::string& name, Mesh& mesh, Halvo::Material& material, const Vector3f& position,
    const Vector3f& scale, const Quaternionf& rotation = Quaternionf::identity())
{
    Halvo::GameObject& look = NewObjectAt(name, Vector3f(0.0f, 0.0f, 0.0f));
    Transform* transform = look.QueryComponent<Transform>();
    transform->SetParent(parent.QueryComponent<Transform>());
    transform->SetLocalPosition(position);
    transform->SetLocalScale(scale);
    transform->SetLocalRotationSafe(rotation);
    AddMeshRenderer(look, mesh, material);
    return look;
}

// The car: a body of a box with four wheel colliders as children at its bottom corners, each
// showing a dark disc where the wheel rests, and the script that drives it.
bool AddShowcaseCar(SampleSceneAssets& assets, int level, std::string& error)
{
    const float width = kShowcaseCarSize[0], height = kShowcaseCarSize[1], length = kShowcaseCarSize[2];
    Halvo::GameObject& car = NewObjectAt("Car", Vector3f(kShowcaseCarX, kShowcaseCarRestHeight, kShowcaseCarZ), "Rigidbody");
    car.QueryComponent<Rigidbody>()->SetMass(kShowcaseCarMass);
    static_cast<BoxCollider*>(AddComponent(car, "BoxCollider", nullptr))->SetSize(Vector3f(width, height, length));
    Halvo::Material& paint = NewColouredMaterial(assets, level, "Car Paint", ColorRGBAf(0.85f, 0.15f, 0.1f, 1.0f));
    Halvo::Material& rubber = NewColouredMaterial(assets, level, "Car Tire", ColorRGBAf(0.12f, 0.12f, 0.12f, 1.0f));
    AddLook(car, "Car Body", assets.cube, paint, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(width, height, length));
    // Front left, front right, rear left, rear right, as the driver lists them.
    const float side = width * 0.5f - 0.05f, end = length * 0.5f - 0.2f;
    const Vector3f places[4] = {{-side, -height * 0.5f, end}, {side, -height * 0.5f, end}, {-side, -height * 0.5f, -end}, {side, -height * 0.5f, -end}};
    const char* const names[4] = {"Wheel Front Left", "Wheel Front Right", "Wheel Rear Left", "Wheel Rear Right"};
    // Where a wheel rests below its collider: the travel its spring has not taken up.
    const float resting = kShowcaseWheelTravel - kShowcaseCarMass * 9.81f / 4.0f / kShowcaseWheelSpring;
    std::vector<Object*> wheels;
    for (int i = 0; i < 4; ++i)
    {
        Halvo::GameObject& holder = NewObjectAt(names[i], Vector3f(0.0f, 0.0f, 0.0f));
        holder.QueryComponent<Transform>()->SetParent(car.QueryComponent<Transform>());
        holder.QueryComponent<Transform>()->SetLocalPosition(places[i]);
        WheelCollider* wheel = static_cast<WheelCollider*>(AddComponent(holder, "WheelCollider", nullptr));
        wheel->SetRadius(kShowcaseWheelRadius);
        wheel->SetSuspensionDistance(kShowcaseWheelTravel);
        JointSpring spring;
        spring.spring = kShowcaseWheelSpring;
        spring.damper = kShowcaseWheelDamper;
        wheel->SetSuspensionSpring(spring);
        wheel->SetMass(kShowcaseWheelMass);
        WheelFrictionCurve tire;
        tire.extremumSlip = kShowcaseTireCurve[0];
        tire.extremumValue = kShowcaseTireCurve[1];
        tire.asymptoteSlip = kShowcaseTireCurve[2];
        tire.asymptoteValue = kShowcaseTireCurve[3];
        tire.stiffnessFactor = kShowcaseTireCurve[4];
        wheel->SetForwardFriction(tire);
        wheel->SetSidewaysFriction(tire);
        // The cylinder stands along y: laid on its side, it rolls along z.
        const float diameter = kShowcaseWheelRadius * 2.0f;
        AddLook(holder, std::string(names[i]) + " Tire", assets.cylinder, rubber, Vector3f(0.0f, -resting, 0.0f),
            Vector3f(diameter, 0.04f, diameter), AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f));
        wheels.push_back(wheel);
    }
    MonoBehaviour* driver = AddScriptComponent(car, "CarDriver", error);
    if (driver == nullptr || !SetScriptField(*driver, "wheels", wheels, error) || !SetScriptField(*driver, "motorTorque", kShowcaseCarMotorTorque, error)
        || !SetScriptField(*driver, "brakeTorque", kShowcaseCarBrakeTorque, error)
        || !SetScriptField(*driver, "steerAngle", kShowcaseCarSteerAngle, error)
        || !SetScriptField(*driver, "driveSeconds", kShowcaseCarDriveSeconds, error))
        return false;
    assets.builder.AddSceneObject(level, car);
    return true;
}

// The stilt: a box whose body stands on a raycast collider hanging from its centre, its rotation
// held, and a thin post below it where the ray is.
void AddShowcaseStilt(SampleSceneAssets& assets, int level)
{
    Halvo::GameObject& stilt = NewObjectAt("Stilt", Vector3f(kShowcaseStiltX, kShowcaseStiltLength, kShowcaseStiltZ), "Rigidbody");
    stilt.QueryComponent<Rigidbody>()->SetFreezeRotation(true);
    const float size = kShowcaseStiltBoxSize;
    static_cast<BoxCollider*>(AddComponent(stilt, "BoxCollider", nullptr))->SetSize(Vector3f(size, size, size));
    static_cast<RaycastCollider*>(AddComponent(stilt, "RaycastCollider", nullptr))->SetLength(kShowcaseStiltLength);
    // Yellow, to stand out against the grey walkway behind it.
    Halvo::Material& paint = NewColouredMaterial(assets, level, "Stilt Paint", ColorRGBAf(0.95f, 0.8f, 0.2f, 1.0f));
    AddLook(stilt, "Stilt Box", assets.cube, paint, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(size, size, size));
    // The built-in cylinder is 2 high: half the ray's length scales it to the ray.
    AddLook(stilt, "Stilt Post", assets.cylinder, assets.defaultMaterial, Vector3f(0.0f, -kShowcaseStiltLength * 0.5f, 0.0f),
        Vector3f(0.05f, kShowcaseStiltLength * 0.5f, 0.05f));
    assets.builder.AddSceneObject(level, stilt);
}

// The crate drawn through a pass borrowed by name from the built-in "VertexLit", tinted after.
bool AddShowcaseTintedCrate(SampleSceneAssets& assets, int level, std::string& error)
{
    Shader* shader = NewTintedVertexLitShader(assets.builder);
    if (shader == nullptr)
    {
        error = "the showcase's tinted shader does not parse";
        return false;
    }
    assets.builder.AddSceneObject(level, *shader);
    Halvo::Material* material = Halvo::Material::CreateMaterial(*shader, 0);
    material->SetName("Tinted Crate");
    material->SetColor(Varnix::FastPropertyName("_Tint"), kShowcaseTintedCrateTint);
    assets.builder.AddSceneObject(level, *material);
    Halvo::GameObject& crate = NewObjectAt("Tinted Crate", kShowcaseTintedCratePosition);
    const float size = kShowcaseTintedCrateSize;
    crate.QueryComponent<Transform>()->SetLocalScale(Vector3f(size, size, size));
    AddMeshRenderer(crate, assets.cube, *material);
    assets.builder.AddSceneObject(level, crate);
    return true;
}

// A child of the parent at its centre, unturned and unscaled.
Halvo::GameObject& NewChildAt(Halvo::GameObject& parent, const std::string& name, const char* component)
{
    Halvo::GameObject& child = NewObjectAt(name, Vector3f(0.0f, 0.0f, 0.0f), component);
    Transform* transform = child.QueryComponent<Transform>();
    transform->SetParent(parent.QueryComponent<Transform>());
    transform->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    transform->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    return child;
}

// The ball's trail and sparks, the fountain's collider and drop counter, and the waving line.
bool AddShowcaseEffects(SampleSceneAssets& assets, int level, Halvo::GameObject& ball, Halvo::GameObject& fountain, Halvo::Material& dots,
    std::string& error)
{
    Shader* blended = NewAlphaBlendedParticleShader();
    if (blended == nullptr)
    {
        error = "the showcase's streak shader does not parse";
        return false;
    }
    Halvo::Material* streak = NewStreakMaterial(*blended);
    assets.builder.AddSceneObject(level, *blended);
    assets.builder.AddSceneObject(level, *streak);

    // The ball carries its trail and its sparks on two children, each with its own renderer.
    Halvo::GameObject& trail = NewChildAt(ball, "Ball Trail", "TrailRenderer");
    TrailRenderer* trailRenderer = trail.QueryComponent<TrailRenderer>();
    SetUpBallTrail(*trailRenderer);
    trailRenderer->SetMaterial(PPtr<Halvo::Material>(streak), 0);
    Halvo::GameObject& sparks = NewChildAt(ball, "Ball Sparks", "MeshParticleEmitter");
    AddComponent(sparks, "ParticleAnimator", nullptr);
    AddComponent(sparks, "ParticleRenderer", nullptr);
    MeshParticleEmitter* sparkEmitter = sparks.QueryComponent<MeshParticleEmitter>();
    sparkEmitter->SetMesh(PPtr<Mesh>(&assets.sphere));
    ParticleRenderer* sparkRenderer = sparks.QueryComponent<ParticleRenderer>();
    SetUpBallSparks(*sparkEmitter, *sparks.QueryComponent<ParticleAnimator>(), *sparkRenderer);
    sparkRenderer->SetMaterial(PPtr<Halvo::Material>(&dots), 0);
    // On the ball's layer: the projector shades what lies under the ball, and nothing of the ball.
    trail.SetLayer(kShowcaseBallLayer);
    sparks.SetLayer(kShowcaseBallLayer);
    // The ball went into the level before its new children.
    assets.builder.AddSceneObject(level, trail);
    assets.builder.AddSceneObject(level, sparks);

    // The fountain's drops bounce on the pitch, and its script counts them.
    SetUpFountainCollider(*static_cast<WorldParticleCollider*>(AddComponent(fountain, "WorldParticleCollider", nullptr)));
    if (AddScriptComponent(fountain, "DropCounter", error) == nullptr)
        return false;

    // The line waves in the free right foreground, above the pitch.
    Halvo::GameObject& wave = NewObjectAt("Waving Line", Vector3f(kShowcaseWavingLineX, kShowcaseWavingLineHeight, kShowcaseWavingLineZ),
        "LineRenderer");
    LineRenderer* line = wave.QueryComponent<LineRenderer>();
    SetUpWavingLine(*line);
    line->SetMaterial(PPtr<Halvo::Material>(streak), 0);
    MonoBehaviour* waver = AddScriptComponent(wave, "WavingLine", error);
    if (waver == nullptr || !SetScriptField(*waver, "line", line, error) || !SetScriptField(*waver, "points", kShowcaseWavingLinePoints, error)
        || !SetScriptField(*waver, "length", kShowcaseWavingLineLength, error))
        return false;
    assets.builder.AddSceneObject(level, wave);
    return true;
}

// Stored as playing on awake, but not asked to play here, where the world is only written.
void AddPlayOnAwakeSource(Halvo::GameObject& gameObject, AudioClip& clip)
{
    AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
    source->Reset();
    source->SetAudioClip(&clip);
    source->SetPlayOnAwake(false);
    gameObject.AddComponent(source);
    source->SetPlayOnAwake(true);
}
}

bool WriteShowcaseScene(SampleSceneAssets& assets, std::string& error)
{
    DataFolderBuilder& builder = assets.builder;
    const int level = kStartupLevel;
    // The camera carries the scene's ears.
    Halvo::GameObject& camera = NewObjectAt("Main Camera", kShowcaseCameraPosition, "Camera");
    camera.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kShowcaseCameraTilt));
    camera.SetTag(unsigned(StringToTag(kMainCameraTag)));
    AddComponent(camera, "AudioListener", nullptr);
    AddComponent(camera, "GUILayer", nullptr);
    // The camera plays the two-note phrase as music once on awake, the crate its chime.
    AudioClip* phrase = NewShowcasePhraseClip();
    AudioClip* chime = NewShowcaseChimeClip();
    if (phrase == nullptr || chime == nullptr)
    {
        error = "the showcase's phrase or chime could not be encoded";
        return false;
    }
    for (AudioClip** clip : {&phrase, &chime})
    {
        const auto sound = assets.sounds != nullptr ? assets.sounds->find((*clip)->GetName()) : std::map<std::string, SampleTestSound>::const_iterator();
        if (assets.sounds == nullptr || sound == assets.sounds->end())
            continue;
        AudioClip* replaced = NewTestSoundClip(sound->first, sound->second, error);
        if (replaced == nullptr)
        {
            DestroyObject(phrase);
            DestroyObject(chime);
            return false;
        }
        DestroyObject(*clip);
        *clip = replaced;
    }
    AddPlayOnAwakeSource(camera, *phrase);
    builder.AddSceneObject(level, camera);
    builder.AddSceneObject(level, *phrase);
    builder.AddSceneObject(level, *chime);
    AudioClip& tone = NewToneClip("Kick-Off Tone");
    builder.AddSceneObject(level, tone);
    AddPlanePitch(assets, level);
    // The ball drops from 3 units up onto the crate, breaks it loose and ends on the pitch with
    // it, and sounds the tone once on awake.
    Halvo::GameObject& ball = NewSampleBall(assets, level, Vector3f(0.0f, kSampleBallDropHeight, 0.0f));
    ball.SetLayer(kShowcaseBallLayer);
    AddPlayOnAwakeSource(ball, tone);
    builder.AddSceneObject(level, ball);
    Halvo::GameObject& crate = NewObjectAt("Crate", Vector3f(kSampleCrateOffset, kSampleCrateHeight, 0.0f), "MeshFilter");
    crate.QueryComponent<MeshFilter>()->SetSharedMesh(&assets.cube);
    AddComponent(crate, "MeshRenderer", nullptr);
    crate.QueryComponent<MeshRenderer>()->SetMaterialArray({PPtr<Halvo::Material>(&assets.defaultMaterial)});
    // Fitted to the cube it is added after.
    AddComponent(crate, "BoxCollider", nullptr);
    AddComponent(crate, "FixedJoint", nullptr);
    crate.QueryComponent<Halvo::FixedJoint>()->SetBreakForce(kSampleCrateBreakForce);
    AddPlayOnAwakeSource(crate, *chime);
    builder.AddSceneObject(level, crate);
    // A fountain beside the crate, drawn through the additive particle shader on its sheet of dots.
    Shader* particleShader = NewAdditiveParticleShader();
    if (particleShader == nullptr)
    {
        error = "the showcase's particle shader does not parse";
        return false;
    }
    Texture2D* dots = NewSoftDotSheetTexture();
    Halvo::Material* fountainMaterial = NewFountainMaterial(*particleShader, *dots);
    builder.AddSceneObject(level, *particleShader);
    builder.AddSceneObject(level, *dots);
    builder.AddSceneObject(level, *fountainMaterial);
    Halvo::GameObject& fountain = NewObjectAt("Fountain", Vector3f(kSampleFountainX, 0.0f, kSampleFountainZ), "EllipsoidParticleEmitter");
    AddComponent(fountain, "ParticleAnimator", nullptr);
    AddComponent(fountain, "ParticleRenderer", nullptr);
    ParticleRenderer* fountainRenderer = fountain.QueryComponent<ParticleRenderer>();
    SetUpFountain(*fountain.QueryComponent<EllipsoidParticleEmitter>(), *fountain.QueryComponent<ParticleAnimator>(), *fountainRenderer);
    fountainRenderer->SetMaterial(PPtr<Halvo::Material>(fountainMaterial), 0);
    // The ball trails and sheds sparks as it falls, the fountain's drops bounce on the pitch, and
    // a line waves above it.
    if (!AddShowcaseEffects(assets, level, ball, fountain, *fountainMaterial, error))
        return false;
    builder.AddSceneObject(level, fountain);
    // A late-afternoon sun behind the camera, tilted 50 degrees down onto the pitch and the ball.
    Halvo::GameObject& sun = NewObjectAt("Directional Light", Vector3f(0.0f, 5.0f, -5.0f), "Light");
    sun.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kSampleSunTilt));
    Light* sunLight = sun.QueryComponent<Light>();
    sunLight->SetType(Light::kLightDirectional);
    sunLight->SetColor(kSampleSunColor);
    sunLight->SetIntensity(kSampleSunIntensity);
    builder.AddSceneObject(level, sun);
    // The scene's render settings as a new scene holds them; towards evening a script changes them.
    RenderSettings* renderSettings = static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings)));
    renderSettings->Reset();
    builder.AddSceneManager(level, *renderSettings);
    Halvo::GameObject& dimmer = NewObjectAt("Sunset Dimmer", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* dimmerScript = AddScriptComponent(dimmer, "SunsetDimmer", error);
    if (dimmerScript == nullptr || !SetScriptField(*dimmerScript, "sun", sunLight, error)
        || !SetScriptField(*dimmerScript, "intensity", kShowcaseSunsetIntensity, error)
        || !SetScriptField(*dimmerScript, "atSeconds", kShowcaseSunsetSeconds, error)
        || !SetScriptField(*dimmerScript, "ambient", kShowcaseSunsetAmbient, error))
        return false;
    builder.AddSceneObject(level, dimmer);
    if (!AddShowcaseTintedCrate(assets, level, error))
        return false;
    // A script that walks its object along x and reports where it is every second.
    Halvo::GameObject& mover = NewObjectAt("Mover", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* moverScript = AddScriptComponent(mover, "Mover", error);
    if (moverScript == nullptr || !SetScriptField(*moverScript, "speed", kSampleMoverSpeed, error))
        return false;
    builder.AddSceneObject(level, mover);
    // A marker that says when it starts, and a spawner that copies it every second and destroys
    // each copy 2.5 s later, counting the markers alive.
    Halvo::GameObject& marker = NewObjectAt("Marker", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* markerScript = AddScriptComponent(marker, "Marker", error);
    if (markerScript == nullptr)
        return false;
    builder.AddSceneObject(level, marker);
    Halvo::GameObject& spawner = NewObjectAt("Spawner", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* spawnerScript = AddScriptComponent(spawner, "Spawner", error);
    if (spawnerScript == nullptr || !SetScriptField(*spawnerScript, "marker", markerScript, error))
        return false;
    builder.AddSceneObject(level, spawner);
    // A walkway up onto a platform, walked by a capsule with a character controller.
    Mesh* walkway = NewWalkwayMesh();
    builder.AddSceneObject(level, *walkway);
    Halvo::GameObject& way = NewObjectAt("Walkway", Vector3f(kSampleWalkwayStartX, 0.0f, kSampleWalkwayZ));
    AddMeshRenderer(way, *walkway, assets.defaultMaterial);
    static_cast<MeshCollider*>(AddComponent(way, "MeshCollider", nullptr))->SetSharedMesh(PPtr<Mesh>(walkway));
    builder.AddSceneObject(level, way);
    // The built-in capsule is 2 tall and 1 across; the controller fits it, its skin following from
    // the capsule's bounds.
    Halvo::GameObject& walker = NewObjectAt("Walker", Vector3f(kSampleWalkerStartX, kSampleWalkerScale + 0.1f, kSampleWalkwayZ));
    walker.QueryComponent<Transform>()->SetLocalScale(Vector3f(kSampleWalkerScale, kSampleWalkerScale, kSampleWalkerScale));
    AddMeshRenderer(walker, assets.capsule, assets.defaultMaterial);
    CharacterController* controller = static_cast<CharacterController*>(AddComponent(walker, "CharacterController", nullptr));
    controller->SetRadius(0.5f);
    controller->SetHeight(2.0f);
    controller->SetSlopeLimit(kSampleWalkerSlopeLimit);
    MonoBehaviour* walkerScript = AddScriptComponent(walker, "Walker", error);
    if (walkerScript == nullptr || !SetScriptField(*walkerScript, "speed", kSampleWalkerSpeed, error)
        || !SetScriptField(*walkerScript, "stopAt", kSampleWalkerStopX, error))
        return false;
    builder.AddSceneObject(level, walker);
    // A small sphere whose script rides a stored curve of its height and says every second how
    // high it is.
    Halvo::GameObject& bobber = NewObjectAt("Curve Bobber", Vector3f(kSampleBobberX, kSampleBobberKeys[0][1], kSampleBobberZ));
    bobber.QueryComponent<Transform>()->SetLocalScale(Vector3f(kSampleBobberScale, kSampleBobberScale, kSampleBobberScale));
    AddMeshRenderer(bobber, assets.sphere, assets.defaultMaterial);
    AnimationCurve height;
    for (const float* key : kSampleBobberKeys)
        height.AddKey(KeyframeTpl<float>(key[0], key[1], key[2], key[3]));
    height.SetPreInfinity(kWrapBounce);
    height.SetPostInfinity(kWrapBounce);
    MonoBehaviour* bobberScript = AddScriptComponent(bobber, "CurveBobber", error);
    if (bobberScript == nullptr || !SetScriptField(*bobberScript, "height", height, error))
        return false;
    builder.AddSceneObject(level, bobber);
    // A car on four wheels drives off, steers a little and brakes; a box stands on a ray.
    if (!AddShowcaseCar(assets, level, error))
        return false;
    AddShowcaseStilt(assets, level);
    // A copy of the web data file's crate joins the scene beside the crate.
    Halvo::GameObject& bundleLoader = NewObjectAt("BundleLoader", Vector3f(0.0f, 0.0f, 0.0f));
    if (AddScriptComponent(bundleLoader, "BundleLoader", error) == nullptr)
        return false;
    builder.AddSceneObject(level, bundleLoader);
    if (!WriteShowcaseJoints(assets, level, error))
        return false;
    // A cube that plays its looping clip from the start, and a script that hears its beat.
    AnimationClip& sway = NewSwayClip();
    builder.AddSceneObject(level, sway);
    Halvo::GameObject& swinger =
        NewObjectAt("Swinger", Vector3f(kSampleSwingerFrom[0], kSampleSwingerFrom[1], kSampleSwingerFrom[2]));
    swinger.QueryComponent<Transform>()->SetLocalScale(Vector3f(kSampleSwingerScale, kSampleSwingerScale, kSampleSwingerScale));
    AddMeshRenderer(swinger, assets.cube, assets.defaultMaterial);
    Animation* animation = static_cast<Animation*>(AddComponent(swinger, "Animation", nullptr));
    animation->SetClip(&sway);
    animation->SetClips({PPtr<AnimationClip>(&sway)});
    animation->SetWrapMode(kWrapRepeat);
    animation->SetPlayAutomatically(true);
    if (AddScriptComponent(swinger, "SwayEvents", error) == nullptr)
        return false;
    builder.AddSceneObject(level, swinger);
    // An arm of two bones in the foreground, its elbow bent and straightened by a looping
    // clip while the camera sees it.
    Mesh* armMesh = NewArmMesh();
    AnimationClip* bend = NewArmBendClip();
    Halvo::Material& armSkin = NewColouredMaterial(assets, level, "Arm Skin", ColorRGBAf(0.95f, 0.6f, 0.45f, 1.0f));
    builder.AddSceneObject(level, *armMesh);
    builder.AddSceneObject(level, *bend);
    builder.AddSceneObject(level, NewArm(*armMesh, *bend, armSkin, kShowcaseArmPosition));
    // The GUI panel in the upper third: the camera's field of view on a slider, the scene's
    // objects in a scroll view and a window showing the value.
    Halvo::GameObject& panel = NewObjectAt("Showcase Panel", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* panelScript = AddScriptComponent(panel, "ShowcasePanel", error);
    if (panelScript == nullptr)
        return false;
    builder.AddSceneObject(level, panel);
    // A texture painted pixel by pixel, its PNG loaded back, both packed into an atlas with a
    // picture of the built-in skin, and a thumbnail read back from frame 30, in the lower left.
    Halvo::GameObject& painter = NewObjectAt("Pixel Painter", Vector3f(0.0f, 0.0f, 0.0f));
    if (AddScriptComponent(painter, "PixelPainter", error) == nullptr)
        return false;
    builder.AddSceneObject(level, painter);
    // At the first touch that begins off the panel, the showcase gives way to the menu.
    Halvo::GameObject& loader = NewObjectAt("Loader", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* loaderScript = AddScriptComponent(loader, "Loader", error);
    if (loaderScript == nullptr || !SetScriptField(*loaderScript, "panel", panelScript, error))
        return false;
    builder.AddSceneObject(level, loader);
    AddShowcaseTextAndGUI(assets, level);
    return AddShowcaseSky(assets, level, camera, ball, *renderSettings, error);
}

bool WriteShowcaseWebData(SampleSceneAssets& assets, const std::string& bundleFolder, std::string& error)
{
    // Kept inactive in the bundle: a loaded asset is no scene object, and only its copy shows.
    Halvo::GameObject& crate = NewObjectAt(kShowcaseBundleCrateName, Vector3f(0.0f, 0.0f, 0.0f));
    Halvo::Material* tint = NewLitMaterial("Bundle Crate Tint", assets.diffuse, nullptr);
    tint->SetColor(Varnix::FastPropertyName("_Color"), kShowcaseBundleCrateTint);
    AddMeshRenderer(crate, assets.cube, *tint);
    crate.Deactivate(Halvo::kNormalDeactivate);
    const std::vector<UInt8> assetFile = BuildAssetBundleFile("CAB-showcase", {{"Assets/Bundle Crate.prefab", &crate}, {"Assets/Bundle Crate Tint.mat", tint}});
    std::vector<UInt8> webData = BuildWebDataFile({{"CAB-showcase", assetFile}});
    DestroyObject(&crate);
    DestroyObject(tint);
    const std::string path = AppendPathName(bundleFolder, kShowcaseWebDataFile);
    const std::string folder = DeleteLastPathNameComponent(path);
    if (webData.empty() || (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST))
    {
        error = "cannot write " + path;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(webData.data()), std::streamsize(webData.size()));
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
