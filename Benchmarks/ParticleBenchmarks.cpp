// One particle system's frame as the player runs it: the emitter emits, the animator ages, moves
// and colours, the renderer's bounds are filed again in the scene, the renderer builds one quad a
// particle into the device's dynamic buffer for the camera and draws it with an additive particle
// pass, and the frame is presented; on the recording backend (no driver time is counted). Only
// the frames are timed, not the set-up. A billboard system settled at
// about 1,000 particles should take under 0.2 ms a frame (Release, one core); the other render
// modes and a full system of 16,250 particles are reported beside it.
// BM_HundredThousandParticlesAgainstPlainLoop runs eight systems of 12,500 particles and, in every
// iteration, a plain loop doing the same arithmetic over plain arrays (emission, ageing, moving and
// colouring, the camera-space quads written into memory of its own), each on the thread's
// processor time; run it in a fresh process, as the player's memory starts: the frames should
// cost at most 1.3 times the plain loop, and the repetitions spread by less than 20%.
#include "Benchmarks/Support/EngineSetUp.h"
#include "Benchmarks/Support/RecordingDevice.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
const float kFrame = 1.0f / 60.0f;

double gBenchClock = 0.0;
double ReadBenchClock()
{
    return gBenchClock;
}

const char* const kParticleShader =
    "Shader \"Particles\" {\n"
    " SubShader {\n"
    "  Pass {\n"
    "   Blend SrcAlpha One Cull Off Lighting Off ZWrite Off Fog { Mode Off }\n"
    "   BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
    "  }\n"
    " }\n"
    "}\n";

// A camera 10 units back, a time manager on a clock of its own and one fountain-like system whose
// lives of 2 s at the given rate settle at rate x 2 particles, on a recording device.
struct ParticleScene
{
    GLESRecorder recorder;
    TimeManager* time = nullptr;
    Halvo::Scene* scene = nullptr;
    RenderManager* render = nullptr;
    Halvo::GameObject* eye = nullptr;
    Halvo::GameObject* system = nullptr;
    ParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
    Halvo::Material* material = nullptr;

