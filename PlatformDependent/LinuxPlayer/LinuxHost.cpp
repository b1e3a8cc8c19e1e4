#include "PlatformDependent/LinuxPlayer/LinuxHost.h"

#include "PlatformDependent/LinuxPlayer/AccelerometerWatchdog.h"
#include "PlatformDependent/LinuxPlayer/GLDriverThreads.h"
#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "PlatformDependent/LinuxPlayer/HostCrashTest.h"
#include "PlatformDependent/LinuxPlayer/HostGLInstalls.h"
#include "PlatformDependent/LinuxPlayer/HostKeys.h"
#include "PlatformDependent/LinuxPlayer/HostOptions.h"
#include "PlatformDependent/LinuxPlayer/HostScreenshot.h"
#include "PlatformDependent/LinuxPlayer/HostSoundRecording.h"
#include "PlatformDependent/LinuxPlayer/HostTouches.h"
#include "PlatformDependent/LinuxPlayer/KeptWindowFrame.h"
#include "PlatformDependent/LinuxPlayer/LinuxPlayerInstalls.h"
#include "PlatformDependent/LinuxPlayer/MonoModules.h"
#include "PlatformDependent/LinuxPlayer/SDLWindowGLContext.h"
#include "PlatformDependent/LinuxPlayer/ScriptedInput.h"
#include "PlatformDependent/LinuxPlayer/StartupReport.h"
#include "PlatformDependent/LinuxPlayer/TouchFrameGate.h"
#include "PlatformDependent/LinuxPlayer/WindowSurface.h"
#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"
#include "PlatformDependent/iPhonePlayer/HalvoPlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/Export/RandomDebugBindings.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/OpenURL.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/UserDefaults.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Utilities/CrashHandler.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformBundle.h"
#include "Runtime/Utilities/Time.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const double kTickSeconds = 1.0 / 60.0;
// Where the scripts' random numbers start in a fixed-clock run, instead of the calendar's second.
const SInt32 kFixedClockRandomSeed = 0;
// Scripted touches are fingers of a device of their own, apart from SDL's.
const int64_t kScriptedTouchDevice = INT64_MIN;

volatile std::sig_atomic_t gQuitSignal = 0;

void OnQuitSignal(int signal, siginfo_t* info, void*)
{
    // The managed runtime collects its threads' stacks, for its crash report or a dump of its
    // state, by sending each of them SIGTERM from within the process: no one asked to quit.
    if (signal == SIGTERM && info != nullptr && info->si_code == SI_TKILL && info->si_pid == getpid())
        return;
    // The first signal asks for the clean quit at the end of the frame. A frame that never ends
    // never gets there: a second signal ends the process at once, as if nothing had caught it.
    if (gQuitSignal != 0)
    {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
        raise(signal);
        return;
    }
    gQuitSignal = 1;
}

