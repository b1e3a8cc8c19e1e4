// The math hot paths that transforms, culling and skinning lean on, over fixed data.
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/FrustumCulling.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kCount = 10000;

// Deterministic values in −1..1 so every run sees the same data.
float Wobble(int i, int salt)
{
    unsigned h = (unsigned)i * 2654435761u + (unsigned)salt * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (float)(h & 0xFFFF) / 32767.5f - 1.0f;
}

Matrix4x4f SomeTransform(int salt)
{
    Matrix4x4f m;
    Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(1.0f + Wobble(salt, 1), Wobble(salt, 2), Wobble(salt, 3))), 2.0f * Wobble(salt, 4));
    m.SetTRS(Vector3f(Wobble(salt, 5), Wobble(salt, 6), Wobble(salt, 7)) * 10.0f, q, Vector3f(1.5f, 0.5f, 2.0f));
    return m;
}

void BM_Matrix4x4Multiply(benchmark::State& state)
{
    Matrix4x4f a = SomeTransform(1);
    Matrix4x4f b = SomeTransform(2);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        Matrix4x4f c = a * b;
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4x4Multiply);

void BM_TransformPoints3x4(benchmark::State& state)
{
    std::vector<Vector3f> in(kCount), out(kCount);
    for (int i = 0; i < kCount; ++i)
        in[i] = Vector3f(Wobble(i, 1), Wobble(i, 2), Wobble(i, 3)) * 100.0f;
    Matrix4x4f m = SomeTransform(3);
    for (auto _ : state)
    {
        TransformPoints3x4(m, in.data(), out.data(), kCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformPoints3x4);

// A camera in a field of boxes, about one in eight of them in view: the culling loop's branch
// pattern is as mixed as in a real scene.
void BM_IntersectAABBFrustum(benchmark::State& state)
{
    std::vector<AABB> boxes(kCount);
    for (int i = 0; i < kCount; ++i)
        boxes[i] = AABB(Vector3f(Wobble(i, 1), Wobble(i, 2) * 0.2f, Wobble(i, 3)) * 200.0f, Vector3f(1.0f, 2.0f, 1.0f) * (1.5f + Wobble(i, 4)));

    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 150.0f);
    view.SetTRInverse(Vector3f(0.0f, 5.0f, 0.0f), AxisAngleToQuaternion(Vector3f::yAxis, 0.3f));
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(projection * view, planes);

    int visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (const AABB& box : boxes)
        {
            uint32_t outMask;
            visible += IntersectAABBFrustum(box, planes, 0x3F, outMask);
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    state.counters["visible"] = visible;
}
BENCHMARK(BM_IntersectAABBFrustum);
}
