#pragma once
// How the physics benchmarks measure a step: each scene's step runs inside MeasuredStep, one
// function per kind of scene that is never inlined, so that an instruction count can be limited
// to the steps of one kind (Tools/physics-instructions counts them with callgrind); and the
// thread's processor time of the step, which a busy machine disturbs less than the clock. A ratio
// to raw Bullet is reported beside the bound it is held to.
#include "Benchmarks/Support/ThreadTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

// The bound of a like-for-like ratio: the kit's step over raw Bullet's doing the same work.
const double kRatioBound = 1.25;

template <class Scene>
HALVO_KEPT_WHOLE void MeasuredStep(Scene& scene, int step)
{
    scene.Step(step);
}

// The times of a run's steps of one scene.
class StepTimes
{
public:
    template <class Scene>
    void Step(Scene& scene, int step)
    {
        const double start = ThreadMicroseconds();
        MeasuredStep(scene, step);
        m_Samples.push_back(ThreadMicroseconds() - start);
    }
    double Mean() const
    {
        double sum = 0.0;
        for (double sample : m_Samples)
            sum += sample;
        return m_Samples.empty() ? 0.0 : sum / double(m_Samples.size());
    }
    double Percentile99() const
    {
        if (m_Samples.empty())
            return 0.0;
        std::vector<double> sorted = m_Samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
    }

private:
    std::vector<double> m_Samples;
};

// Steps the scene the benchmark's iterations, timing each step; the scene is rebuilt, untimed,
// when a run has run its course, the old one gone before the new one is made. Reports the mean
// and the 99th percentile in microseconds and returns the mean; the last scene stays in `last`
// when given.
template <class Scene, class Make>
double RunSteps(benchmark::State& state, int stepsPerRun, const Make& make, std::unique_ptr<Scene>* last = nullptr)
{
    std::unique_ptr<Scene> scene(make());
    StepTimes times;
    int steps = 0;
    for (auto _ : state)
    {
        if (steps == stepsPerRun)
        {
            state.PauseTiming();
            scene.reset();
            scene.reset(make());
            steps = 0;
            state.ResumeTiming();
        }
        times.Step(*scene, steps);
        ++steps;
    }
    state.counters["mean_us"] = times.Mean();
    state.counters["p99_us"] = times.Percentile99();
    if (last != nullptr)
        *last = std::move(scene);
    return times.Mean();
}

// The mean against raw Bullet's, under the name, when raw Bullet's has run.
inline void ReportRatio(benchmark::State& state, const char* name, double mean, double raw)
{
    if (raw > 0.0)
        state.counters[name] = mean / raw;
}

// The like-for-like ratio and its bound.
inline void ReportBoundedRatio(benchmark::State& state, double mean, double raw, double bound = kRatioBound)
{
    ReportRatio(state, "ratio_to_raw", mean, raw);
    state.counters["bound"] = bound;
}
