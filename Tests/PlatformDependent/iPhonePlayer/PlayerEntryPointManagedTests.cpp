/*
 * Drives the player's entry points from start-up through ticks, pause and quit on bundle folders
 * written for the purpose. The parent process writes a bundle and sets the test host's answers; a
 * child process then starts the player on it, and its exit status and console output are the
 * result. Start-up has to come first, and time is put on a manual clock before ticks are counted.
 * Ticks run the input step and then the player loop, and the host records each frame it is given
 * to present.
 */
#include "PlatformDependent/iPhonePlayer/HalvoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/iPhoneInput.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/UserDefaults.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PlayerLoop/CaptureScreenshot.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlatformDependent/iPhonePlayer/Support/TestHost.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Changes a bundle's contents after the scenes are added and before the files are written.
typedef std::function<void(DataFolderBuilder&)> Adjustment;

// A player process of its own: start-up can run once per process and may end it. Its console
// goes to the standard error, which the death tests match; a failed check is printed there and
// ends it with status 3, success with 0.
class PlayerProcess
{
public:
    explicit PlayerProcess(std::function<void(PlayerProcess&)> body) : m_Body(std::move(body)) {}

    [[noreturn]] void Run()
    {
        // The player prints to the standard output, while a death test matches the standard error;
        // joining them puts both into one text.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        m_Body(*this);
        // _exit skips static destructors and does not flush, so buffered output has to be pushed
        // out first. It also keeps the child from going on into TearDown, which would remove
        // folders that the parent still uses.
        std::fflush(nullptr);
        _exit(m_Failed ? 3 : 0);
    }

    // Records a failure and lets the body run on, so one run can name several failed checks. A
    // check therefore does not protect the lines after it: code that indexes or dereferences needs
    // its own condition.
    void Check(bool condition, const std::string& what)
    {
        if (condition)
            return;
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
        m_Failed = true;
    }

private:
    std::function<void(PlayerProcess&)> m_Body;
    bool m_Failed = false;
};

// The body is a single macro argument. Parentheses shield commas but braces do not, so a comma
// outside parentheses in the lambda, as in a declaration of two variables, would split it and not
// compile.
#define EXPECT_PLAYER_PROCESS(body) EXPECT_EXIT(PlayerProcess(body).Run(), testing::ExitedWithCode(0), "")

// The time manager takes a plain function as its clock, so the time it reads lives in a global.
double gClock = 0.0;
double ReadClock()
{
    return gClock;
}

// A game object with a transform, stored in a scene.
Halvo::GameObject& SceneObject(const std::string& name)
{
    // The object lives in the process that calls this and is not destroyed here; WriteBundle
    // leaves that to the builder.
    Halvo::GameObject* gameObject = NewGameObject(name);
    Object* transform = Object::Produce(ClassID(Transform));
    transform->Reset();
    gameObject->AddComponent(static_cast<Halvo::Component*>(transform));
    return *gameObject;
}

