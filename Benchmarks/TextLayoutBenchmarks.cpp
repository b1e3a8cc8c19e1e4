// The GUI's text layouts: the match's labels asked for on every GUI pass of 100 frames, which
// after the first frame must only find their cached layouts and allocate nothing, and the
// generation of one 200-character wrapped text.
#include "Benchmarks/Support/EngineSetUp.h"
#include "Benchmarks/Support/AllocationCounter.h"
#include "Benchmarks/Support/LabelFont.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Input/TimeManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<UTF16> Units(const std::string& text)
{
    std::vector<UTF16> units;
    ConvertUTF8toUTF16(text, units);
    return units;
}

UTF16String View(std::vector<UTF16>& units)
{
    UTF16String view;
    view.text = units.data();
    view.length = int(units.size());
    view.owns = false;
    return view;
}

struct Label
{
    std::vector<UTF16> units;
    int anchor;
};

// A time manager in its slot, whose rendered frame count the cache reads.
struct FrameClock
{
    TimeManager* time;
    FrameClock()
    {
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->ResetTime();
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = time;
    }
    ~FrameClock()
    {
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
        DestroyObject(time);
    }
};

// One iteration is 100 frames of the match's GUI: each frame the heads-up display asks for both
// score labels on every GUI pass (two event passes and the repaint), the menu's button texts on
// the repaint only, which draws them all, and the cache is collected as the frame loop does.
void BM_MatchLabelsEveryFrame(benchmark::State& state)
{
    SetUpEngineClassesAndMessages();
    FrameClock clock;
    Font* font = NewLabelFont();
    std::vector<Label> labels = {
        {Units("Blue: 7"), 7}, {Units("Red: 4"), 1}, {Units("Play"), 4}, {Units("Help"), 4}, {Units("Back"), 4}};
    std::vector<UTF16String> views;
    for (Label& label : labels)
        views.push_back(View(label.units));
    const int kFrames = 100, kPasses = 3;

    long calls = 0, allocations = 0;
    for (auto _ : state)
    {
        TextMeshGenerator2::Flush();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            clock.time->Update();
            const long before = gAllocations.load(std::memory_order_relaxed);
            for (int pass = 0; pass < kPasses; ++pass)
            {
                const bool repaint = pass == kPasses - 1;
                for (size_t i = 0; i < labels.size(); ++i)
                {
                    if (!repaint && i >= 2)
                        continue;
                    TextMeshGenerator2& layout = TextMeshGenerator2::Get(views[i], font, labels[i].anchor, 0.0f, 16.0f);
                    benchmark::DoNotOptimize(layout.GetSize());
                    if (repaint)
                        layout.RenderRaw();
                    ++calls;
                }
            }
            TextMeshGenerator2::GarbageCollect();
            // The first frame lays the labels out; every later one must only find them.
            if (frame > 0)
                allocations += gAllocations.load(std::memory_order_relaxed) - before;
        }
    }
    state.counters["calls"] = benchmark::Counter(double(calls), benchmark::Counter::kAvgIterations);
    state.counters["time/call"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations after frame 1"] = double(allocations);
    TextMeshGenerator2::Flush();
    DestroyObject(font);
}
BENCHMARK(BM_MatchLabelsEveryFrame)->Unit(benchmark::kMicrosecond);

// The generation of a 200-character text wrapped at 150 pixels, about ten lines; the layout is
// dropped between iterations outside the timing.
void BM_GenerateWrappedText(benchmark::State& state)
{
    SetUpEngineClassesAndMessages();
    FrameClock clock;
    Font* font = NewLabelFont();
    std::string text;
    const char* words[] = {"Touch ", "the ", "pitch ", "to ", "put ", "a ", "player ", "there; ", "first ", "to ", "ten ", "goals ", "wins. "};
    for (size_t i = 0; text.size() < 200; ++i)
        text += words[i % (sizeof(words) / sizeof(words[0]))];
    text.resize(200);
    std::vector<UTF16> units = Units(text);
    const UTF16String view = View(units);
    int lines = 0;
    for (auto _ : state)
    {
        TextMeshGenerator2& layout = TextMeshGenerator2::Get(view, font, 0, 150.0f, 16.0f);
        lines = int(std::lround(layout.GetSize().y / 19.0f));
        state.PauseTiming();
        TextMeshGenerator2::Flush();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(units.size());
    state.counters["lines"] = lines;
    DestroyObject(font);
}
BENCHMARK(BM_GenerateWrappedText)->Unit(benchmark::kMicrosecond);
}
