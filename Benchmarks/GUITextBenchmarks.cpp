// GUI texts and text meshes. A frame of 20 GUI texts of 32 characters, each laid out anew and
// written into the device's dynamic vertex buffer as every draw does (nothing is cached), drawn
// on the recording backend, which counts GL calls instead of making them, so the figure is the
// engine's own time (target: under 150 us a frame); frames of 100 to 10,000 such texts, whose
// cost a text must not grow with their number; and the rebuild of a 200-character text mesh's
// mesh.
#include "Benchmarks/Support/EngineSetUp.h"
#include "Benchmarks/Support/LabelFont.h"
#include "Benchmarks/Support/PerItemCost.h"
#include "Benchmarks/Support/RecordingDevice.h"
#include "External/varnix/Library/Varnix.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
const char* const kLabelShader =
    "Shader \"Labels\" {\n"
    " Properties { _MainTex (\"Glyphs\", 2D) = \"white\" {} _Color (\"Text Colour\", Color) = (1,1,1,1) }\n"
    " SubShader {\n"
    "  Lighting Off Cull Off ZWrite Off Fog { Mode Off } Blend SrcAlpha OneMinusSrcAlpha\n"
    "  Pass { Color [_Color] SetTexture [_MainTex] { combine primary, primary * texture } }\n"
    " }\n"
    "}\n";

// The label font with its glyph texture and a material drawing it.
Font* NewDrawnLabelFont(std::vector<Object*>& made)
{
    Font* font = NewLabelFontWithGlyphs();
    Texture2D* glyphs = static_cast<Texture2D*>(font->GetTexture());
    Halvo::Material* material = Halvo::Material::CreateMaterial(kLabelShader, 13);
    material->SetTexture(Varnix::FastPropertyName("_MainTex"), glyphs);
    font->SetMaterial(material);
    made.push_back(font);
    made.push_back(glyphs);
    made.push_back(material);
    made.push_back(material->GetShader());
    return font;
}

// 32 characters of the label font's printable ASCII, different for each text.
std::string Label(int i)
{
    std::string text;
    for (int c = 0; c < 32; ++c)
        text += char(33 + (i * 7 + c * 3) % 94);
    return text;
}

// A frame's GUI texts of 32 characters on the recording backend, with the camera they draw for;
// all of it goes with the scope.
class GUITextScene
{
public:
    explicit GUITextScene(int count)
    {
        SetUpEngineClassesAndMessages();
        gGraphicsCaps.InitGLES();
        m_Recorder.SetCountOnly(true);
        TestSeams::SetGfxDeviceFactory(&MakeDevice);
        InitializeGfxDevice();
        Varnix::InitVarnix();
        m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
        GetManagerContext().m_Managers[ManagerContext::kRenderManager] = m_Render;
        m_Render->SetWindowRect(Rectf(0, 0, 320, 480), nullptr);
        m_Camera = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Render->SetCurrentCamera(m_Camera->QueryComponent<Camera>());

        Font* font = NewDrawnLabelFont(m_Made);
        for (int i = 0; i < count; ++i)
        {
            Halvo::GameObject& gameObject = CreateGameObject("Text", "Transform", "GUIText", nullptr);
            gameObject.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.05f, 1.0f - 0.05f * float(i % 20), 0));
            GUIText* text = gameObject.QueryComponent<GUIText>();
            text->SetFont(font);
            text->SetText(Label(i));
            m_Texts.push_back(text);
            m_Objects.push_back(&gameObject);
        }
    }
    ~GUITextScene()
    {
        for (Halvo::GameObject* gameObject : m_Objects)
            DestroyObject(gameObject);
        DestroyObject(m_Camera);
        for (Object* object : m_Made)
            DestroyObject(object);
        GetManagerContext().m_Managers[ManagerContext::kRenderManager] = nullptr;
        DestroyObject(m_Render);
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
    }
    GUITextScene(const GUITextScene&) = delete;
    GUITextScene& operator=(const GUITextScene&) = delete;

    // Every text drawn, then the frame presented. True: every text made its draw.
    bool Frame()
    {
        for (GUIText* text : m_Texts)
            text->RenderGUIElement(nullptr, std::string());
        GetGfxDevice().PresentFrame();
        m_Draws = int(m_Recorder.CountOf("glDrawElements"));
        m_Recorder.Clear();
        return m_Draws == int(m_Texts.size());
    }
    int Draws() const { return m_Draws; }

private:
    GLESRecorder m_Recorder;
    RenderManager* m_Render = nullptr;
    Halvo::GameObject* m_Camera = nullptr;
    std::vector<Object*> m_Made;
    std::vector<GUIText*> m_Texts;
    std::vector<Halvo::GameObject*> m_Objects;
    int m_Draws = 0;
};

void BM_TwentyGUITextsAFrame(benchmark::State& state)
{
    GUITextScene scene(20);
    for (auto _ : state)
        scene.Frame();
    // Each text is one draw: none may have been skipped.
    state.counters["draws/frame"] = scene.Draws();
    state.counters["texts/frame"] = 20;
    state.counters["characters/text"] = 32;
}
BENCHMARK(BM_TwentyGUITextsAFrame)->Unit(benchmark::kMicrosecond);

// The argument's number of GUI texts drawn in one frame, each laid out anew and written into its
// own chunk of the device's dynamic buffer: a text drawn among 10,000 may cost at most 1.2 times
// one drawn among 100.
void BM_GUITextsInAFrame(benchmark::State& state)
{
    static double firstRow = 0.0;
    const int count = int(state.range(0));
    GUITextScene scene(count);
    // The first frames fill the buffer's free blocks.
    for (int i = 0; i < 3; ++i)
        scene.Frame();
    RunListFrames(state, scene, count, count == 100, firstRow);
    state.counters["draws/frame"] = scene.Draws();
}
BENCHMARK(BM_GUITextsInAFrame)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One rebuild of a text mesh's mesh for a text of 200 characters in five lines, centred.
void BM_RebuildTextMeshOf200Characters(benchmark::State& state)
{
    SetUpEngineClassesAndMessages();
    Font* font = NewLabelFont();
    Halvo::GameObject& gameObject = CreateGameObject("Sign", "Transform", "TextMesh", nullptr);
    TextMesh* textMesh = gameObject.QueryComponent<TextMesh>();
    textMesh->SetFont(font);
    textMesh->SetAnchor(4);
    textMesh->SetAlignment(1);
    std::string text;
    for (int line = 0; line < 5; ++line)
        text += Label(line) + Label(line + 5).substr(0, line == 4 ? 8 : 7) + (line < 4 ? "\n" : "");
    textMesh->SetText(text);
    for (auto _ : state)
        textMesh->ApplyToMesh();
    state.counters["characters"] = double(text.size());

    DestroyObject(&gameObject);
    DestroyObject(font);
}
BENCHMARK(BM_RebuildTextMeshOf200Characters)->Unit(benchmark::kMicrosecond);
}
