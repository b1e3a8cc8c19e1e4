// The script host's part of the player's start-up, on a Data folder holding the sample's
// assemblies: starting the managed runtime, then the manager's awakening, which loads the engine
// and script assemblies, maps the engine classes and looks up what the engine needs by name.
// The runtime starts once per process: each figure comes from one run of a fresh process of this
// program, without and with the verdicts the data builder keeps beside the assemblies (written
// first by another fresh process, as the data builder writes them), so that the check's cost and
// what the verdicts save show side by side.
#include "Benchmarks/Support/BenchmarkChild.h"
#include "Benchmarks/Support/QuietEngineStart.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/ExportInstalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/TimedSections.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


namespace
{
double Milliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Set in the fresh processes this program runs of itself: the Data folder to start on, what to
// do there ("keep" the verdicts, or "measure"), and the file the figures go to.
const char* const kChildFolderVariable = "HALVO_SCRIPT_HOST_FOLDER";
const char* const kChildRoleVariable = "HALVO_SCRIPT_HOST_ROLE";
const char* const kChildFiguresVariable = "HALVO_SCRIPT_HOST_FIGURES";

// In a fresh process: starts the runtime on the folder and loads the assemblies, keeping their
// verdicts or timing it. Figures: the runtime's start, the assemblies' load and the check's part.
void StartInChild(benchmark::State& state, const std::string& folder, bool keep, const char* figures)
{
    RegisterClassesQuietly();
    InstallExportIntoLowerLayers();
    KeepAssemblyVerdicts(keep);
    ResetTimedSectionTotals();
    const auto start = std::chrono::steady_clock::now();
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
    const double check = double(GetTimedSectionTotals().ticks[kSectionAssemblyCheck]) * 1e-6;
    if (figures != nullptr)
        std::ofstream(figures) << Milliseconds(start, started) << " " << Milliseconds(started, loaded) << " " << check << "\n";
}

// The start with the assemblies checked method by method (0), and with their verdicts kept (1).
void BM_ScriptHostStartAndAssemblyLoad(benchmark::State& state)
{
    const bool verdicts = state.range(0) != 0;
    const char* childFolder = std::getenv(kChildFolderVariable);
    const char* role = std::getenv(kChildRoleVariable);
    if (childFolder != nullptr && role != nullptr)
    {
        for (auto _ : state)
            StartInChild(state, childFolder, std::string(role) == "keep", std::getenv(kChildFiguresVariable));
        return;
    }
    const std::string folder = MakeTestFolder(verdicts ? "script-host-verdicts" : "script-host");
    if (folder.empty() || !CopyManagedAssemblies(folder, GetPlayerAssemblies()))
    {
        state.SkipWithError("cannot make the Data folder");
        return;
    }
    const std::string name = "BM_ScriptHostStartAndAssemblyLoad/verdicts:" + std::to_string(state.range(0));
    const std::string figures = folder + "/figures.txt";
    for (auto _ : state)
    {
        if (verdicts && !RunBenchmarkChild(name, {{kChildFolderVariable, folder}, {kChildRoleVariable, "keep"}}))
        {
            state.SkipWithError("the verdicts were not kept");
            return;
        }
        double runtime = 0.0, assemblies = 0.0, check = 0.0;
        std::ifstream in;
        if (RunBenchmarkChild(name, {{kChildFolderVariable, folder}, {kChildRoleVariable, "measure"}, {kChildFiguresVariable, figures}}))
            in.open(figures);
        if (!(in >> runtime >> assemblies >> check))
        {
            state.SkipWithError("the measured run gave no figures");
            return;
        }
        state.SetIterationTime((runtime + assemblies) * 1e-3);
        state.counters["runtime_start_ms"] = runtime;
        state.counters["assembly_load_ms"] = assemblies;
        state.counters["assembly_check_ms"] = check;
    }
}
BENCHMARK(BM_ScriptHostStartAndAssemblyLoad)->ArgName("verdicts")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
