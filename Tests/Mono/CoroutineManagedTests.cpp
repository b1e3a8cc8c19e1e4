// Coroutines on the real runtime: when each kind of wait resumes within the frame, waits on other
// coroutines, web-request waits, stopping by name and all at once, the failure texts, and that no
// record outlives what holds it.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/StandInRequest.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#if HALVO_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
// A web request the test finishes by hand.
typedef StandInRequest HandFinishedRequest;

class Coroutines : public ScriptBehaviourTest
{
public:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        m_LiveBefore = Coroutine::GetLiveCount();
        m_GameObject = GameObject("Runner");
        m_Behaviour = AddScript(*m_GameObject, "CoroutineScript");
        // The first frame runs the start-up of the behaviour.
        Frame();
    }

    void SetField(const char* name, MonoObject* value)
    {
        MonoClassField* field = mono_class_get_field_from_name(m_Behaviour->GetClass(), name);
        ASSERT_NE(field, nullptr);
        mono_field_set_value(m_Behaviour->GetInstance(), field, value);
    }

    // Starts the method from inside the next frame's Update.
    void StartInNextUpdate(const char* method) { SetField("startInUpdate", reinterpret_cast<MonoObject*>(MonoStringNew(method))); }

    int LiveCoroutines() const { return Coroutine::GetLiveCount() - m_LiveBefore; }

    int m_LiveBefore = 0;
    Halvo::GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};
}