    ParticleScene(float perSecond, int mode, int systemCount = 1)
    {
        SetUpEngineClassesAndMessages();
        recorder.SetCountOnly(true);
        gGraphicsCaps.InitGLES();
        TestSeams::SetGfxDeviceFactory(&MakeDevice);
        InitializeGfxDevice();
        gBenchClock = 0.0;
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        TestSeams::SetRealtimeClock(*time, &ReadBenchClock);
        time->ResetTime();
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = time;
        scene = static_cast<Halvo::Scene*>(Object::Produce(ClassID(Scene)));
        scene->Reset();
        GetManagerContext().m_Managers[ManagerContext::kScene] = scene;
        render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
        render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f), nullptr);
        GetManagerContext().m_Managers[ManagerContext::kRenderManager] = render;
        eye = &CreateGameObject("Eye", "Transform", "Camera", nullptr);
        eye->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 1.0f, -10.0f));
        render->SetCurrentCamera(eye->QueryComponent<Camera>());

        material = Halvo::Material::CreateMaterial(kParticleShader, 0);
        for (int i = 0; i < systemCount; ++i)
            AddSystem(perSecond, mode, Vector3f(2.0f * float(i) - float(systemCount - 1), 0.0f, 0.0f));
        // Three seconds: past the first lives, the population has settled.
        for (int i = 0; i < 180; ++i)
            Frame();
    }

    // A fountain-like system whose lives of 2 s at the given rate settle at rate x 2 particles.
    void AddSystem(float perSecond, int mode, const Vector3f& position)
    {
        system = &CreateGameObject("System", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer", nullptr);
        system->QueryComponent<Transform>()->SetPosition(position);
        systems.push_back(system);
        emitter = system->QueryComponent<ParticleEmitter>();
        emitter->SetMinEmission(perSecond);
        emitter->SetMaxEmission(perSecond);
        emitter->SetMinEnergy(2.0f);
        emitter->SetMaxEnergy(2.0f);
        emitter->SetMinSize(0.1f);
        emitter->SetMaxSize(0.3f);
        emitter->SetWorldVelocity(Vector3f(0.0f, 4.0f, 0.0f));
        emitter->SetRndVelocity(Vector3f(1.0f, 1.0f, 1.0f));
        emitter->SetTangentVelocity(Vector3f(0.5f, 0.0f, 0.0f));
        ParticleAnimator* animator = system->QueryComponent<ParticleAnimator>();
        animator->SetForce(Vector3f(0.0f, -4.0f, 0.0f));
        animator->SetRndForce(Vector3f(0.5f, 0.5f, 0.5f));
        animator->SetDamping(0.8f);
        animator->SetSizeGrow(0.5f);
        renderer = system->QueryComponent<ParticleRenderer>();
        renderer->SetRenderMode(mode);
        renderer->SetVelocityScale(0.05f);
        UVAnimation sheet;
        sheet.xTile = 2;
        sheet.yTile = 2;
        renderer->SetUVAnimation(sheet);
        renderer->GenerateUVFrames();
        emitters.push_back(emitter);
        renderers.push_back(renderer);
    }

    ~ParticleScene()
    {
        render->SetCurrentCamera(nullptr);
        for (Halvo::GameObject* made : systems)
            DestroyObject(made);
        Shader* shader = material->GetShader();
        DestroyObject(material);
        DestroyObject(shader);
        DestroyObject(eye);
        GetManagerContext().m_Managers[ManagerContext::kRenderManager] = nullptr;
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
        GetManagerContext().m_Managers[ManagerContext::kScene] = nullptr;
        DestroyObject(render);
        DestroyObject(scene);
        DestroyObject(time);
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
    }

    // As the player's frame: the frame is presented at the end, which hands the vertex memory it
    // drew from back (without it every frame would draw into fresh, never-touched memory).
    void Frame()
    {
        gBenchClock += double(kFrame);
        time->SetTime(gBenchClock);
        ParticleEmitter::UpdateAllParticleSystems();
        Renderer::UpdateAllRenderers();
        material->SetPass(0);
        for (ParticleRenderer* each : renderers)
            each->Render(0);
        GetGfxDevice().PresentFrame();
    }

    int CountParticles() const
    {
        int count = 0;
        for (const ParticleEmitter* each : emitters)
            count += each->GetParticleCount();
        return count;
    }

    std::vector<Halvo::GameObject*> systems;
    std::vector<ParticleEmitter*> emitters;
    std::vector<ParticleRenderer*> renderers;
};

void RunFrames(benchmark::State& state, float perSecond, int mode)
{
    ParticleScene scene(perSecond, mode);
    double particles = 0.0;
    scene.recorder.Clear();
    for (auto _ : state)
    {
        scene.Frame();
        particles += double(scene.emitter->GetParticleCount());
    }
    state.counters["particles"] = particles / double(state.iterations());
    // One draw a frame: a frame that drew nothing would time too little.
    state.counters["draws/frame"] = double(scene.recorder.CountOf("glDrawElements")) / double(state.iterations());
}

// The target: about 1,000 billboards, and every other mode with as many.
void BM_ParticleFrame1000(benchmark::State& state)
{
    RunFrames(state, 500.0f, int(state.range(0)));
}
BENCHMARK(BM_ParticleFrame1000)->DenseRange(0, 5)->ArgName("mode")->Unit(benchmark::kMicrosecond);

// A full system: 16,250 billboards.
void BM_ParticleFrameFull(benchmark::State& state)
{
    RunFrames(state, 30000.0f, ParticleRenderer::kBillboard);
}
BENCHMARK(BM_ParticleFrameFull)->Unit(benchmark::kMicrosecond);

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The systems' frame written plainly over arrays of the engine's particle records, with the same
// settings, draws and arithmetic: timed emission from an ellipsoid, ageing by whole ticks with the
// colour keys, force, damping, random force and growth, and one camera-facing quad a particle
// with its sheet frame, written where a chunk would take it.
struct PlainParticles
{
    struct Vertex
    {
        Vector3f position;
        Vector3f normal;
        ColorRGBA32 color;
        Vector2f uv;
    };
    struct System
    {
        Vector3f origin;
        ParticlePositionArray positions;
        ParticleArray particles;
        float carry = 0.0f;
        MinMaxAABB box;
    };

    std::vector<System> systems;
    std::vector<Vertex> vertices;
    Rand emission{1}, shape{1}, force{1};
    float timeCarry = 0.0f;
    float perSecond;
    Matrix4x4f view;
    float limit;
    Rectf frames[4];
    ColorRGBA32 keys[5];

