// Turning a mesh's triangle lists into strips, and uploading a mesh into its vertex buffer, over
// sizes that double: the costs must grow with the triangle and vertex counts, not faster.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/TriStripper.h"

#include <benchmark/benchmark.h>

#include <vector>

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

GfxDevice* CreateBenchmarkDevice()
{
    return new GfxDevice();
}

// A mesh of `vertices` vertices with positions, normals, uv and colours and one list of
// triangles, uploaded whole into its shared buffer each iteration (the vertices are marked
// changed first, as a script that moves them every frame does). The buffer is client memory, so
// the recording GL backend stands in for the driver and nothing but the copy is measured.
void BM_UploadMesh(benchmark::State& state)
{
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(&CreateBenchmarkDevice);
    InitializeGfxDevice();

    const int count = int(state.range(0));
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBAf> colors;
    std::vector<UInt16> triangles;
    for (int i = 0; i < count; ++i)
    {
        positions.push_back(Vector3f(float(i % 100), float(i / 100), 0));
        normals.push_back(Vector3f(0, 0, -1));
        uv.push_back(Vector2f(float(i % 100) / 100.0f, float(i / 100) / 100.0f));
        colors.push_back(ColorRGBAf(1, 1, 1, 1));
        if (i + 2 < count)
            triangles.insert(triangles.end(), {UInt16(i), UInt16(i + 1), UInt16(i + 2)});
    }
    Mesh* mesh = new Mesh(kCreateObjectDefault);
    mesh->SetVertices(positions.data(), unsigned(count));
    mesh->SetNormals(normals.data(), count);
    mesh->SetUV(uv.data(), count);
    mesh->SetColors(colors.data(), count);
    mesh->SetTriangles(triangles.data(), unsigned(triangles.size()), 0, false);
    const UInt32 channels = (1 << kShaderChannelVertex) | (1 << kShaderChannelNormal) | (1 << kShaderChannelColor) | (1 << kShaderChannelTexCoord0);
    UInt32 missing = 0;
    for (auto _ : state)
    {
        mesh->SetChannelsDirty(true, true);
        benchmark::DoNotOptimize(mesh->GetSharedVBO(channels, missing));
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(count);
    state.SetBytesProcessed(int64_t(state.iterations()) * count * (12 + 12 + 4 + 8));
    DestroyObject(mesh);
}
BENCHMARK(BM_UploadMesh)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
}