TEST_F(Coroutines, EachWaitResumesAtItsPointOfTheFrame)
{
    const struct
    {
        const char* method;
        std::vector<std::string> frames;
    } cases[] = {
        // Started in the update pass of frame N: the next step comes after the update pass of N + 1,
        // not in the late pass of N.
        {"YieldsNull", {"Fixed Update N0 Late", "Fixed Update N1 Late", "Fixed Update N2 Late", "Fixed Update Late"}},
        {"WaitsZeroSeconds", {"Fixed Update Z0 Late", "Fixed Update Z1 Late", "Fixed Update Late", "Fixed Update Late"}},
        {"YieldsSomethingElse", {"Fixed Update Y0 Late", "Fixed Update Y1 Late", "Fixed Update Late", "Fixed Update Late"}},
        // Three frames of 0.02 s reach the 0.05 s.
        {"WaitsSeconds", {"Fixed Update S0 Late", "Fixed Update Late", "Fixed Update Late", "Fixed Update S1 Late"}},
        {"WaitsFixedStep", {"Fixed Update F0 Late", "Fixed F1 Update Late", "Fixed Update Late", "Fixed Update Late"}},
        {"WaitsEndOfFrame", {"Fixed Update E0 Late E1", "Fixed Update Late", "Fixed Update Late", "Fixed Update Late"}},
        // The outer coroutine steps inside the inner one's last step.
        {"Outer", {"Fixed Update O0 I0 Late", "Fixed Update I1 O1 Late", "Fixed Update Late", "Fixed Update Late"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogCapture log;
        StartInNextUpdate(c.method);
        std::vector<std::string> frames;
        for (size_t i = 0; i < c.frames.size(); ++i)
            frames.push_back(Frame());
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(log.Count(), 0u);
        // Started by name from a script, each left a handle to be collected.
        CollectGarbage();
        EXPECT_EQ(LiveCoroutines(), 0);
        EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
    }
}

TEST_F(Coroutines, OnlyMethodsDeclaredToReturnAnEnumeratorStart)
{
    LogCapture log;
    // Finished in its first step: no record is left.
    EXPECT_EQ(m_Behaviour->StartCoroutine("EndsAtOnce", nullptr), nullptr);
    EXPECT_EQ(TakeTrace(), "Once");
    EXPECT_EQ(LiveCoroutines(), 0);
    // An enumerable is an ordinary result: its body does not even run.
    EXPECT_EQ(m_Behaviour->StartCoroutine("DeclaredEnumerable", nullptr), nullptr);
    EXPECT_EQ(m_Behaviour->StartCoroutine("NotACoroutine", BoxInt(3)), nullptr);
    EXPECT_EQ(TakeTrace(), "Plain 3");
    EXPECT_EQ(LiveCoroutines(), 0);
    EXPECT_EQ(log.Count(), 0u);

    Coroutine* running = m_Behaviour->StartCoroutine("YieldsNull", nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(LiveCoroutines(), 1);
    EXPECT_EQ(m_Behaviour->GetActiveCoroutines().size(), 1u);
    EXPECT_EQ(running->m_RefCount, 1);
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(LiveCoroutines(), 0);
}

TEST_F(Coroutines, CoroutinesThatCannotStartSaySo)
{
    const struct
    {
        const char* what;
        std::function<void(Coroutines&)> start;
        const char* message;
        int mode;
    } cases[] = {
        {"a missing method", [](Coroutines& test) { test.m_Behaviour->StartCoroutine("Nope", nullptr); }, "Coroutine 'Nope' couldn't be started!", kLogError},
        {"an enumerator without MoveNext by name", [](Coroutines& test) { test.m_Behaviour->StartCoroutine("ReturnsHidden", nullptr); },
            "Coroutine 'ReturnsHidden' couldn't be started!", kLogLog},
        {"the same, started from the enumerator", [](Coroutines& test) { test.m_Behaviour->CallMethodIfAvailable("StartHidden"); },
            "Coroutine couldn't be started!", kLogLog},
        {"an inactive game object, by name",
            [](Coroutines& test) {
                test.m_GameObject->Deactivate(Halvo::kNormalDeactivate);
                test.m_Behaviour->StartCoroutine("YieldsNull", nullptr);
                test.m_GameObject->Activate();
            },
            "Coroutine 'YieldsNull' couldn't be started because the the game object 'Runner' is inactive!", kLogError},
        {"an inactive game object, from an enumerator",
            [](Coroutines& test) {
                test.m_GameObject->Deactivate(Halvo::kNormalDeactivate);
                test.m_Behaviour->StartCoroutineManaged2(reinterpret_cast<MonoObject*>(MonoStringNew("not run")));
                test.m_GameObject->Activate();
            },
            "Coroutine couldn't be started because the the game object 'Runner' is inactive!", kLogError},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.start(*this);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, c.message);
        EXPECT_EQ(log.Reports()[0].mode & (kLogError | kLogLog), c.mode);
        EXPECT_EQ(log.Reports()[0].context, m_Behaviour);
        EXPECT_EQ(LiveCoroutines(), 0);
        TakeTrace();
    }
}

TEST_F(Coroutines, ASecondCoroutineWaitingForTheSameOneStopsForGood)
{
    LogCapture log;
    m_Behaviour->CallMethodIfAvailable("StartTwoWaiters");
    EXPECT_EQ(TakeTrace(), "I0 A0 B0");
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message,
        "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!");
    EXPECT_EQ(log.Reports()[0].context, m_Behaviour);
    EXPECT_EQ(Frame(), "Fixed Update I1 A1 Late");
    EXPECT_EQ(Frame(), "Fixed Update Late");
    // The handles of the inner coroutine and of both waiters keep their records until collected.
    m_Behaviour->StopAllCoroutines();
    SetField("waited", nullptr);
    CollectGarbage();
    EXPECT_EQ(LiveCoroutines(), 0);
}

TEST_F(Coroutines, StoppingByNameLeavesWebWaitsAloneAndStoppingAllReleasesWaiters)
{
    HandFinishedRequest request;
    MonoObject* managedRequest = mono_object_new(mono_domain_get(), m_Manager->GetCommonClasses().www);
    SetValueWrapperPtr(managedRequest, &request);
    SetField("request", managedRequest);

    m_Behaviour->StartCoroutine("YieldsNull", nullptr);
    m_Behaviour->StartCoroutine("WaitsWeb", nullptr);
    EXPECT_EQ(TakeTrace(), "N0 Web0");
    EXPECT_EQ(request.references, 1);
    m_Behaviour->StopCoroutine("YieldsNull");
    m_Behaviour->StopCoroutine("WaitsWeb");
    EXPECT_EQ(LiveCoroutines(), 1);
    EXPECT_EQ(Frame(), "Fixed Update Late");
    request.done = true;
    EXPECT_EQ(Frame(), "Fixed Update Web1 Late");
    EXPECT_EQ(request.references, 0);
    EXPECT_EQ(LiveCoroutines(), 0);

    // A web wait and a wait on another coroutine both end with StopAllCoroutines.
    request.done = false;
    m_Behaviour->StartCoroutine("WaitsWeb", nullptr);
    m_Behaviour->StartCoroutine("Outer", nullptr);
    EXPECT_EQ(TakeTrace(), "Web0 O0 I0");
    EXPECT_EQ(LiveCoroutines(), 3);
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(request.references, 0);
    EXPECT_EQ(Frame(), "Fixed Update Late");
    SetField("request", nullptr);
    // The stand-in is the test's: the script object's finalizer must find no request to release.
    SetValueWrapperPtr(managedRequest, nullptr);
    CollectGarbage();
    EXPECT_EQ(LiveCoroutines(), 0);
}

TEST_F(Coroutines, StepsThatThrowOrStopTheirOwnerEndTheCoroutine)
{
    LogCapture log;
    m_Behaviour->StartCoroutine("Throws", nullptr);
    m_Behaviour->StartCoroutine("StopsAll", nullptr);
    EXPECT_EQ(TakeTrace(), "T0 X0");
    // StopsAll stopped the throwing one too.
    EXPECT_EQ(Frame(), "Fixed Update Late");
    EXPECT_EQ(LiveCoroutines(), 0);

    m_Behaviour->StartCoroutine("Throws", nullptr);
    EXPECT_EQ(TakeTrace(), "T0");
    EXPECT_EQ(Frame(), "Fixed Update Late");
    EXPECT_EQ(log.CountContaining("step fails"), 1);
    EXPECT_EQ(LiveCoroutines(), 0);
    TakeTrace();
}

TEST_F(Coroutines, AHandleKeepsAFinishedRecordUntilItIsCollected)
{
    m_Behaviour->CallMethodIfAvailable("KeepFinished");
    EXPECT_EQ(TakeTrace(), "K0");
    EXPECT_EQ(Frame(), "Fixed Update K1 Late");
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
    EXPECT_EQ(LiveCoroutines(), 1);
    m_Behaviour->CallMethodIfAvailable("DropKept");
    CollectGarbage();
    EXPECT_EQ(LiveCoroutines(), 0);
}

TEST_F(Coroutines, DeactivationStopsThemExceptForALevelLoad)
{
    m_Behaviour->StartCoroutine("YieldsNull", nullptr);
    TakeTrace();
    m_GameObject->Deactivate(Halvo::kDeactivateForLevelLoad);
    m_GameObject->Activate();
    EXPECT_EQ(Frame(), "Fixed Update N1 Late");
    m_GameObject->Deactivate(Halvo::kNormalDeactivate);
    m_GameObject->Activate();
    EXPECT_EQ(Frame(), "Fixed Update Late");
    EXPECT_EQ(LiveCoroutines(), 0);
}

TEST_F(Coroutines, TheScriptAssetGoingStopsThemWithTheInstance)
{
    m_Behaviour->StartCoroutine("YieldsNull", nullptr);
    TakeTrace();
    MonoScript* script = m_Behaviour->GetScript();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), script));
    DestroyObject(script);
    EXPECT_EQ(m_Behaviour->GetInstance(), nullptr);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(LiveCoroutines(), 0);
}

