#include "PlatformDependent/iPhonePlayer/HalvoPlayerEntryPoints.h"

#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/iPhoneInput.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/TimedSections.h"

#include <cstdio>
#include <unistd.h>

namespace
{
bool OpenNoSurface(SInt32*, SInt32*)
{
    return false;
}

void PresentNowhere(const HalvoFrameStats*)
{
}

const PlayerHostHooks kNoHost = {&OpenNoSurface, &PresentNowhere};
LayerHook<PlayerHostHooks> gHost(kNoHost);

// Start-up cannot go on without the failed stage; the host has nothing to fall back on. The
// half-started engine is left as it is: the process's static destructors would run over live
// objects, so the process ends without them, once the console is out.
[[noreturn]] void FailStartup(const char* message)
{
    printf_console("%s", message);
    std::fflush(nullptr);
    _exit(1);
}
}

void SetPlayerHostHooks(const PlayerHostHooks* hooks)
{
    gHost.Install(hooks);
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    const std::string mainData = AppendPathName(dataFolder, "mainData");
    if (!IsFileCreated(mainData))
    {
        // Something is there, but it cannot be read as the file.
        bool missing = false;
        const std::string unreadable = DescribeUnreadableFile(mainData, &missing);
        if (!missing)
            ErrorString("'" + mainData + "' " + unreadable);
        printf_console("No mainData file was found, quitting player!\n");
        return false;
    }
    // Becomes the global persistent manager; it lives until the quit.
    new PathNamePersistentManager(0, 2);
    File::SetCurrentDirectory(dataFolder);
    const std::string builtinResources = AppendPathName(applicationFolder, kDefaultResourcePath);
    GetPersistentManager().SetPathRemap("library/halvo default resources", builtinResources);
    // The player goes on without them, drawing what it can; a file that is there but cannot be
    // read is reported when it is first opened.
    bool missing = false;
    DescribeUnreadableFile(builtinResources, &missing);
    if (missing)
        ErrorString("The built-in resources file '" + builtinResources + "' does not exist: built-in shaders, textures, fonts and meshes are missing");

    if (!InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    const std::string error = PlayerLoadSettingsAndInput("mainData");
    if (!error.empty())
    {
        printf_console("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool PlayerInitEngineGraphics(bool flag)
{
    if (!InitializeEngineGraphics(flag))
    {
        printf_console("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    GetBuiltinResourceManager().RegisterBuiltinScripts();
    const std::string error = PlayerLoadGlobalManagers("mainData");
    if (!error.empty())
    {
        printf_console("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // No script runs without the engine's own scripting interface. A "mainData" that stores no
    // script manager gets a fresh one, never awoken, that names no assembly at all: such a file
    // has no scripts to run, and plays without them.
    const MonoManager* scripts = GetMonoManagerPtr();
    if (scripts != nullptr && scripts->GetAssemblyPath(0).empty())
        printf_console("PlayerInitEngineGraphics: 'mainData' stores no script manager; the player runs without scripts\n");
    else if (scripts != nullptr && scripts->GetAssemblyImage(0) == nullptr)
    {
        printf_console("PlayerInitEngineGraphics: the engine's script assembly '%s' could not be loaded\n", scripts->GetAssemblyPath(0).c_str());
        return false;
    }
    return true;
}

GfxDevice* CreateGLESGfxDevice()
{
    gGraphicsCaps.InitGLES();
    SInt32 width = 0;
    SInt32 height = 0;
    if (!gHost->openSurface(&width, &height))
        return nullptr;
    if (RenderManager* render = GetRenderManager())
        render->SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)), nullptr);
    return new GfxDevice();
}

void PresentContextGLES()
{
    const FrameStats& frame = GetFrameStats();
    HalvoFrameStats stats = {};
    stats.fixedBehaviourTime = frame.fixedBehaviourTime;
    stats.physicsTime = frame.physicsTime;
    stats.behaviourTime = frame.behaviourTime;
    stats.delayedCallTime = frame.delayedCallTime;
    stats.skinningTime = frame.skinningTime;
    stats.animationTime = frame.animationTime;
    stats.renderTime = frame.renderTime;
    stats.fixedStepCount = frame.fixedStepCount;
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        const GfxDeviceStats& deviceStats = device->GetStats();
        stats.drawTime = deviceStats.drawTime;
        stats.drawCalls = deviceStats.drawCalls;
        stats.triangles = deviceStats.triangles;
        stats.vertices = deviceStats.vertices;
    }
    gHost->presentContext(&stats);
}

bool PlayerCleanup(bool cleanUpEngine, bool forceQuit)
{
    gPlayerPause = true;
    if (!NotifyPlayerQuit() && !forceQuit)
    {
        gPlayerPause = false;
        return false;
    }
    PlayerPrefs::Sync();
    if (cleanUpEngine)
    {
        CleanupEngine();
        CleanupMono();
    }
    InputShutdown();
    delete GetPersistentManagerPtr();
    return true;
}

void HalvoInitApplication(const char* bundlePath)
{
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataFolder = AppendPathName(bundle, "Data");

    // Each stage is timed, so that the host can say where the start-up went.
    {
        ScopedTimedSection section(kSectionManagedRuntimeStart);
        // The managed runtime takes its arguments as a list holding one empty string.
        const char* arguments[] = {""};
        if (!InitializeMonoFromMain(dataFolder, dataFolder, 0, arguments))
            FailStartup("   mono intialization failed\n");
    }
    {
        ScopedTimedSection section(kSectionEngineStart);
        if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
            FailStartup("   engine intialization failed\n");
    }
    {
        ScopedTimedSection section(kSectionWindowAndGLContext);
        if (!InitializeGfxDevice())
            FailStartup("   gfx device intialization failed\n");
    }
    {
        ScopedTimedSection section(kSectionEngineStart);
        if (!PlayerInitEngineGraphics(false))
            FailStartup("   gfx intialization failed\n");
    }
    InputInit();
    ScopedTimedSection section(kSectionFirstLevelLoad);
    const std::string firstLevel = PlayerLoadFirstLevel();
    if (!firstLevel.empty())
    {
        printf_console("PlayerLoadFirstLevel: %s\n", firstLevel.c_str());
        FailStartup("   first level load failed\n");
    }
}

void HalvoPlayerLoop()
{
    if (GetPlayerPause())
        return;
    // The first frame is timed as a stage of the start-up: the scripts' first calls compile their
    // methods, and the GL driver builds its code for each drawing state it meets first.
    static bool s_FirstFrameRun = false;
    if (s_FirstFrameRun)
    {
        PlayerLoop(false);
        return;
    }
    s_FirstFrameRun = true;
    ScopedTimedSection section(kSectionFirstFrame);
    PlayerLoop(false);
}

void HalvoPause(bool pause)
{
    SetPlayerPause(pause);
}

void HalvoCleanup()
{
    PlayerCleanup(false, true);
}