    PlainParticles(const ParticleScene& scene, float rate) : perSecond(rate)
    {
        for (const Halvo::GameObject* made : scene.systems)
        {
            System system;
            system.origin = made->QueryComponent<Transform>()->GetPosition();
            system.particles.reserve(size_t(kMaxParticleCount));
            system.positions.reserve(size_t(kMaxParticleCount));
            systems.push_back(system);
        }
        const Camera& camera = *scene.eye->QueryComponent<Camera>();
        view = camera.GetWorldToCameraMatrix();
        limit = -(camera.CalculateFarPlaneWorldSpaceLength() * 0.25f) / camera.GetFar();
        for (int i = 0; i < 4; ++i)
            frames[i] = Rectf(float(i % 2) * 0.5f, 0.5f - float(i / 2) * 0.5f, 0.5f, 0.5f);
        ColorRGBAf animation[5];
        scene.systems[0]->QueryComponent<ParticleAnimator>()->GetColorAnimation(animation);
        for (int j = 0; j < 5; ++j)
            keys[j] = ColorRGBA32(animation[4 - j]);
        // Each system's quads in memory of their own, as every chunk of a frame stays until the
        // frame is presented.
        vertices.resize(systems.size() * size_t(kMaxParticleCount) * 4);
        // As settled as the engine's.
        for (int i = 0; i < 180; ++i)
            Frame();
    }

    void Emit(System& system, float dt)
    {
        const float t = emission.GetFloat();
        const float wanted = system.carry + ParticleLerp(perSecond, perSecond, t) * dt;
        const int count = std::min(int(wanted), kMaxParticleCount - int(system.particles.size()));
        system.carry = wanted - std::trunc(wanted);
        const Vector3f velocityOffset(0.0f, 4.0f, 0.0f);
        const Vector3f tangent(0.5f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            Particle particle;
            float draw = shape.GetFloat();
            particle.energy = SecondsToEnergyTicks(ParticleLerp(2.0f, 2.0f, draw) + dt) + 1;
            Vector3f position = system.origin;
            draw = shape.GetFloat();
            position += velocityOffset * (dt * (1.0f - draw));
            draw = shape.GetFloat();
            position += (system.origin - system.origin) * draw;
            const Vector3f p = RandomPointBetweenEllipsoid(shape, Vector3f(1.0f, 1.0f, 1.0f), 0.0f);
            position += p;
            particle.velocity = velocityOffset + RandomPointInsideEllipsoid(shape, Vector3f(1.0f, 1.0f, 1.0f));
            particle.velocity += NormalizeSafe(Vector3f(p.z, 0.0f, -p.x)) * tangent.x;
            particle.velocity += NormalizeSafe(Vector3f(p.x, 0.0f, -p.y)) * tangent.y;
            particle.velocity += NormalizeSafe(p) * tangent.z;
            particle.color = ColorRGBA32(255, 255, 255, 255);
            draw = shape.GetFloat();
            particle.size = ParticleLerp(0.3f, 0.1f, draw);
            system.particles.push_back(particle);
            system.positions.push_back(position);
        }
    }

    void Animate(System& system, float dt, int32_t ticks)
    {
        const Vector3f forceStep = Vector3f(0.0f, -4.0f, 0.0f) * dt;
        const float damping = std::pow(0.8f, dt);
        const float grow = std::pow(1.5f, dt);
        const Vector3f randomExtent = Vector3f(0.5f, 0.5f, 0.5f) * dt;
        const float colorScale = (4.0f / 2.0f) * kTimeEpsilon;
        system.box = MinMaxAABB();
        size_t i = 0;
        while (i < system.particles.size())
        {
            Particle& particle = system.particles[i];
            if (particle.energy <= ticks)
            {
                particle = system.particles.back();
                system.particles.pop_back();
                system.positions[i] = system.positions.back();
                system.positions.pop_back();
                continue;
            }
            particle.energy -= ticks;
            float x = colorScale * float(particle.energy);
            if (!(x < 4.0f - 0.00001f))
                x = 4.0f - 0.00001f;
            const int key = int(x);
            particle.color = Lerp(keys[key], keys[key + 1], uint32_t(int(0.5f + (x - float(key)) * 255.0f)));
            particle.velocity = forceStep + particle.velocity * damping;
            const float t1 = force.GetFloat(), t2 = force.GetFloat(), t3 = force.GetFloat();
            particle.velocity += Vector3f(randomExtent.x * (1.0f - t1) - randomExtent.x * t1, randomExtent.y * (1.0f - t2) - randomExtent.y * t2,
                randomExtent.z * (1.0f - t3) - randomExtent.z * t3);
            particle.velocity += Cross(Vector3f::zero, particle.velocity);
            system.positions[i] += particle.velocity * dt;
            particle.size *= grow;
            system.box.Encapsulate(system.positions[i]);
            ++i;
        }
    }

