// What one script's GUI pass costs the frame before it draws anything: a new managed event over
// the engine's event, the begin of the pass, an empty OnGUI and the end of the pass, called by
// name as the engine's per-script GUI call makes them. Each figure is the time per event; a
// script that uses the layout pays for two such passes per event (the layout event first).
#include "Benchmarks/Support/QuietEngineStart.h"
#include "Benchmarks/Support/BenchmarkRuntime.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
struct GUIMethods
{
    MonoMethod* beginGUI = nullptr;
    MonoMethod* endGUI = nullptr;
    MonoMethod* onGUI = nullptr;
};

GUIMethods FindGUIMethods(const char* scriptClass)
{
    GUIMethods methods;
    MonoManager* manager = StartBenchmarkRuntime();
    if (manager == nullptr)
        return methods;
    methods.beginGUI = manager->GetCommonClasses().beginGUI;
    methods.endGUI = manager->GetCommonClasses().endGUI;
    MonoClass* klass = manager->GetMonoClassWithAssemblyIdentifier(scriptClass, "", kBenchmarkScripts);
    if (klass != nullptr)
        methods.onGUI = mono_class_get_method_from_name(klass, "OnGUI", 0);
    return methods;
}

const GUIMethods& GetGUIMethods()
{
    static const GUIMethods methods = FindGUIMethods("EmptyGUI");
    return methods;
}

GfxDevice* MakeRecordingDevice()
{
    return new GfxDevice();
}

bool RunPass(const GUIMethods& methods, const InputEvent& event, bool layout)
{
    MonoObject* managed = CreateManagedEvent(event);
    int skin = 0, instanceID = -100;
    bool endLayout = layout, windows = false;
    MonoObject* exception = nullptr;
    void* begin[] = {managed, &skin, &instanceID, &layout};
    mono_runtime_invoke(methods.beginGUI, nullptr, begin, &exception);
    mono_runtime_invoke(methods.onGUI, nullptr, nullptr, &exception);
    void* end[] = {&endLayout, &windows};
    mono_runtime_invoke(methods.endGUI, nullptr, end, &exception);
    return exception == nullptr && GetManagedEventRecord(managed)->type == InputEvent::kUsed;
}

// Arguments: whether the script uses the layout (a layout pass before the event's), and whether
// the event is a repaint (which sets the viewport on the recording device) or a touch's mouse move.
void BM_EmptyOnGUIPassPerEvent(benchmark::State& state)
{
    const GUIMethods& methods = GetGUIMethods();
    if (methods.beginGUI == nullptr || methods.endGUI == nullptr || methods.onGUI == nullptr)
    {
        state.SkipWithError("the managed GUI pass is missing");
        return;
    }
    const bool layout = state.range(0) != 0;
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    SetGfxDevicePlatform(&MakeRecordingDevice, nullptr);
    InitializeGfxDevice();
    InputEvent event;
    event.type = state.range(1) != 0 ? InputEvent::kRepaint : InputEvent::kMouseMove;
    InputEvent layoutEvent;
    layoutEvent.type = InputEvent::kLayout;
    for (auto _ : state)
    {
        if (layout)
            benchmark::DoNotOptimize(RunPass(methods, layoutEvent, true));
        benchmark::DoNotOptimize(RunPass(methods, event, layout));
        recorder.Clear();
    }
    SetGfxDevicePlatform(nullptr, nullptr);
    InitializeGfxDevice();
    state.SetLabel(std::string(layout ? "layout and " : "no layout, ") + (state.range(1) != 0 ? "repaint" : "mouse move"));
}
BENCHMARK(BM_EmptyOnGUIPassPerEvent)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// The menu's background picture, handed to its script once.
bool GiveMenuItsBackground()
{
    static Texture2D* background = nullptr;
    if (background != nullptr)
        return true;
    MonoManager* manager = StartBenchmarkRuntime();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClassWithAssemblyIdentifier("MenuGUI", "", kBenchmarkScripts) : nullptr;
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "background") : nullptr;
    if (field == nullptr)
        return false;
    background = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    background->Reset();
    background->InitTexture(64, 64, kTexFormatRGBA32, false, 1);
    background->UpdateImageData();
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), field, ObjectToMonoObjectImpl(background));
    return true;
}

// The menu's pass without layout: the background drawn stretched over the screen and two
// buttons drawn with the skin (the error style where the program has no built-in skin) on the
// recording device. The mouse move runs the managed side alone; the repaint adds the native
// texture and style drawing. The frame's cost is one repaint plus one pass per touch event.
void BM_MenuOnGUIPassPerEvent(benchmark::State& state)
{
    static const GUIMethods methods = FindGUIMethods("MenuGUI");
    if (methods.beginGUI == nullptr || methods.endGUI == nullptr || methods.onGUI == nullptr)
    {
        state.SkipWithError("the managed GUI pass is missing");
        return;
    }
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    SetGfxDevicePlatform(&MakeRecordingDevice, nullptr);
    InitializeGfxDevice();
    // The texture materials are made from shader text.
    Shader::GetDefault();
    if (!GiveMenuItsBackground())
    {
        state.SkipWithError("the menu script has no background field");
        SetGfxDevicePlatform(nullptr, nullptr);
        InitializeGfxDevice();
        return;
    }
    InputEvent event;
    event.type = state.range(0) != 0 ? InputEvent::kRepaint : InputEvent::kMouseMove;
    event.mousePosition = Vector2f(100.0f, 320.0f);
    // A pass that throws would be timed as a cheap one.
    {
        MonoObject* exception = nullptr;
        MonoObject* managed = CreateManagedEvent(event);
        int skin = 0, instanceID = -101;
        bool layout = false, windows = false;
        void* begin[] = {managed, &skin, &instanceID, &layout};
        mono_runtime_invoke(methods.beginGUI, nullptr, begin, &exception);
        if (exception == nullptr)
            mono_runtime_invoke(methods.onGUI, nullptr, nullptr, &exception);
        void* end[] = {&layout, &windows};
        mono_runtime_invoke(methods.endGUI, nullptr, end, nullptr);
        if (exception != nullptr)
        {
            state.SkipWithError("the menu's OnGUI throws");
            SetGfxDevicePlatform(nullptr, nullptr);
            InitializeGfxDevice();
            return;
        }
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RunPass(methods, event, false));
        recorder.Clear();
    }
    SetGfxDevicePlatform(nullptr, nullptr);
    InitializeGfxDevice();
    state.SetLabel(state.range(0) != 0 ? "repaint" : "mouse move");
}
BENCHMARK(BM_MenuOnGUIPassPerEvent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
