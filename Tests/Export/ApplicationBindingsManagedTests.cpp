// The time, input, application, device and preference internal calls as scripts reach them,
// with the time and input managers of a frame in their slots.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/UserDefaults.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/CaptureScreenshot.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace
{
// A global, because SetRealtimeClock is handed a plain function, which cannot carry fixture state.
// Frame moves it on, and SetUp sets it back to zero so that no test starts with another's time.
double gApplicationClock = 0.0;
double ReadApplicationClock()
{
    return gApplicationClock;
}

// The cases compare this whole text, so the exception's type has to match as well as its message.
const std::string kInvalidKeyCode = "HalvoEngine.HalvoException: Invalid KeyCode enum.";

// Gives each test its own time and input managers by putting them in the global manager context,
// and puts back the earlier occupants afterwards. A test drives the native objects through m_Time
// and m_Input, then asks the same question through a managed call, so the two answers can be
// compared.
class ApplicationBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // If an assertion fails here, googletest skips the test body but still runs TearDown,
        // which then finds no slots recorded and has nothing to undo.
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        EnsureEngineClassesRegistered();
        SetupKeyNameMapping();
        gApplicationClock = 0.0;
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        // The scripted clock is installed before ResetTime, so the reset and every later Update
        // work from gApplicationClock and not from real time.
        TestSeams::SetRealtimeClock(*m_Time, &ReadApplicationClock);
        m_Time->ResetTime();
        Place(ManagerContext::kTimeManager, m_Time);
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
        m_Input->MakeDefault();
        Place(ManagerContext::kInputManager, m_Input);
    }

    void TearDown() override
    {
        // m_Slots and m_Previous run in parallel: entry i of one belongs to entry i of the other.
        // A test places a given slot once, since this walk destroys whatever the slot holds before
        // it writes the saved pointer back.
        for (size_t i = 0; i < m_Slots.size(); ++i)
        {
            DestroyObject(GetManagerContext().m_Managers[m_Slots[i]]);
            GetManagerContext().m_Managers[m_Slots[i]] = m_Previous[i];
        }
    }

    // Takes over the manager: TearDown destroys it through the slot, so the caller must not. The
    // previous occupant is only remembered, not destroyed, and may be null.
    void Place(int slot, Object* manager)
    {
        m_Previous.push_back(GetManagerContext().m_Managers[slot]);
        GetManagerContext().m_Managers[slot] = manager;
        m_Slots.push_back(slot);
    }

    // One frame the given seconds after the last.
    void Frame(double seconds)
    {
        // The clock has to move before Update, or the manager would see a frame in which no time
        // had passed.
        gApplicationClock += seconds;
        m_Time->Update();
    }

    // These two serve static calls without arguments: the null is the missing instance and the
    // braces the empty argument list. The type given to As has to be the managed return type.
    static float Float(const char* description) { return CallManaged(description, nullptr, {}).As<float>(); }
    static int Int(const char* description) { return CallManaged(description, nullptr, {}).As<int>(); }

    // The same objects that sit in the slots, kept here with their own types; the slots decide
    // when they are destroyed.
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    std::vector<int> m_Slots;
    std::vector<Object*> m_Previous;
};

