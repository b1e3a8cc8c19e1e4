#include "Tools/DataBuilder/SampleBundle.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDevice.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Game/GameTexts.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"
#include "Tools/DataBuilder/BuiltinFont.h"
#include "Tools/DataBuilder/BuiltinSkinPictures.h"
#include "Tools/DataBuilder/FontBaker.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/SampleScripts.h"
#include "Tools/DataBuilder/SampleShaders.h"
#include "Tools/DataBuilder/SampleTextures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const kSampleSceneNames[3] = {"Assets/Startup.scene", "Assets/Menu.scene", "Assets/Match.scene"};

namespace
{
// The engine's built-in tag of the cameras scripts take touches' rays from.
const char* const kMainCameraTag = "MainCamera";

// The built-in resources the player looks up by name, at their file IDs.
enum
{
    kDefaultDiffuseMaterial = 10302,
    // Not a built-in resource the player looks up by name: the project's default physic material.
    kDefaultPhysicMaterial = 20000,
};

// The primitive meshes at the file IDs the built-in resource table lists them under.
const struct
{
    PrimitiveMeshShape shape;
    const char* name;
    int fileID;
} kPrimitiveMeshes[] = {
    {kCubeShape, "Cube.mb", 10202},
    {kCylinderShape, "New-Cylinder.mb", 10206},
    {kSphereShape, "New-Sphere.mb", 10207},
    {kCapsuleShape, "New-Capsule.mb", 10208},
    {kPlaneShape, "New-Plane.mb", 10209},
};

template <class T>
T* NewNamed(const std::string& name)
{
    T* object = new T(kCreateObjectDefault);
    object->Reset();
    object->SetName(name);
    return object;
}

Halvo::GameObject& NewObjectAt(const std::string& name, const Vector3f& position, const char* extraComponent = nullptr)
{
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", extraComponent, nullptr);
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        transform->SetLocalPosition(position);
    return gameObject;
}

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

// Shows the mesh with the material.
void AddMeshRenderer(Halvo::GameObject& gameObject, Mesh& mesh, Halvo::Material& material)
{
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(gameObject, "MeshFilter", nullptr));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, "MeshRenderer", nullptr));
    filter->SetSharedMesh(PPtr<Mesh>(&mesh));
    renderer->SetMaterial(PPtr<Halvo::Material>(&material), 0);
}

bool MakeFolder(const std::string& path, std::string& error)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
    {
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return true;
    }
    error = "cannot make the folder " + path + ": " + std::strerror(errno);
    return false;
}
}

void InitializeEngineForWriting()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The class-keeping calls print a line per class, which a tool does not want on its output.
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0)
        dup2(null, STDOUT_FILENO);
    CallClassKeepAliveFunctions();
    std::fflush(stdout);
    if (console >= 0)
    {
        dup2(console, STDOUT_FILENO);
        close(console);
    }
    if (null >= 0)
        close(null);
    // Shaders parse while they are written (their declared defaults are stored with them), and
    // decide what runs as they do in the player.
    gGraphicsCaps.InitGLES();
    // Writing data plays nothing: no sound device is opened, and nothing is said about it.
    SetAudioDeviceFactory(nullptr);
    InitializeEngineNoGraphics();
    InitializeEngineGraphics(false);
}

