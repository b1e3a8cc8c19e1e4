// The native side of a GUI repaint: a menu of 20 styled buttons, each a bordered background and
// a centred label, drawn inside the clip stack as the managed GUI does once a frame. After the
// first frame the labels' layouts are cached and nothing may allocate. Drawn on the recording
// backend, which counts GL calls instead of making them, so the figure is the engine's own time.
#include "Benchmarks/Support/AllocationCounter.h"
#include "Benchmarks/Support/EngineSetUp.h"
#include "Benchmarks/Support/LabelFont.h"
#include "Benchmarks/Support/RecordingDevice.h"
#include "External/varnix/Library/Varnix.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
void BM_RepaintTwentyStyledButtons(benchmark::State& state)
{
    SetUpEngineClassesAndMessages();
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    TestSeams::SetGfxDeviceFactory(&MakeDevice);
    InitializeGfxDevice();
    Varnix::InitVarnix();
    GetScreenManager().SetResolution(320, 480, true, 0);
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    time->ResetTime();
    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = time;

    // Labels are drawn, so their font needs its glyph texture.
    Font* font = NewLabelFontWithGlyphs();
    Texture* glyphs = font->GetTexture();
    Texture2D* background = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    background->Reset();
    background->InitTexture(16, 16, kTexFormatRGBA32, false, 1);
    background->UpdateImageData();
    GUIStyle button;
    button.m_Font = font;
    button.m_Alignment = 4;
    button.m_Padding = RectOffset(6, 6, 3, 3);
    button.m_Border = RectOffset(4, 4, 4, 4);
    button.m_ImagePosition = GUIStyle::kImageLeft;
    button.m_States[GUIStyle::kNormal].background = background;
    button.m_States[GUIStyle::kHover].background = background;
    button.m_States[GUIStyle::kNormal].textColor = ColorRGBAf(1, 1, 1, 1);

    std::vector<std::vector<UTF16>> units(20);
    std::vector<UTF16String> labels(20);
    for (int i = 0; i < 20; ++i)
    {
        ConvertUTF8toUTF16("Button " + std::to_string(i + 1), units[i]);
        labels[i].text = units[i].data();
        labels[i].length = int(units[i].size());
        labels[i].owns = false;
    }

    long frames = 0, allocations = 0;
    bool first = true;
    for (auto _ : state)
    {
        time->Update();
        const long before = gAllocations.load(std::memory_order_relaxed);
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        GUIClip::Begin(repaint, repaint.type);
        GUIClip::Push(repaint, repaint.type, Rectf(10, 10, 300, 460), Vector2f(0, 0), Vector2f(0, 0), false);
        for (int i = 0; i < 20; ++i)
            button.Draw(Rectf(0, float(i) * 22.0f, 140, 20), labels[i], nullptr, i == 3, false, false, false);
        GUIClip::Pop(repaint, repaint.type);
        GUIClip::End(repaint.type);
        GetGfxDevice().PresentFrame();
        TextMeshGenerator2::GarbageCollect();
        if (!first)
            allocations += gAllocations.load(std::memory_order_relaxed) - before;
        first = false;
        // The recorder keeps every call's name; only the engine's allocations are counted.
        recorder.Clear();
        ++frames;
    }
    state.counters["buttons/frame"] = 20;
    state.counters["allocations after frame 1"] = double(allocations);

    TextMeshGenerator2::Flush();
    DestroyObject(background);
    DestroyObject(font);
    DestroyObject(glyphs);
    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
    DestroyObject(time);
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}
BENCHMARK(BM_RepaintTwentyStyledButtons);
}
