// The scene graph's hot paths: moving the root of a large hierarchy, reading every world
// position, and sending one message to many components.
#include "Benchmarks/Support/AllocationCounter.h"
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

#include <benchmark/benchmark.h>

#include <typeinfo>
#include <vector>

namespace
{
const int kTransformCount = 10000;
const int kBranching = 4;
const int kComponentCount = 10000;

// Sum of the integers the handled messages carried. Each send carries 1, so the sum equals the
// number of handler calls.
long gMessagesHandled = 0;

// Adds the message's int to the total. The handler reads its data as int, so it must be registered
// and sent with that parameter type.
void CountMessage(void*, int, MessageData& data)
{
    gMessagesHandled += data.GetData<int>();
}

// Classes, message numbers and handlers, as engine start-up sets them up, plus a counting
// handler of "OnLevelWasLoaded" for mesh renderers.
void SetUpMessages()
{
    // Every benchmark in the file comes through here, and the framework may call one several
    // times, so the classes and handlers are set up once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    InstallEngineLayers();
    Object::InitializeAllClasses();
    Halvo::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    // The counting handler goes in after the message numbers and classes are set up and before
    // InitializeMessageHandlers, the last step. The type name given is that of the int
    // CountMessage reads.
    Halvo::GameObject::RegisterMessageHandler(ClassID(MeshRenderer), kLevelWasLoaded, &CountMessage, typeid(int).name());
    Halvo::GameObject::InitializeMessageHandlers();
}

Halvo::GameObject* NewGameObject()
{
    Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
    gameObject->Reset();
    return gameObject;
}

// 10,000 transforms, each on its own game object; node i hangs below node (i - 1) / 4, which
// fills seven levels below the root and part of an eighth.
struct Hierarchy
{
    // In creation order, so the index is the node number i and a parent stands before its
    // children. The pointers stay valid until the destructor destroys the root.
    std::vector<Transform*> transforms;

    explicit Hierarchy(bool listening)
    {
        SetUpMessages();
        transforms.reserve(kTransformCount);
        for (int i = 0; i < kTransformCount; ++i)
        {
            Halvo::GameObject* gameObject = NewGameObject();
            Transform* transform = new Transform(kCreateObjectDefault);
            transform->Reset();
            gameObject->AddComponent(transform);
            // A mesh renderer handles "OnTransformChanged", so the change message is sent.
            if (listening)
                gameObject->AddComponent(new MeshRenderer(kCreateObjectDefault));
            // Node 0 stays without a parent. For the others (i - 1) / 4 is less than i, so the
            // parent is already in the vector: nodes 1 to 4 hang below 0, nodes 5 to 8 below 1.
            if (i > 0)
                transform->SetParent(transforms[size_t((i - 1) / kBranching)], 0);
            // Set after the parenting, so the values are relative to the parent whatever SetParent
            // did to the local pose. Node 9, for example, gets position (2, 0.5, 0) and a turn of
            // 0.09 about the y axis.
            transform->SetLocalPosition(Vector3f(float(i % 7), 0.5f, float(i % 3)));
            transform->SetLocalRotationSafe(AxisAngleToQuaternion(Vector3f::yAxis, 0.01f * float(i % 13)));
            transforms.push_back(transform);
        }
    }
    // Only the root's game object is destroyed by hand; the other nodes hang below it and have to
    // go with it.
    ~Hierarchy() { DestroyObject(transforms[0]->GetGameObjectPtr()); }

    // The last node is as deep as any, because nodes are numbered level by level: 9999, 2499, 624,
    // 155, 38, 9, 2, 0 is seven steps up to the root. The 1 added counts the root's own level.
    int Depth() const { return GetTransformDepth(*transforms.back()) + 1; }
};

void SetRootPosition(benchmark::State& state, bool listening)
{
    // Built before the allocation count is read, so that making 10,000 objects counts neither in
    // the time nor in the allocations.
    Hierarchy hierarchy(listening);
    Transform& root = *hierarchy.transforms[0];
    float x = 0.0f;
    const long before = gAllocations.load();
    for (auto _ : state)
    {
        // The position differs from the previous one in each iteration, so that the call can't be
        // answered as a move to the same place.
        x += 1.0f;
        root.SetPosition(Vector3f(x, 0.0f, 0.0f));
    }
    state.counters["allocations"] = benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["levels"] = hierarchy.Depth();
}

void BM_SetRootPosition_NobodyListens(benchmark::State& state)
{
    SetRootPosition(state, false);
}

void BM_SetRootPosition_EveryTransformListens(benchmark::State& state)
{
    SetRootPosition(state, true);
}

// Nothing moves inside the loop, so this is the cost of reading alone, to be set beside the
// benchmark that moves the root before each reading.
void BM_ReadEveryWorldPosition(benchmark::State& state)
{
    Hierarchy hierarchy(false);
    const long before = gAllocations.load();
    for (auto _ : state)
    {
        Vector3f sum = Vector3f::zero;
        for (Transform* transform : hierarchy.transforms)
            sum += transform->GetPosition();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocations"] = benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}

// Any work that a move of the root leaves to later reads is paid inside this loop, so it shows
// here even where the move alone looks cheap.
void BM_SetRootPositionThenReadEveryWorldPosition(benchmark::State& state)
{
    Hierarchy hierarchy(false);
    Transform& root = *hierarchy.transforms[0];
    float x = 0.0f;
    const long before = gAllocations.load();
    for (auto _ : state)
    {
        x += 1.0f;
        root.SetPosition(Vector3f(x, 0.0f, 0.0f));
        Vector3f sum = Vector3f::zero;
        for (Transform* transform : hierarchy.transforms)
            sum += transform->GetPosition();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocations"] = benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

// One game object carrying 10,000 components, one in every `stride` of which handles the message.
void SendMessage(benchmark::State& state, int stride)
{
    SetUpMessages();
    Halvo::GameObject* gameObject = NewGameObject();
    for (int i = 0; i < kComponentCount; ++i)
    {
        Halvo::Component* component;
        // Stride 1 makes all 10,000 components mesh renderers. Stride 10 makes those at 0, 10, up
        // to 9,990 renderers, 1,000 in all, and the other 9,000 mesh filters, for which no
        // counting handler is registered. The stride must not be zero.
        if (i % stride == 0)
            component = new MeshRenderer(kCreateObjectDefault);
        else
            component = new MeshFilter(kCreateObjectDefault);
        gameObject->AddComponent(component);
    }
    // The total is global and still holds what earlier runs added, so it starts again from zero
    // here.
    gMessagesHandled = 0;
    const long before = gAllocations.load();
    for (auto _ : state)
        gameObject->SendMessage(kLevelWasLoaded, 1, kLevelWasLoaded.parameterClassName);
    state.counters["allocations"] = benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    // The average per iteration confirms how many components the message reached: 10,000 for
    // stride 1 and 1,000 for stride 10.
    state.counters["receivers"] = benchmark::Counter(double(gMessagesHandled), benchmark::Counter::kAvgIterations);
    DestroyObject(gameObject);
}

void BM_SendMessageTo10000Components(benchmark::State& state)
{
    SendMessage(state, 1);
}

void BM_SendMessageTo10000ComponentsOneInTenHandling(benchmark::State& state)
{
    SendMessage(state, 10);
}
}

BENCHMARK(BM_SetRootPosition_NobodyListens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetRootPosition_EveryTransformListens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadEveryWorldPosition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetRootPositionThenReadEveryWorldPosition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMessageTo10000Components)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMessageTo10000ComponentsOneInTenHandling)->Unit(benchmark::kMicrosecond);
