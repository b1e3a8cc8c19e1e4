#pragma once
// How the benchmarks of long lists (buttons in a scroll view, texts drawn in one frame) hold the
// cost of an item to a constant as the items grow many: each frame of a list runs inside
// MeasuredListFrame, one function per kind of list that is never inlined, so that callgrind can
// count the frames of one kind alone (Tools/list-instructions); it is timed by the thread's
// processor time, which a busy machine disturbs less than the clock. Each row reports the cost of
// an item; the later rows of a benchmark report their growth over its first row in the same run,
// beside the bound the growth is held to.
#include "Benchmarks/Support/ThreadTime.h"

#include <benchmark/benchmark.h>

// An item of the largest list may cost at most this much more than one of the smallest.
const double kPerItemGrowthBound = 1.2;

template <class List>
HALVO_KEPT_WHOLE bool MeasuredListFrame(List& list)
{
    return list.Frame();
}

// The frames of the benchmark's iterations, each timed; false, with the error set, when a frame
// fails. Reports the microseconds a frame and an item. `firstRow` holds the cost of an item of
// the benchmark's first row (the smallest list, run first): that row sets it, later rows report
// their growth over it and the bound.
template <class List>
bool RunListFrames(benchmark::State& state, List& list, int items, bool isFirstRow, double& firstRow)
{
    double total = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadMicroseconds();
        const bool drawn = MeasuredListFrame(list);
        const double elapsed = ThreadMicroseconds() - start;
        state.SetIterationTime(elapsed * 1e-6);
        total += elapsed;
        if (!drawn)
        {
            state.SkipWithError("a frame of the list failed");
            return false;
        }
    }
    const double iterations = double(state.iterations());
    if (iterations == 0.0)
        return false;
    const double perItem = total / iterations / double(items);
    state.counters["us/frame"] = total / iterations;
    state.counters["us/item"] = perItem;
    if (isFirstRow)
        firstRow = perItem;
    else if (firstRow > 0.0)
    {
        state.counters["growth"] = perItem / firstRow;
        state.counters["bound"] = kPerItemGrowthBound;
    }
    return true;
}
