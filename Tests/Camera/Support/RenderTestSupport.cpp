/*
 * Sets up a device, scene and camera for each test and builds the shaders, materials, lights and
 * textures it draws with. A renderer made here is filed in the fixture's scene. When it is
 * rendered, it logs its name, subset and current lightmap, then draws the shared cube through
 * whatever pass is in force. Those passes hand their device state to a function supplied by the
 * test, with a lit colour pass as the usual choice. The draw logs, device factory and manager
 * slots outlive a single test, so set-up clears or fills them and tear-down puts them back in a
 * fixed order.
 */
#include "Tests/Camera/Support/RenderTestSupport.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/propertyinfo.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

namespace CameraTest
{
namespace
{
GfxDevice* CreateRenderTestDevice()
{
    return new GfxDevice();
}

// A pass whose device state comes from the test; it reads positions, normals and the first
// coordinates whatever it sets.
class HandMadeTestPass : public Varnix::Pass
{
public:
    // The light mode is used directly as an index into the name table, so it must be one of the
    // table's positions. Of the option bits, only soft vegetation is turned into a tag.
    explicit HandMadeTestPass(const TestPass& pass) : m_Apply(pass.apply)
    {
        GetTags()["LIGHTMODE"] = Varnix::kPassLightModeTypeNames[pass.lightMode];
        if (pass.requiredOptions & Varnix::kPassOptionSoftVegetation)
            GetTags()["REQUIREOPTIONS"] = Varnix::kPassRenderOptionNames[0];
    }
    bool ApplyPass() override
    {
        // The current pass is set before the test's function runs, so whatever that function
        // reaches already sees this pass. The material handed on may be null, which
        // ApplyLitColorPass allows for.
        Varnix::currentPass = this;
        return m_Apply(Halvo::s_CurrentMaterial);
    }
    bool IsPassSupported() override { return true; }
    void BuildDefaultChannels() override
    {
        // Starting from empty assigns keeps a second build from adding to the bindings of the
        // first.
        m_Channels = Varnix::ChannelAssigns();
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    }

protected:
    // A protected destructor keeps outside code from deleting a pass or placing one on the stack,
    // so NewShader creates them with new and hands them to the subshader.
    ~HandMadeTestPass() override {}

private:
    TestPassApply m_Apply;
};

// Writes the queue as an offset from a named one: 2450 becomes "Geometry+450" and 3100 becomes
// "Transparent+100".
std::string QueueTag(int queue)
{
    return queue >= 3000 ? "Transparent+" + std::to_string(queue - 3000) : "Geometry+" + std::to_string(queue - 2000);
}
}

bool ApplyLitColorPass(Halvo::Material* material)
{
    GfxDevice& device = GetGfxDevice();
    // Without a material the pass draws in white instead of reading a colour.
    const ColorRGBAf color = material != nullptr ? material->GetColor(Varnix::FastPropertyName("_Color")) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    const float diffuse[4] = {color.r, color.g, color.b, color.a};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device.SetDepthParams(kDepthWriteApp, kFuncLEqual);
    device.SetCulling(kCullBack);
    device.SetBlending(kBlendAppSrc, kBlendAppDst);
    device.SetAlphaTest(kFuncDisabled, 0.0f, false);
    device.SetColorMaterial(kColorMatDisabled);
    device.SetMaterial(diffuse, diffuse, black, black, 0.0f);
    device.SetLighting(true);
    device.DisableFog();
    // Textures left bound by an earlier draw would otherwise tint the result, so every unit is
    // emptied.
    for (int unit = 0; unit < gGraphicsCaps.maxTexUnits; ++unit)
        device.ClearTexture(unit);
    return true;
}

std::vector<std::string>& DrawnRenderers()
{
    // The list is made on the first call and lives as long as the process, which is why SetUp has
    // to clear it.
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
    // Both logs are written before the mesh is looked at, so a renderer without a mesh is still
    // noted and entry n of one list belongs to entry n of the other.
    DrawnRenderers().push_back(m_Name + " " + std::to_string(subset));
    DrawnLightmaps().push_back(Varnix::GetCurrentLightmapTexture());
    if (m_Mesh != nullptr)
        DrawUtil::DrawMeshRaw(*m_Mesh, subset);
}

TestPass Pass(int lightMode, int requiredOptions, TestPassApply apply)
{
    return TestPass{lightMode, requiredOptions, apply};
}

void SceneRenderFixture::SetUp()
{
    CameraFixture::SetUp();
    gGraphicsCaps.InitGLES();
    // The factory has to be in place before the device is initialised, or the device would not
    // come from CreateRenderTestDevice.
    TestSeams::SetGfxDeviceFactory(&CreateRenderTestDevice);
    // A failure here leaves SetUp at once, yet GoogleTest still runs TearDown, so the members set
    // further down may be null there.
    ASSERT_TRUE(InitializeGfxDevice());
    Varnix::InitVarnix();
    m_Scene.reset(new ScopedScene());
    Settings();
    if (GetQualitySettings() == nullptr)
    {
        // Settings are made only when the context has none; m_Quality otherwise stays null, which
        // tells TearDown to leave the existing ones alone.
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
    // Renderers go first because each leaves its scene on destruction, and the scene is released
    // further down.
    DestroyRenderers();
    // Pixel passes leave their light's keyword behind; the light tests start from none.
    Light::ClearCurrentLightKeyword();
    CameraFixture::TearDown();
    m_Scene.reset();
    if (m_Quality != nullptr)
    {
        // The slot is emptied before the object is destroyed, so the context never holds a pointer
        // to a dead manager.
        GetManagerContext().m_Managers[ManagerContext::kQualitySettings] = nullptr;
        DestroyObject(m_Quality);
    }
    if (LightmapSettings* lightmaps = GetLightmapSettings())
    {
        GetManagerContext().m_Managers[ManagerContext::kLightmapSettings] = nullptr;
        DestroyObject(lightmaps);
    }
    gGraphicsCaps.InitGLES();
    // The factory is withdrawn before the device is initialised again, so the next device is not
    // made by this fixture's function.
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}

Shader* SceneRenderFixture::NewShader(const std::string& name, std::initializer_list<TestPass> passes,
    const std::map<std::string, std::string>& tags, int queue)
{
    Shader* shader = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
    shader->SetName(name);
    Varnix::IntShader* runtime = new Varnix::IntShader();
    runtime->SetName(name);
    Varnix::ShaderState state;
    for (const auto& tag : tags)
        state.GetTags()[tag.first] = tag.second;
    // The queue is written after the caller's tags, so the parameter wins over a "QUEUE" entry
    // among them.
    state.GetTags()["QUEUE"] = QueueTag(queue);
    Varnix::SubShader* subShader = new Varnix::SubShader(state);
    for (const TestPass& pass : passes)
        subShader->AddPass(new HandMadeTestPass(pass));
    runtime->AddSubShader(subShader);
    Varnix::PropertyInfoSheet declared;
    declared.AddColorProperty(Varnix::FastPropertyName("_Color"), "Color", Vector4f(1, 1, 1, 1));
    runtime->MergeProperties(&declared, nullptr);
    runtime->Link();
    shader->SetRuntimeShader(runtime);
    return shader;
}

Halvo::Material* SceneRenderFixture::NewMaterial(const std::string& name, Shader* shader, int queue)
{
    Halvo::Material* material = Keep(static_cast<Halvo::Material*>(Object::Produce(ClassID(Material))));
    material->SetName(name);
    material->SetShader(shader);
    // Only -1 leaves the shader's queue in force; 0 and values such as -2 are set as custom
    // queues.
    if (queue >= 0 || queue < -1)
        material->SetCustomRenderQueue(queue);
    return material;
}

DrawingRenderer* SceneRenderFixture::NewRenderer(const std::string& name, const Vector3f& position, std::vector<Halvo::Material*> materials)
{
    // The extent is half the cube's size: at x = 2 the bounds run from 1.5 to 2.5. The fixture
    // owns the renderer, and the caller only borrows the pointer.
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
    // The light is attached to its game object after the transform is placed and the light reset;
    // type and intensity then change an attached light.
    gameObject.AddComponent(light);
    light->SetType(type);
    light->SetIntensity(intensity);
    return light;
}

LightmapSettings* SceneRenderFixture::NewLightmapSettings()
{
    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(Object::Produce(ClassID(LightmapSettings)));
    // TearDown finds the settings through this slot and destroys them, so a test must not destroy
    // them while they are still registered.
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