// Bundle folders written for the test: "Data" holds the player's assemblies, "mainData" with the
// scene "Main" (the game object "Ground") and "level0" with the scene "Second" (the game object
// "Second Root").
class PlayerStartUp : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        EnsureMessageHandlersBuilt();
        InitializeEngineNoGraphics();
        // Resets what an earlier test set on the host, such as its size or a surface that refuses
        // to open.
        TestHost::Get() = TestHost::State();
        TestHost::Install();
    }

    void TearDown() override
    {
        // The overload with an error code does not throw, so one folder that cannot be removed
        // does not stop the others.
        std::error_code ignored;
        for (const std::string& folder : m_Folders)
            std::filesystem::remove_all(folder, ignored);
    }

    // Makes a bundle with the assemblies but without mainData, and returns an empty path if no
    // folder could be made. Used alone, it serves the tests of an incomplete bundle.
    std::string NewBundleFolder()
    {
        const std::string bundle = MakeTestFolder("bundle");
        if (bundle.empty())
            return std::string();
        // Noted before anything is put into it, so the folder is removed even if a later step
        // fails.
        m_Folders.push_back(bundle);
        const std::string data = AppendPathName(bundle, "Data");
        mkdir(data.c_str(), 0700);
        std::string error;
        EXPECT_TRUE(CopyManagedAssemblies(data, GetPlayerAssemblies(), &error)) << error;
        return bundle;
    }

    // Scene 0 goes into mainData and scene 1 into level0, so the order of the AddScene calls
    // decides which one the player starts with.
    std::string WriteBundle(const Adjustment& adjust = Adjustment())
    {
        const std::string bundle = NewBundleFolder();
        DataFolderBuilder builder(AppendPathName(bundle, "Data"));
        builder.AddScene("Assets/Main.scene");
        builder.AddScene("Assets/Second.scene");
        builder.AddSceneObject(0, SceneObject("Ground"));
        builder.AddSceneObject(1, SceneObject("Second Root"));
        // A default-made Adjustment is empty and must not be called.
        if (adjust)
            adjust(builder);
        std::string error;
        EXPECT_TRUE(builder.Write(&error)) << error;
        // The child starts with the objects of this process. If they stayed alive, Exists would
        // find "Ground" without the player loading it, and "Second Root" although its scene is not
        // loaded.
        builder.DestroyObjects();
        return bundle;
    }

    std::vector<std::string> m_Folders;
};

// Looks through all live game objects, whatever scene or code made them, and compares the full
// name.
bool Exists(const std::string& gameObjectName)
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(ClassID(GameObject), &found);
    for (Object* object : found)
        if (object->GetName() == gameObjectName)
            return true;
    return false;
}

// The player started on the bundle with time on a clock the test moves.
void StartOnManualClock(const std::string& bundle)
{
    // The time manager is there only after start-up, so the clock is exchanged afterwards.
    // ResetTime comes last, so that time counts from the manual clock's 0 and not from the real
    // one.
    HalvoInitApplication(bundle.c_str());
    gClock = 0.0;
    TestSeams::SetRealtimeClock(*GetTimeManager(), &ReadClock);
    GetTimeManager()->ResetTime();
}

void Tick(double seconds)
{
    // The clock moves first, so the frame run below already sees the new time. Tick(0.0) runs a
    // frame in which no time passes.
    gClock += seconds;
    HalvoInputProcess();
    HalvoPlayerLoop();
}

// Withdraws the quit request while the quit message is being delivered, as a script might.
void CancelQuit(void*, int, MessageData&)
{
    GetInputManager()->SetShouldQuit(false);
}

void RegisterQuitCanceller()
{
    // Bound to kRecordingClassB, so a component of that class has to be on a live game object for
    // the handler to be called.
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, kPlayerQuit, &CancelQuit, nullptr);
}
}

TEST_F(PlayerStartUp, WithoutMainDataThePlayerQuitsBeforeOpeningASurface)
{
    // Has the Data folder and the assemblies, so the run gets past the script host and fails at
    // the missing mainData.
    const std::string noMainData = NewBundleFolder();
    // The pattern is anchored at both ends and so covers the whole output. Had a surface been
    // asked for, the host's line about it would stand in front and break the match.
    EXPECT_EXIT(PlayerProcess([&](PlayerProcess&) { HalvoInitApplication(noMainData.c_str()); }).Run(), testing::ExitedWithCode(1),
        "^No mainData file was found, quitting player!\n   engine intialization failed\n$");
}

