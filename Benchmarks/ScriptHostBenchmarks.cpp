// The script host's part of the player's start-up, on a Data folder holding the sample's
// assemblies: starting the managed runtime, then the manager's awakening, which loads the engine
// and script assemblies, maps the engine classes and looks up what the engine needs by name.
// The runtime starts once per process, so each figure comes from one run.
#include "Benchmarks/Support/QuietEngineStart.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/ExportInstalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace
{
double Milliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_ScriptHostStartAndAssemblyLoad(benchmark::State& state)
{
    RegisterClassesQuietly();
    const std::string folder = MakeTestFolder("script-host");
    if (folder.empty() || !CopyManagedAssemblies(folder, GetPlayerAssemblies()))
    {
        state.SkipWithError("cannot make the Data folder");
        return;
    }
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        InstallExportIntoLowerLayers();
        const char* arguments[] = {""};
        if (!InitializeMonoFromMain(folder, folder, 0, arguments))
        {
            state.SkipWithError("the runtime did not start");
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        File::SetCurrentDirectory(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
        manager->Reset();
        manager->SetAssemblyName(2, kGameScriptsAssembly, kGameScriptsAssembly);
        manager->AwakeFromLoad(kDidLoadFromDisk);
        const auto loaded = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(loaded - start).count());
        state.counters["runtime_start_ms"] = Milliseconds(start, started);
        state.counters["assembly_load_ms"] = Milliseconds(started, loaded);
    }
}
BENCHMARK(BM_ScriptHostStartAndAssemblyLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
