// One frame of a lit scene of 100 mesh renderers (spheres on a 10 by 10 grid under a directional
// light) drawn by one camera through the render manager, as the player's frame does it: cull,
// clear, sort into the render queue, draw. Timed on Mesa's llvmpipe at the player's 320x480,
// drawing on the calling thread as in the player, and counted in GL calls on the recording backend.
#include "Benchmarks/Support/EngineSetUp.h"
#include "Benchmarks/Support/RecordingDevice.h"
#include "External/varnix/Library/Varnix.h"
#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "PlatformDependent/LinuxPlayer/HostGLInstalls.h"
#include "PlatformDependent/LinuxPlayer/WindowSurface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Builds a small lit scene and draws it frame after frame under two benchmarks, one measuring time
// on a real GL context and one counting calls on a recorder. Both install a device factory and
// initialise the device before they construct LitField, because the scene is built on whatever
// device is current. LitField lives in an inner block, so its objects are gone before the factory
// is cleared and the device is initialised again. One frame is drawn ahead of each loop to keep
// first-use work out of the figures.
const int kSide = 10;
// The render manager's window rectangle and the Mesa framebuffer both take their size from these
// two constants, so the cameras' window and the surface agree.
const int kWidth = 320;
const int kHeight = 480;

// The managers, a camera 12 units back and 8 up looking down at the grid, the light and the
// spheres, on whatever device is current.
struct LitField
{
    std::vector<Object*> managers;
    std::vector<Halvo::GameObject*> gameObjects;
    Mesh* sphere = nullptr;
    Halvo::Material* material = nullptr;

    LitField()
    {
        SetUpEngineClassesAndMessages();
        Varnix::InitVarnix();
        managers.push_back(NewManager<Halvo::Scene>(ClassID(Scene), ManagerContext::kScene));
        managers.push_back(NewManager<QualitySettings>(ClassID(QualitySettings), ManagerContext::kQualitySettings));
        RenderSettings* settings = NewManager<RenderSettings>(ClassID(RenderSettings), ManagerContext::kRenderSettings);
        managers.push_back(settings);
        RenderManager* render = NewManager<RenderManager>(ClassID(RenderManager), ManagerContext::kRenderManager);
        managers.push_back(render);
        render->SetWindowRect(Rectf(0.0f, 0.0f, float(kWidth), float(kHeight)), nullptr);
        settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));

        Halvo::GameObject& view = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        view.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 8.0f, -12.0f));
        // Read as radians, 0.6 is close to atan(8 / 12) = 0.588, the pitch from the camera at (0,
        // 8, -12) down to the origin, where the grid is centred.
        view.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.6f, 0.0f, 0.0f)));
        gameObjects.push_back(&view);

        Halvo::GameObject& sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
        sun.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.9f, 0.5f, 0.0f)));
        sun.QueryComponent<Light>()->SetType(Light::kLightDirectional);
        gameObjects.push_back(&sun);

        sphere = NewPrimitiveMesh(kSphereShape, "Sphere");
        material = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
        material->Reset();
        material->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f));
        for (int i = 0; i < kSide * kSide; ++i)
        {
            Halvo::GameObject& ball = CreateGameObject("Ball", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            // The column comes from the remainder and the row from the quotient, and 4.5 centres
            // the ten positions on zero. Sphere 37 is column 7, row 3, at (2.5, 0, -1.5); the
            // corners lie at -4.5 and 4.5.
            ball.QueryComponent<Transform>()->SetPosition(Vector3f(float(i % kSide) - 4.5f, 0.0f, float(i / kSide) - 4.5f));
            ball.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(sphere));
            ball.QueryComponent<MeshRenderer>()->SetMaterial(PPtr<Halvo::Material>(material), 0);
            gameObjects.push_back(&ball);
        }
        Renderer::UpdateAllRenderers();
    }

    ~LitField()
    {
        // The spheres go before the material and mesh they share, and the managers go last, after
        // the objects that were created under them.
        for (Halvo::GameObject* gameObject : gameObjects)
            DestroyObject(gameObject);
        DestroyObject(material);
        DestroyObject(sphere);
        DeleteManagers(managers);
    }

    void RenderFrame() { GetRenderManager()->RenderCameras(); }
};

// Both early exits come before the device factory is replaced, so they have no device to put back.
void BM_CameraFrame100LitMeshesOnMesa(benchmark::State& state)
{
    std::string error;
    InstallHostGLIntoLowerLayers();
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::Create(error);
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError(("no headless OpenGL ES context: " + error).c_str());
        return;
    }
    MyEAGLSurface surface = {};
    if (!CreateWindowSurface(HostLayer{kWidth, kHeight, false}, kSurfaceColorRGB565, kSurfaceDepth16, false, surface))
    {
        state.SkipWithError("no framebuffer");
        return;
    }
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(&MakeDevice);
    InitializeGfxDevice();
    {
        LitField field;
        // The first frame makes the meshes' buffers.
        field.RenderFrame();
        // Waits for the warm-up frame, whose pending work would otherwise fall into the first
        // timed iteration.
        gGL.Finish();
        for (auto _ : state)
        {
            field.RenderFrame();
            // GL calls may return before their drawing is done, so without this wait an iteration
            // could time little more than submitting the frame.
            gGL.Finish();
        }
    }
    // The device is initialised again without MakeDevice while the context is still alive. The
    // surface follows, and the context goes last, when its unique_ptr leaves scope.
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
    DestroySurface(surface, *context);
}
BENCHMARK(BM_CameraFrame100LitMeshesOnMesa)->Unit(benchmark::kMillisecond);

void BM_CameraFrame100LitMeshesGLCalls(benchmark::State& state)
{
    gGraphicsCaps.InitGLES();
    // Declared outside the scene's block so that it outlives the scene and the final device
    // initialisation.
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    TestSeams::SetGfxDeviceFactory(&MakeDevice);
    InitializeGfxDevice();
    {
        LitField field;
        field.RenderFrame();
        for (auto _ : state)
        {
            // Clearing before the frame, not after it, leaves the last frame's calls in the
            // recorder when the loop ends. The counters below therefore need no division: after
            // 500 iterations they still describe one frame.
            recorder.Clear();
            field.RenderFrame();
        }
        state.counters["calls/frame"] = double(recorder.Count());
        state.counters["draws/frame"] = double(recorder.CountOf("glDrawElements") + recorder.CountOf("glDrawArrays"));
        state.counters["matrices/frame"] = double(recorder.CountOf("glLoadMatrixf"));
        // Each glLightfv call sets one parameter of one light, so this is not a number of lights:
        // a position and a diffuse colour for the same light count as two.
        state.counters["lights/frame"] = double(recorder.CountOf("glLightfv"));
    }
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}
BENCHMARK(BM_CameraFrame100LitMeshesGLCalls)->Unit(benchmark::kMicrosecond);
}