void InstallQuitSignals()
{
    struct sigaction action = {};
    action.sa_sigaction = &OnQuitSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void SleepUntil(double deadline)
{
    timespec until;
    until.tv_sec = time_t(deadline);
    until.tv_nsec = long((deadline - double(until.tv_sec)) * 1e9);
    if (until.tv_nsec >= 1000000000L)
        until.tv_nsec = 999999999L;
    // A signal ends the wait early; the loop then sees the quit request.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

// A path the engine can still use after it has made the "Data" folder the current directory.
std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return path;
    std::string folder = buffer;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + path;
}

// What the command line names must be there before the engine starts: the engine itself would
// only find out late, or, for a window without a display, never.
bool CheckHostSurroundings(const HostOptions& options, std::string& error)
{
    struct stat info;
    if (stat(options.bundleFolder.c_str(), &info) != 0)
    {
        error = "the bundle folder '" + options.bundleFolder + "' " + DescribeUnreadableFile(options.bundleFolder);
        return false;
    }
    if (!S_ISDIR(info.st_mode))
    {
        error = "the bundle folder '" + options.bundleFolder + "' is not a folder";
        return false;
    }
    // A bundle's "Data" folder given in the bundle's place would be read as a bundle whose data
    // is missing, the missing file named one folder too deep.
    const std::string data = AppendPathName(options.bundleFolder, "Data");
    if (stat(data.c_str(), &info) != 0 && stat(AppendPathName(options.bundleFolder, "mainData").c_str(), &info) == 0)
    {
        std::string folder = options.bundleFolder;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const std::string holder = folder == "/" ? folder : DeleteLastPathNameComponent(folder);
        error = "the bundle folder '" + options.bundleFolder + "' holds no \"Data\" folder but a bundle's data itself: a bundle is the folder "
            "that holds \"Data\" ('" + (holder.empty() ? std::string(".") : holder) + "' here)";
        return false;
    }
    // The files the run writes, all alike: found out now rather than after the whole run.
    const struct
    {
        const char* what;
        const std::string& path;
        OutputFileWriting writing;
    } outputs[] = {
        {"the screenshot", options.screenshotFile, kRemovedOnFailure},
        {"the sound recording", options.soundFile, kWrittenInPlace},
        {"the preferences", options.prefsFile, kReplacedFromBeside},
    };
    for (const auto& output : outputs)
    {
        const std::string why = output.path.empty() ? std::string() : CheckOutputFile(output.path, output.writing);
        if (!why.empty())
        {
            error = "cannot write " + std::string(output.what) + " " + output.path + ": " + why;
            return false;
        }
    }
    // Without a display SDL falls back to a window nobody sees, which would run until killed.
    if (!options.headless && !SDLWindowGLContext::ChooseDisplay(error))
        return false;
    return true;
}

class LinuxHost
{
public:
    LinuxHost(const HostOptions& options, uint64_t mainStartTicks)
        : m_Options(options)
        , m_MainStartTicks(mainStartTicks)
        , m_TouchGate(m_Touches)
        , m_Active(false)
        , m_Frame(0)
        , m_VerticalOrientation(true)
    {
        m_Surface = MyEAGLSurface();
    }

    bool ReadCrashTest()
    {
        std::string error;
        if (m_CrashTest.Read(error))
            return true;
        std::fprintf(stderr, "halvo-player: %s\n", error.c_str());
        return false;
    }

    bool LoadInput()
    {
        if (m_Options.inputFile.empty())
            return true;
        std::vector<std::string> errors;
        if (m_Input.Load(m_Options.inputFile, errors))
            return true;
        for (const std::string& error : errors)
            std::fprintf(stderr, "halvo-player: %s\n", error.c_str());
        std::fprintf(stderr, "halvo-player: the input file was refused\n");
        return false;
    }

    // Before the engine opens its sound device, which the recording chooses.
    bool BeginSoundRecording()
    {
        std::string error;
        if (m_Options.soundFile.empty() || m_Sound.Begin(m_Options.soundFile, error))
            return true;
        std::fprintf(stderr, "halvo-player: %s\n", error.c_str());
        return false;
    }

    int Run();
    // What Run does before its loop, and each tick's work around the frame.
    void Start();
    void BeginTick();
    void EndTick();

    // The host callbacks.
    bool OpenSurface(SInt32* width, SInt32* height);
    void Present();
    bool IsHeadless() const { return m_Options.headless; }

    double Now() const { return m_Options.fixedClock ? double(m_Frame) * kTickSeconds : GetTimeSinceStartup(); }
    double GetFixedClock() const { return double(m_Frame) * kTickSeconds; }

private:
    // The application's lifecycle messages, with the lines the phone's delegate prints.
    void DidFinishLaunching();
    void DidBecomeActive();
    void WillResignActive();
    void WillTerminate();

    // The line "--timing" asks for, once.
    void ReportStartup(bool presented);
    // With "--timing", at the first frame presented of each level loaded after the first.
    void ReportLevel();
    // Window events; false when the window was closed.
    bool PumpWindowEvents();
    void ApplyScriptedEvents();
    void FollowOrientation();
    // False, after saying why, when a screenshot was asked for and not written.
    bool WriteScreenshot();
    // False, after saying why, when the sound was to be recorded and was not.
    bool FinishSoundRecording();

    HostOptions m_Options;
    uint64_t m_MainStartTicks;
    bool m_StartupReported = false;
    // The levels whose first frame presented was reported, the start-up's first.
    std::set<int> m_TimedLevels;
    ScriptedInput m_Input;
    // Scripted wheel turns of the frame being started, sent after its input step.
    std::vector<Vector2f> m_PendingWheels;
    HostTouches m_Touches;
    // Every finger report goes through the gate, which lets each press be seen by an input step.
    TouchFrameGate m_TouchGate;
    // Whether this tick's input step ran (it does not while the player is paused).
    bool m_InputStepped = false;
    AccelerometerWatchdog m_Accelerometer;
    HostSoundRecording m_Sound;
    HostCrashTest m_CrashTest;
    std::unique_ptr<HostGLContext> m_Context;
    SDLWindowGLContext* m_Window = nullptr;
    // What the window shows again while the player is paused; only a window has one.
    std::unique_ptr<KeptWindowFrame> m_KeptFrame;
    // Whether a frame has been drawn, one that a pause can keep.
    bool m_FrameDrawn = false;
    MyEAGLSurface m_Surface;
    bool m_Active;
    long m_Frame;
    bool m_VerticalOrientation;
};

// Process-wide, as the callbacks have no other way to it; never destroyed, since the engine
// may still call back while the process exits.
LinuxHost* gHost = nullptr;

double FixedRealtimeClock()
{
    return gHost != nullptr ? gHost->GetFixedClock() : 0.0;
}

void LinuxHost::DidFinishLaunching()
{
    printf_console("-> applicationDidFinishLaunching()\n");
    SetPlatformBundlePath(m_Options.bundleFolder);
    // Repeatable runs draw the same random numbers, from the first scene's scripts on.
    if (m_Options.fixedClock)
        gScriptingRand.seed = kFixedClockRandomSeed;
    HalvoInitApplication(m_Options.bundleFolder.c_str());
    // Repeatable runs: from here on the engine's clock moves exactly one tick a frame.
    if (m_Options.fixedClock)
    {
        if (TimeManager* time = GetTimeManager())
        {
            TestSeams::SetRealtimeClock(*time, &FixedRealtimeClock);
            time->ResetTime();
        }
    }
    m_Accelerometer.Register();
}

void LinuxHost::DidBecomeActive()
{
    if (m_Active)
        return;
    m_Active = true;
    if (m_KeptFrame != nullptr)
        m_KeptFrame->Forget();
    m_TouchGate.Resume();
    printf_console("-> applicationDidBecomeActive()\n");
    HalvoPause(false);
}

void LinuxHost::WillResignActive()
{
    if (!m_Active)
        return;
    m_Active = false;
    // As on the phone, fingers down when the application goes to the background are cancelled,
    // and none reaches it there.
    m_TouchGate.Pause(Now());
    // Before the scripts hear of the pause: the back buffer still holds the frame drawn last.
    std::string error;
    if (m_KeptFrame != nullptr && m_FrameDrawn && !m_KeptFrame->Keep(error))
        std::fprintf(stderr, "halvo-player: the paused window will not be redrawn: %s\n", error.c_str());
    printf_console("-> applicationDidResignActive()\n");
    HalvoPause(true);
}

void LinuxHost::WillTerminate()
{
    printf_console("-> applicationWillTerminate()\n");
    HalvoCleanup();
}

bool LinuxHost::OpenSurface(SInt32* width, SInt32* height)
{
    if (m_Context != nullptr)
        return false;
    std::string error;
    const int windowWidth = kScreenShortSide, windowHeight = kScreenLongSide;
    if (m_Options.headless)
    {
        m_Context = HeadlessGLContext::Create(error);
    }
    else
    {
        std::unique_ptr<SDLWindowGLContext> window = SDLWindowGLContext::Create(windowWidth, windowHeight, error);
        m_Window = window.get();
        m_Context = std::move(window);
    }
    if (m_Context == nullptr)
    {
        std::fprintf(stderr, "halvo-player: %s\n", error.c_str());
        m_Window = nullptr;
        return false;
    }
    if (!m_Context->MakeCurrent())
    {
        std::fprintf(stderr, "halvo-player: the OpenGL ES context cannot be made current\n");
        m_Context.reset();
        m_Window = nullptr;
        return false;
    }

    HostLayer layer;
    layer.width = float(windowWidth);
    layer.height = float(windowHeight);
    layer.windowFramebuffer = m_Context->HasWindowFramebuffer();
    if (!CreateWindowSurface(layer, kSurfaceColorRGB565, kSurfaceDepth16, false, m_Surface))
        return false;

    glViewport(0, 0, GLsizei(m_Surface.width), GLsizei(m_Surface.height));
    if (m_Window != nullptr)
    {
        m_KeptFrame.reset(new KeptWindowFrame(*m_Window));
        m_Window->Show();
    }
    if (width != nullptr)
        *width = SInt32(m_Surface.width);
    if (height != nullptr)
        *height = SInt32(m_Surface.height);
    return true;
}

void LinuxHost::Present()
{
    if (m_Context != nullptr)
        PresentSurface(m_Surface, *m_Context);
    if (m_Options.timing && !m_StartupReported)
        ReportStartup(true);
    else if (m_Options.timing)
        ReportLevel();
}

void LinuxHost::ReportLevel()
{
    // The frame presented now is the one the last tick drew, with the level loaded then.
    const int level = PlayerGetLoadedLevel();
    if (level < 0 || !m_TimedLevels.insert(level).second)
        return;
    const uint64_t now = GetHostTicks();
    const std::string line = FormatLevelReport(level, PlayerGetLoadedLevelName(), now > m_MainStartTicks ? now - m_MainStartTicks : 0);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void LinuxHost::ReportStartup(bool presented)
{
    m_StartupReported = true;
    m_TimedLevels.insert(PlayerGetLoadedLevel());
    if (!presented)
    {
        std::printf("start-up: no frame was presented\n");
        std::fflush(stdout);
        return;
    }
    const uint64_t now = GetHostTicks();
    const std::string line = FormatStartupReport(now > m_MainStartTicks ? now - m_MainStartTicks : 0, GetTimedSectionTotals());
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void LinuxHost::FollowOrientation()
{
    const bool vertical = GetScreenManager().IsVerticalOrientation();
    if (vertical == m_VerticalOrientation)
        return;
    m_VerticalOrientation = vertical;
    if (m_Window != nullptr)
        m_Window->SetSize(vertical ? kScreenShortSide : kScreenLongSide, vertical ? kScreenLongSide : kScreenShortSide);
}

bool LinuxHost::PumpWindowEvents()
{
    if (m_Window == nullptr)
        return true;
    SDL_Event event;
    bool open = true;
    bool redraw = false;
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            open = false;
            break;
        case SDL_APP_LOWMEMORY:
            // Only reported, as on the phone.
            printf_console("WARNING -> applicationDidReceiveMemoryWarning()\n");
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                open = false;
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                DidBecomeActive();
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                WillResignActive();
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN)
                redraw = true;
            break;
        case SDL_MOUSEWHEEL:
        {
            // At the pointer. The wheel turned away from the user scrolls toward the content's
            // top, unless the system flips it.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            const Vector2f location = WindowToUprightLocation(Vector2f(float(x), float(y)), m_VerticalOrientation);
            HalvoSendScrollWheelAt(location, flip * float(event.wheel.x), -flip * float(event.wheel.y));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            // A held key's repeats are presses of their own, as text editing wants them.
            const int code = HostKeyCode(event.key.keysym.sym);
            if (code != 0)
                HalvoSendKey(code, HostKeyModifiers(event.key.keysym.mod), event.type == SDL_KEYDOWN);
            break;
        }
        case SDL_TEXTINPUT:
            HalvoSendText(event.text.text);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            int width = 0, height = 0;
            m_Window->GetSize(width, height);
            const Vector2f location = WindowToUprightLocation(Vector2f(event.tfinger.x * float(width), event.tfinger.y * float(height)), m_VerticalOrientation);
            const HostTouches::FingerKey key = {int64_t(event.tfinger.touchId), int64_t(event.tfinger.fingerId)};
            if (event.type == SDL_FINGERDOWN)
                m_TouchGate.Begin(key, location, Now());
            else if (event.type == SDL_FINGERMOTION)
                m_TouchGate.Move(key, location, Now());
            else
                m_TouchGate.End(key, location, Now());
            break;
        }
        default:
            break;
        }
    }
    // A running player redraws the window with its next frame; a paused one shows the kept frame.
    if (redraw && !m_Active && m_KeptFrame != nullptr)
        m_KeptFrame->Show();
    return open;
}

