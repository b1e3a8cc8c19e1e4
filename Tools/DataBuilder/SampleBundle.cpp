#include "Tools/DataBuilder/SampleBundle.h"

#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/Audio/AudioDevice.h"
#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"
#include "Tools/DataBuilder/BuiltinFont.h"
#include "Tools/DataBuilder/BuiltinSkin.h"
#include "Tools/DataBuilder/BuiltinSkinPictures.h"
#include "Tools/DataBuilder/FontBaker.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/GameScenes.h"
#include "Tools/DataBuilder/SampleScripts.h"
#include "Tools/DataBuilder/SampleShaders.h"
#include "Tools/AssetWriter/ByteArraySwappers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

const char* const kSampleSceneNames[3] = {"Assets/Startup.scene", "Assets/Menu.scene", "Assets/Match.scene"};

namespace
{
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

// Makes the folder with the folders above it that are missing.
bool MakeFolder(const std::string& path, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(path, code);
    if (!code && std::filesystem::is_directory(path, code))
        return true;
    error = "cannot make the folder " + path + ": " + (code ? code.message() : std::string("a file of that name is in the way"));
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
    InstallEngineLayers();
    CallClassKeepAliveFunctions();
    // Files are written in both byte orders with the engine classes' own rules.
    InstallEngineByteArraySwappers();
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
    TestSeams::SetAudioDeviceFactory(nullptr);
    InitializeEngineNoGraphics();
    InitializeEngineGraphics(false);
}

namespace
{
// What a bundle holds that the builder writes: the data, and the showcase's web data file's folder.
const char* const kBundleParts[] = {"Data", "Web"};
// Where a run writes the bundle before it takes the old one's place, inside the bundle folder so
// that the move stays on one file system: this prefix and the run's process number.
const char* const kStagingPrefix = ".halvo-databuilder-";

// The parts written in the staging folder take the places of the bundle's own, each in one step;
// the old parts end in the staging folder, which goes with them.
bool MoveIntoPlace(const std::string& staging, const std::string& bundleFolder, std::string& error)
{
    for (const char* part : kBundleParts)
    {
        const std::string written = AppendPathName(staging, part), place = AppendPathName(bundleFolder, part);
        std::error_code code;
        if (!std::filesystem::exists(written, code))
            continue;
        if (std::filesystem::exists(place, code))
        {
            if (renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, place.c_str(), RENAME_EXCHANGE) == 0)
                continue;
            // A file system that cannot swap two names in one step: the old part is moved aside first.
            const std::string aside = AppendPathName(staging, std::string("old ") + part);
            if (rename(place.c_str(), aside.c_str()) != 0)
            {
                error = "cannot move " + place + " aside for the new one: " + std::strerror(errno);
                return false;
            }
        }
        if (rename(written.c_str(), place.c_str()) != 0)
        {
            error = "cannot move the new " + std::string(part) + " folder to " + place + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Staging folders that runs which ended without clearing up left behind.
void RemoveAbandonedStaging(const std::string& bundleFolder)
{
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(bundleFolder, code))
    {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, std::strlen(kStagingPrefix), kStagingPrefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + std::strlen(kStagingPrefix), &end, 10);
        if (end != nullptr && *end == '\0' && pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), code);
    }
}

bool WriteBundleParts(const std::string& bundleFolder, const SampleBundleOptions& options, std::string& error);
}

bool WriteSampleBundle(const std::string& bundleFolder, const SampleBundleOptions& options, std::string& error)
{
    InitializeEngineForWriting();
    // Written whole beside what is there, then put in its place: a run that fails part-way leaves
    // the bundle as it was, or no bundle where there was none.
    std::error_code code;
    // The outermost folder this run makes, if any.
    std::string made;
    if (!std::filesystem::exists(bundleFolder, code))
    {
        made = bundleFolder;
        for (std::string above = DeleteLastPathNameComponent(made); !above.empty() && !std::filesystem::exists(above, code);
             above = DeleteLastPathNameComponent(made))
            made = above;
    }
    if (!MakeFolder(bundleFolder, error))
        return false;
    RemoveAbandonedStaging(bundleFolder);
    const std::string staging = AppendPathName(bundleFolder, kStagingPrefix + std::to_string(getpid()));
    bool written = MakeFolder(staging, error) && WriteBundleParts(staging, options, error) && MoveIntoPlace(staging, bundleFolder, error);
    std::filesystem::remove_all(staging, code);
    if (written && code)
    {
        error = "cannot remove " + staging + ": " + code.message();
        written = false;
    }
    // The folders this run made for a bundle it did not write go too.
    if (!written && !made.empty())
        std::filesystem::remove_all(made, code);
    return written;
}

namespace
{
bool WriteBundleParts(const std::string& bundleFolder, const SampleBundleOptions& options, std::string& error)
{
    const std::string dataFolder = AppendPathName(bundleFolder, "Data");
    if (!MakeFolder(dataFolder, error))
        return false;
    if (!CopyManagedAssemblies(dataFolder, GetPlayerAssemblies(), &error))
        return false;

    // One manager for all the writing: the web data file, written after the data folder, refers
    // to the built-in resources where that writing put them.
    std::unique_ptr<PathNamePersistentManager> manager;
    if (GetPersistentManagerPtr() == nullptr)
        manager.reset(new PathNamePersistentManager(0, 2));
    DataFolderBuilder builder(dataFolder);
    Shader* diffuse = AddSampleShaders(builder, options.shaderTexts);
    Halvo::Material* defaultMaterial = NewLitMaterial("Default-Diffuse.mat", *diffuse, nullptr);
    builder.AddBuiltinResource(*defaultMaterial, kDefaultDiffuseMaterial);
    Mesh* primitives[kPlaneShape + 1] = {};
    for (const auto& primitive : kPrimitiveMeshes)
    {
        Mesh* mesh = NewPrimitiveMesh(primitive.shape, primitive.name);
        builder.AddBuiltinResource(*mesh, primitive.fileID);
        primitives[primitive.shape] = mesh;
    }
    Font* builtinFont = nullptr;
    if (!AddBuiltinFont(builder, kBuiltinFontSourceFile, error, &builtinFont))
        return false;
    Texture2D* skinPictures[kBuiltinSkinPictureCount];
    AddBuiltinSkinPictures(builder, skinPictures);

    for (const char* name : kSampleSceneNames)
        builder.AddScene(name);
    if (!AddGameScripts(builder, error))
        return false;
    // The skin is script data: it needs the runtime the game's scripts started.
    if (!AddBuiltinSkin(builder, builtinFont, skinPictures, error))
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
        turf->SetBouncyness(kSampleBounce);
        builder.AddBuiltinResource(*turf, kDefaultPhysicMaterial);
        physics->SetDefaultMaterialReference(turf);
    }

    // The game's tags and its finger layer go into the stored tag manager before any scene names
    // them.
    RegisterGameTagsAndLayers();
    SampleSceneAssets assets{builder, *diffuse, *defaultMaterial, *primitives[kCubeShape], *primitives[kSphereShape],
        *primitives[kCylinderShape], *primitives[kCapsuleShape], *primitives[kPlaneShape]};
    assets.builtinFont = builtinFont;
    assets.showcase = options.showcase;
    assets.sounds = &options.sounds;
    if (!(options.showcase ? WriteShowcaseScene(assets, error) : WriteStartupScene(assets, error)))
        return false;
    if (!WriteMenuScene(assets, error) || !WriteMatchScene(assets, error))
        return false;

    return builder.Write(&error) && WriteShowcaseWebData(assets, bundleFolder, error);
}
}
