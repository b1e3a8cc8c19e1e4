// Sampling many float curves the way animation does: at times advancing by a frame, where the
// cached segment answers, against a plain loop over the same cubic polynomials; and at random
// times, where every sample searches its segment and rebuilds the cache.
#include "Runtime/Animation/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kCurveCount = 1000;
const int kKeysPerCurve = 8;
// Keys one second apart: 0 .. 7 s.
const float kCurveLength = float(kKeysPerCurve - 1);
const float kFrame = 1.0f / 60.0f;

// Deterministic values in -1..1 so every run sees the same data.
float Wobble(int i, int salt)
{
    unsigned h = (unsigned)i * 2654435761u + (unsigned)salt * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (float)(h & 0xFFFF) / 32767.5f - 1.0f;
}

std::vector<AnimationCurve> MakeCurves()
{
    std::vector<AnimationCurve> curves(kCurveCount);
    for (int c = 0; c < kCurveCount; ++c)
    {
        for (int k = 0; k < kKeysPerCurve; ++k)
        {
            const int salt = c * kKeysPerCurve + k;
            const float slope = 3.0f * Wobble(salt, 2);
            curves[size_t(c)].AddKey(KeyframeTpl<float>(float(k), 5.0f * Wobble(salt, 1), slope, slope));
        }
    }
    return curves;
}

// The cubic of every segment, as the curve's cache would hold it, laid out flat.
struct Segment
{
    float coeff[4];
};

std::vector<Segment> MakeSegments(const std::vector<AnimationCurve>& curves)
{
    std::vector<Segment> segments;
    segments.reserve(size_t(kCurveCount * (kKeysPerCurve - 1)));
    for (const AnimationCurve& curve : curves)
    {
        for (int k = 0; k + 1 < kKeysPerCurve; ++k)
        {
            AnimationCurve::Cache cache;
            curve.CalculateCacheData(cache, k, 0.0f);
            segments.push_back({{cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]}});
        }
    }
    return segments;
}

// A frame's time, running over the curves and starting again after the last key.
float FrameTime(int frame)
{
    const int framesPerPass = int(kCurveLength * 60.0f);
    return float(frame % framesPerPass) * kFrame;
}

// Each sample goes to its own target, as the sampler writes each curve's value to its property.
void BM_CurvesAtAdvancingTimes(benchmark::State& state)
{
    std::vector<AnimationCurve> curves = MakeCurves();
    std::vector<float> values(curves.size());
    int frame = 0;
    for (auto _ : state)
    {
        const float time = FrameTime(frame++);
        float* out = values.data();
        const AnimationCurve* curve = curves.data();
        for (int c = 0; c < kCurveCount; ++c)
            out[c] = curve[c].Evaluate(time);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCurveCount);
}
BENCHMARK(BM_CurvesAtAdvancingTimes);

// The floor of what sampling can cost: the segment known from the time, its cubic precomputed.
void BM_PlainCubicsAtAdvancingTimes(benchmark::State& state)
{
    const std::vector<Segment> segments = MakeSegments(MakeCurves());
    std::vector<float> values(static_cast<size_t>(kCurveCount));
    int frame = 0;
    for (auto _ : state)
    {
        const float time = FrameTime(frame++);
        const int segment = int(time);
        const float u = time - float(segment);
        for (int c = 0; c < kCurveCount; ++c)
        {
            const float* coeff = segments[size_t(c * (kKeysPerCurve - 1) + segment)].coeff;
            values[size_t(c)] = coeff[3] + u * (coeff[2] + u * (coeff[1] + u * coeff[0]));
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCurveCount);
}
BENCHMARK(BM_PlainCubicsAtAdvancingTimes);

// Every sample misses the cache: a search from the last segment, or over the whole curve.
void BM_CurvesAtRandomTimes(benchmark::State& state)
{
    std::vector<AnimationCurve> curves = MakeCurves();
    std::vector<float> times(4096);
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = (Wobble(int(i), 9) * 0.5f + 0.5f) * kCurveLength;
    std::vector<float> values(curves.size());
    size_t next = 0;
    for (auto _ : state)
    {
        for (size_t c = 0; c < curves.size(); ++c)
        {
            values[c] = curves[c].Evaluate(times[next]);
            next = (next + 1) & (times.size() - 1);
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCurveCount);
}
BENCHMARK(BM_CurvesAtRandomTimes);
}