// Runs five frames with a script that moves an object, and checks after each that the managed time
// properties give the manager's values. Then it covers a level load and the properties that
// scripts can write.
TEST_F(ApplicationBindings, TimeAfterScriptedFrames)
{
    Halvo::GameObject& mover = CreateGameObject("Mover", "Transform", nullptr);
    // The twin is the managed object that stands for the native transform; the script is given
    // this, never the native pointer.
    MonoObject* moverTwin = ObjectToMonoObjectImpl(mover.QueryComponent<Transform>());
    float speed = 2.0f;
    LogCapture log;
    float moved = 0.0f;
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.25);
        // Values such as speed are passed by address, while objects and strings are passed as the
        // reference itself. Variables passed by address therefore have to live until the call
        // returns.
        CallManaged("EarlyMembers:Move(HalvoEngine.Component,single)", nullptr, {moverTwin, &speed});
        // Adds up what the script should have moved, using the manager's own delta instead of a
        // fixed 0.25, so the check holds whatever delta the manager gives the first frame. With
        // full deltas each frame adds 2 * 0.25 = 0.5, and five frames make 2.5.
        moved += speed * m_Time->GetDeltaTime();
        // The native time is narrowed to float because the script property returns a single; after
        // the same rounding, exact equality is a fair test.
        EXPECT_EQ(Float("HalvoEngine.Time:get_time()"), float(m_Time->GetCurTime()));
        EXPECT_EQ(Float("HalvoEngine.Time:get_deltaTime()"), m_Time->GetDeltaTime());
        EXPECT_EQ(Float("HalvoEngine.Time:get_smoothDeltaTime()"), m_Time->GetSmoothDeltaTime());
        EXPECT_EQ(Int("HalvoEngine.Time:get_frameCount()"), m_Time->GetFrameCount());
        EXPECT_EQ(Int("HalvoEngine.Time:get_renderedFrameCount()"), m_Time->GetRenderFrameCount());
        EXPECT_EQ(Float("HalvoEngine.Time:get_fixedTime()"), float(m_Time->GetFixedTime()));
        EXPECT_EQ(Float("HalvoEngine.Time:get_realtimeSinceStartup()"), float(m_Time->GetRealtime()));
    }
    // The script moved by speed times each frame's delta and said so each time.
    EXPECT_NEAR(mover.QueryComponent<Transform>()->GetPosition().x, moved, 1e-5f);
    // Guards the check above, which would also pass if every delta were zero and nothing had
    // moved.
    EXPECT_GT(moved, 1.0f);
    EXPECT_EQ(log.CountContaining("Mover: x = "), 5);
    EXPECT_EQ(log.Reports().back().mode, 0x4400);
    // The mover is in no manager slot, so TearDown would not remove it.
    DestroyObject(&mover);

    // After a load the level's own time starts again while game time goes on.
    const float before = Float("HalvoEngine.Time:get_time()");
    m_Time->DidFinishLoadingLevel();
    Frame(0.25);
    EXPECT_GT(Float("HalvoEngine.Time:get_time()"), before);
    // The time since the load can be no longer than the game time passed since just before it,
    // give or take a millisecond. If game time went from 1.25 to 1.5, the level's time must lie
    // from 0 up to 0.251.
    EXPECT_LT(Float("HalvoEngine.Time:get_timeSinceLevelLoad()"), Float("HalvoEngine.Time:get_time()") - before + 0.001f);
    EXPECT_GE(Float("HalvoEngine.Time:get_timeSinceLevelLoad()"), 0.0f);

    float scale = 0.5f, step = 0.01f;
    int rate = 25;
    CallManaged("HalvoEngine.Time:set_timeScale(single)", nullptr, {&scale});
    CallManaged("HalvoEngine.Time:set_fixedDeltaTime(single)", nullptr, {&step});
    CallManaged("HalvoEngine.Time:set_captureFramerate(int)", nullptr, {&rate});
    EXPECT_EQ(Float("HalvoEngine.Time:get_timeScale()"), 0.5f);
    // Compared with the manager and not with 0.01, so the getter has to agree with whatever step
    // the manager settled on.
    EXPECT_EQ(Float("HalvoEngine.Time:get_fixedDeltaTime()"), m_Time->GetFixedDeltaTime());
    EXPECT_EQ(Int("HalvoEngine.Time:get_captureFramerate()"), 25);
}

