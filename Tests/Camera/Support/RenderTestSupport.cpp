#include "Tests/Camera/Support/RenderTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Varnix.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

namespace CameraTest
{
namespace
{
GfxDevice* CreateRenderTestDevice()
{
    return new GfxDevice();
}
}

std::vector<std::string>& DrawnRenderers()
{
    static std::vector<std::string> drawn;
    return drawn;
}

std::vector<unsigned>& DrawnLightmaps()
{
    static std::vector<unsigned> drawn;
    return drawn;
}

DrawingRenderer::DrawingRenderer(const std::string& name, const AABB& bounds, Mesh* mesh)
    : RecordingRenderer(name, bounds)
    , m_Mesh(mesh)
{
}

void DrawingRenderer::Render(int subset)
{
    DrawnRenderers().push_back(m_Name + " " + std::to_string(subset));
    DrawnLightmaps().push_back(Varnix::GetCurrentLightmapTexture());
    if (m_Mesh != nullptr)
        DrawUtil::DrawMeshRaw(*m_Mesh, subset);
}

Shader::PlaceholderPass Pass(int lightMode, int requiredOptions)
{
    Shader::PlaceholderPass pass = Shader::MakeDefaultSubShader().passes[0];
    pass.options = requiredOptions | (lightMode << 16) | (7 << 24);
    return pass;
}

void SceneRenderFixture::SetUp()
{
    CameraFixture::SetUp();
    gGraphicsCaps.InitGLES();
    SetGfxDevicePlatform(&CreateRenderTestDevice, nullptr);
    ASSERT_TRUE(InitializeGfxDevice());
    Varnix::InitVarnix();
    m_Scene.reset(new ScopedScene());
    Settings();
    if (GetQualitySettings() == nullptr)
    {
        m_Quality = static_cast<QualitySettings*>(Object::Produce(ClassID(QualitySettings)));
        m_Quality->Reset();
        GetManagerContext().m_Managers[ManagerContext::kQualitySettings] = m_Quality;
    }
    m_Camera = NewCamera("Main");
    m_Cube = Keep(NewPrimitiveMesh(kCubeShape, "Cube"));
    DrawnRenderers().clear();
    DrawnLightmaps().clear();
}

void SceneRenderFixture::TearDown()
{
    DestroyRenderers();
    // Pixel passes leave their light's keyword behind; the light tests start from none.
    Light::ClearCurrentLightKeyword();
    CameraFixture::TearDown();
    m_Scene.reset();
    if (m_Quality != nullptr)
    {
        GetManagerContext().m_Managers[ManagerContext::kQualitySettings] = nullptr;
        DestroyObject(m_Quality);
    }
    if (LightmapSettings* lightmaps = GetLightmapSettings())
    {
        GetManagerContext().m_Managers[ManagerContext::kLightmapSettings] = nullptr;
        DestroyObject(lightmaps);
    }
    gGraphicsCaps.InitGLES();
    SetGfxDevicePlatform(nullptr, nullptr);
    InitializeGfxDevice();
}

Shader* SceneRenderFixture::NewShader(const std::string& name, std::initializer_list<Shader::PlaceholderPass> passes,
    const std::map<std::string, std::string>& tags, int queue)
{
    Shader* shader = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
    shader->SetName(name);
    Shader::PlaceholderSubShader subShader = Shader::MakeDefaultSubShader();
    subShader.passes.assign(passes.begin(), passes.end());
    subShader.tags = tags;
    shader->SetPlaceholderSubShaders({subShader}, queue);
    return shader;
}

Halvo::Material* SceneRenderFixture::NewMaterial(const std::string& name, Shader* shader, int queue)
{
    Halvo::Material* material = Keep(static_cast<Halvo::Material*>(Object::Produce(ClassID(Material))));
    material->SetName(name);
    material->SetShader(shader);
    if (queue >= 0 || queue < -1)
        material->SetCustomRenderQueue(queue);
    return material;
}

DrawingRenderer* SceneRenderFixture::NewRenderer(const std::string& name, const Vector3f& position, std::vector<Halvo::Material*> materials)
{
    m_Renderers.emplace_back(new DrawingRenderer(name, AABB(position, Vector3f(0.5f, 0.5f, 0.5f)), m_Cube));
    DrawingRenderer* renderer = m_Renderers.back().get();
    for (Halvo::Material* material : materials)
        renderer->m_Materials.push_back(material);
    renderer->AddToScene();
    return renderer;
}

void SceneRenderFixture::DestroyRenderers()
{
    if (m_Camera != nullptr && Object::IDToPointer(m_Camera->GetInstanceID()) == m_Camera)
        m_Camera->GetCuller().Flush();
    m_Renderers.clear();
}

Light* SceneRenderFixture::NewLight(const std::string& name, int type, const Quaternionf& rotation, float intensity, const Vector3f& position)
{
    Halvo::GameObject& gameObject = NewGameObject(name);
    Transform* transform = gameObject.QueryComponent<Transform>();
    transform->SetPosition(position);
    transform->SetRotation(rotation);
    Light* light = static_cast<Light*>(Object::Produce(ClassID(Light)));
    light->Reset();
    gameObject.AddComponent(light);
    light->SetType(type);
    light->SetIntensity(intensity);
    return light;
}

LightmapSettings* SceneRenderFixture::NewLightmapSettings()
{
    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(Object::Produce(ClassID(LightmapSettings)));
    GetManagerContext().m_Managers[ManagerContext::kLightmapSettings] = lightmaps;
    return lightmaps;
}

Texture2D* SceneRenderFixture::NewTexture(int size)
{
    Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    texture->Reset();
    texture->InitTexture(size, size, kTexFormatRGBA32, false, 1);
    return texture;
}
}
