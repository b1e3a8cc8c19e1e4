// Turning a mesh's triangle lists into strips, over grids of growing size: the cost must grow
// with the triangle count, not faster.
#include "Runtime/Filters/Mesh/TriStripper.h"

#include <benchmark/benchmark.h>

namespace
{
// A grid of quads two triangles each, about as wide as it is long, with `triangles` triangles.
IndexList Grid(int triangles)
{
    const uint32_t width = 100;
    const uint32_t rows = uint32_t(triangles) / (2 * width);
    IndexList indices;
    for (uint32_t y = 0; y < rows; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t v = y * (width + 1) + x;
            indices.insert(indices.end(), {v, v + width + 1, v + 1, v + 1, v + width + 1, v + width + 2});
        }
    }
    return indices;
}

void BM_StripifyGrid(benchmark::State& state)
{
    const IndexList list = Grid(int(state.range(0)));
    IndexList strip;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Stripify(list.data(), int(list.size()), &strip));
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
    state.counters["strip/triangles"] = double(strip.size()) / double(list.size() / 3);
}
BENCHMARK(BM_StripifyGrid)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}
