// The cost of one update pass over 1,000 script behaviours whose Update is empty, against the
// same 1,000 methods called through their unmanaged thunks in a plain loop and through the
// runtime's invoke. The pass should stay within twice the thunk loop.
#include "Benchmarks/Support/BenchmarkRuntime.h"
#include "Benchmarks/Support/QuietEngineStart.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoInstalls.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <vector>

namespace
{
const int kBehaviours = 1000;

// Also tells whether the set-up succeeded: a set-up that stops early leaves the list short and
// both method pointers null, which Ready checks.
struct Behaviours
{
    std::vector<MonoBehaviour*> behaviours;
    // Entry i is the managed object of behaviours[i], so the direct calls go through the same
    // objects in the order of creation.
    std::vector<MonoObject*> instances;
    MonoMethod* update = nullptr;
    void* thunk = nullptr;
};

// The behaviours, made once for the program with the update manager in its slot.
const Behaviours& GetBehaviours()
{
    // Filled in place and handed out by reference, so each benchmark works on the same objects and
    // a partial result stays visible to Ready.
    static Behaviours made;
    static bool started = false;
    if (started)
        return made;
    // Set before the work, so a failed start isn't tried again: later callers get the same
    // incomplete result and skip too.
    started = true;
    MonoManager* manager = StartBenchmarkRuntime();
    if (manager == nullptr)
        return made;
    MonoClass* klass = manager->GetMonoClassWithAssemblyIdentifier("EmptyUpdate", "", kBenchmarkScripts);
    if (klass == nullptr)
        return made;
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->Init("", 0, "EmptyUpdate", kBenchmarkScripts, false);
    // The script is tied to its managed class before a behaviour is made from it and before its
    // methods are looked up below.
    script->Rebuild(klass, mono_domain_get(), manager);
    GetManagerContext().m_Managers[ManagerContext::kBehaviourManager] = Object::Produce(ClassID(BehaviourManager));
    // The object model adds script behaviours through the script host's hooks, which the
    // player's start-up installs.
    InstallMonoIntoLowerLayers();
    for (int i = 0; i < kBehaviours; ++i)
    {
        Halvo::GameObject& gameObject = CreateGameObject("Updated", "Transform", nullptr);
        std::string error;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(gameObject, ClassID(MonoBehaviour), script, &error));
        // A behaviour without a managed object would leave nothing to call. Stopping at i = 400,
        // for example, leaves 400 instances and no method, so no benchmark runs.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            return made;
        made.behaviours.push_back(behaviour);
        made.instances.push_back(behaviour->GetInstance());
    }
    // Looked up only after all the behaviours are made, so a non-null method also means that the
    // loop ran to its end.
    made.update = script->GetMethod(MonoScript::kUpdate);
    made.thunk = script->GetMethodThunk(MonoScript::kUpdate);
    // The first pass applies the additions and makes nothing else.
    GetBehaviourManager()->Update();
    return made;
}

// On failure the benchmark is marked as skipped with an error, and the caller must return without
// entering its timing loop.
bool Ready(benchmark::State& state, const Behaviours& made)
{
    if (made.instances.size() == size_t(kBehaviours) && made.update != nullptr && made.thunk != nullptr)
        return true;
    state.SkipWithError("the behaviours could not be made");
    return false;
}

void PerBehaviour(benchmark::State& state)
{
    // The flags turn 1,000 behaviours per iteration into a rate and then invert it, which gives
    // seconds per behaviour: a pass of 20 microseconds shows as 20 nanoseconds. This makes the
    // three benchmarks directly comparable.
    state.counters["per_behaviour"] = benchmark::Counter(kBehaviours, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UpdatePassOverBehaviours(benchmark::State& state)
{
    // The first benchmark to run pays for starting the runtime here, outside the timed loop.
    const Behaviours& made = GetBehaviours();
    if (!Ready(state, made))
        return;
    BehaviourManager* updates = GetBehaviourManager();
    for (auto _ : state)
        updates->Update();
    PerBehaviour(state);
}
BENCHMARK(BM_UpdatePassOverBehaviours)->Unit(benchmark::kMicrosecond);

void BM_RawThunkCalls(benchmark::State& state)
{
    const Behaviours& made = GetBehaviours();
    if (!Ready(state, made))
        return;
    // The thunk takes the instance and then a place for the exception, with no arguments between
    // them because Update has none. The signature must match the managed method, since the cast
    // from void* checks nothing.
    typedef void (*Thunk)(MonoObject*, MonoException**);
    Thunk thunk = reinterpret_cast<Thunk>(made.thunk);
    for (auto _ : state)
    {
        for (MonoObject* instance : made.instances)
        {
            // Cleared before each call, so that a value can't carry over from the previous
            // instance.
            MonoException* exception = nullptr;
            thunk(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    PerBehaviour(state);
}
BENCHMARK(BM_RawThunkCalls)->Unit(benchmark::kMicrosecond);

void BM_RuntimeInvokeCalls(benchmark::State& state)
{
    const Behaviours& made = GetBehaviours();
    if (!Ready(state, made))
        return;
    for (auto _ : state)
    {
        for (MonoObject* instance : made.instances)
        {
            MonoObject* exception = nullptr;
            // The null argument list fits a method without parameters. Passing a place for the
            // exception makes the runtime hand a managed exception back there.
            benchmark::DoNotOptimize(mono_runtime_invoke(made.update, instance, nullptr, &exception));
        }
    }
    PerBehaviour(state);
}
BENCHMARK(BM_RuntimeInvokeCalls)->Unit(benchmark::kMicrosecond);
}
