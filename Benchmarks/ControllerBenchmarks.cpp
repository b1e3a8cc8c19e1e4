// Character controllers and collision meshes on Bullet. Ten controllers walk the data builder's
// corridor of steps, ramps, a wall and a low ceiling (a mesh collider), each moving once a frame by
// SimpleMove, then the frame's write-back of every controller; each walker starts again at the
// corridor's near end when it has walked its lane. And a mesh of 2,000 triangles cooked for the kit,
// alone and with the kit mesh made from it (its tree and the edge information), as triangles and as
// a hull. Each reports the mean and the 99th percentile in microseconds of the thread's processor
// time, which a busy machine disturbs less than the clock. Run with Release builds on one core.
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CollisionMeshes.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Tools/AssetWriter/MeshBuilder.h"
#include "Tools/DataBuilder/WalkwayMeshes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
const int kWalkers = 10;
const float kFrame = 1.0f / 60.0f;
const float kWalkSpeed = 3.0f;

double ThreadMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) * 1e-3;
}

void Report(benchmark::State& state, std::vector<double>& samples)
{
    double sum = 0.0;
    for (double sample : samples)
        sum += sample;
    std::sort(samples.begin(), samples.end());
    state.counters["mean_us"] = samples.empty() ? 0.0 : sum / double(samples.size());
    state.counters["p99_us"] = samples.empty() ? 0.0 : samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.99))];
}

void StartEngine()
{
    static const bool engine = (InstallEngineLayers(), InitializeEngineNoGraphics()) && InitializeEngineGraphics(false);
    (void)engine;
}

// The corridor as a mesh collider and ten walkers, two to a lane at the lanes' near ends.
struct Corridor
{
    Corridor()
    {
        StartEngine();
        ManagerContext& context = GetManagerContext();
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->ResetTime();
        context.m_Managers[ManagerContext::kTimeManager] = time;
        physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        context.m_Managers[ManagerContext::kPhysicsManager] = physics;
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);

        mesh = NewCorridorMesh();
        Halvo::GameObject& ground = NewObject("Corridor", Vector3f(0, 0, 0));
        MeshCollider* collider = static_cast<MeshCollider*>(Object::Produce(ClassID(MeshCollider)));
        collider->Reset();
        ground.AddComponent(collider);
        collider->SetSharedMesh(mesh);
        for (int i = 0; i < kWalkers; ++i)
        {
            Halvo::GameObject& walker = NewObject("Walker", Start(i));
            CharacterController* controller = static_cast<CharacterController*>(Object::Produce(ClassID(CharacterController)));
            controller->Reset();
            walker.AddComponent(controller);
            controller->SetSlopeLimit(45.0f);
            walkers.push_back(controller);
        }
    }
    ~Corridor()
    {
        for (Halvo::GameObject* gameObject : objects)
            DestroyObject(gameObject);
        DestroyObject(mesh);
        GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = nullptr;
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
        DestroyObject(physics);
        DestroyObject(time);
    }
    static Vector3f Start(int walker)
    {
        const CorridorLane lane = CorridorLane(walker % kCorridorLaneCount);
        return Vector3f(walker < kCorridorLaneCount ? 0.0f : -1.5f, 1.1f, CorridorLaneZ(lane));
    }
    Halvo::GameObject& NewObject(const char* name, const Vector3f& position)
    {
        Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(transform);
        transform->SetPosition(position);
        objects.push_back(gameObject);
        return *gameObject;
    }
    void Frame()
    {
        now += kFrame;
        time->SetTime(now);
        for (CharacterController* walker : walkers)
            walker->SimpleMove(Vector3f(kWalkSpeed, 0, 0));
        CharacterController::UpdateControllers();
    }
    // Walkers at the far end, or lost off it, start again.
    void Restart()
    {
        for (int i = 0; i < kWalkers; ++i)
        {
            Transform* transform = walkers[size_t(i)]->QueryComponent<Transform>();
            if (transform->GetPosition().x > kCorridorFeatureEnd || transform->GetPosition().y < -1.0f)
                transform->SetPosition(Start(i));
        }
    }

    TimeManager* time;
    PhysicsManager* physics;
    Mesh* mesh;
    double now = 0.0;
    std::vector<Halvo::GameObject*> objects;
    std::vector<CharacterController*> walkers;
};

void BM_TenControllersWalkTheCorridor(benchmark::State& state)
{
    std::unique_ptr<Corridor> corridor(new Corridor());
    std::vector<double> samples;
    for (auto _ : state)
    {
        state.PauseTiming();
        corridor->Restart();
        state.ResumeTiming();
        const double start = ThreadMicroseconds();
        corridor->Frame();
        samples.push_back(ThreadMicroseconds() - start);
    }
    Report(state, samples);
}
BENCHMARK(BM_TenControllersWalkTheCorridor)->Iterations(3000);

// A grid of 50 by 20 quads, two triangles each, gently rolling so that the faces meet at angles.
Mesh* NewTwoThousandTriangles()
{
    MeshBuilder builder;
    builder.Grid(20, 50, [](int row, int column, Vector3f& position, Vector3f& normal, Vector2f& texcoord) {
        texcoord = Vector2f(float(column) / 50.0f, float(row) / 20.0f);
        position = Vector3f(float(column) * 0.5f, 0.3f * std::sin(float(column) * 0.4f) * std::cos(float(row) * 0.3f), float(row) * 0.5f);
        normal = Vector3f(0, 1, 0);
    });
    return builder.Build("Rolling Ground");
}

void CookBenchmark(benchmark::State& state, bool convex, bool create)
{
    StartEngine();
    Mesh* mesh = NewTwoThousandTriangles();
    state.counters["triangles"] = double(mesh->GetCollisionTriangles().size() / 3);
    Matrix4x4f identity;
    identity.SetIdentity();
    std::vector<double> samples;
    for (auto _ : state)
    {
        const double start = ThreadMicroseconds();
        if (create)
        {
            KitMesh* kit = CreateTriangleMesh(mesh, convex, identity, kNoScaleTransform);
            samples.push_back(ThreadMicroseconds() - start);
            state.PauseTiming();
            ReleaseKitMesh(kit);
            state.ResumeTiming();
        }
        else
        {
            MemoryStream stream(nullptr, 0);
            CreateTriangleMeshStream(mesh, convex, identity, kNoScaleTransform, stream);
            samples.push_back(ThreadMicroseconds() - start);
        }
    }
    Report(state, samples);
    DestroyObject(mesh);
}

void BM_CookTwoThousandTriangles(benchmark::State& state) { CookBenchmark(state, false, false); }
void BM_CookAndMakeTwoThousandTriangles(benchmark::State& state) { CookBenchmark(state, false, true); }
void BM_CookAndMakeAHullOfTwoThousandTriangles(benchmark::State& state) { CookBenchmark(state, true, true); }
BENCHMARK(BM_CookTwoThousandTriangles);
BENCHMARK(BM_CookAndMakeTwoThousandTriangles);
BENCHMARK(BM_CookAndMakeAHullOfTwoThousandTriangles);
}