void LinuxHost::ApplyScriptedEvents()
{
    for (const ScriptedEvent& event : m_Input.TakeEventsUpTo(m_Frame))
    {
        const HostTouches::FingerKey key = {kScriptedTouchDevice, int64_t(event.touchID)};
        const Vector2f location = WindowToUprightLocation(Vector2f(event.x, event.y), m_VerticalOrientation);
        switch (event.kind)
        {
        case ScriptedEvent::kTouchBegin:
            m_TouchGate.Begin(key, location, Now());
            break;
        case ScriptedEvent::kTouchMove:
            m_TouchGate.Move(key, location, Now());
            break;
        case ScriptedEvent::kTouchEnd:
            if (event.hasPosition)
                m_TouchGate.End(key, location, Now());
            else
                m_TouchGate.End(key, Now());
            break;
        case ScriptedEvent::kTouchCancel:
            m_TouchGate.Cancel(key, Now());
            break;
        case ScriptedEvent::kAccelerate:
            m_Accelerometer.OnSample(event.acceleration[0], event.acceleration[1], event.acceleration[2], Now());
            break;
        case ScriptedEvent::kPause:
            WillResignActive();
            break;
        case ScriptedEvent::kResume:
            DidBecomeActive();
            break;
        case ScriptedEvent::kWheel:
            // After the input step, where this frame's touches have placed the GUI's mouse.
            m_PendingWheels.push_back(Vector2f(event.wheel[0], event.wheel[1]));
            break;
        case ScriptedEvent::kKey:
            HalvoSendKey(event.keyCode, event.modifiers, true);
            HalvoSendKey(event.keyCode, event.modifiers, false);
            break;
        case ScriptedEvent::kText:
            HalvoSendText(event.text.c_str());
            break;
        }
    }
}