    void Render(const System& system, size_t index)
    {
        const float rate = 4.0f / ((2.0f / 1.0f) * 1026.0f);
        Vertex* out = vertices.data() + index * size_t(kMaxParticleCount) * 4;
        for (size_t i = 0; i < system.particles.size(); ++i, out += 4)
        {
            const Particle& particle = system.particles[i];
            const Vector3f p = view.MultiplyPoint3(system.positions[i]);
            const float h = std::min(particle.size, limit * p.z) * 0.5f;
            const Rectf& uv = frames[(uint32_t(4) - uint32_t(int32_t(rate * float(particle.energy))) - 1u) % 4u];
            const Vector3f normal(0.0f, 0.0f, 1.0f);
            out[0] = {Vector3f(p.x - h, p.y + h, p.z), normal, particle.color, Vector2f(uv.x, uv.y + uv.height)};
            out[1] = {Vector3f(p.x + h, p.y + h, p.z), normal, particle.color, Vector2f(uv.x + uv.width, uv.y + uv.height)};
            out[2] = {Vector3f(p.x + h, p.y - h, p.z), normal, particle.color, Vector2f(uv.x + uv.width, uv.y)};
            out[3] = {Vector3f(p.x - h, p.y - h, p.z), normal, particle.color, Vector2f(uv.x, uv.y)};
        }
        benchmark::DoNotOptimize(vertices.data());
    }

    void Frame()
    {
        const float dt = kFrame;
        const float elapsed = dt + timeCarry;
        const int32_t ticks = int32_t(elapsed * 1024.0f);
        timeCarry = elapsed - float(ticks) * kTimeEpsilon;
        for (size_t i = 0; i < systems.size(); ++i)
        {
            Emit(systems[i], dt);
            Animate(systems[i], dt, ticks);
            Render(systems[i], i);
        }
    }

    int CountParticles() const
    {
        int count = 0;
        for (const System& system : systems)
            count += int(system.particles.size());
        return count;
    }
};

// 100,000 particles in eight systems of 12,500, against the plain loop in every iteration.
void BM_HundredThousandParticlesAgainstPlainLoop(benchmark::State& state)
{
    const float perSecond = 6250.0f;
    ParticleScene scene(perSecond, ParticleRenderer::kBillboard, 8);
    PlainParticles plain(scene, perSecond);
    double engineSeconds = 0.0, plainSeconds = 0.0, particles = 0.0, plainParticles = 0.0;
    for (auto _ : state)
    {
        double start = ThreadSeconds();
        plain.Frame();
        plainSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        scene.Frame();
        const double seconds = ThreadSeconds() - start;
        engineSeconds += seconds;
        state.SetIterationTime(seconds);
        particles += double(scene.CountParticles());
        plainParticles += double(plain.CountParticles());
    }
    const double iterations = double(state.iterations());
    state.counters["particles"] = particles / iterations;
    state.counters["plain_particles"] = plainParticles / iterations;
    state.counters["plain_ms"] = plainSeconds / iterations * 1e3;
    state.counters["ratio_to_plain"] = engineSeconds / plainSeconds;
}
// The spread of the repetitions: the largest less the smallest, against the smallest.
double Spread(const std::vector<double>& values)
{
    const auto extremes = std::minmax_element(values.begin(), values.end());
    return values.empty() || *extremes.first <= 0.0 ? 0.0 : (*extremes.second - *extremes.first) / *extremes.first;
}
BENCHMARK(BM_HundredThousandParticlesAgainstPlainLoop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(5)
    ->ComputeStatistics("spread", Spread, benchmark::StatisticUnit::kPercentage);
}
