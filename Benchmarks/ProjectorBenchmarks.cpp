// One projector reaching 100 of 200 lit meshes (spheres on a 20 by 10 grid under a directional
// light, the projector looking straight down on the left half), on the recording backend: its
// cull and redraw for one camera, against the camera drawing the same 100 meshes once more the
// way it draws them (its queue: lights, ambient and the shared matrices set up per mesh, the
// mesh's own lit material), so the projector's cost shows as the ratio of the two. A bare redraw
// of the meshes with the projector's pass (matrix, pass, mesh) is timed beside them as well.
#include "Benchmarks/Support/EngineSetUp.h"
#include "Benchmarks/Support/RecordingDevice.h"
#include "External/varnix/Library/Varnix.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

namespace
{
const int kColumns = 20;
const int kRows = 10;

const char* const kShadowText = "Shader \"Bench/Shadow\" { Properties { _ShadowTex (\"Shadow\", 2D) = \"white\" { TexGen ObjectLinear } }"
                                " SubShader { Pass { ZWrite Off Blend DstColor Zero SetTexture [_ShadowTex] { combine texture Matrix [_Projector] } } } }";

// The meshes' own material: lit by the sun in one pass, so that the camera draws each mesh once.
const char* const kLitText = "Shader \"Bench/Lit\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) }"
                             " SubShader { Pass { Material { Diffuse [_Color] Ambient [_Color] } Lighting On } } }";

struct ProjectedField
{
    std::vector<Object*> managers;
    std::vector<Halvo::GameObject*> gameObjects;
    std::vector<MeshRenderer*> reached;
    std::vector<SceneSlot*> reachedSlots;
    RetainedRenderQueue* queue = nullptr;
    Mesh* sphere = nullptr;
    Halvo::Material* material = nullptr;
    Halvo::Material* shadow = nullptr;
    Camera* camera = nullptr;
    Projector* projector = nullptr;

    ProjectedField()
    {
        SetUpEngineClassesAndMessages();
        Varnix::InitVarnix();
        managers.push_back(NewManager<Halvo::Scene>(ClassID(Scene), ManagerContext::kScene));
        managers.push_back(NewManager<QualitySettings>(ClassID(QualitySettings), ManagerContext::kQualitySettings));
        managers.push_back(NewManager<RenderSettings>(ClassID(RenderSettings), ManagerContext::kRenderSettings));
        RenderManager* render = NewManager<RenderManager>(ClassID(RenderManager), ManagerContext::kRenderManager);
        managers.push_back(render);
        render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f), nullptr);

        Halvo::GameObject& view = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        view.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 18.0f, -14.0f));
        view.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.9f, 0.0f, 0.0f)));
        camera = view.QueryComponent<Camera>();
        camera->SetFov(80.0f);
        gameObjects.push_back(&view);
        Halvo::GameObject& sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
        sun.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.9f, 0.5f, 0.0f)));
        sun.QueryComponent<Light>()->SetType(Light::kLightDirectional);
        gameObjects.push_back(&sun);

        sphere = NewPrimitiveMesh(kSphereShape, "Sphere");
        material = Halvo::Material::CreateMaterial(kLitText, 0);
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            Halvo::GameObject& ball = CreateGameObject("Ball", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            const float x = float(i % kColumns) - 9.5f;
            ball.QueryComponent<Transform>()->SetPosition(Vector3f(x, 0.0f, float(i / kColumns) - 4.5f));
            ball.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(sphere));
            MeshRenderer* renderer = ball.QueryComponent<MeshRenderer>();
            renderer->SetMaterial(PPtr<Halvo::Material>(material), 0);
            if (x < 0.0f)
                reached.push_back(renderer);
            gameObjects.push_back(&ball);
        }

        shadow = Halvo::Material::CreateMaterial(kShadowText, 0);
        Halvo::GameObject& caster = CreateGameObject("Projector", "Transform", "Projector", nullptr);
        caster.QueryComponent<Transform>()->SetPosition(Vector3f(-5.0f, 10.0f, 0.0f));
        caster.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f));
        projector = caster.QueryComponent<Projector>();
        projector->SetOrthographic(true);
        projector->SetOrthographicSize(5.2f);
        projector->SetAspectRatio(0.96f);
        projector->SetFarClipPlane(20.0f);
        projector->SetMaterial(shadow);
        gameObjects.push_back(&caster);
        Renderer::UpdateAllRenderers();
        // One frame makes the meshes' buffers and leaves the camera current with its matrices.
        render->RenderCameras();
        render->SetCurrentCamera(camera);
        camera->StandaloneSetup();
        // The projector is drawn by hand below: the camera's queue must not draw it at its
        // place in the queue as well.
        render->RemoveCameraRenderable(projector);
        for (MeshRenderer* renderer : reached)
            reachedSlots.push_back(renderer->GetSceneNode()->m_Slot);
        queue = CreateRetainedQueue();
    }

    ~ProjectedField()
    {
        DeleteRetainedQueue(queue);
        for (Halvo::GameObject* gameObject : gameObjects)
            DestroyObject(gameObject);
        Shader* shadowShader = shadow->GetShader();
        DestroyObject(shadow);
        DestroyObject(shadowShader);
        Shader* litShader = material->GetShader();
        DestroyObject(material);
        DestroyObject(litShader);
        DestroyObject(sphere);
        DeleteManagers(managers);
    }
};

