/*
 * Gives script tests a small running world: a hand-driven clock, the managers that behaviours
 * need, and a player loop whose other services do nothing. SetUp installs these in global state
 * and TearDown takes them out again, so the two must stay matched. Tests create objects through
 * the fixture, which records them for destruction, then call Frame to advance the clock, run one
 * loop and get back what the scripts traced.
 */
#include "Tests/Mono/Support/BehaviourTestSupport.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Runtime/Utilities/Time.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/SceneSupport.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Seconds, moved only by SetUp and Frame, so frame times do not depend on how fast the test runs.
double sBehaviourTestClock = 0.0;

double ReadBehaviourTestClock()
{
    return sBehaviourTestClock;
}

void NoFrameWork() {}
bool NoFrameBegin()
{
    return true;
}

// Every service set here is a stub, which leaves the loop to the manager passes. beginFrame has
// its own stub because it returns a bool, and it answers true.
PlayerLoopServices ManagerPassesOnly()
{
    PlayerLoopServices services;
    services.presentFrame = &NoFrameWork;
    services.resetDeviceFrameStats = &NoFrameWork;
    services.beginFrame = &NoFrameBegin;
    services.endFrame = &NoFrameWork;
    services.collectRenderBuffers = &NoFrameWork;
    services.collectTextMeshes = &NoFrameWork;
    services.resetInterpolatedTransforms = &NoFrameWork;
    services.audioFixedUpdate = &NoFrameWork;
    services.animationUpdate = &NoFrameWork;
    services.physicsFixedUpdate = &NoFrameWork;
    services.physicsDynamicUpdate = &NoFrameWork;
    services.sendQueuedGUIEvents = &NoFrameWork;
    services.updateCharacterControllers = &NoFrameWork;
    services.audioUpdate = &NoFrameWork;
    services.updateParticleSystems = &NoFrameWork;
    services.updateRenderers = &NoFrameWork;
    services.updateSkinnedMeshes = &NoFrameWork;
    services.renderCameras = &NoFrameWork;
    services.repaintGUI = &NoFrameWork;
    services.clearIntermediateRenderers = &NoFrameWork;
    return services;
}

// Bound to the managed BehaviourProbes::SetEnabled. A reference that resolves to no behaviour is
// ignored, and any non-zero flag enables.
void ProbeSetEnabled(Reference<MonoBehaviour> behaviour, ScriptingBool enabled)
{
    if (MonoBehaviour* target = GetReferenceOptional(behaviour))
        target->SetEnabled(enabled != 0);
}

// Boxing copies the value into a new managed object, so callers may pass the address of a
// parameter.
MonoObject* BoxTestValue(MonoClass* klass, void* value)
{
    return mono_value_box(mono_domain_get(), klass, value);
}
}

void ScriptBehaviourTest::SetUp()
{
    m_Manager = EnsureManagedRuntime();
    ASSERT_NE(m_Manager, nullptr);
    mono_add_internal_call("BehaviourProbes::SetEnabled", reinterpret_cast<const void*>(&ProbeSetEnabled));
    gIsWorldPlaying = true;
    gBeforeFirstFrame = false;
    TestSeams::GetPlayerLoopServices() = ManagerPassesOnly();

    sBehaviourTestClock = 0.0;
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    // The test clock goes in before ResetTime, so a reset that reads the clock sees 0 and not real
    // time.
    TestSeams::SetRealtimeClock(*time, &ReadBehaviourTestClock);
    time->ResetTime();
    const struct
    {
        int slot;
        Object* manager;
    } managers[] = {
        {ManagerContext::kTimeManager, time},
        {ManagerContext::kDelayedCallManager, Object::Produce(ClassID(DelayedCallManager))},
        {ManagerContext::kBehaviourManager, Object::Produce(ClassID(BehaviourManager))},
        {ManagerContext::kFixedBehaviourManager, Object::Produce(ClassID(FixedBehaviourManager))},
        {ManagerContext::kLateBehaviourManager, Object::Produce(ClassID(LateBehaviourManager))},
    };
    for (const auto& entry : managers)
    {
        GetManagerContext().m_Managers[entry.slot] = entry.manager;
        // Remembered so that TearDown clears exactly the slots filled here.
        m_Slots.push_back(entry.slot);
    }
    // Discards anything traced earlier, so a test's first trace is its own.
    TakeTrace();
}

