// One particle system's frame as the player runs it: the emitter emits, the animator ages, moves
// and colours, the renderer's bounds are filed again in the scene, the renderer builds one quad a
// particle into the device's dynamic buffer for the camera and draws it with an additive particle
// pass, and the frame is presented; on the recording backend (no driver time is counted). Only
// the frames are timed, not the set-up. A billboard system settled at
// about 1,000 particles should take under 0.2 ms a frame (Release, one core); the other render
// modes and a full system of 16,250 particles are reported beside it.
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
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>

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

    ParticleScene(float perSecond, int mode)
    {
        SetUpEngineClassesAndMessages();
        recorder.SetCountOnly(true);
        gGraphicsCaps.InitGLES();
        SetGfxDevicePlatform(&MakeDevice, nullptr);
        InitializeGfxDevice();
        gBenchClock = 0.0;
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->SetRealtimeClock(&ReadBenchClock);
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

        system = &CreateGameObject("System", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer", nullptr);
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
        material = Halvo::Material::CreateMaterial(kParticleShader, 0);
        // Three seconds: past the first lives, the population has settled.
        for (int i = 0; i < 180; ++i)
            Frame();
    }

    ~ParticleScene()
    {
        render->SetCurrentCamera(nullptr);
        DestroyObject(system);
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
        SetGfxDevicePlatform(nullptr, nullptr);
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
        renderer->Render(0);
        GetGfxDevice().PresentFrame();
    }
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
}
