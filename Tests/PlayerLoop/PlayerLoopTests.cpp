#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/PlayerLoop/CaptureScreenshot.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Runtime/Utilities/Time.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Calls;

// Every call the loop made on the stand-ins and recording managers, in order.
Calls& Log()
{
    // Built on first use and shared by all recorders for the whole process, so its content
    // survives a test unless it is cleared; SetUp, WarmUp, Frame and TearDown each do so.
    static Calls calls;
    return calls;
}

void Record(const std::string& what)
{
    Log().push_back(what);
}

// Seconds, moved forward by Frame and set back to 0 in SetUp. The time manager gets it through
// ReadClock, so real time spent in a test does not change the number of fixed steps.
double gClock = 0.0;
double ReadClock()
{
    return gClock;
}

// Records before calling the base, so the label marks the moment of the call and the real time
// keeping still happens. The fixed step tests depend on that base behaviour.
class RecordingTimeManager : public TimeManager
{
public:
    RecordingTimeManager() : TimeManager(kCreateObjectDefault) {}
    void Update() override
    {
        Record("time");
        TimeManager::Update();
    }
};

// The mask becomes part of the label, which lets a test tell the calls of one frame apart:
// "delayed 1" closes a fixed step, while "delayed 2" follows both Update and LateUpdate.
class RecordingDelayedCallManager : public DelayedCallManager
{
public:
    RecordingDelayedCallManager() : DelayedCallManager(kCreateObjectDefault) {}
    void Update(int mask) override
    {
        Record("delayed " + std::to_string(mask));
        DelayedCallManager::Update(mask);
    }
};

// Records its per-frame calls under a label and runs an optional action from Update.
class RecordingBehaviour : public Behaviour
{
public:
    explicit RecordingBehaviour(const std::string& label) : Behaviour(kCreateObjectDefault), m_Label(label) {}
    // The class has no ID of its own and answers with that of Behaviour.
    int GetClassID() const override { return ClassID(Behaviour); }
    void Update() override
    {
        Record(m_Label + "Update");
        if (m_OnUpdate)
            m_OnUpdate();
    }
    void FixedUpdate() override { Record(m_Label + "FixedUpdate"); }
    void LateUpdate() override { Record(m_Label + "LateUpdate"); }

    std::string m_Label;
    // Called after the label is recorded, and skipped when empty. Tests store lambdas here that
    // refer to their local variables, so no frame may run once those are out of scope.
    std::function<void()> m_OnUpdate;
};

// A device whose read-back records the moment it is asked.
class RecordingDevice : public GfxDevice
{
public:
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override
    {
        // The label shows where in the frame the read-back is asked for. The buffer is left
        // untouched, and the false result tells the caller that there are no pixels to use.
        Record("capture");
        return false;
    }
};

GfxDevice* CreateRecordingDevice()
{
    return new RecordingDevice();
}

// Stand-ins for the later subsystems: each records its name.
PlayerLoopServices RecordingServices()
{
    PlayerLoopServices services;
    services.presentFrame = [] { Record("present"); };
    services.resetDeviceFrameStats = [] { Record("resetDeviceStats"); };
    services.beginFrame = [] {
        Record("beginFrame");
        return true;
    };
    services.endFrame = [] { Record("endFrame"); };
    services.collectRenderBuffers = [] { Record("collectRenderBuffers"); };
    services.collectTextMeshes = [] { Record("collectTextMeshes"); };
    services.resetInterpolatedTransforms = [] { Record("resetInterpolatedTransforms"); };
    services.audioFixedUpdate = [] { Record("audioFixedUpdate"); };
    services.animationUpdate = [] { Record("animation"); };
    services.physicsFixedUpdate = [] { Record("physicsFixedUpdate"); };
    services.physicsDynamicUpdate = [] { Record("physicsDynamicUpdate"); };
    services.sendQueuedGUIEvents = [] { Record("sendGUIEvents"); };
    services.updateCharacterControllers = [] { Record("characterControllers"); };
    services.audioUpdate = [] { Record("audioUpdate"); };
    services.updateParticleSystems = [] { Record("particles"); };
    services.updateRenderers = [] { Record("renderers"); };
    services.updateSkinnedMeshes = [] { Record("skinnedMeshes"); };
    services.renderCameras = [] { Record("renderCameras"); };
    services.repaintGUI = [] { Record("repaintGUI"); };
    services.clearIntermediateRenderers = [] { Record("clearIntermediateRenderers"); };
    return services;
}

