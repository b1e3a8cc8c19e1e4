// What one script's GUI pass costs the frame before it draws anything: a new managed event over
// the engine's event, the begin of the pass, an empty OnGUI and the end of the pass, called by
// name as the engine's per-script GUI call makes them. Each figure is the time per event; a
// script that uses the layout pays for two such passes per event (the layout event first).
#include "Benchmarks/Support/QuietEngineStart.h"
#include "Benchmarks/Support/BenchmarkRuntime.h"
#include "Benchmarks/Support/LabelFont.h"
#include "Benchmarks/Support/RecordingDevice.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIStyle.h"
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
    SetGfxDevicePlatform(&MakeDevice, nullptr);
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
    SetGfxDevicePlatform(&MakeDevice, nullptr);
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

// The window layer's turn and the script's pass with the windows ended at its end, as the GUI
// manager runs them for a script that is the only one using the layout.
bool RunPassWithWindows(const GUIMethods& methods, MonoMethod* beginWindows, const InputEvent& event)
{
    MonoObject* exception = nullptr;
    MonoObject* windowEvent = CreateManagedEvent(event);
    int skin = 0;
    void* windows[] = {windowEvent, &skin};
    mono_runtime_invoke(beginWindows, nullptr, windows, &exception);
    MonoObject* managed = CreateManagedEvent(event);
    int instanceID = -102;
    bool layout = true, endLayout = true, endWindows = true;
    void* begin[] = {managed, &skin, &instanceID, &layout};
    mono_runtime_invoke(methods.beginGUI, nullptr, begin, &exception);
    if (exception == nullptr)
        mono_runtime_invoke(methods.onGUI, nullptr, nullptr, &exception);
    void* end[] = {&endLayout, &endWindows};
    mono_runtime_invoke(methods.endGUI, nullptr, end, exception == nullptr ? &exception : nullptr);
    return exception == nullptr;
}

// One frame of a script with a scroll view over 100 labels and two windows of 10 buttons each:
// the layout event and the repaint, each after the window layer's turn, the windows laid out and
// then drawn back to front at the end of the script's pass. Labels and buttons draw their text
// with a made-up font (the error style where the program has no built-in skin) on the recording
// backend, so the figure is the managed and native time of the frame's GUI.
void BM_ScrollViewAndTwoWindowsFrame(benchmark::State& state)
{
    static const GUIMethods methods = FindGUIMethods("ContainersGUI");
    MonoManager* manager = StartBenchmarkRuntime();
    MonoMethod* beginWindows = manager != nullptr ? manager->GetCommonClasses().beginWindows : nullptr;
    if (methods.beginGUI == nullptr || methods.endGUI == nullptr || methods.onGUI == nullptr || beginWindows == nullptr)
    {
        state.SkipWithError("the managed GUI pass or the window layer is missing");
        return;
    }
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    SetGfxDevicePlatform(&MakeDevice, nullptr);
    InitializeGfxDevice();
    Shader::GetDefault();
    Font* font = NewLabelFontWithGlyphs();
    GUIStyle::SetDefaultFont(font);

    InputEvent layout;
    layout.type = InputEvent::kLayout;
    layout.mousePosition = Vector2f(60.0f, 300.0f);
    InputEvent repaint = layout;
    repaint.type = InputEvent::kRepaint;
    // The first frame lays the texts out into the cache; a frame that throws would be timed as a cheap one.
    if (!RunPassWithWindows(methods, beginWindows, layout) || !RunPassWithWindows(methods, beginWindows, repaint))
        state.SkipWithError("the script's OnGUI or the window layer throws");
    recorder.Clear();
    RunPassWithWindows(methods, beginWindows, layout);
    RunPassWithWindows(methods, beginWindows, repaint);
    // What a frame draws, to show that the texts are drawn.
    state.counters["draws"] = double(recorder.CountOf("glDrawElements") + recorder.CountOf("glDrawArrays"));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RunPassWithWindows(methods, beginWindows, layout));
        benchmark::DoNotOptimize(RunPassWithWindows(methods, beginWindows, repaint));
        recorder.Clear();
    }
    GUIStyle::SetDefaultFont(nullptr);
    TextMeshGenerator2::Flush();
    SetGfxDevicePlatform(nullptr, nullptr);
    InitializeGfxDevice();
    state.SetLabel("layout and repaint");
}
BENCHMARK(BM_ScrollViewAndTwoWindowsFrame)->Unit(benchmark::kMicrosecond);

// A text area of 2,000 characters holding the keyboard, its cursor in the middle: the pass of one
// key event (0: control and the right arrow, a word move; 1: a typed character, inserted) and the
// repaint that follows it (2), on the recording backend with a made-up font. The figure is the
// time per event.
void BM_TextAreaKeyEvent(benchmark::State& state)
{
    static const GUIMethods methods = FindGUIMethods("TextAreaGUI");
    MonoManager* manager = StartBenchmarkRuntime();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClassWithAssemblyIdentifier("TextAreaGUI", "", kBenchmarkScripts) : nullptr;
    MonoClassField* fontField = klass != nullptr ? mono_class_get_field_from_name(klass, "font") : nullptr;
    if (methods.beginGUI == nullptr || methods.endGUI == nullptr || methods.onGUI == nullptr || fontField == nullptr)
    {
        state.SkipWithError("the managed GUI pass or the text area script is missing");
        return;
    }
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    SetGfxDevicePlatform(&MakeDevice, nullptr);
    InitializeGfxDevice();
    Shader::GetDefault();
    static Font* font = NewLabelFontWithGlyphs();
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), fontField, ObjectToMonoObjectImpl(font));

    // A press in the area gives it the keyboard.
    InputEvent press;
    press.type = InputEvent::kMouseDown;
    press.mousePosition = Vector2f(100.0f, 100.0f);
    press.mouseCount = 1;
    InputEvent release = press;
    release.type = InputEvent::kMouseUp;
    InputEvent event;
    if (state.range(0) == 0)
        MakeKeyEvent(event, true, 275, kModifierControl);
    else if (state.range(0) == 1)
        MakeCharacterEvent(event, 'x');
    else
        event.type = InputEvent::kRepaint;
    event.mousePosition = press.mousePosition;
    const bool pressed = RunPass(methods, press, false);
    RunPass(methods, release, false);
    // A key the area does not take, or a repaint that throws, would be timed as a cheap pass.
    if (!pressed || (state.range(0) != 2 && !RunPass(methods, event, false)))
        state.SkipWithError("the text area does not take the press or the key");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RunPass(methods, event, false));
        recorder.Clear();
    }
    TextMeshGenerator2::Flush();
    SetGfxDevicePlatform(nullptr, nullptr);
    InitializeGfxDevice();
    const char* const kLabels[] = {"word move", "typed character", "repaint"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_TextAreaKeyEvent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
} // namespace
