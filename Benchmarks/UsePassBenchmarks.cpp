// One camera frame of 200 lit cubes on a 20 by 10 grid under a directional light, drawn with a
// material whose pass is the built-in vertex-lit shader's "BASE" pass: written inline in the
// material's shader, or taken from "VertexLit" through UsePass. On the recording backend (GL calls
// counted, not formatted), so that only the engine's own work is timed; the pass taken through a
// reference should cost no more than 1.05 times the inline one.
#include "Benchmarks/Support/EngineSetUp.h"
#include "Benchmarks/Support/RecordingDevice.h"
#include "External/varnix/Library/Varnix.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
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
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// The cubes' offsets in CubeField, 9.5 and 4.5, are written out as half of 20 - 1 and half of 10 -
// 1, so a change of either size must change them too or the grid is no longer centred on the
// origin.
const int kColumns = 20;
const int kRows = 10;

// The material sets no texture, so _MainTex stays at its "white" default and the pass's texture *
// primary comes out as the lit colour alone.
const char* const kProperties = "Properties {\n"
                                "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
                                "  _SpecColor (\"Spec Color\", Color) = (1,1,1,1)\n"
                                "  _Emission (\"Emissive Color\", Color) = (0,0,0,0)\n"
                                "  _Shininess (\"Shininess\", Range (0.01, 1)) = 0.7\n"
                                "  _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
                                "}\n";
// Used for both "VertexLit" and "Inline", so that the two runs draw the same pass and differ only
// in how the drawn shader gets it. The pass's Name is the part after the slash in
// "VertexLit/BASE"; the two must stay in step.
const char* const kBasePass = "  Pass {\n"
                              "    Name \"BASE\"\n"
                              "    Tags { \"LightMode\" = \"Vertex\" }\n"
                              "    Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] Emission [_Emission] }\n"
                              "    Lighting On\n"
                              "    SeparateSpecular On\n"
                              "    SetTexture [_MainTex] { constantColor [_Color] Combine texture * primary, texture * constant }\n"
                              "  }\n";

// Puts the same property block into every shader, the one with only a UsePass line included,
// because the pass looks its colours, shininess and texture up by these names.
std::string ShaderText(const char* name, const std::string& subShader)
{
    return std::string("Shader \"") + name + "\" {\n" + kProperties + "SubShader {\n" + subShader + "}\n}\n";
}

// The caller has to destroy the shader; CubeField does so through its objects list.
Shader* NewShader(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->Reset();
    shader->SetScript(text);
    return shader;
}

// The managers, the built-in vertex-lit shader in the name map, a camera looking down at the
// grid, the light and the cubes with a material of the shader given.
struct CubeField
{
    std::vector<Object*> managers;
    // Kept in order of creation, each object after those it uses, which the destructor relies on.
    std::vector<Object*> objects;
    std::vector<Halvo::GameObject*> gameObjects;

    // The managers come first, since the steps after them work through the mapper and the render
    // manager.
    explicit CubeField(bool usePass)
    {
        SetUpEngineClassesAndMessages();
        Varnix::InitVarnix();
        managers.push_back(NewManager<Halvo::Scene>(ClassID(Scene), ManagerContext::kScene));
        managers.push_back(NewManager<QualitySettings>(ClassID(QualitySettings), ManagerContext::kQualitySettings));
        managers.push_back(NewManager<RenderSettings>(ClassID(RenderSettings), ManagerContext::kRenderSettings));
        ScriptMapper* mapper = NewManager<ScriptMapper>(ClassID(ScriptMapper), ManagerContext::kScriptMapper);
        managers.push_back(mapper);
        RenderManager* render = NewManager<RenderManager>(ClassID(RenderManager), ManagerContext::kRenderManager);
        managers.push_back(render);
        render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f), nullptr);

        // Made and registered in the inline run too, so that both scenes hold the same set-up, and
        // before the drawn shader, so that the name is in the map whenever UsePass is resolved.
        Shader* vertexLit = NewShader(ShaderText("VertexLit", kBasePass));
        mapper->AddShader(*vertexLit, "VertexLit");
        objects.push_back(vertexLit);
        Shader* drawn = usePass ? NewShader(ShaderText("Borrowed", "  UsePass \"VertexLit/BASE\"\n")) : NewShader(ShaderText("Inline", kBasePass));
        objects.push_back(drawn);
        Halvo::Material* material = Halvo::Material::CreateMaterial(*drawn, 0);
        material->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f));
        objects.push_back(material);
        Mesh* cube = NewPrimitiveMesh(kCubeShape, "Cube");
        objects.push_back(cube);

        Halvo::GameObject& view = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        view.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 22.0f, -6.0f));
        // The angles are in radians: 1.3 is about 74 degrees downwards. From a height of 22 the
        // view's centre meets the ground some 6.1 units ahead, at z = 0.1, close to the middle of
        // the grid.
        view.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(1.3f, 0.0f, 0.0f)));
        gameObjects.push_back(&view);
        Halvo::GameObject& sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
        sun.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.9f, 0.5f, 0.0f)));
        sun.QueryComponent<Light>()->SetType(Light::kLightDirectional);
        gameObjects.push_back(&sun);
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            Halvo::GameObject& box = CreateGameObject("Box", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            // The row is an integer division made before the cast. Cube 0 lands at (-9.5, 0, -4.5)
            // and cube 199, in column 19 and row 9, at (9.5, 0, 4.5).
            box.QueryComponent<Transform>()->SetPosition(Vector3f(float(i % kColumns) - 9.5f, 0.0f, float(i / kColumns) - 4.5f));
            box.QueryComponent<Transform>()->SetLocalScale(Vector3f(0.6f, 0.6f, 0.6f));
            box.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(cube));
            box.QueryComponent<MeshRenderer>()->SetMaterial(PPtr<Halvo::Material>(material), 0);
            gameObjects.push_back(&box);
        }
        // Called once, after every cube is placed; nothing moves afterwards, so the frames do not
        // repeat it.
        Renderer::UpdateAllRenderers();
    }

    // Users go before what they use: the game objects, then the mesh, the material, the drawn
    // shader and "VertexLit", and the managers last.
    ~CubeField()
    {
        for (Halvo::GameObject* gameObject : gameObjects)
            DestroyObject(gameObject);
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObject(*it);
        DeleteManagers(managers);
    }
};

// The factory must be set before the device is initialized. The inner block ends the scene while
// the recording device is still in place; only then is the factory cleared and the device
// initialized anew.
void RunFrames(benchmark::State& state, bool usePass)
{
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    TestSeams::SetGfxDeviceFactory(&MakeDevice);
    InitializeGfxDevice();
    {
        CubeField field(usePass);
        // An untimed frame, so that work done only on the first draw stays out of the measurement.
        GetRenderManager()->RenderCameras();
        for (auto _ : state)
        {
            // Cleared before each frame, so the counters read after the loop are those of the last
            // frame alone and need no division by the iterations.
            recorder.Clear();
            GetRenderManager()->RenderCameras();
        }
        state.counters["draws/frame"] = double(recorder.CountOf("glDrawElements"));
        state.counters["calls/frame"] = double(recorder.Count());
    }
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}

void BM_200CubesPassInline(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_200CubesPassInline)->Unit(benchmark::kMicrosecond);

// The bound of 1.05 is not checked here; it is read off by comparing this run's time with the
// inline one's.
void BM_200CubesPassThroughUsePass(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_200CubesPassThroughUsePass)->Unit(benchmark::kMicrosecond);
}