void LinuxHost::BeginTick()
{
    ++m_Frame;
    // The sound of the tick that has passed, before this one's frame starts more.
    m_Sound.MixTick();
    ApplyScriptedEvents();
    m_InputStepped = !GetPlayerPause();
    HalvoInputProcess();
    for (const Vector2f& wheel : m_PendingWheels)
        HalvoSendScrollWheel(wheel.x, wheel.y);
    m_PendingWheels.clear();
}

void LinuxHost::EndTick()
{
    m_Accelerometer.Tick();
    FollowOrientation();
    // Not before: the scripts of the frame must see the touches as the step left them.
    if (m_InputStepped)
    {
        m_TouchGate.InputStepTaken(GetFrameStats().fixedStepCount > 0);
        m_FrameDrawn = true;
    }
    m_InputStepped = false;
    m_CrashTest.EndTick(m_Frame);
}

bool LinuxHost::WriteScreenshot()
{
    if (m_Options.screenshotFile.empty())
        return true;
    // The surface holds no frame but the one it was made with: nothing to show.
    if (!m_FrameDrawn)
    {
        std::fprintf(stderr, "halvo-player: no frame was drawn, so no screenshot is written to %s\n", m_Options.screenshotFile.c_str());
        return false;
    }
    std::string error;
    const std::vector<UInt8> pixels = m_Context != nullptr ? ReadSurfacePixels(m_Surface, *m_Context) : std::vector<UInt8>();
    if (pixels.empty())
        std::fprintf(stderr, "halvo-player: the frame could not be read back for %s\n", m_Options.screenshotFile.c_str());
    else if (!WriteFramePNG(m_Options.screenshotFile, pixels, int(m_Surface.width), int(m_Surface.height), error))
        std::fprintf(stderr, "halvo-player: %s\n", error.c_str());
    else
        return true;
    return false;
}