// The frame's managers in their slots with recording stand-ins for everything the loop calls,
// a time manager on a clock the test moves, a recording behaviour in the three behaviour
// managers and another in the update manager, and a pending screenshot. The process has drawn
// a frame before.
class PlayerLoopTest : public testing::Test
{
protected:
    // The order matters. The test clock is installed before ResetTime so that the reset already
    // runs on it, and the behaviour managers are in their slots before any behaviour is added,
    // because adding one to a game object registers it there. The time reset also leaves the loop
    // in the state that WarmUp gets past.
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        EnsureMessageHandlersBuilt();
        Log().clear();
        TestSeams::GetPlayerLoopServices() = RecordingServices();
        gBeforeFirstFrame = false;
        gIsWorldPlaying = true;

        gClock = 0.0;
        m_Time = new RecordingTimeManager();
        TestSeams::SetRealtimeClock(*m_Time, &ReadClock);
        m_Time->ResetTime();
        Place(ManagerContext::kTimeManager, m_Time);
        Place(ManagerContext::kDelayedCallManager, new RecordingDelayedCallManager());
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
        Place(ManagerContext::kInputManager, m_Input);
        m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, 4.0f, 2.0f), nullptr);
        Place(ManagerContext::kRenderManager, m_Render);
        Place(ManagerContext::kBehaviourManager, Object::Produce(ClassID(BehaviourManager)));
        Place(ManagerContext::kFixedBehaviourManager, Object::Produce(ClassID(FixedBehaviourManager)));
        Place(ManagerContext::kLateBehaviourManager, Object::Produce(ClassID(LateBehaviourManager)));
        Place(ManagerContext::kUpdateManager, Object::Produce(ClassID(UpdateManager)));

        // The empty label makes this behaviour log plain "Update", "FixedUpdate" and "LateUpdate".
        // Adding the component covers the per-frame manager; the fixed and late managers need the
        // explicit calls below.
        m_Script = AddBehaviour("");
        GetFixedBehaviourManager()->AddBehaviour(m_Script);
        GetLateBehaviourManager()->AddBehaviour(m_Script);
        RecordingBehaviour* late = AddBehaviour("updateManager ");
        // Only the update manager calls it.
        GetBehaviourManager()->RemoveBehaviour(late);
        GetUpdateManager()->AddBehaviour(late);

        // The factory has to be set before the device is initialized, or the frame would run on a
        // device that does not record the capture.
        TestSeams::SetGfxDeviceFactory(&CreateRecordingDevice);
        ASSERT_TRUE(InitializeGfxDevice());
    }

    void TearDown() override
    {
        // The factory is cleared first, so that the device initialized next is no longer a
        // recording one.
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        gCaptureScreenshotPath.clear();
        // Game objects go before the managers, while the managers their behaviours are registered
        // with still exist.
        for (Halvo::GameObject* gameObject : m_GameObjects)
            DestroyObject(gameObject);
        for (int slot : m_Slots)
            DestroyObject(GetManagerContext().m_Managers[slot]);
        for (int slot : m_Slots)
            GetManagerContext().m_Managers[slot] = nullptr;
        TestSeams::GetPlayerLoopServices() = TestSeams::GetDefaultPlayerLoopServices();
        gIsWorldPlaying = true;
        Log().clear();
    }

    // Hands the manager over to the fixture, since TearDown destroys what each noted slot holds
    // and then nulls it. Use a slot once per test: a second entry for it would have its content
    // destroyed twice.
    void Place(int slot, Object* manager)
    {
        GetManagerContext().m_Managers[slot] = manager;
        m_Slots.push_back(slot);
    }

    RecordingBehaviour* AddBehaviour(const std::string& label)
    {
        Halvo::GameObject* gameObject = NewGameObject(label);
        m_GameObjects.push_back(gameObject);
        RecordingBehaviour* behaviour = new RecordingBehaviour(label);
        gameObject->AddComponent(behaviour);
        return behaviour;
    }

    // The frames after a time reset advance by fixed amounts; from the third on, by the clock.
    void WarmUp()
    {
        // The clock stands still during these two frames, so the next call to Frame measures
        // exactly the seconds it is given. Their calls are dropped from the log.
        PlayerLoop(false);
        PlayerLoop(false);
        Log().clear();
    }

    // One frame the given seconds after the last.
    Calls Frame(double seconds, bool batchMode = false)
    {
        // Clearing first limits the result to this frame. It is returned as a copy, so a test can
        // keep one frame's calls while it runs another.
        Log().clear();
        gClock += seconds;
        PlayerLoop(batchMode);
        return Log();
    }

    RecordingTimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    RenderManager* m_Render = nullptr;
    RecordingBehaviour* m_Script = nullptr;
    std::vector<int> m_Slots;
    std::vector<Halvo::GameObject*> m_GameObjects;
};

