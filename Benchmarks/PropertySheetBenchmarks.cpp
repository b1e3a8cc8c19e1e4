// The per-object updates of the shared global sheet (two matrices with their rows and the camera
// position), through the common slots and, for comparison, by name; and the property lookups a
// pass makes while it is set up.
#include "Benchmarks/Support/AllocationCounter.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Varnix;

const int kObjectCount = 10000;

struct ObjectValues
{
    Matrix4x4f objectToWorld;
    Matrix4x4f worldToObject;
    Vector3f cameraPosition;
};

std::vector<ObjectValues> MakeObjects()
{
    std::vector<ObjectValues> objects(kObjectCount);
    for (int i = 0; i < kObjectCount; ++i)
    {
        const float f = float(i);
        objects[i].objectToWorld.SetTranslate(Vector3f(f, 2 * f, -f));
        objects[i].worldToObject.SetTranslate(Vector3f(-f, -2 * f, f));
        objects[i].cameraPosition = Vector3f(0.5f * f, 1, -f);
    }
    return objects;
}

// The shared sheet as the shader runtime makes it: its common slots plus a few dozen other values,
// so that lookups by name search a tree of realistic size.
void FillLikeTheSharedSheet(GlobalPropertySheet& sheet)
{
    for (CommonColorProperty color : {kCommonColorSceneAmbient, kCommonColorMultiModelAmbient, kCommonColorPPLAmbient,
             kCommonColorModelAmbient, kCommonColorMultiAmbient, kCommonColorAddFog, kCommonColorMultiplyFog})
        sheet.AddCommonColor(color);
    sheet.AddCommonMatrix(kCommonMatrixObject2World);
    sheet.AddCommonMatrix(kCommonMatrixWorld2Object);
    sheet.AddCommonColor(kCommonColorObjectSpaceCameraPos);
    for (int i = 0; i < 40; ++i)
        sheet.SetVector(FastPropertyName(("_Benchmark" + std::to_string(i)).c_str()), float(i), 0, 0, 1);
}

void BM_CommonSlotUpdates(benchmark::State& state)
{
    GlobalPropertySheet sheet;
    FillLikeTheSharedSheet(sheet);
    const std::vector<ObjectValues> objects = MakeObjects();
    const long before = gAllocations.load();
    for (auto _ : state)
    {
        for (const ObjectValues& object : objects)
        {
            sheet.SetCommonMatrix(kCommonMatrixObject2World, object.objectToWorld);
            sheet.SetCommonMatrix(kCommonMatrixWorld2Object, object.worldToObject);
            sheet.SetCommonColor(kCommonColorObjectSpaceCameraPos, object.cameraPosition);
        }
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = kObjectCount;
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_CommonSlotUpdates)->Unit(benchmark::kMicrosecond);

// The same values written by name, as any other property is.
void BM_NamedUpdates(benchmark::State& state)
{
    GlobalPropertySheet sheet;
    FillLikeTheSharedSheet(sheet);
    const std::vector<ObjectValues> objects = MakeObjects();
    const FastPropertyName objectToWorld("_Object2World"), worldToObject("_World2Object"), camera("_ObjectSpaceCameraPos");
    const long before = gAllocations.load();
    for (auto _ : state)
    {
        for (const ObjectValues& object : objects)
        {
            sheet.SetMatrix(objectToWorld, object.objectToWorld);
            sheet.SetMatrix(worldToObject, object.worldToObject);
            const Vector3f& p = object.cameraPosition;
            sheet.SetVector(camera, p.x, p.y, p.z, 1);
        }
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_NamedUpdates)->Unit(benchmark::kMicrosecond);

// A pass reading a colour the material lacks: the material's sheet, the light's, then the shared
// one, by interned index.
void BM_ShaderLookupFallsThroughToTheSharedSheet(benchmark::State& state)
{
    GlobalPropertySheet shared;
    FillLikeTheSharedSheet(shared);
    GlobalPropertySheet light;
    light.AddCommonColor(kCommonColorLightColor0);
    PropertySheet material;
    material.SetVector(FastPropertyName("_Color"), 1, 1, 1, 1);
    material.SetFloat(FastPropertyName("_Shininess"), 0.5f);
    SetGlobalProperties(kGlobalSheetShared, &shared);
    SetGlobalProperties(kGlobalSheetLight, &light);
    IntShader shader;
    shader.SetInEffectSheet(&material);
    const FastPropertyName ambient("_SceneAmbient");
    const long before = gAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(shader.GetVector(ambient));
    state.counters["allocations"] = benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    SetGlobalProperties(kGlobalSheetShared, nullptr);
    SetGlobalProperties(kGlobalSheetLight, nullptr);
}
BENCHMARK(BM_ShaderLookupFallsThroughToTheSharedSheet);
}