TEST_F(Coroutines, AHandleReleasedInAnyOrderFreesItsRecordOnceAndIsNothingToWaitFor)
{
    // The finalizer releases a handle; a script or the engine may release it too, first, twice,
    // while its coroutine runs, or before yielding it. The record goes once and nothing reads it
    // after (the sanitizer build checks the memory).
    // Each step gives what the scripts traced in it.
    typedef std::function<std::string()> Step;
    const Step nativeRelease = [this] {
        MonoClassField* field = mono_class_get_field_from_name(m_Behaviour->GetClass(), "kept");
        MonoObject* handle = nullptr;
        mono_field_get_value(m_Behaviour->GetInstance(), field, &handle);
        Coroutine_CUSTOM_ReleaseCoroutine(handle);
        return TakeTrace();
    };
    const Step scriptRelease = [this] {
        m_Behaviour->CallMethodIfAvailable("ReleaseKept");
        return TakeTrace();
    };
    const Step drain = [] {
        Coroutine::ProcessQueuedCleanups();
        return TakeTrace();
    };
    const Step collect = [this] {
        m_Behaviour->CallMethodIfAvailable("DropKept");
        CollectGarbage();
        return TakeTrace();
    };
    const Step frame = [this] { return Frame(); };
    const Step yield = [this] {
        m_Behaviour->CallMethodIfAvailable("WaitForKept");
        return TakeTrace();
    };
    const struct
    {
        const char* order;
        bool whileRunning;
        std::vector<Step> steps;
        const char* trace;
    } cases[] = {
        {"released twice", false, {nativeRelease, nativeRelease, drain}, ""},
        {"released by the script, then by the engine", false, {scriptRelease, nativeRelease, drain}, ""},
        {"released, then collected", false, {scriptRelease, collect}, ""},
        {"released at once after a release that waits", false, {nativeRelease, drain, nativeRelease, drain}, ""},
        {"released while it runs, which ends it later", true, {nativeRelease, drain, frame, nativeRelease, drain}, "Fixed Update K1 Late"},
        {"released, then waited for", false, {nativeRelease, drain, yield, frame, frame}, "W0Fixed Update LateFixed Update Late"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.order);
        m_Behaviour->CallMethodIfAvailable("KeepFinished");
        EXPECT_EQ(TakeTrace(), "K0");
        if (!c.whileRunning)
        {
            EXPECT_EQ(Frame(), "Fixed Update K1 Late");
        }
        EXPECT_EQ(LiveCoroutines(), 1);
        std::string trace;
        for (const Step& step : c.steps)
            trace += step();
        EXPECT_EQ(trace, c.trace);
        m_Behaviour->CallMethodIfAvailable("DropKept");
        CollectGarbage();
        EXPECT_EQ(LiveCoroutines(), 0);
        EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
    }
}