// Compares whole labels, so counting "Update" leaves out "LateUpdate", "FixedUpdate" and
// "updateManager Update".
int CountOf(const Calls& calls, const std::string& what)
{
    int count = 0;
    for (const std::string& call : calls)
        count += call == what ? 1 : 0;
    return count;
}
}

// Comparing the complete list makes a missing, extra or moved call fail. The screenshot is queued
// after the warm-up so that its capture falls into the frame under test. "animation" is expected
// three times: once in each of the two fixed steps and once for the frame.
TEST_F(PlayerLoopTest, AFrameRunsEverySubsystemInTheFixedOrder)
{
    WarmUp();
    QueueScreenshot("unused.png");
    // 0.045 s: two fixed steps of 0.02 s.
    const Calls expected = {
        "present",
        "resetDeviceStats",
        "beginFrame",
        "time",
        "collectRenderBuffers",
        "collectTextMeshes",
        "delayed 4",
        "resetInterpolatedTransforms",
        "audioFixedUpdate",
        "FixedUpdate",
        "animation",
        "physicsFixedUpdate",
        "delayed 1",
        "audioFixedUpdate",
        "FixedUpdate",
        "animation",
        "physicsFixedUpdate",
        "delayed 1",
        "physicsDynamicUpdate",
        "sendGUIEvents",
        "Update",
        "delayed 2",
        "animation",
        "characterControllers",
        "LateUpdate",
        "delayed 2",
        "audioUpdate",
        "particles",
        "renderers",
        "skinnedMeshes",
        "updateManager Update",
        "renderCameras",
        "repaintGUI",
        "delayed 32",
        "clearIntermediateRenderers",
        "capture",
        "endFrame",
    };
    LogCapture log;
    EXPECT_EQ(Frame(0.045), expected);
    EXPECT_EQ(GetFrameStats().fixedStepCount, 2);
}

TEST_F(PlayerLoopTest, TheFirstFrameOfTheProcessPresentsNothingAndTheSecondPresentsIt)
{
    gBeforeFirstFrame = true;
    // Far more ticks than any frame here takes.
    const UInt64 earlier = UInt64(1) << 50;
    // The large value serves as a marker. A renderTime at or above it after the first frame means
    // the statistics were added to, and one below it after the second means they were reset in
    // between.
    GetFrameStats().reset();
    GetFrameStats().renderTime = earlier;

    const Calls first = Frame(0.0);
    EXPECT_EQ(CountOf(first, "present"), 0);
    EXPECT_EQ(CountOf(first, "resetDeviceStats"), 0);
    EXPECT_EQ(first.front(), "beginFrame");
    // Not reset before the first frame: its own sections add to what was there.
    EXPECT_GE(GetFrameStats().renderTime, earlier);
    EXPECT_FALSE(gBeforeFirstFrame);

    const Calls second = Frame(0.0);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0], "present");
    EXPECT_EQ(second[1], "resetDeviceStats");
    EXPECT_LT(GetFrameStats().renderTime, earlier);
}

