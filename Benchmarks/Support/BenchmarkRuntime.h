#pragma once
// The managed runtime of a benchmark program, started once: the player's assemblies and the
// benchmark scripts (Benchmarks/Scripts, "BenchmarkScripts.dll" in slot 2) copied into a
// temporary Data folder that goes when the program exits. Include it from the one source file
// of a benchmark program.
#include "Benchmarks/Support/QuietEngineStart.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <string>
#include <vector>

const char* const kBenchmarkScripts = "BenchmarkScripts.dll";

// The manager of the started runtime, or null when it could not start. registerCalls, when
// given, binds the program's own internal calls before the assemblies load.
inline MonoManager* StartBenchmarkRuntime(void (*registerCalls)() = nullptr)
{
    static MonoManager* manager = nullptr;
    static bool started = false;
    static std::string folder;
    if (started)
        return manager;
    started = true;
    RegisterClassesQuietly();
    std::vector<std::string> assemblies = GetPlayerAssemblies();
    assemblies.push_back(kBenchmarkScripts);
    folder = MakeTestFolder("benchmark-runtime");
    if (folder.empty() || !CopyManagedAssemblies(folder, assemblies))
        return nullptr;
    // The script host registers the binding units the start-up's installs handed it as the
    // runtime starts.
    const char* arguments[] = {""};
    if (!InitializeMonoFromMain(folder, folder, 0, arguments))
        return nullptr;
    if (registerCalls != nullptr)
        registerCalls();
    File::SetCurrentDirectory(folder);
    manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
    manager->Reset();
    manager->SetAssemblyName(2, kBenchmarkScripts, kBenchmarkScripts);
    GetManagerContext().m_Managers[ManagerContext::kMonoManager] = manager;
    manager->AwakeFromLoad(kDidLoadFromDisk);
    return manager;
}
