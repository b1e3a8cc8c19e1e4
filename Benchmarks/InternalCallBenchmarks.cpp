// What a script pays to reach the engine: a static internal call int(int, int) from a script loop
// against the same function called from C++ through a pointer (bound: 6 times), entered without
// the collector-safe switch as the engine's maths and transform calls are, and with it as the
// rest are; an instance call that resolves its object as the calls without the switch do (the
// twin's cached pointer) and with the switch as the others do; a transform's position set and
// read back (a record each way); the game's ray cast among 200 colliders from a script against
// the same cast made by the engine; and a material's float set by name from a script for names of
// several lengths, with the allocations each call makes. Each figure is the time per call.
// Every timed loop runs in MeasuredLoop, after one untimed run that compiles the script's code:
// Tools/call-instructions counts the instructions under it with callgrind and prints them beside
// these times, so that one can be checked against the other.
#include "Benchmarks/Support/AllocationCounter.h"
#include "Benchmarks/Support/BenchmarkRuntime.h"
#include "Benchmarks/Support/QuietEngineStart.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/Generated/BindingRegistration.h"
#include "Runtime/Export/MaterialBindings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

namespace
{
const int kCallsPerLoop = 1000000;

int Add(int a, int b)
{
    return a + b;
}

int Layer(Reference<Halvo::GameObject> self)
{
    Halvo::GameObject* gameObject = GetReferenceWithoutBlocking(self);
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

int LayerWithTransition(Reference<Halvo::GameObject> self)
{
    Halvo::GameObject* gameObject = GetReference(self);
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

// The timed loops, each called once an iteration and by nothing else: the function callgrind's
// count is limited to.
template <class Loop>
__attribute__((noinline)) auto MeasuredLoop(Loop loop)
{
    return loop();
}

// Registered as the engine registers its own calls: the probes that neither block nor call back
// as the engine's maths and transform calls are, entered without the collector-safe switch, and
// the same functions with it, as every other call is.
void RegisterProbes()
{
    static const ScriptingInternalCall kProbes[] = {
        {"InternalCallLoops::Add", reinterpret_cast<const void*>(&Add), kWithoutTransition},
        {"InternalCallLoops::AddWithTransition", reinterpret_cast<const void*>(&Add), kGCSafeTransition},
        {"ProbedGameObject::Layer", reinterpret_cast<const void*>(&Layer), kWithoutTransition},
        {"ProbedGameObject::LayerWithTransition", reinterpret_cast<const void*>(&LayerWithTransition), kGCSafeTransition},
        // The shipped interface does not declare the material's setter: the loop binds its own
        // declaration to the engine's binding.
        {"InternalCallLoops::SetFloat", reinterpret_cast<const void*>(&Material_CUSTOM_SetFloat), kGCSafeTransition},
    };
    RegisterInternalCalls(kProbes, sizeof(kProbes) / sizeof(kProbes[0]));
}

struct Runtime
{
    MonoClass* loops = nullptr;
    MonoClass* probed = nullptr;
};

// The runtime with the benchmark's scripts in slot 2, started once for the program.
const Runtime& GetRuntime()
{
    static Runtime runtime;
    static bool started = false;
    if (started)
        return runtime;
    started = true;
    MonoManager* manager = StartBenchmarkRuntime(&RegisterProbes);
    if (manager == nullptr)
        return runtime;
    runtime.loops = manager->GetMonoClassWithAssemblyIdentifier("InternalCallLoops", "", kBenchmarkScripts);
    runtime.probed = manager->GetMonoClassWithAssemblyIdentifier("ProbedGameObject", "", kBenchmarkScripts);
    return runtime;
}

void PerCall(benchmark::State& state)
{
    state.counters["per_call"] = benchmark::Counter(kCallsPerLoop, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Nothing to do before a call.
struct NoPreparation
{
    void operator()() const {}
};

// Times one call of the script loop `name` (taking `arity` arguments) per iteration. `prepare`
// runs just before each call; `check` is handed each call's result and answers what went wrong,
// or null. The first failure, a throw or a missing loop skips the benchmark. False when it was
// skipped.
template <class Check, class Prepare = NoPreparation>
bool TimeScriptLoop(benchmark::State& state, const char* name, int arity, void** arguments, Check check, Prepare prepare = Prepare())
{
    const Runtime& runtime = GetRuntime();
    MonoMethod* loop = runtime.loops != nullptr ? mono_class_get_method_from_name(runtime.loops, name, arity) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("the benchmark scripts are missing");
        return false;
    }
    // The first run compiles the loop and the calls' wrappers; it is not timed.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(loop, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        state.SkipWithError("the loop threw");
        return false;
    }
    for (auto _ : state)
    {
        prepare();
        MonoObject* result = MeasuredLoop([&] { return mono_runtime_invoke(loop, nullptr, arguments, &exception); });
        const char* failure = exception != nullptr ? "the loop threw" : check(result);
        if (failure != nullptr)
        {
            state.SkipWithError(failure);
            return false;
        }
    }
    return true;
}

bool TimeScriptLoop(benchmark::State& state, const char* name, int arity, void** arguments)
{
    return TimeScriptLoop(state, name, arity, arguments, [](MonoObject* result) {
        benchmark::DoNotOptimize(result);
        return static_cast<const char*>(nullptr);
    });
}

void BM_CCallThroughPointer(benchmark::State& state)
{
    int (*volatile function)(int, int) = &Add;
    for (auto _ : state)
    {
        const int sum = MeasuredLoop([function] {
            int total = 0;
            for (int i = 0; i < kCallsPerLoop; ++i)
                total = function(total, i);
            return total;
        });
        benchmark::DoNotOptimize(sum);
    }
    PerCall(state);
}
BENCHMARK(BM_CCallThroughPointer)->Unit(benchmark::kMillisecond);

void BM_StaticInternalCallFromScript(benchmark::State& state)
{
    int count = kCallsPerLoop;
    void* arguments[] = {&count};
    if (TimeScriptLoop(state, "AddLoop", 1, arguments))
        PerCall(state);
}
BENCHMARK(BM_StaticInternalCallFromScript)->Unit(benchmark::kMillisecond);

void BM_StaticInternalCallWithTransitionFromScript(benchmark::State& state)
{
    int count = kCallsPerLoop;
    void* arguments[] = {&count};
    if (TimeScriptLoop(state, "AddWithTransitionLoop", 1, arguments))
        PerCall(state);
}
BENCHMARK(BM_StaticInternalCallWithTransitionFromScript)->Unit(benchmark::kMillisecond);

// The instance call without the switch (`Layer`, resolving as the engine's calls without it do)
// and with it (`LayerWithTransition`, resolving as every other call does), by the loop named.
void TimeInstanceCall(benchmark::State& state, const char* loopName)
{
    const Runtime& runtime = GetRuntime();
    if (runtime.probed == nullptr)
    {
        state.SkipWithError("the benchmark scripts are missing");
        return;
    }
    Halvo::GameObject& gameObject = CreateGameObject("Probed", "Transform", nullptr);
    MonoObject* twin = SetWrappedPtr(mono_object_new(mono_domain_get(), runtime.probed), &gameObject);
    int count = kCallsPerLoop;
    void* arguments[] = {twin, &count};
    if (TimeScriptLoop(state, loopName, 2, arguments))
        PerCall(state);
    DestroyObject(&gameObject);
}

void BM_InstanceInternalCallResolvingItsObject(benchmark::State& state)
{
    TimeInstanceCall(state, "LayerLoop");
}
BENCHMARK(BM_InstanceInternalCallResolvingItsObject)->Unit(benchmark::kMillisecond);

void BM_InstanceInternalCallWithTransitionResolvingItsObject(benchmark::State& state)
{
    TimeInstanceCall(state, "LayerWithTransitionLoop");
}
BENCHMARK(BM_InstanceInternalCallWithTransitionResolvingItsObject)->Unit(benchmark::kMillisecond);

// One iteration sets the position and reads it back: two calls, each crossing with a record.
void BM_TransformPositionSetAndReadFromScript(benchmark::State& state)
{
    // The runtime first: it registers the engine's classes, which a benchmark run alone needs.
    GetRuntime();
    Halvo::GameObject& gameObject = CreateGameObject("Moved", "Transform", nullptr);
    MonoObject* twin = ObjectToMonoObjectImpl(gameObject.QueryComponent<Transform>());
    int count = kCallsPerLoop;
    void* arguments[] = {twin, &count};
    if (TimeScriptLoop(state, "PositionLoop", 2, arguments))
        state.counters["per_set_and_read"] =
            benchmark::Counter(kCallsPerLoop, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DestroyObject(&gameObject);
}
BENCHMARK(BM_TransformPositionSetAndReadFromScript)->Unit(benchmark::kMillisecond);

const int kRaycastsPerLoop = 10000;

// 200 static unit boxes, 20 along x by 10 along y, 4 apart: a ray along x at a row's height
// passes the row's 20 boxes and hits the first.
struct ColliderField
{
    ColliderField()
    {
        // The class callbacks bring the physics kit up, as the player's graphics start-up does.
        static const bool engine = InitializeEngineGraphics(false);
        (void)engine;
        physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = physics;
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 20; ++column)
            {
                Halvo::GameObject& box = CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
                box.QueryComponent<Transform>()->SetPosition(Vector3f(4.0f * column, 4.0f * row, 0));
                box.QueryComponent<BoxCollider>()->SetSize(Vector3f(1, 1, 1));
                boxes.push_back(&box);
            }
    }
    ~ColliderField()
    {
        for (Halvo::GameObject* box : boxes)
            DestroyObject(box);
        GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = nullptr;
        DestroyObject(physics);
    }
    PhysicsManager* physics;
    std::vector<Halvo::GameObject*> boxes;
};

void PerRaycast(benchmark::State& state)
{
    state.counters["per_call"] = benchmark::Counter(kRaycastsPerLoop, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RaycastFromScriptAmong200Colliders(benchmark::State& state)
{
    // The scripts' runtime first, as the player starts it before the physics.
    GetRuntime();
    ColliderField field;
    float y = 20;
    int count = kRaycastsPerLoop;
    void* arguments[] = {&y, &count};
    const bool timed = TimeScriptLoop(state, "RaycastLoop", 2, arguments, [](MonoObject* hits) {
        return hits == nullptr || *static_cast<int*>(mono_object_unbox(hits)) != kRaycastsPerLoop ? "the script's rays missed" : nullptr;
    });
    if (timed)
        PerRaycast(state);
}
BENCHMARK(BM_RaycastFromScriptAmong200Colliders)->Unit(benchmark::kMillisecond);

void BM_RaycastFromTheEngineAmong200Colliders(benchmark::State& state)
{
    GetRuntime();
    ColliderField field;
    const Ray ray(Vector3f(-100, 20, 0), Vector3f(1, 0, 0));
    for (auto _ : state)
    {
        const int hits = MeasuredLoop([&field, &ray] {
            int count = 0;
            for (int i = 0; i < kRaycastsPerLoop; ++i)
            {
                RaycastHit hit;
                count += field.physics->Raycast(ray, std::numeric_limits<float>::infinity(), hit, -1) ? 1 : 0;
            }
            return count;
        });
        if (hits != kRaycastsPerLoop)
        {
            state.SkipWithError("the engine's rays missed");
            break;
        }
    }
    PerRaycast(state);
}
BENCHMARK(BM_RaycastFromTheEngineAmong200Colliders)->Unit(benchmark::kMillisecond);

const int kSetFloatsPerLoop = 100000;

// Material.SetFloat by name from a script: the name's length picks the conversion (fewer than 256
// ASCII characters on the stack, longer ones through UTF-8).
void BM_MaterialSetFloatByNameFromScript(benchmark::State& state)
{
    GetRuntime();
    // Shader text parses without a device once the capabilities are filled, as the player's are.
    gGraphicsCaps.InitGLES();
    const std::string name = "_" + std::string(size_t(state.range(0)) - 1, 'S');
    const std::string text = "Shader \"Timed\" { Properties { " + name + " (\"Timed\", Float) = 0.5 } SubShader { Pass { } } }";
    Halvo::Material* material = Halvo::Material::CreateMaterial(text.c_str(), 0);
    MonoObject* twin = ObjectToMonoObjectImpl(material);
    MonoString* scriptName = MonoStringNew(name);
    int calls = kSetFloatsPerLoop;
    void* arguments[] = {twin, scriptName, &calls};
    // Counted around each call of the loop alone.
    long allocations = 0;
    long before = 0;
    const auto count = [&](MonoObject*) {
        allocations += gAllocations.load() - before;
        return static_cast<const char*>(nullptr);
    };
    if (TimeScriptLoop(state, "SetFloatLoop", 3, arguments, count, [&before] { before = gAllocations.load(); }))
    {
        state.counters["per_call"] = benchmark::Counter(kSetFloatsPerLoop, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["allocations_per_call"] = double(allocations) / (double(state.iterations()) * kSetFloatsPerLoop);
    }
    Shader* shader = material->GetShader();
    DestroyObject(material);
    DestroyObject(shader);
}
BENCHMARK(BM_MaterialSetFloatByNameFromScript)->Arg(6)->Arg(40)->Arg(255)->Arg(300)->Unit(benchmark::kMillisecond);
}