bool WriteSampleBundle(const std::string& bundleFolder, std::string& error)
{
    InitializeEngineForWriting();
    const std::string dataFolder = AppendPathName(bundleFolder, "Data");
    if (!MakeFolder(bundleFolder, error) || !MakeFolder(dataFolder, error))
        return false;
    if (!CopyManagedAssemblies(dataFolder, GetPlayerAssemblies(), &error))
        return false;

    DataFolderBuilder builder(dataFolder);
    Shader* diffuse = AddSampleShaders(builder);
    Halvo::Material* defaultMaterial = NewLitMaterial("Default-Diffuse.mat", *diffuse, nullptr);
    builder.AddBuiltinResource(*defaultMaterial, kDefaultDiffuseMaterial);
    Mesh* cube = nullptr;
    Mesh* sphere = nullptr;
    Mesh* plane = nullptr;
    for (const auto& primitive : kPrimitiveMeshes)
    {
        Mesh* mesh = NewPrimitiveMesh(primitive.shape, primitive.name);
        builder.AddBuiltinResource(*mesh, primitive.fileID);
        if (primitive.shape == kCubeShape)
            cube = mesh;
        else if (primitive.shape == kSphereShape)
            sphere = mesh;
        else if (primitive.shape == kPlaneShape)
            plane = mesh;
    }
    if (!AddBuiltinFont(builder, kBuiltinFontSourceFile, error))
        return false;
    Texture2D* skinPictures[kBuiltinSkinPictureCount];
    AddBuiltinSkinPictures(builder, skinPictures);

    for (const char* name : kSampleSceneNames)
        builder.AddScene(name);
    if (!AddGameScripts(builder, error))
        return false;

    // The project's physics settings and its default surface: a grippy, slightly lively turf.
    // The material lives in the built-in resources file, which outlives every scene: objects of
    // "mainData" itself become the first scene's and go with it.
    if (PhysicsManager* physics = builder.GetGlobalManager<PhysicsManager>(ManagerContext::kPhysicsManager))
    {
        physics->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        physics->SetBounceThreshold(2.0f);
        physics->SetSleepVelocity(0.15f);
        physics->SetSleepAngularVelocity(0.14f);
        physics->SetMaxAngularVelocity(7.0f);
        physics->SetMinPenetrationForPenalty(0.01f);
        physics->SetSolverIterationCount(8);
        PhysicMaterial* turf = NewNamed<PhysicMaterial>("Turf");
        turf->SetDynamicFriction(0.5f);
        turf->SetStaticFriction(0.6f);
        turf->SetBouncyness(0.3f);
        builder.AddBuiltinResource(*turf, kDefaultPhysicMaterial);
        physics->SetDefaultMaterialReference(turf);
    }

    // Start-up: the camera with the scene's ears, the pitch, and the ball, which drops from 3 units
    // up onto a crate welded to the world, breaks it loose and ends on the pitch with it, and
    // sounds a tone once on awake, until the scripts that load the menu arrive.
    // The game's tags and its finger layer go into the stored tag manager; the camera carries the
    // built-in main-camera tag, by which scripts find the camera that turns touches into rays.
    RegisterGameTagsAndLayers();
    Halvo::GameObject& startupCamera = NewObjectAt("Main Camera", Vector3f(0.0f, 1.0f, -10.0f), "Camera");
    startupCamera.SetTag(unsigned(StringToTag(kMainCameraTag)));
    AddComponent(startupCamera, "AudioListener", nullptr);
    builder.AddSceneObject(0, startupCamera);
    AudioClip& tone = NewToneClip("Kick-Off Tone");
    builder.AddSceneObject(0, tone);
    // The floor's and the ball's textures, each shown by a lit material.
    Texture2D* checker = NewCheckerTexture();
    builder.AddSceneObject(0, *checker);
    Texture2D* ballTexture = NewBallTexture();
    builder.AddSceneObject(0, *ballTexture);
    // The pitch is the built-in plane, 10 by 10, stretched to the pitch's size; its collider is
    // sized in the plane's own units.
    Halvo::GameObject& startupPitch = NewObjectAt("Pitch", Vector3f(0.0f, 0.0f, 0.0f), "BoxCollider");
    const Vector3f pitchScale(kSamplePitchWidth / 10.0f, 1.0f, kSamplePitchLength / 10.0f);
    if (Transform* pitchTransform = startupPitch.QueryComponent<Transform>())
        pitchTransform->SetLocalScale(pitchScale);
    if (BoxCollider* turf = startupPitch.QueryComponent<BoxCollider>())
    {
        // A slab whose top is the ground, at height 0.
        turf->SetSize(Vector3f(kSamplePitchWidth / pitchScale.x, 1.0f, kSamplePitchLength / pitchScale.z));
        turf->SetCenter(Vector3f(0.0f, -0.5f, 0.0f));
    }
    // Fingers put pieces where their rays meet the pitch's floor.
    startupPitch.SetLayer(kFingerSurfaceLayer);
    Halvo::Material* pitchMaterial = NewLitMaterial("Pitch", *diffuse, checker);
    AddMeshRenderer(startupPitch, *plane, *pitchMaterial);
    builder.AddSceneObject(0, *pitchMaterial);
    builder.AddSceneObject(0, startupPitch);
    // The ball is the built-in sphere, a unit across, scaled to the ball's size; its collider is
    // sized in the sphere's own units.
    Halvo::GameObject& startupBall = NewObjectAt("Ball", Vector3f(0.0f, kSampleBallDropHeight, 0.0f), "Rigidbody");
    startupBall.QueryComponent<Rigidbody>()->SetAngularDrag(kSampleBallAngularDrag);
    const float ballScale = kSampleBallRadius / 0.5f;
    if (Transform* ballTransform = startupBall.QueryComponent<Transform>())
        ballTransform->SetLocalScale(Vector3f(ballScale, ballScale, ballScale));
    AddComponent(startupBall, "SphereCollider", nullptr);
    if (SphereCollider* shell = startupBall.QueryComponent<SphereCollider>())
        shell->SetRadius(kSampleBallRadius / ballScale);
    AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
    source->Reset();
    source->SetAudioClip(&tone);
    // Stored as playing on awake, but not asked to play here, where the world is only written.
    source->SetPlayOnAwake(false);
    startupBall.AddComponent(source);
    source->SetPlayOnAwake(true);
    Halvo::Material* ballMaterial = NewLitMaterial("Ball", *diffuse, ballTexture);
    AddMeshRenderer(startupBall, *sphere, *ballMaterial);
    builder.AddSceneObject(0, *ballMaterial);
    startupBall.SetTag(unsigned(StringToTag(GameTexts::kBallTag)));
    builder.AddSceneObject(0, startupBall);
    // The template the player pieces are cloned from: inactive, so that it never takes part itself
    // (its set-up never runs and searches for pieces skip it), while its clones start active. It
    // carries its collider and looks; a piece adds its own body when it sets itself up.
    Halvo::GameObject& piece = NewObjectAt("Piece", Vector3f(0.0f, kSamplePieceRadius, 0.0f), "SphereCollider");
    const float pieceScale = kSamplePieceRadius / 0.5f;
    piece.QueryComponent<Transform>()->SetLocalScale(Vector3f(pieceScale, pieceScale, pieceScale));
    piece.QueryComponent<SphereCollider>()->SetRadius(0.5f);
    AddMeshRenderer(piece, *sphere, *defaultMaterial);
    piece.SetTag(unsigned(StringToTag(GameTexts::kFirstImpactTag)));
    piece.Deactivate(Halvo::kNormalDeactivate);
    builder.AddSceneObject(0, piece);
    Halvo::GameObject& crate = NewObjectAt("Crate", Vector3f(kSampleCrateOffset, kSampleCrateHeight, 0.0f), "MeshFilter");
    crate.QueryComponent<MeshFilter>()->SetSharedMesh(cube);
    AddComponent(crate, "MeshRenderer", nullptr);
    crate.QueryComponent<MeshRenderer>()->SetMaterialArray({PPtr<Halvo::Material>(defaultMaterial)});
    // Fitted to the cube it is added after.
    AddComponent(crate, "BoxCollider", nullptr);
    AddComponent(crate, "FixedJoint", nullptr);
    crate.QueryComponent<Halvo::FixedJoint>()->SetBreakForce(kSampleCrateBreakForce);
    builder.AddSceneObject(0, crate);
    // A late-afternoon sun behind the camera, tilted 50 degrees down onto the pitch and the ball.
    Halvo::GameObject& sun = NewObjectAt("Directional Light", Vector3f(0.0f, 5.0f, -5.0f), "Light");
    sun.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kSampleSunTilt));
    Light* sunLight = sun.QueryComponent<Light>();
    sunLight->SetType(Light::kLightDirectional);
    sunLight->SetColor(kSampleSunColor);
    sunLight->SetIntensity(kSampleSunIntensity);
    builder.AddSceneObject(0, sun);
    // A script that walks its object along x and reports where it is every second.
    Halvo::GameObject& mover = NewObjectAt("Mover", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* moverScript = AddScriptComponent(mover, "Mover", error);
    if (moverScript == nullptr || !SetScriptField(*moverScript, "speed", kSampleMoverSpeed, error))
        return false;
    builder.AddSceneObject(0, mover);
    // A marker that says when it starts, and a spawner that copies it every second and destroys
    // each copy 2.5 s later, counting the markers alive.
    Halvo::GameObject& startUpMarker = NewObjectAt("Marker", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* markerScript = AddScriptComponent(startUpMarker, "Marker", error);
    if (markerScript == nullptr)
        return false;
    builder.AddSceneObject(0, startUpMarker);
    Halvo::GameObject& spawner = NewObjectAt("Spawner", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* spawnerScript = AddScriptComponent(spawner, "Spawner", error);
    if (spawnerScript == nullptr || !SetScriptField(*spawnerScript, "marker", markerScript, error))
        return false;
    builder.AddSceneObject(0, spawner);
    // At the first touch that begins, the start-up scene gives way to the menu.
    Halvo::GameObject& loader = NewObjectAt("Loader", Vector3f(0.0f, 0.0f, 0.0f));
    if (AddScriptComponent(loader, "Loader", error) == nullptr)
        return false;
    builder.AddSceneObject(0, loader);

    // Menu.
    builder.AddSceneObject(1, NewObjectAt("Main Camera", Vector3f(0.0f, 1.0f, -10.0f), "Camera"));
    Halvo::GameObject& menu = NewObjectAt("Menu", Vector3f(0.0f, 0.0f, 0.0f));
    if (AddScriptComponent(menu, "Menu", error) == nullptr)
        return false;
    builder.AddSceneObject(1, menu);

    // Match: the camera looks down on the pitch with the ball on the centre spot and a marker under it.
    builder.AddSceneObject(2, NewObjectAt("Main Camera", Vector3f(0.0f, 10.0f, 0.0f), "Camera"));
    builder.AddSceneObject(2, NewObjectAt("Light", Vector3f(0.0f, 10.0f, 0.0f), "Light"));
    builder.AddSceneObject(2, NewObjectAt("Pitch", Vector3f(0.0f, 0.0f, 0.0f)));
    Halvo::GameObject& ball = NewObjectAt("Ball", Vector3f(0.0f, 0.25f, 0.0f));
    Halvo::GameObject& marker = NewObjectAt("Ground Marker", Vector3f(0.0f, 0.05f, 0.0f));
    if (Transform* markerTransform = marker.QueryComponent<Transform>())
        markerTransform->SetParent(ball.QueryComponent<Transform>());
    builder.AddSceneObject(2, ball);

    return builder.Write(&error);
}
