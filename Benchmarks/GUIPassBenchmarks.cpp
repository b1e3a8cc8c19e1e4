// What one script's GUI pass costs the frame before it draws anything: a new managed event over
// the engine's event, the begin of the pass, an empty OnGUI and the end of the pass, called by
// name as the engine's per-script GUI call makes them. Each figure is the time per event; a
// script that uses the layout pays for two such passes per event (the layout event first).
// Further: the menu's and the containers' passes, a text area's keys, long texts (a 1 MB label, a
// field of 100,000 characters), a window of 100 and 1,000 buttons, recorded and on Mesa, and whole
// frames of a window's scroll view of 100 to 10,000 buttons, whose cost a button must not grow.
#include "Benchmarks/Support/QuietEngineStart.h"
#include "Benchmarks/Support/BenchmarkRuntime.h"
#include "Benchmarks/Support/LabelFont.h"
#include "Benchmarks/Support/PerItemCost.h"
#include "Benchmarks/Support/RecordingDevice.h"
#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "PlatformDependent/LinuxPlayer/HostGLInstalls.h"
#include "PlatformDependent/LinuxPlayer/WindowSurface.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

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

// One pass; true when the event was used. With threw, says whether the pass threw.
bool RunPass(const GUIMethods& methods, const InputEvent& event, bool layout, bool* threw = nullptr)
{
    MonoObject* managed = CreateManagedEvent(event);
    int skin = 0, instanceID = -100;
    bool endLayout = layout, windows = false;
    // Each call's own: a later call that returns clears what an earlier one threw.
    MonoObject* exceptions[3] = {nullptr, nullptr, nullptr};
    void* begin[] = {managed, &skin, &instanceID, &layout};
    mono_runtime_invoke(methods.beginGUI, nullptr, begin, &exceptions[0]);
    mono_runtime_invoke(methods.onGUI, nullptr, nullptr, &exceptions[1]);
    void* end[] = {&endLayout, &windows};
    mono_runtime_invoke(methods.endGUI, nullptr, end, &exceptions[2]);
    const bool thrown = exceptions[0] != nullptr || exceptions[1] != nullptr || exceptions[2] != nullptr;
    if (threw != nullptr)
        *threw = thrown;
    return !thrown && GetManagedEventRecord(managed)->type == InputEvent::kUsed;
}

// The device a drawing benchmark draws its GUI on: the recording backend counting calls, or the
// GL context current now (Mesa's); with the default shader the GUI's materials are made from. The
// device and the text layouts made on it go with the scope.
class GUIBenchmarkDevice
{
public:
    explicit GUIBenchmarkDevice(bool recording)
    {
        gGraphicsCaps.InitGLES();
        if (recording)
        {
            m_Recorder.reset(new GLESRecorder());
            m_Recorder->SetCountOnly(true);
        }
        TestSeams::SetGfxDeviceFactory(&MakeDevice);
        InitializeGfxDevice();
        Shader::GetDefault();
    }
    ~GUIBenchmarkDevice()
    {
        TextMeshGenerator2::Flush();
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
    }
    GUIBenchmarkDevice(const GUIBenchmarkDevice&) = delete;
    GUIBenchmarkDevice& operator=(const GUIBenchmarkDevice&) = delete;