TEST_F(PlayerLoopTest, TheStatisticsOfAFrameReachThePresentOfTheNext)
{
    // Static locals can be used in the lambda without a capture. They outlive the test, hence the
    // explicit zero for the counter.
    static FrameStats s_Presented;
    static int s_Presents;
    s_Presents = 0;
    TestSeams::GetPlayerLoopServices().presentFrame = [] {
        s_Presented = GetFrameStats();
        ++s_Presents;
    };
    WarmUp();
    // Something measurable in the behaviour section.
    m_Script->m_OnUpdate = [] {
        // Waits until the tick counter changes. Without this, a very short Update could measure as
        // zero ticks and the check on behaviourTime would prove nothing.
        const UInt64 start = GetHostTicks();
        while (GetHostTicks() == start)
        {
        }
    };
    Frame(0.065);
    const FrameStats drawn = GetFrameStats();
    EXPECT_EQ(drawn.fixedStepCount, 3);
    EXPECT_GT(drawn.behaviourTime, 0u);

    m_Script->m_OnUpdate = nullptr;
    // The warm-up and the measured frame have presented too; starting again from zero counts just
    // the present of the next frame.
    s_Presents = 0;
    Frame(0.0);
    EXPECT_EQ(s_Presents, 1);
    EXPECT_EQ(s_Presented.fixedStepCount, 3);
    EXPECT_EQ(s_Presented.behaviourTime, drawn.behaviourTime);
    EXPECT_EQ(s_Presented.renderTime, drawn.renderTime);
    // The frame presented with them was reset after the present.
    EXPECT_EQ(GetFrameStats().fixedStepCount, 0);
}

TEST_F(PlayerLoopTest, FixedStepsFollowTheElapsedTime)
{
    WarmUp();
    struct Case
    {
        double seconds;
        int steps;
    };
    // Below one step nothing fixed runs; a long stall is clamped to a third of a second.
    const Case cases[] = {{0.01, 0}, {0.011, 1}, {0.045, 2}, {0.0, 0}, {10.0, 16}};
    // The cases build on each other, because time short of a full step carries over. 0.01 gives no
    // step; with 0.011 it makes 0.021, one step and 0.001 left; 0.045 more makes 0.046, two steps
    // and 0.006 left; 0.0 adds none. The stall counts as about 0.333, giving 0.339 or 16.97 steps.
    // That is so close to 17 that rounding may tip it, so both counts are accepted.
    double fixedBefore = m_Time->GetFixedTime();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const Calls calls = Frame(c.seconds);
        const int steps = GetFrameStats().fixedStepCount;
        if (c.seconds >= 10.0)
        {
            EXPECT_GE(steps, 16);
            EXPECT_LE(steps, 17);
        }
        else
            EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(CountOf(calls, "FixedUpdate"), steps);
        EXPECT_EQ(CountOf(calls, "physicsFixedUpdate"), steps);
        EXPECT_EQ(CountOf(calls, "delayed 1"), steps);
        EXPECT_EQ(CountOf(calls, "audioFixedUpdate"), steps);
        EXPECT_EQ(CountOf(calls, "resetInterpolatedTransforms"), steps > 0 ? 1 : 0);
        // Fixed animation plus the per-frame one.
        EXPECT_EQ(CountOf(calls, "animation"), steps + 1);
        // The fixed clock moves by whole steps of 0.02 s, whatever the frame's length; the
        // tolerance absorbs rounding.
        EXPECT_NEAR(m_Time->GetFixedTime() - fixedBefore, steps * 0.02, 1e-5);
        fixedBefore = m_Time->GetFixedTime();
    }
}

TEST_F(PlayerLoopTest, TheFirstFixedStepAfterATimeResetRunsWithoutAdvancing)
{
    // There is no warm-up here on purpose: this has to be the first frame after the ResetTime in
    // SetUp.
    const Calls calls = Frame(0.0);
    EXPECT_EQ(GetFrameStats().fixedStepCount, 1);
    EXPECT_EQ(CountOf(calls, "FixedUpdate"), 1);
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
}

TEST_F(PlayerLoopTest, ScriptsSeeTheFixedClockInFixedStepsAndTheFrameClockAfter)
{
    WarmUp();
    // Starts as true so that the test also fails if Update never runs. The frame has two fixed
    // steps before Update, so the switch back to frame time is really exercised.
    bool fixedInUpdate = true;
    m_Script->m_OnUpdate = [&] { fixedInUpdate = m_Time->IsUsingFixedTimeStep(); };
    Frame(0.045);
    EXPECT_FALSE(fixedInUpdate);
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
}