TEST_F(ApplicationBindings, KeysByCodeAndName)
{
    // 529 and 1 are the two ends of the range the calls accept. Holding both shows that the end
    // codes reach real key state, and do not merely escape the exception.
    m_Input->SetKeyState(529, true);
    m_Input->SetKeyState(1, true);
    m_Input->SetKeyState(StringToKey("a"), true);
    m_Input->SetKeyState(kKeyMouse0, true);
    struct Case
    {
        int code;
        bool held;
        std::string exception;
    };
    // 0 and 530 lie just outside the range on either side. Code 2 is valid but not held, which
    // tells a plain false apart from a rejected code.
    const Case cases[] = {{0, false, kInvalidKeyCode}, {530, false, kInvalidKeyCode}, {-1, false, kInvalidKeyCode},
                          {1, true, ""}, {529, true, ""}, {2, false, ""}};
    for (Case c : cases)
    {
        // The held, pressed and released queries must all apply the same range check, so each is
        // tried with every code.
        for (const char* call : {"HalvoEngine.Input:INTERNAL_CALL_GetKeyInt", "HalvoEngine.Input:INTERNAL_CALL_GetKeyDownInt", "HalvoEngine.Input:INTERNAL_CALL_GetKeyUpInt"})
        {
            ManagedResult result = CallManaged(call, nullptr, {&c.code});
            EXPECT_EQ(result.exception, c.exception) << call << " " << c.code;
        }
        // For a rejected code there is no real return value, and the result is expected to read as
        // false.
        EXPECT_EQ(CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetKeyInt", nullptr, {&c.code}).As<bool>(), c.held) << c.code;
    }
    // Pressed this frame counts as held; the next frame it is only held.
    EXPECT_TRUE(CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetKeyDownString", nullptr, {ManagedString("a")}).As<bool>());
    EXPECT_TRUE(CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetKeyString", nullptr, {ManagedString("a")}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetKeyUpString", nullptr, {ManagedString("a")}).As<bool>());
    // An unknown name raises with the name in its message, unlike a bad code, whose message is
    // fixed.
    EXPECT_EQ(CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetKeyString", nullptr, {ManagedString("no such key")}).exception,
              "HalvoEngine.HalvoException: Input Key named: no such key is unknown");
    EXPECT_TRUE(CallManaged("HalvoEngine.Input:get_anyKey()", nullptr, {}).As<bool>());
    EXPECT_TRUE(CallManaged("HalvoEngine.Input:get_anyKeyDown()", nullptr, {}).As<bool>());
    // Ending the frame drops what was pressed during it but keeps the keys held, so anyKeyDown
    // turns false while anyKey stays true.
    m_Input->InputEndFrame();
    EXPECT_FALSE(CallManaged("HalvoEngine.Input:get_anyKeyDown()", nullptr, {}).As<bool>());
    EXPECT_TRUE(CallManaged("HalvoEngine.Input:get_anyKey()", nullptr, {}).As<bool>());

    // Mouse button b is key code 323 + b, checked without overflowing.
    struct Button
    {
        int button;
        bool held;
        std::string exception;
    };
    // 206 gives 529, the last valid code, and 207 gives 530, which is refused. Below zero, -322
    // gives 1, which is held, and -323 gives 0. INT_MAX would overflow an int if 323 were added
    // before the check, so it has to raise like any other bad button. Button 1 is valid but up.
    const Button buttons[] = {{0, true, ""}, {1, false, ""}, {206, true, ""}, {207, false, kInvalidKeyCode},
                              {-322, true, ""}, {-323, false, kInvalidKeyCode}, {INT_MAX, false, kInvalidKeyCode},
                              {INT_MIN, false, kInvalidKeyCode}};
    for (Button b : buttons)
    {
        ManagedResult result = CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetMouseButton", nullptr, {&b.button});
        EXPECT_EQ(result.exception, b.exception) << b.button;
        EXPECT_EQ(result.As<bool>(), b.held) << b.button;
        EXPECT_EQ(CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetMouseButtonUp", nullptr, {&b.button}).exception, b.exception) << b.button;
    }
}

TEST_F(ApplicationBindings, AxesMouseAndTextAreTheInputManagers)
{
    m_Input->SetMousePosition(Vector2f(12, 34));
    m_Input->SetInputString("typed");
    m_Input->SetKeyState(StringToKey("right"), true);
    // The key has to be down before ProcessInput, which turns key state into axis values for a
    // step of 0.1 seconds.
    m_Input->ProcessInput(0.1f);
    const Vector3f mouse = CallManaged("BindingCalls:MousePosition", nullptr, {}).As<Vector3f>();
    // The native position has two parts; scripts see a third, which is zero.
    EXPECT_EQ(mouse, Vector3f(12, 34, 0));
    EXPECT_EQ(CallManaged("HalvoEngine.Input:get_inputString()", nullptr, {}).Text(), "typed");
    const float axis = CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetAxis", nullptr, {ManagedString("Horizontal")}).As<float>();
    EXPECT_EQ(axis, m_Input->GetAxis("Horizontal"));
    // The smoothed axis is only known to have left zero after one short step, while the raw axis
    // checked next is at its full 1 at once.
    EXPECT_GT(axis, 0.0f);
    EXPECT_EQ(CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetAxisRaw", nullptr, {ManagedString("Horizontal")}).As<float>(), 1.0f);
    EXPECT_EQ(CallManaged("HalvoEngine.Input:INTERNAL_CALL_GetButton", nullptr, {ManagedString("Horizontal")}).As<bool>(), m_Input->GetButton("Horizontal"));

    // The platform's reset does nothing on this device: axes and keys stay as they were.
    CallManaged("HalvoEngine.Input:INTERNAL_CALL_ResetInputAxes", nullptr, {});
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), axis);
    EXPECT_TRUE(m_Input->GetKey(StringToKey("right")));

    // Quitting only raises a flag on the input manager, so the test process runs on and CancelQuit
    // can lower the flag again.
    CallManaged("HalvoEngine.Application:INTERNAL_CALL_Quit", nullptr, {});
    EXPECT_TRUE(m_Input->GetShouldQuit());
    CallManaged("HalvoEngine.Application:INTERNAL_CALL_CancelQuit", nullptr, {});
    EXPECT_FALSE(m_Input->GetShouldQuit());
}

TEST_F(ApplicationBindings, LevelsAndApplicationFacts)
{
    // A build with a single level, so index 0 is the only valid one. It goes through Place, so
    // TearDown destroys it and restores the slot.
    BuildSettings* build = static_cast<BuildSettings*>(Object::Produce(ClassID(BuildSettings)));
    build->levels.push_back("Assets/Start.scene");
    Place(ManagerContext::kBuildSettings, build);

    struct Progress
    {
        int index;
        float progress;
        bool loadable;
    };
    // -1 and 1 are the indices on either side of the one valid level; both report no progress and
    // cannot be loaded.
    for (Progress p : {Progress{-1, 0.0f, false}, Progress{0, 1.0f, true}, Progress{1, 0.0f, false}})
    {
        EXPECT_EQ(CallManaged("HalvoEngine.Application:INTERNAL_CALL_GetStreamProgressForLevel", nullptr, {&p.index}).As<float>(), p.progress) << p.index;
        EXPECT_EQ(CallManaged("HalvoEngine.Application:INTERNAL_CALL_CanStreamedLevelBeLoaded", nullptr, {&p.index}).As<bool>(), p.loadable) << p.index;
    }
    // A level is found by its bare name: Start matches Assets/Start.scene without the folder or
    // the extension.
    EXPECT_TRUE(CallManaged("HalvoEngine.Application:INTERNAL_CALL_CanStreamedLevelBeLoadedByName", nullptr, {ManagedString("Start")}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.Application:INTERNAL_CALL_CanStreamedLevelBeLoadedByName", nullptr, {ManagedString("Nowhere")}).As<bool>());
    // By name, an unknown level reports full progress, where an unknown index reports 0. Progress
    // by name therefore does not tell whether a level exists; the loadable check above does.
    EXPECT_EQ(CallManaged("HalvoEngine.Application:INTERNAL_CALL_GetStreamProgressForLevelByName", nullptr, {ManagedString("Nowhere")}).As<float>(), 1.0f);
    EXPECT_EQ(Int("HalvoEngine.Application:get_levelCount()"), 1);
    EXPECT_EQ(Int("HalvoEngine.Application:get_streamedBytes()"), 0);

    {
        // The inner scope ends this capture before the later one starts, so that one counts only
        // its own two reports.
        LogCapture log;
        bool additive = false;
        CallManaged("HalvoEngine.Application:INTERNAL_CALL_LoadLevelName", nullptr, {ManagedString("Nowhere"), &additive});
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message,
                  "Level Nowhere couldn't be loaded because it is not added to the build settings.\n"
                  "To add a level to the build settings use the menu File->Build Settings...");
        // A load refused for an unknown name must not leave the application looking as if it were
        // loading.
        EXPECT_FALSE(CallManaged("HalvoEngine.Application:get_isLoadingLevel()", nullptr, {}).As<bool>());
        int index = 0;
        // Index 0 is a valid level, yet preloading it is expected to leave no load request
        // waiting.
        CallManaged("HalvoEngine.Application:INTERNAL_CALL_PreloadLevel", nullptr, {&index});
        EXPECT_FALSE(gLoadLevel.HasPendingRequest());
    }

    EXPECT_EQ(Int("HalvoEngine.Application:get_platform()"), 8);
    EXPECT_TRUE(CallManaged("HalvoEngine.Application:get_isPlayer()", nullptr, {}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.Application:get_isNotPlayer()", nullptr, {}).As<bool>());
    EXPECT_EQ(CallManaged("HalvoEngine.Application:get_halvoVersion()", nullptr, {}).Text(), "1.0.1f3");
    EXPECT_EQ(CallManaged("HalvoEngine.Application:INTERNAL_CALL_GetNumericHalvoVersion", nullptr, {ManagedString("2.1a1")}).As<int>(), GetNumericVersion("2.1a1"));
    EXPECT_EQ(CallManaged("HalvoEngine.Application:get_dataPath()", nullptr, {}).Text(), GetApplicationPath() + "/Data");

    LogCapture log;
    // The %s has to come out in the log as it went in: the script's text is data and must not be
    // used as a format string.
    CallManaged("HalvoEngine.Application:INTERNAL_CALL_Internal_ExternalCall", nullptr, {ManagedString("alert('%s')")});
    // Mode 1 logs a fatal error and returns, and mode 3 does nothing. Modes 0 and 2 abort the
    // process, so they can only be tried in a death test.
    int fatal = 1, nothing = 3;
    // Called before the fatal mode, so that anything it logged would raise the count to three and
    // move the report expected at index 1.
    CallManaged("HalvoEngine.Application:INTERNAL_CALL_CommitSuicide", nullptr, {&nothing});
    CallManaged("HalvoEngine.Application:INTERNAL_CALL_CommitSuicide", nullptr, {&fatal});
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Reports()[0].message, "External Call: alert('%s')");
    EXPECT_EQ(log.Reports()[0].mode, 4);
    EXPECT_EQ(log.Reports()[1].message, "Intentionally caused fatal error");
    EXPECT_EQ(log.Reports()[1].mode, 0x8011);

    CallManaged("HalvoEngine.Application:INTERNAL_CALL_Internal_CaptureScreenshot", nullptr, {ManagedString("shot.png")});
    EXPECT_EQ(gCaptureScreenshotPath, "shot.png");
    // The call only records the path in a global, which is emptied so that no later test finds a
    // screenshot still requested.
    gCaptureScreenshotPath.clear();
}

TEST_F(ApplicationBindings, DeviceFacts)
{
    // The capabilities are global, so the whole structure is copied and put back at the end. The
    // checks between are all EXPECT, which lets a failing test still reach that last line.
    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.rendererString = "Test Renderer";
    gGraphicsCaps.vendorString = "Test Vendor";
    gGraphicsCaps.versionString = "OpenGL ES-CM 1.1";
    // The fraction shows that the size is cut off and not rounded: 31.9 must read as 31, not 32.
    gGraphicsCaps.graphicsMemoryMB = 31.9f;
    gGraphicsCaps.hasVertexPrograms = true;
    gGraphicsCaps.renderTextureFormats[0] = true;
    gGraphicsCaps.renderTextureFormats[1] = false;
    // These facts depend on the machine, so they are compared with the native functions and not
    // with fixed values.
    EXPECT_EQ(CallManaged("HalvoEngine.SystemInfo:get_operatingSystem()", nullptr, {}).Text(), systeminfo::GetOperatingSystem());
    EXPECT_EQ(CallManaged("HalvoEngine.SystemInfo:get_processorType()", nullptr, {}).Text(), systeminfo::GetProcessorType());
    EXPECT_EQ(Int("HalvoEngine.SystemInfo:get_processorCount()"), systeminfo::GetProcessorCount());
    EXPECT_EQ(Int("HalvoEngine.SystemInfo:get_systemMemorySize()"), systeminfo::GetPhysicalMemoryMB());
    EXPECT_EQ(Int("HalvoEngine.SystemInfo:get_graphicsMemorySize()"), 31);
    EXPECT_EQ(CallManaged("HalvoEngine.SystemInfo:get_graphicsDeviceName()", nullptr, {}).Text(), "Test Renderer");
    EXPECT_EQ(CallManaged("HalvoEngine.SystemInfo:get_graphicsDeviceVendor()", nullptr, {}).Text(), "Test Vendor");
    EXPECT_EQ(CallManaged("HalvoEngine.SystemInfo:get_graphicsDeviceVersion()", nullptr, {}).Text(), "OpenGL ES-CM 1.1");
    EXPECT_TRUE(CallManaged("HalvoEngine.SystemInfo:get_supportsVertexPrograms()", nullptr, {}).As<bool>());
    // Only format 0 is switched on. -1 lies below the start of the table and has to answer false
    // instead of being used as an index.
    for (int format : {-1, 0, 1, 2})
        EXPECT_EQ(CallManaged("HalvoEngine.SystemInfo:INTERNAL_CALL_SupportsRenderTextureFormat", nullptr, {&format}).As<bool>(), format == 0) << format;
    gGraphicsCaps = saved;
}

TEST_F(ApplicationBindings, PreferencesRoundTrip)
{
    const std::string path = GetManagedTestDataFolder() + "/application-bindings.prefs";
    // A file left by an earlier run would supply old values, so it is removed before the
    // preferences are pointed at the path.
    std::remove(path.c_str());
    SetUserDefaultsFilePath(path);
    int number = 42;
    float fraction = 2.5f;
    EXPECT_TRUE(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_TrySetInt", nullptr, {ManagedString("count"), &number}).As<bool>());
    EXPECT_TRUE(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_TrySetFloat", nullptr, {ManagedString("ratio"), &fraction}).As<bool>());
    // The accented letters show that text outside ASCII survives the way into the store and back.
    EXPECT_TRUE(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_TrySetSetString", nullptr, {ManagedString("name"), ManagedString("Ünïcode")}).As<bool>());
    // The defaults differ from the stored 42 and 2.5, so a read that fell back to its default
    // would be noticed. The missing key below has to return exactly this -1.
    int noInt = -1;
    float noFloat = -1;
    EXPECT_EQ(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_GetInt", nullptr, {ManagedString("count"), &noInt}).As<int>(), 42);
    EXPECT_EQ(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_GetFloat", nullptr, {ManagedString("ratio"), &noFloat}).As<float>(), 2.5f);
    EXPECT_EQ(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_GetString", nullptr, {ManagedString("name"), ManagedString("")}).Text(), "Ünïcode");
    EXPECT_EQ(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_GetInt", nullptr, {ManagedString("missing"), &noInt}).As<int>(), -1);
    EXPECT_TRUE(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_HasKey", nullptr, {ManagedString("ratio")}).As<bool>());
    CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_DeleteKey", nullptr, {ManagedString("ratio")});
    EXPECT_FALSE(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_HasKey", nullptr, {ManagedString("ratio")}).As<bool>());
    CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_DeleteAll", nullptr, {});
    // The count key was not touched by the single delete above, so its absence is the work of
    // DeleteAll.
    EXPECT_FALSE(CallManaged("HalvoEngine.PlayerPrefs:INTERNAL_CALL_HasKey", nullptr, {ManagedString("count")}).As<bool>());
    SetUserDefaultsFilePath("");
}
}