bool LinuxHost::FinishSoundRecording()
{
    std::string error;
    if (m_Sound.Finish(error))
        return true;
    std::fprintf(stderr, "halvo-player: %s\n", error.c_str());
    return false;
}

void LinuxHost::Start()
{
    // What the phone's main does before the application loop, with every layer's installs into
    // the layers below it, from the top down.
    InstallLinuxPlayerIntoLowerLayers();
    InstallHostGLIntoLowerLayers();
    InstallPlayerIntoLowerLayers();
    InstallEngineLayers();
    CallClassKeepAliveFunctions();
    printf_console("-> registered halvo classes\n");
    RegisterMonoModules();
    printf_console("-> registered mono modules\n");

    DidFinishLaunching();
    DidBecomeActive();
}

int LinuxHost::Run()
{
    Start();

    const bool paced = !(m_Options.headless && m_Options.fixedClock);
    double nextTick = MonotonicSeconds();
    while (gQuitSignal == 0)
    {
        if (!PumpWindowEvents())
            break;
        if (m_Options.frameLimit >= 0 && m_Frame >= m_Options.frameLimit)
            break;
        BeginTick();
        HalvoPlayerLoop();
        EndTick();

        if (paced)
        {
            nextTick += kTickSeconds;
            const double now = MonotonicSeconds();
            // A timer that fell behind skips the ticks it missed rather than racing to catch up.
            if (nextTick < now - kTickSeconds)
                nextTick = now;
            else
                SleepUntil(nextTick);
        }
    }

    if (m_Options.timing && !m_StartupReported)
        ReportStartup(false);
    const bool screenshotWritten = WriteScreenshot();
    const bool soundWritten = FinishSoundRecording();
    WillTerminate();
    // As on the phone, the application object is not taken down after the quit: the surface,
    // the context and the window end with the process.
    return screenshotWritten && soundWritten ? 0 : kHostExitScreenshot;
}
}