    // Recorded calls of that name since the last Clear; 0 on a real context.
    int CountOf(const char* call) const { return m_Recorder != nullptr ? int(m_Recorder->CountOf(call)) : 0; }
    void Clear()
    {
        if (m_Recorder != nullptr)
            m_Recorder->Clear();
    }

private:
    std::unique_ptr<GLESRecorder> m_Recorder;
};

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
    TestSeams::SetGfxDeviceFactory(&MakeDevice);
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
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
    state.SetLabel(std::string(layout ? "layout and " : "no layout, ") + (state.range(1) != 0 ? "repaint" : "mouse move"));
}
BENCHMARK(BM_EmptyOnGUIPassPerEvent)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// A skin made as the player makes its built-in one, a script object of the engine's GUISkin
// class, with the default styles and settings; for the scripts whose text fields draw a cursor.
MonoObject* BenchmarkSkin()
{
    static MonoBehaviour* skin = nullptr;
    if (skin != nullptr)
        return skin->GetInstance();
    MonoManager* manager = StartBenchmarkRuntime();
    if (manager == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->Init("", 0, "GUISkin", kEngineAssemblyIdentifier, false);
    script->SetName("GUISkin");
    script->Rebuild(manager->GetMonoClassWithAssemblyIdentifier("GUISkin", script->GetNameSpace(), kEngineAssemblyIdentifier),
        mono_domain_get(), manager);
    skin = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    skin->Reset();
    skin->SetScript(PPtr<MonoScript>(script), nullptr);
    return skin->GetInstance();
}

// Hands the skin to the script class's static "skin"; false when either is missing. A focused
// field's cursor blinks by the real time, which the time manager keeps: one is put in its slot.
bool GiveSkin(MonoClass* klass)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "skin") : nullptr;
    MonoObject* skin = BenchmarkSkin();
    if (field == nullptr || skin == nullptr)
        return false;
    if (GetTimeManager() == nullptr)
    {
        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->ResetTime();
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = time;
    }
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), field, skin);
    return true;
}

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
    GUIBenchmarkDevice device(true);
    if (!GiveMenuItsBackground())
    {
        state.SkipWithError("the menu script has no background field");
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
            return;
        }
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RunPass(methods, event, false));
        device.Clear();
    }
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
    GUIBenchmarkDevice device(true);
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
    device.Clear();
    RunPassWithWindows(methods, beginWindows, layout);
    RunPassWithWindows(methods, beginWindows, repaint);
    // What a frame draws, to show that the texts are drawn.
    state.counters["draws"] = double(device.CountOf("glDrawElements") + device.CountOf("glDrawArrays"));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RunPassWithWindows(methods, beginWindows, layout));
        benchmark::DoNotOptimize(RunPassWithWindows(methods, beginWindows, repaint));
        device.Clear();
    }
    GUIStyle::SetDefaultFont(nullptr);
    state.SetLabel("layout and repaint");
}
BENCHMARK(BM_ScrollViewAndTwoWindowsFrame)->Unit(benchmark::kMicrosecond);

// A press and a release at the point, which give the text control under it the keyboard; whether
// the press was taken.
bool PressAndRelease(const GUIMethods& methods, const Vector2f& point)
{
    InputEvent press;
    press.type = InputEvent::kMouseDown;
    press.mousePosition = point;
    press.mouseCount = 1;
    InputEvent release = press;
    release.type = InputEvent::kMouseUp;
    const bool pressed = RunPass(methods, press, false);
    RunPass(methods, release, false);
    return pressed;
}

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
    if (methods.beginGUI == nullptr || methods.endGUI == nullptr || methods.onGUI == nullptr || fontField == nullptr || !GiveSkin(klass))
    {
        state.SkipWithError("the managed GUI pass, the text area script or its skin is missing");
        return;
    }
    GUIBenchmarkDevice device(true);
    static Font* font = NewLabelFontWithGlyphs();
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), fontField, ObjectToMonoObjectImpl(font));

    const Vector2f point(100.0f, 100.0f);
    InputEvent event;
    if (state.range(0) == 0)
        MakeKeyEvent(event, true, 275, kModifierControl);
    else if (state.range(0) == 1)
        MakeCharacterEvent(event, 'x');
    else
        event.type = InputEvent::kRepaint;
    event.mousePosition = point;
    const bool pressed = PressAndRelease(methods, point);
    // A key the area does not take, or a repaint that throws, would be timed as a cheap pass.
    bool threw = false;
    const bool taken = RunPass(methods, event, false, &threw);
    if (!pressed || threw || (state.range(0) != 2 && !taken))
        state.SkipWithError("the text area does not take the press or the key, or its repaint throws");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RunPass(methods, event, false));
        device.Clear();
    }
    const char* const kLabels[] = {"word move", "typed character", "repaint"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_TextAreaKeyEvent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The long texts' script, its font set and the GUI it draws chosen; false when it is missing.
bool PrepareLongTextGUI(const GUIMethods& methods, bool field, bool typeAtStart = false)
{
    MonoManager* manager = StartBenchmarkRuntime();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClassWithAssemblyIdentifier("LongTextGUI", "", kBenchmarkScripts) : nullptr;
    MonoClassField* fontField = klass != nullptr ? mono_class_get_field_from_name(klass, "font") : nullptr;
    MonoClassField* fieldField = klass != nullptr ? mono_class_get_field_from_name(klass, "field") : nullptr;
    if (methods.beginGUI == nullptr || methods.endGUI == nullptr || methods.onGUI == nullptr || fontField == nullptr || fieldField == nullptr ||
        !GiveSkin(klass))
        return false;
    static Font* font = NewLabelFontWithGlyphs();
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    mono_field_static_set_value(vtable, fontField, ObjectToMonoObjectImpl(font));
    MonoClassField* startField = mono_class_get_field_from_name(klass, "typeAtStart");
    if (startField == nullptr)
        return false;
    MonoBoolean value = field ? 1 : 0;
    mono_field_static_set_value(vtable, fieldField, &value);
    MonoBoolean atStart = typeAtStart ? 1 : 0;
    mono_field_static_set_value(vtable, startField, &atStart);
    return true;
}

// The first repaint of a label of 1 MB (2^20 characters, wrapped in 300 pixels), its layout not
// yet in the cache, on the recording backend with a made-up font. Target: under 20 ms.
void BM_FirstRepaintOfA1MBLabel(benchmark::State& state)
{
    static const GUIMethods methods = FindGUIMethods("LongTextGUI");
    if (!PrepareLongTextGUI(methods, false))
    {
        state.SkipWithError("the managed GUI pass or the long text script is missing");
        return;
    }
    GUIBenchmarkDevice device(true);
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    // A repaint that throws would be timed as a cheap one.
    bool threw = false;
    RunPass(methods, repaint, false, &threw);
    if (threw || device.CountOf("glDrawElements") == 0)
        state.SkipWithError("the label's repaint throws or draws nothing");
    state.counters["draws"] = double(device.CountOf("glDrawElements"));
    for (auto _ : state)
    {
        state.PauseTiming();
        TextMeshGenerator2::Flush();
        device.Clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunPass(methods, repaint, false));
    }
}
BENCHMARK(BM_FirstRepaintOfA1MBLabel)->Unit(benchmark::kMillisecond);