// The projector's cull and redraw for the field's camera.
void DrawProjector(ProjectedField& field)
{
    field.projector->RenderRenderable(Projector::kRenderQueue, nullptr, std::string());
}

// The meshes the projector reaches drawn once more by the camera, the way it draws them.
void DrawFromCamera(ProjectedField& field)
{
    RenderRetained(*field.queue, field.reachedSlots, nullptr, std::string());
}

// The same meshes drawn bare with the projector's pass: with the matrix the camera's cull keeps
// in each renderer's scene slot, the pass and the mesh.
void RedrawWithProjectorPass(ProjectedField& field)
{
    GfxDevice& device = GetGfxDevice();
    Shader* shader = field.shadow->GetShader();
    for (MeshRenderer* renderer : field.reached)
    {
        const SceneSlot* slot = renderer->GetSceneNode()->m_Slot;
        device.PushMatrix();
        GLSetupMatrix(slot->m_ObjectMatrix, slot->m_TransformType);
        if (field.shadow->SetPassWithShader(0, shader, 0))
            renderer->Render(0);
        device.PopMatrix();
    }
}

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs the body over the field on the recording backend, counting its draws.
template <class Body>
void RunOnRecorder(Body body)
{
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    TestSeams::SetGfxDeviceFactory(&MakeDevice);
    InitializeGfxDevice();
    {
        ProjectedField field;
        body(field, recorder);
    }
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}

template <class Draw>
void TimeDraws(benchmark::State& state, Draw draw)
{
    RunOnRecorder([&](ProjectedField& field, GLESRecorder& recorder) {
        for (auto _ : state)
        {
            recorder.Clear();
            draw(field);
        }
        state.counters["draws"] = double(recorder.CountOf("glDrawElements") + recorder.CountOf("glDrawArrays"));
    });
}

void BM_ProjectorCullAndRedraw100Of200Meshes(benchmark::State& state)
{
    TimeDraws(state, DrawProjector);
}
BENCHMARK(BM_ProjectorCullAndRedraw100Of200Meshes)->Unit(benchmark::kMicrosecond);

void BM_Draw100MeshesFromTheCamera(benchmark::State& state)
{
    TimeDraws(state, DrawFromCamera);
}
BENCHMARK(BM_Draw100MeshesFromTheCamera)->Unit(benchmark::kMicrosecond);

void BM_Redraw100MeshesWithTheProjectorPass(benchmark::State& state)
{
    TimeDraws(state, RedrawWithProjectorPass);
}
BENCHMARK(BM_Redraw100MeshesWithTheProjectorPass)->Unit(benchmark::kMicrosecond);

// The projector's draw after the camera's draw and the bare redraw in every iteration, each timed
// on the thread's processor time, which a busy machine disturbs less than the clock: the ratios
// compare them under the same load and with the same meshes fresh in the caches.
void BM_ProjectorAgainstCameraDraw(benchmark::State& state)
{
    RunOnRecorder([&](ProjectedField& field, GLESRecorder& recorder) {
        double projector = 0.0;
        double camera = 0.0;
        double bare = 0.0;
        for (auto _ : state)
        {
            double start = ThreadSeconds();
            DrawFromCamera(field);
            camera += ThreadSeconds() - start;
            start = ThreadSeconds();
            RedrawWithProjectorPass(field);
            bare += ThreadSeconds() - start;
            recorder.Clear();
            start = ThreadSeconds();
            DrawProjector(field);
            const double seconds = ThreadSeconds() - start;
            projector += seconds;
            state.SetIterationTime(seconds);
        }
        state.counters["draws"] = double(recorder.CountOf("glDrawElements") + recorder.CountOf("glDrawArrays"));
        state.counters["camera_us"] = camera / double(state.iterations()) * 1e6;
        state.counters["ratio_to_camera"] = projector / camera;
        state.counters["ratio_to_bare_redraw"] = projector / bare;
    });
}
BENCHMARK(BM_ProjectorAgainstCameraDraw)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