namespace
{
// What a script handle's coroutine has been through when the runtime shuts down.
enum class BeforeShutDown
{
    kHandleKept,
    kHandleCollected,
    kHandleFinalizedReleaseQueued,
    kStillRunning,
};

// Whether the leak checker finds nothing lost; always so without the sanitizers.
bool NoLeaks()
{
#if HALVO_ADDRESS_SANITIZER
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}
}

TEST_F(Coroutines, TheRuntimesShutDownFreesOnceWhatOnlyHandlesHoldAndLeavesRunningCoroutinesBe)
{
    const struct
    {
        const char* what;
        BeforeShutDown before;
        int liveAfter;
    } cases[] = {
        {"a finished coroutine whose handle lives to the shut-down", BeforeShutDown::kHandleKept, 0},
        {"a handle collected and released before it", BeforeShutDown::kHandleCollected, 0},
        {"a handle finalized whose release waits for a frame", BeforeShutDown::kHandleFinalizedReleaseQueued, 0},
        {"a coroutine still running, its handle kept", BeforeShutDown::kStillRunning, 1},
    };
    // Each exit code names the check that failed.
    const auto shutDown = [this](BeforeShutDown before, int liveAfter) {
        m_Behaviour->CallMethodIfAvailable(before == BeforeShutDown::kStillRunning ? "KeepRunning" : "KeepEndOfFrame");
        // Read from the owner's list, so that no handle lingers on this stack for the collector.
        if (m_Behaviour->GetActiveCoroutines().size() != 1)
            return 2;
        Coroutine* record = m_Behaviour->GetActiveCoroutines().front();
        Frame();
        if (LiveCoroutines() != 1 || Coroutine::GetHandleHeldCount() != 1)
            return 3;
        if (before == BeforeShutDown::kHandleCollected)
        {
            m_Behaviour->CallMethodIfAvailable("DropKept");
            CollectGarbage();
            if (LiveCoroutines() != 0 || Coroutine::GetHandleHeldCount() != 0)
                return 4;
        }
        else if (before == BeforeShutDown::kHandleFinalizedReleaseQueued)
        {
            m_Behaviour->CallMethodIfAvailable("DropKept");
            mono_gc_collect(mono_gc_max_generation());
            MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
            CallStaticMonoMethod(mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0), nullptr);
        }
        CleanupMono();
        if (LiveCoroutines() != liveAfter || Coroutine::GetHandleHeldCount() != 0)
            return 5;
        // A handle finalized after the shut-down hands over the record it held, maybe freed.
        Coroutine::QueueCleanupCoroutineGC(record);
        Coroutine::ProcessQueuedCleanups();
        Coroutine::CleanupCoroutineGC(record);
        if (LiveCoroutines() != liveAfter)
            return 6;
        if (before == BeforeShutDown::kStillRunning &&
            (m_Behaviour->GetActiveCoroutines().size() != 1 || record->m_Behaviour != m_Behaviour || record->m_IsReferencedByMono))
            return 7;
        return NoLeaks() ? 0 : 8;
    };
    // The runtime shuts down once per process.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(_exit(shutDown(c.before, c.liveAfter)), testing::ExitedWithCode(0), "");
    }
}