// A character typed into a single-line field of 100,000 characters that holds the keyboard, the
// text new to the layout cache each time: at its end, the key's pass (0) and the key's pass with
// the repaint that shows it (1); at its start, where the drawn part changes, the key's pass with
// the repaint (2). Each key ends its frame as the player does (unused layouts dropped, the frame
// presented). On the recording backend with a made-up font. Target: under 2 ms a key.
void BM_KeyIntoA100000CharacterField(benchmark::State& state)
{
    static const GUIMethods methods = FindGUIMethods("LongTextGUI");
    if (!PrepareLongTextGUI(methods, true, state.range(0) == 2))
    {
        state.SkipWithError("the managed GUI pass or the long text script is missing");
        return;
    }
    GUIBenchmarkDevice device(true);

    const Vector2f point(100.0f, 20.0f);
    InputEvent key;
    MakeCharacterEvent(key, 'x');
    key.mousePosition = point;
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    repaint.mousePosition = point;
    const bool withRepaint = state.range(0) != 0;
    const bool pressed = PressAndRelease(methods, point);
    // A key the field does not take, or a repaint that throws, would be timed as a cheap pass.
    bool threw = false;
    const bool typed = RunPass(methods, key, false);
    RunPass(methods, repaint, false, &threw);
    if (!pressed || !typed || threw)
        state.SkipWithError("the field does not take the press or the key, or its repaint throws");
    int taken = 0;
    for (auto _ : state)
    {
        taken += RunPass(methods, key, false);
        if (withRepaint)
            RunPass(methods, repaint, false);
        // The frame ends as the player's does: layouts unused for a few frames go, and the
        // frame's drawing memory is given back.
        GetTimeManager()->Update();
        TextMeshGenerator2::GarbageCollect();
        GetGfxDevice().PresentFrame();
        device.Clear();
    }
    // Every key must have been typed, or cheap passes were timed.
    state.counters["keys taken"] = double(taken) / double(std::max<int64_t>(state.iterations(), 1));
    const char* const kLabels[] = {"key at the end", "key at the end and repaint", "key at the start and repaint"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_KeyIntoA100000CharacterField)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor under a key typed at the start of that field: the managed runtime making the edited
// string of 100,000 characters, as the field's editor does, with no GUI pass around it. The key's
// figure less this one is what the engine spends on it.
void BM_InsertIntoA100000CharacterString(benchmark::State& state)
{
    MonoManager* manager = StartBenchmarkRuntime();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClassWithAssemblyIdentifier("LongTextGUI", "", kBenchmarkScripts) : nullptr;
    MonoMethod* insert = klass != nullptr ? mono_class_get_method_from_name(klass, "InsertAtStart", 0) : nullptr;
    if (insert == nullptr)
    {
        state.SkipWithError("the long text script or its insert is missing");
        return;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(insert, nullptr, nullptr, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("the insert threw");
            break;
        }
    }
}
BENCHMARK(BM_InsertIntoA100000CharacterString)->Unit(benchmark::kMillisecond);

// The buttons' script with its font and button picture handed over; null when it is missing.
MonoClass* PrepareButtonsGUI()
{
    MonoManager* manager = StartBenchmarkRuntime();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClassWithAssemblyIdentifier("ButtonsGUI", "", kBenchmarkScripts) : nullptr;
    MonoClassField* fontField = klass != nullptr ? mono_class_get_field_from_name(klass, "font") : nullptr;
    MonoClassField* pictureField = klass != nullptr ? mono_class_get_field_from_name(klass, "picture") : nullptr;
    if (fontField == nullptr || pictureField == nullptr || mono_class_get_field_from_name(klass, "count") == nullptr)
        return nullptr;
    static Font* font = NewLabelFontWithGlyphs();
    static Texture2D* picture = nullptr;
    if (picture == nullptr)
    {
        picture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        picture->Reset();
        picture->InitTexture(24, 24, kTexFormatRGBA32, false, 1);
        std::memset(picture->GetRawImageData(), 200, size_t(24 * 24 * 4));
        picture->UpdateImageData();
    }
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    mono_field_static_set_value(vtable, fontField, ObjectToMonoObjectImpl(font));
    mono_field_static_set_value(vtable, pictureField, ObjectToMonoObjectImpl(picture));
    GUIStyle::SetDefaultFont(font);
    return klass;
}

// The window layer's entry and the buttons' script ready for a benchmark of the buttons; false,
// the benchmark skipped with why, when they or the GUI pass's methods are missing.
bool ReadyButtonsGUI(benchmark::State& state, const GUIMethods& methods, MonoMethod*& beginWindows, MonoClass*& klass)
{
    MonoManager* manager = StartBenchmarkRuntime();
    beginWindows = manager != nullptr ? manager->GetCommonClasses().beginWindows : nullptr;
    klass = PrepareButtonsGUI();
    if (methods.beginGUI == nullptr || methods.endGUI == nullptr || methods.onGUI == nullptr || beginWindows == nullptr || klass == nullptr)
    {
        state.SkipWithError("the managed GUI pass, the window layer or the buttons' script is missing");
        return false;
    }
    return true;
}

// A window holding a scroll view of 100 and then 1,000 labelled buttons, each with its picture
// and its text: the repaint of each frame timed (with the GL pipeline finished on Mesa), after
// the frame's layout event, which is not. Both counts are drawn in turn in every iteration, so
// the two figures and their ratio come from one run. Argument: 0 the recording backend (the
// engine's own time), 1 Mesa's llvmpipe headless, on the calling thread as in the player.
// Targets: a control at 1,000 costs at most 1.3 times one at 100, and a repaint of 1,000 takes
// under 16 ms recorded and under 33 ms on Mesa.
void BM_ManyButtonsInAWindowRepaint(benchmark::State& state)
{
    static const GUIMethods methods = FindGUIMethods("ButtonsGUI");
    MonoMethod* beginWindows = nullptr;
    MonoClass* klass = nullptr;
    if (!ReadyButtonsGUI(state, methods, beginWindows, klass))
        return;
    const bool mesa = state.range(0) != 0;
    std::unique_ptr<HeadlessGLContext> context;
    MyEAGLSurface surface = {};
    if (mesa)
    {
        std::string error;
        InstallHostGLIntoLowerLayers();
        context = HeadlessGLContext::Create(error);
        if (context == nullptr || !context->MakeCurrent())
        {
            state.SkipWithError(("no headless OpenGL ES context: " + error).c_str());
            return;
        }
        if (!CreateWindowSurface(HostLayer{320, 480, false}, kSurfaceColorRGB565, kSurfaceDepth16, false, surface))
        {
            state.SkipWithError("no framebuffer");
            return;
        }
    }
    std::unique_ptr<GUIBenchmarkDevice> device(new GUIBenchmarkDevice(!mesa));

    MonoClassField* countField = mono_class_get_field_from_name(klass, "count");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    InputEvent layout;
    layout.type = InputEvent::kLayout;
    layout.mousePosition = Vector2f(400.0f, 400.0f);
    InputEvent repaint = layout;
    repaint.type = InputEvent::kRepaint;
    const int kCounts[2] = {100, 1000};
    // One frame of that many buttons; the repaint's seconds.
    auto frame = [&](int count) {
        int value = count;
        mono_field_static_set_value(vtable, countField, &value);
        RunPassWithWindows(methods, beginWindows, layout);
        const auto start = std::chrono::steady_clock::now();
        const bool ran = RunPassWithWindows(methods, beginWindows, repaint);
        if (mesa)
            gGL.Finish();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        GetGfxDevice().PresentFrame();
        device->Clear();
        return ran ? seconds.count() : -1.0;
    };
    // The first frames lay the labels out into the cache; a frame that throws would be timed as a cheap one.
    for (int count : kCounts)
    {
        if (frame(count) < 0.0 || frame(count) < 0.0)
            state.SkipWithError("the script's OnGUI or the window layer throws");
    }
    double total[2] = {0.0, 0.0};
    for (auto _ : state)
    {
        double both = 0.0;
        for (int i = 0; i < 2; ++i)
        {
            const double seconds = frame(kCounts[i]);
            total[i] += seconds;
            both += seconds;
        }
        state.SetIterationTime(both);
    }
    const double iterations = double(state.iterations());
    if (iterations > 0.0)
    {
        state.counters["ms at 100"] = total[0] * 1e3 / iterations;
        state.counters["ms at 1000"] = total[1] * 1e3 / iterations;
        state.counters["us/control at 100"] = total[0] * 1e6 / iterations / 100.0;
        state.counters["us/control at 1000"] = total[1] * 1e6 / iterations / 1000.0;
        state.counters["ratio"] = (total[1] / 1000.0) / (total[0] / 100.0);
    }
    GUIStyle::SetDefaultFont(nullptr);
    // The device goes before the surface and the context it drew on.
    device.reset();
    if (mesa)
        DestroySurface(surface, *context);
    state.SetLabel(mesa ? "Mesa" : "recording");
}
BENCHMARK(BM_ManyButtonsInAWindowRepaint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A frame of the buttons' window with its scroll view of as many buttons as the script is told:
// the layout event, the repaint and the present that hands the frame's vertex memory back.
struct ButtonList
{
    const GUIMethods* methods;
    MonoMethod* beginWindows;
    GUIBenchmarkDevice* device;
    InputEvent layout;
    InputEvent repaint;

    bool Frame()
    {
        const bool ran = RunPassWithWindows(*methods, beginWindows, layout) && RunPassWithWindows(*methods, beginWindows, repaint);
        GetGfxDevice().PresentFrame();
        draws = device->CountOf("glDrawElements") + device->CountOf("glDrawArrays");
        device->Clear();
        return ran;
    }
    int draws = 0;
};

// The argument's number of buttons in the window's scroll view, every frame whole on the
// recording backend (the engine's own time, managed and native). Every button draws its picture
// and its label from the device's dynamic buffer, whether or not the scroll view shows it, so a
// frame hands out some four chunks a button: a button in a list of 10,000 may cost at most 1.2
// times one in a list of 100.
void BM_ButtonsInAScrollViewFrame(benchmark::State& state)
{
    static const GUIMethods methods = FindGUIMethods("ButtonsGUI");
    static double firstRow = 0.0;
    MonoMethod* beginWindows = nullptr;
    MonoClass* klass = nullptr;
    if (!ReadyButtonsGUI(state, methods, beginWindows, klass))
        return;
    GUIBenchmarkDevice device(true);
    const int count = int(state.range(0));
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    // The script's own start-up first, or its first run would set the count back.
    mono_runtime_class_init(vtable);
    int value = count;
    mono_field_static_set_value(vtable, mono_class_get_field_from_name(klass, "count"), &value);
    ButtonList list{&methods, beginWindows, &device, InputEvent(), InputEvent()};
    list.layout.type = InputEvent::kLayout;
    list.layout.mousePosition = Vector2f(400.0f, 400.0f);
    list.repaint = list.layout;
    list.repaint.type = InputEvent::kRepaint;
    // The first frames lay the labels out into the cache and fill the buffer's free blocks.
    for (int i = 0; i < 3; ++i)
    {
        if (!list.Frame())
        {
            state.SkipWithError("the script's OnGUI or the window layer throws");
            GUIStyle::SetDefaultFont(nullptr);
            return;
        }
    }
    RunListFrames(state, list, count, count == 100, firstRow);
    state.counters["draws/frame"] = list.draws;
    GUIStyle::SetDefaultFont(nullptr);
}
BENCHMARK(BM_ButtonsInAScrollViewFrame)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