TEST_F(PlayerStartUp, WithoutItsDomainLoadAssemblyThePlayerStopsBeforeTheEngine)
{
    // Lacks mainData too, yet its expected output names the assembly alone: the script host is
    // started before mainData is looked for.
    const std::string noDataFolder = NewBundleFolder();
    std::filesystem::remove_all(AppendPathName(noDataFolder, "Data"));
    const std::string missing = WriteBundle();
    std::filesystem::remove(AppendPathName(missing, "Data/HalvoDomainLoad.exe"));
    const std::string garbage = WriteBundle();
    // Overwrites the assembly with text that has the first two letters of an executable and
    // nothing more, so checking those letters alone would not be enough. The temporary stream is
    // closed at the end of the statement, before a child reads the file.
    std::ofstream(AppendPathName(garbage, "Data/HalvoDomainLoad.exe"), std::ios::trunc) << "MZ and nothing else";
    const struct
    {
        // Folder names differ from run to run, so the patterns leave the path open and fix just
        // its end.
        std::string bundle;
        std::string output;
    } cases[] = {
        {noDataFolder, "^The assembly '[^\n]*/Data/HalvoDomainLoad.exe' does not exist[^\n]*\n   mono intialization failed\n$"},
        {missing, "^The assembly '[^\n]*/Data/HalvoDomainLoad.exe' does not exist[^\n]*\n   mono intialization failed\n$"},
        {garbage, "^The assembly '[^\n]*/Data/HalvoDomainLoad.exe' is damaged and is not loaded: it does not begin as an executable "
                  "image[^\n]*\nFailed loading assembly [^\n]*/Data/HalvoDomainLoad.exe\n   mono intialization failed\n$"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EXIT(PlayerProcess([&](PlayerProcess&) { HalvoInitApplication(c.bundle.c_str()); }).Run(), testing::ExitedWithCode(1),
            c.output);
    }
}

TEST_F(PlayerStartUp, AFailingStageEndsTheProcessWithStatus1AfterNamingIt)
{
    struct Case
    {
        const char* what;
        Adjustment adjust;
        bool surfaceOpens;
        const char* output;
    };
    // The cases fail at successive points, told apart by the surface line. Without an input
    // manager it is missing, because that manager is read before graphics; manager #1 has file ID
    // 2, one above its index. Manager #9 is read after the surface has opened, and an object of
    // the wrong class there counts as not loaded.
    const Case cases[] = {
        {"no surface", Adjustment(), false, "^-> surface asked for\n   gfx device intialization failed\n$"},
        {"no input manager", [](DataFolderBuilder& builder) { builder.SetGlobalManager(ManagerContext::kInputManager, nullptr); },
            true,
            "^'[^']*/Data/mainData' holds no readable object with file ID 2, the InputManager \\(Filename: [^)]*\\)\n"
            "PlayerInitEngineNoGraphics settings: Could not preload global game manager #1\n"
            "   engine intialization failed\n$"},
        {"a time manager in the delayed call manager's place",
            [](DataFolderBuilder& builder) {
                builder.SetGlobalManager(ManagerContext::kDelayedCallManager, Object::Produce(ClassID(TimeManager)));
            },
            true,
            "^-> surface asked for\nPlayerInitEngineGraphics: Could not load global game manager #9\n\n"
            "   gfx intialization failed\n$"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string bundle = WriteBundle(c.adjust);
        // SetUp does not run between the cases, so each one sets the value again. It is set in the
        // parent before the child starts, which is how it reaches the player.
        TestHost::Get().surfaceOpens = c.surfaceOpens;
        EXPECT_EXIT(PlayerProcess([&](PlayerProcess&) { HalvoInitApplication(bundle.c_str()); }).Run(),
            testing::ExitedWithCode(1), c.output);
    }
}

TEST_F(PlayerStartUp, StartUpRunsTheFirstSceneOnTheHostsSurface)
{
    const std::string bundle = WriteBundle();
    // Differing width and height, so that a swap of the two would show in the window rectangle.
    TestHost::Get().width = 480;
    TestHost::Get().height = 320;
    EXPECT_PLAYER_PROCESS([&](PlayerProcess& p) {
        HalvoInitApplication(bundle.c_str());
        p.Check(TestHost::Get().surfaceOpenings == 1, "one surface");
        p.Check(GetGfxDevicePtr() != nullptr, "a device");
        const Rectf window = GetRenderManager()->GetWindowRect();
        p.Check(window.x == 0.0f && window.y == 0.0f && window.width == 480.0f && window.height == 320.0f, "the window");
        p.Check(File::GetCurrentDirectory() == AppendPathName(bundle, "Data"), "the data folder is current");
        p.Check(GetPersistentManagerPtr() != nullptr, "a persistent manager");
        // The pointer is tested inside each check that uses it, so a missing script host is
        // reported as a failed check and does not crash the child.
        MonoManager* scripts = GetMonoManagerPtr();
        p.Check(scripts != nullptr && scripts->GetAssemblyImage(0) != nullptr, "the script host loaded the engine's assembly");
        p.Check(scripts != nullptr && scripts->GetAssemblyPath(0) == AppendPathName(bundle, "Data/HalvoEngine.dll"), "from the data folder");
        // Both halves matter: the scene of mainData is loaded, and the one of level0 is not.
        p.Check(Exists("Ground") && !Exists("Second Root"), "the first scene");
        p.Check(PlayerGetLoadedLevel() == 0 && !GetPlayerPause(), "level 0, running");
        // Start-up leaves the counter at 1, and each later input step adds one; the tick test
        // counts on from there.
        p.Check(iphone::gEventFrame == 1, "input initialised");
        p.Check(GetTimeManager()->GetFrameCount() == 0, "time reset");
        p.Check(TestHost::Get().presented.empty(), "nothing presented");
    });
}

TEST_F(PlayerStartUp, EveryTickRunsTheInputStepAndAFrameThatPresentsThePreviousOne)
{
    const std::string bundle = WriteBundle();
    EXPECT_PLAYER_PROCESS([&](PlayerProcess& p) {
        StartOnManualClock(bundle);
        // A reference to the host's own list, so it shows the frames added by later ticks.
        const std::vector<HalvoFrameStats>& presented = TestHost::Get().presented;
        // The first frame after a time reset takes one fixed step.
        Tick(0.0);
        p.Check(presented.empty(), "the first frame presents nothing");
        p.Check(iphone::gEventFrame == 2, "one input step");
        // Presenting lags one frame behind: this second frame hands over the first one's
        // statistics, so presented[0] belongs to frame 1. After the third tick there are two
        // entries.
        Tick(0.0);
        Tick(0.045);
        p.Check(presented.size() == 2 && presented[1].drawCalls == 0 && presented[1].drawTime == 0, "no drawing yet");
        // What the device counted while the third frame was drawn reaches the host unchanged with
        // that frame, and is zeroed for the next one.
        GfxDeviceStats& device = GetGfxDevicePtr()->GetStats();
        // Larger than 32 bits, with low bits set: a cut to 32 bits would leave 3, and a float
        // would lose the 3. The other figures differ from one another so that mixed-up fields are
        // noticed.
        device.drawTime = (UInt64(1) << 40) + 3;
        device.drawCalls = 11;
        device.triangles = 222;
        device.vertices = 3333;
        Tick(0.0);
        p.Check(presented.size() == 3, "every later frame presents once");
        // A failed check does not stop the body, so the size is tested again before indexing.
        if (presented.size() == 3)
        {
            p.Check(presented[0].fixedStepCount == 1, "the first frame's statistics");
            p.Check(presented[1].fixedStepCount == 1, "the second frame's statistics");
            // The third frame was the one that got 0.045 seconds, which makes two fixed steps; its
            // figures arrive with the fourth tick.
            p.Check(presented[2].fixedStepCount == 2, "the third frame's statistics");
            p.Check(presented[2].drawTime == (UInt64(1) << 40) + 3 && presented[2].drawCalls == 11
                    && presented[2].triangles == 222 && presented[2].vertices == 3333,
                "the device's figures");
        }
        p.Check(device.drawCalls == 0 && device.drawTime == 0, "the device's figures restart after the present");
        p.Check(GetTimeManager()->GetFrameCount() == 4, "four frames");
    });
}

TEST_F(PlayerStartUp, WhilePausedTicksDoNothingButTouchesAndSamplesAreRecorded)
{
    const std::string bundle = WriteBundle();
    EXPECT_PLAYER_PROCESS([&](PlayerProcess& p) {
        StartOnManualClock(bundle);
        // Two ticks, so that a frame has already been presented and a pause that did not hold
        // would show in the count.
        Tick(0.02);
        Tick(0.02);
        HalvoPause(true);
        // Taken after the pause has begun; the checks below compare against these three values.
        const size_t presents = TestHost::Get().presented.size();
        const UInt32 eventFrame = iphone::gEventFrame;
        const int frames = GetTimeManager()->GetFrameCount();
        QueueScreenshot(AppendPathName(bundle, "shot.png"));

        // Stays open across the pause and the resuming, so the screenshot's message can be seen to
        // be absent first and then to come once.
        LogCapture log;
        iphone::PlatformTouch finger = {};
        finger.identity = 5;
        finger.phase = iphone::kTouchBegan;
        finger.location = Vector2f(10.0f, 20.0f);
        finger.previousLocation = finger.location;
        // The call takes the touches that changed and, apart from them, the identities of all
        // touches now on the screen.
        const iphone::TouchIdentity all[] = {5};
        HalvoSendTouchesBegin(&finger, 1, all, 1);
        HalvoDidAccelerate(0.5f, -1.0f, 0.25f, 3.0);
        // Ten seconds in all, enough that a frame slipping through the pause would move the
        // counters.
        Tick(5.0);
        Tick(5.0);
        p.Check(TestHost::Get().presented.size() == presents, "no present while paused");
        p.Check(iphone::gEventFrame == eventFrame, "no input step while paused");
        p.Check(GetTimeManager()->GetFrameCount() == frames, "no frame while paused");
        p.Check(log.Count() == 0, "the screenshot waits");
        // Recording happens in the entry point itself and not in the input step, which is why it
        // works while paused.
        p.Check(iphone::gTouches[0].occupied && iphone::gTouches[0].platformTouch == 5, "the touch is recorded");
        p.Check(iphone::gLastAcceleration == Vector3f(0.5f, -1.0f, 0.25f), "the sample is recorded");

        HalvoPause(false);
        Tick(0.02);
        p.Check(TestHost::Get().presented.size() == presents + 1, "frames again after resuming");
        p.Check(iphone::gEventFrame == eventFrame + 1, "input again after resuming");
        // The device cannot read back without a GL context: the request ends with its message
        // at the end of the first frame after resuming.
        p.Check(log.CountContaining("Failed to capture screen shot") == 1, "the screenshot is taken");
        // An empty path means that no request is waiting; otherwise the next frame would try
        // again.
        p.Check(gCaptureScreenshotPath.empty(), "the request is done");
    });
}

TEST_F(PlayerStartUp, TheQuitCannotBeCancelledAndWritesThePreferences)
{
    const std::string bundle = WriteBundle();
    EXPECT_PLAYER_PROCESS([&](PlayerProcess& p) {
        const std::string prefs = AppendPathName(bundle, "player.prefs");
        // Set before start-up, and inside the bundle folder, so the player's preferences come from
        // this file and TearDown removes it.
        SetUserDefaultsFilePath(prefs);
        StartOnManualClock(bundle);
        Tick(0.02);
        // Must be in place before the quit, and the component added below is what connects the
        // handler to a live object.
        ScopedTestMessageHandlers handlers(&RegisterQuitCanceller);
        SceneObject("Canceller").AddComponent(new RecordingComponent(kRecordingClassB));
        PlayerPrefs::SetInt("Goals", 10);

        HalvoCleanup();
        // Shows that the canceller really ran. The checks after it then prove that the shutdown
        // went ahead regardless.
        p.Check(!GetInputManager()->GetShouldQuit(), "a script cancelled the quit");
        p.Check(GetPersistentManagerPtr() == nullptr, "the persistent manager is gone");
        p.Check(GetPlayerPause(), "the player stays paused");
        p.Check(Exists("Ground"), "the objects stay");
        std::string stored;
        // A second reader opened on the path, so the value is known to come from the file and not
        // from memory. The integer is stored as text.
        UserDefaults written(prefs);
        p.Check(written.GetStringValue("Goals", &stored) && stored == "10", "the preferences are written");

        // A tick may still arrive from the host after the clean-up; the player is left paused, so
        // it must pass without a frame.
        const size_t presents = TestHost::Get().presented.size();
        Tick(0.02);
        p.Check(TestHost::Get().presented.size() == presents, "no frame after the quit");
    });
}
