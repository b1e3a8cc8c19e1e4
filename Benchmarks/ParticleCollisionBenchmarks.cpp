// 1,000 particles falling onto 50 box colliders: one frame step of a world particle collider over
// them (a ray a particle, bounces, lifts and the box kept up to date), against 1,000 ray tests of
// the same rays on a world of the same boxes built on Bullet directly. The particles are written
// again before each step, untimed, so that every step sees the same fall. Each reports the mean
// step in microseconds of the thread's processor time, which a busy machine disturbs less than
// the clock, and the collider its mean's ratio to Bullet's rays timed in blocks between its own
// steps.
#include "Benchmarks/Support/PhysicsManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Utilities/Rand.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

namespace
{
const int kParticles = 1000;
const int kBoxColumns = 10;
const int kBoxRows = 5;
const float kBoxSpacing = 2.0f;
const Vector3f kBoxHalf(0.5f, 0.1f, 0.5f);
const float kFrame = 1.0f / 60.0f;
const Vector3f kFall(0.0f, -6.0f, 0.0f);
const int kPairedBlock = 16;

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<Vector3f> BoxCentres()
{
    std::vector<Vector3f> centres;
    for (int row = 0; row < kBoxRows; ++row)
        for (int column = 0; column < kBoxColumns; ++column)
            centres.push_back(Vector3f(float(column) * kBoxSpacing, 0.0f, float(row) * kBoxSpacing));
    return centres;
}

// Spread over the boxes' field a little below the boxes' tops, each a frame into a fall that
// began above them: about a quarter come down on a box, the rest between them.
std::vector<SimpleParticle> FallingParticles()
{
    Rand rand(7);
    std::vector<SimpleParticle> particles;
    for (int i = 0; i < kParticles; ++i)
    {
        SimpleParticle particle;
        particle.position = Vector3f(rand.GetFloat() * kBoxColumns * kBoxSpacing - 1.0f, kBoxHalf.y - 0.05f,
            rand.GetFloat() * kBoxRows * kBoxSpacing - 1.0f);
        particle.velocity = kFall;
        particle.size = 0.1f;
        particle.energy = 5.0f;
        particle.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        particles.push_back(particle);
    }
    return particles;
}

struct ColliderWorld : PhysicsManagers
{
    ColliderWorld()
        : PhysicsManagers([](TimeManager& time) { time.SetTime(kFrame); })
    {
        for (const Vector3f& centre : BoxCentres())
        {
            Halvo::GameObject& box = CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
            box.QueryComponent<Transform>()->SetPosition(centre);
            box.QueryComponent<BoxCollider>()->SetSize(kBoxHalf * 2.0f);
            objects.push_back(&box);
        }
        Halvo::GameObject& system = CreateGameObject("Falling", "Transform", "EllipsoidParticleEmitter", "WorldParticleCollider", nullptr);
        objects.push_back(&system);
        emitter = system.QueryComponent<EllipsoidParticleEmitter>();
        emitter->SetEmit(false);
        collider = system.QueryComponent<WorldParticleCollider>();
        collider->SetBounceFactor(0.5f);
        particles = FallingParticles();
    }
    ~ColliderWorld()
    {
        for (Halvo::GameObject* gameObject : objects)
            DestroyObject(gameObject);
    }
    // The collider's frame step over freshly written particles; returns its seconds.
    double Step()
    {
        emitter->WriteParticles(particles.data(), int(particles.size()));
        PrivateParticleInfo& info = emitter->GetPrivateInfo();
        info.useWorldSpace = true;
        const double start = ThreadSeconds();
        collider->UpdateParticleCollider(emitter->GetParticlePositions(), emitter->GetParticles(), info);
        return ThreadSeconds() - start;
    }

    EllipsoidParticleEmitter* emitter;
    WorldParticleCollider* collider;
    std::vector<Halvo::GameObject*> objects;
    std::vector<SimpleParticle> particles;
};

struct RawWorld
{
    RawWorld() : world(BulletReferenceWorld::Settings(), Vector3f(0.0f, -100.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f), {}, kBoxHalf)
    {
        for (const Vector3f& centre : BoxCentres())
            world.AddBody(centre, kBoxHalf, 0.0f);
        // Stepped once: a step widens the static boxes' bounds by the library's contact threshold,
        // as the engine's world does when it places a shape, and a few rays along their edges
        // meet the boxes only then.
        world.Step(kFrame);
        for (const SimpleParticle& particle : FallingParticles())
        {
            from.push_back(particle.position - particle.velocity * kFrame);
            to.push_back(particle.position);
        }
    }
    // The same rays, closest hit each; returns its seconds.
    double Step(int& hits)
    {
        const double start = ThreadSeconds();
        for (size_t i = 0; i < from.size(); ++i)
            hits += world.RayTest(from[i], to[i]) ? 1 : 0;
        return ThreadSeconds() - start;
    }

    BulletReferenceWorld world;
    std::vector<Vector3f> from;
    std::vector<Vector3f> to;
};

void BM_RawBulletRayTests(benchmark::State& state)
{
    RawWorld world;
    double total = 0.0;
    int hits = 0;
    for (auto _ : state)
    {
        const double seconds = world.Step(hits);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["mean_us"] = total / double(state.iterations()) * 1e6;
    state.counters["hits_per_step"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RawBulletRayTests)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_WorldParticleColliderStep(benchmark::State& state)
{
    ColliderWorld world;
    RawWorld raw;
    double total = 0.0;
    double rawTotal = 0.0;
    int64_t steps = 0;
    int64_t rawSteps = 0;
    int rawHits = 0;
    for (auto _ : state)
    {
        // A block of Bullet's steps before every block of the collider's, outside the timed step:
        // the ratio compares the two under the same load of the machine.
        if (steps++ % kPairedBlock == 0)
        {
            for (int i = 0; i < kPairedBlock; ++i)
                rawTotal += raw.Step(rawHits);
            rawSteps += kPairedBlock;
        }
        const double seconds = world.Step();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double mean = total / double(state.iterations()) * 1e6;
    state.counters["mean_us"] = mean;
    state.counters["ratio_to_bullet"] = mean / (rawTotal / double(rawSteps) * 1e6);
    // Every hit turns a particle's velocity, as many as Bullet's hits a step; a bounce sends it
    // back up.
    int hits = 0;
    int bounced = 0;
    for (const Particle& particle : world.emitter->GetParticles())
    {
        hits += particle.velocity != kFall ? 1 : 0;
        bounced += particle.velocity.y > 0.0f ? 1 : 0;
    }
    state.counters["hits_per_step"] = double(hits);
    state.counters["bounced_per_step"] = double(bounced);
}
BENCHMARK(BM_WorldParticleColliderStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
}

BENCHMARK_MAIN();