void ScriptBehaviourTest::TearDown()
{
    // Game objects take their components along; script assets go last.
    for (std::vector<Object*>::reverse_iterator it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyObject(*it);
    m_Objects.clear();
    for (int slot : m_Slots)
    {
        // The managers go after the objects above, so behaviours are destroyed while their
        // managers still exist. Each slot is then nulled so that the context keeps no pointer to a
        // destroyed manager.
        DestroyObject(GetManagerContext().m_Managers[slot]);
        GetManagerContext().m_Managers[slot] = nullptr;
    }
    m_Slots.clear();
    TestSeams::GetPlayerLoopServices() = TestSeams::GetDefaultPlayerLoopServices();
    CollectGarbage();
    TakeTrace();
}

MonoScript* ScriptBehaviourTest::Script(const std::string& className, const std::string& assembly)
{
    MonoScript* script = NewScriptAsset(className, assembly);
    // Put at the front because TearDown destroys from the back. After GameObject("A") and a script
    // added to it, the list is {script, A}: A and its components go first, the asset they were
    // made from last.
    m_Objects.insert(m_Objects.begin(), script);
    return script;
}

Halvo::GameObject* ScriptBehaviourTest::GameObject(const std::string& name)
{
    Halvo::GameObject* gameObject = NewGameObject(name);
    m_Objects.push_back(gameObject);
    return gameObject;
}

MonoBehaviour* ScriptBehaviourTest::AddScript(Halvo::GameObject& gameObject, const std::string& className,
    const std::string& assembly)
{
    std::string error;
    Halvo::Component* component = AddComponent(gameObject, ClassID(MonoBehaviour), Script(className, assembly), &error);
    EXPECT_EQ(error, "");
    return static_cast<MonoBehaviour*>(component);
}

// Makes a behaviour with no game object, so it is recorded itself; nothing else would destroy it.
MonoBehaviour* ScriptBehaviourTest::NewScriptable(const std::string& className)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    m_Objects.push_back(behaviour);
    behaviour->Reset();
    behaviour->SetScript(Script(className), nullptr);
    behaviour->AwakeFromLoad(kDefaultAwakeFromLoad);
    return behaviour;
}

// Frame(0.5) twice moves the clock from 0 to 0.5 and then 1.0, running one loop each time. Each
// call also takes the trace, so the next result starts afresh.
std::string ScriptBehaviourTest::Frame(double seconds)
{
    sBehaviourTestClock += seconds;
    PlayerLoop(false);
    return TakeTrace();
}

std::string ScriptBehaviourTest::TakeTrace()
{
    MonoClass* trace = GetTestScriptClass("Trace");
    MonoMethod* take = trace != nullptr ? mono_class_get_method_from_name(trace, "Take", 0) : nullptr;
    // A marker instead of an empty string, so that a missing trace class cannot pass for scripts
    // that stayed silent.
    if (take == nullptr)
        return "<no trace>";
    return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethod(take, nullptr)));
}

void ScriptBehaviourTest::CollectGarbage()
{
    // The collector's own thread runs the finalizers; the test waits for it as scripts do.
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* wait = gc != nullptr ? mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0) : nullptr;
    // An object with a finalizer survives the collection that finds it dead, and is freed only by
    // a later one. The second round therefore reclaims what the first finalized, along with
    // whatever the finalizers and the queued coroutine cleanups let go.
    for (int round = 0; round < 2; ++round)
    {
        mono_gc_collect(mono_gc_max_generation());
        if (wait != nullptr)
            CallStaticMonoMethod(wait, nullptr);
        Coroutine::ProcessQueuedCleanups();
    }
}

// Allocates without running a constructor, so the fields start zeroed and field initializers have
// not run.
MonoObject* NewTestScriptObject(const char* className)
{
    return mono_object_new(mono_domain_get(), GetTestScriptClass(className));
}

MonoObject* BoxInt(int value)
{
    return BoxTestValue(mono_get_int32_class(), &value);
}

MonoObject* BoxFloat(float value)
{
    return BoxTestValue(mono_get_single_class(), &value);
}

MonoObject* BoxDouble(double value)
{
    return BoxTestValue(mono_get_double_class(), &value);
}
