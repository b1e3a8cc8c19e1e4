// The script host's part of the player's start-up, on a Data folder holding the sample's
// assemblies: starting the managed runtime, then the manager's awakening, which loads the engine
// and script assemblies, maps the engine classes and looks up what the engine needs by name.
// The runtime starts once per process: each figure comes from one run of a fresh process of this
// program, without and with the verdicts the data builder keeps beside the assemblies (written
// first by another fresh process, as the data builder writes them), so that the check's cost and
// what the verdicts save show side by side.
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

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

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

// Runs this program's benchmark of that name in a fresh process with the variables added; true
// when it ended well.
bool RunChild(const std::string& name, const std::vector<std::string>& added)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        variables.push_back(*entry);
    variables.insert(variables.end(), added.begin(), added.end());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--benchmark_filter=^" + name + "/";
    std::vector<char*> argv = {&self[0], &filter[0], nullptr};
    // The child's own table would land among the parent's figures.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    const std::string at = std::string(kChildFolderVariable) + "=" + folder;
    for (auto _ : state)
    {
        if (verdicts && !RunChild(name, {at, std::string(kChildRoleVariable) + "=keep"}))
        {
            state.SkipWithError("the verdicts were not kept");
            return;
        }
        double runtime = 0.0, assemblies = 0.0, check = 0.0;
        std::ifstream in;
        if (RunChild(name, {at, std::string(kChildRoleVariable) + "=measure", std::string(kChildFiguresVariable) + "=" + figures}))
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