TEST_F(PlayerLoopTest, InputIsProcessedWithTheFrameTimeBeforeScriptsAndEndedAfterTheFrame)
{
    WarmUp();
    InputAxis axis("Test");
    axis.MakeAnalogKey(kKeyMouse0, 0, 0, 0);
    axis.sensitivity = 10.0f;
    axis.gravity = 0.0f;
    m_Input->GetAxes().push_back(axis);
    m_Input->SetKeyState(kKeyMouse0, true);

    // Start values that the expected results cannot match, so an Update that never ran is noticed.
    float seenAxis = -1.0f;
    bool seenKeyDown = false;
    m_Script->m_OnUpdate = [&] {
        seenAxis = m_Input->GetAxis("Test");
        seenKeyDown = m_Input->GetKeyDown(kKeyMouse0);
    };
    Frame(0.045);
    // Sensitivity 10 times the frame's 0.045 s gives 0.45, which shows that the axis had already
    // moved by this frame's time when the script read it. The key-down state ends with the frame,
    // while the key itself stays held.
    EXPECT_NEAR(seenAxis, 0.45f, 1e-4f);
    EXPECT_TRUE(seenKeyDown);
    EXPECT_FALSE(m_Input->GetKeyDown(kKeyMouse0));
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
}

TEST_F(PlayerLoopTest, WhileTheWorldIsNotPlayingOnlyTheSceneSimulationStops)
{
    WarmUp();
    gIsWorldPlaying = false;
    const Calls calls = Frame(0.045);
    // The steps are still counted as time passes, although the calls inside them are left out.
    EXPECT_EQ(GetFrameStats().fixedStepCount, 2);
    for (const char* skipped : {"FixedUpdate", "physicsFixedUpdate", "delayed 1", "physicsDynamicUpdate",
             "characterControllers", "resetInterpolatedTransforms", "audioFixedUpdate"})
        EXPECT_EQ(CountOf(calls, skipped), 0) << skipped;
    EXPECT_EQ(CountOf(calls, "animation"), 0);
    for (const char* kept : {"Update", "LateUpdate", "renderCameras", "present", "audioUpdate"})
        EXPECT_EQ(CountOf(calls, kept), 1) << kept;
}

TEST_F(PlayerLoopTest, BatchModeLeavesOutPresentingAndRendering)
{
    WarmUp();
    // The flag is set against the pointer's position: a cursor check at (-5, -5) would turn it to
    // false, so finding it still true at the end shows that none ran.
    GetScreenManager().SetCursorInWindow(true);
    m_Input->SetMousePosition(Vector2f(-5.0f, -5.0f));
    const Calls calls = Frame(0.045, true);
    for (const char* skipped : {"present", "renderCameras", "repaintGUI", "delayed 32", "clearIntermediateRenderers"})
        EXPECT_EQ(CountOf(calls, skipped), 0) << skipped;
    EXPECT_EQ(CountOf(calls, "resetDeviceStats"), 1);
    EXPECT_EQ(CountOf(calls, "Update"), 1);
    // No cursor check either.
    EXPECT_TRUE(GetScreenManager().GetCursorInWindow());
}

TEST_F(PlayerLoopTest, AFrameTheDeviceCannotDrawRendersNothingButStillEnds)
{
    WarmUp();
    // This replacement records nothing, so "beginFrame" is missing from the log. SetUp fills the
    // whole table again for the next test.
    TestSeams::GetPlayerLoopServices().beginFrame = [] { return false; };
    const Calls calls = Frame(0.02);
    for (const char* skipped : {"renderCameras", "repaintGUI", "delayed 32", "clearIntermediateRenderers"})
        EXPECT_EQ(CountOf(calls, skipped), 0) << skipped;
    EXPECT_EQ(calls.back(), "endFrame");
}

TEST_F(PlayerLoopTest, ThePointerIsInTheWindowOnTheScreenEdgesIncluded)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    const float width = float(GetScreenManager().GetWidth());
    const float height = float(GetScreenManager().GetHeight());
    const Case cases[] = {
        {0.0f, 0.0f, true},
        {width, height, true},
        {width * 0.5f, height * 0.5f, true},
        {width + 0.01f, 10.0f, false},
        {10.0f, height + 0.01f, false},
        {-0.01f, 10.0f, false},
        {10.0f, -0.01f, false},
    };
    // The flag is updated inside the loop, so each position needs a frame of its own. The outside
    // cases leave the screen by 0.01 along one axis, next to corner cases that lie exactly on the
    // edge and count as inside.
    for (const Case& c : cases)
    {
        m_Input->SetMousePosition(Vector2f(c.x, c.y));
        Frame(0.02);
        EXPECT_EQ(GetScreenManager().GetCursorInWindow(), c.inside) << c.x << ", " << c.y;
    }
}