bool OpenEAGL_HalvoCallback(SInt32* width, SInt32* height)
{
    return gHost != nullptr && gHost->OpenSurface(width, height);
}

void PresentContext_HalvoCallback(const HalvoFrameStats*)
{
    if (gHost != nullptr)
        gHost->Present();
}

void OpenURLFromHost(const std::string& url)
{
    // No desktop to open addresses on: the run's log says what was asked.
    if (gHost != nullptr && gHost->IsHeadless())
        LogString("OpenURL: " + url);
    else if (IsOpenableURL(url))
        OpenURLOnDesktop(url);
}

namespace
{
// Everything before the host starts the player: the command line, the files it names, the
// host itself. -1 when all is well, otherwise the exit status.
int PrepareHost(const std::vector<std::string>& arguments, uint64_t mainStartTicks)
{
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(arguments, options, error))
    {
        std::fprintf(stderr, "halvo-player: %s\nTry 'halvo-player --help'.\n", error.c_str());
        return kHostExitUsage;
    }
    if (options.help)
    {
        std::fputs(GetHostUsage(), stdout);
        return 0;
    }

    // The engine makes the "Data" folder its current directory: every path it keeps is made
    // absolute first.
    options.bundleFolder = AbsolutePath(options.bundleFolder);
    if (!options.inputFile.empty())
        options.inputFile = AbsolutePath(options.inputFile);
    if (!options.prefsFile.empty())
        options.prefsFile = AbsolutePath(options.prefsFile);
    if (!options.screenshotFile.empty())
        options.screenshotFile = AbsolutePath(options.screenshotFile);
    if (!options.soundFile.empty())
        options.soundFile = AbsolutePath(options.soundFile);

    // Before any other thread could be reading the environment; said here once, as the GL
    // contexts' own choice later finds nothing left to change.
    const std::string driverThreadsRisk = ChooseGLDriverThreads();
    if (!driverThreadsRisk.empty())
        std::fprintf(stderr, "halvo-player: %s\n", driverThreadsRisk.c_str());

    // Quitting goes through the player's clean-up, so SDL must not take these signals over, from
    // the display's check on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string refused;
    if (!CheckHostSurroundings(options, refused))
    {
        std::fprintf(stderr, "halvo-player: %s\n", refused.c_str());
        return kHostExitUsage;
    }

    // Before anything starts a thread or the managed runtime: a crash on any thread from here on
    // ends the process with that thread's stack.
    InstallCrashHandler("halvo-player");
    gHost = new LinuxHost(options, mainStartTicks);
    if (!gHost->ReadCrashTest() || !gHost->LoadInput() || !gHost->BeginSoundRecording())
        return kHostExitUsage;
    if (!options.prefsFile.empty())
        SetUserDefaultsFilePath(options.prefsFile);
    InstallQuitSignals();
    return -1;
}
}

int HalvoHostMain(int argc, char** argv, uint64_t mainStartTicks)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i] != nullptr ? argv[i] : "");
    const int refused = PrepareHost(arguments, mainStartTicks);
    return refused >= 0 ? refused : gHost->Run();
}

bool StartLinuxHostWithoutLoop(const std::vector<std::string>& arguments)
{
    if (gHost != nullptr || PrepareHost(arguments, GetHostTicks()) >= 0)
        return false;
    gHost->Start();
    return true;
}

void BeginLinuxHostTick()
{
    if (gHost != nullptr)
        gHost->BeginTick();
}

void EndLinuxHostTick()
{
    if (gHost != nullptr)
        gHost->EndTick();
}
