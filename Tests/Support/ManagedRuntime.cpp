/*
 * Starts Mono once for the process and keeps one script manager that the tests share. The first
 * call to EnsureManagedRuntime builds the message tables, fills a Data folder with assemblies,
 * starts the runtime on it and awakens the manager; later calls return the stored result. The
 * helpers for classes, script assets and reloading go through that call, so a test may use them in
 * any order. A reload puts the shared assemblies back into their slots after a test has changed
 * them.
 */
#include "Tests/Support/ManagedRuntime.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

const char* const kTestScriptsAssembly = "TestScripts.dll";
const char* const kSparseEngineAssembly = "SparseEngine.dll";

namespace
{
// Slots 2 and up of the shared manager, in slot order.
const char* const kSharedScriptAssemblies[] = {kGameScriptsAssembly, kTestScriptsAssembly};
// Copied into the Data folder, loaded by the tests that ask for them.
const char* const kSpareAssemblies[] = {kSparseEngineAssembly};

// Slot 0 is set by the manager's awakening; slots past the shared ones are emptied.
void AssignSharedSlots(MonoManager& manager)
{
    manager.SetAssemblyName(1, "", "");
    int slot = 2;
    for (const char* assembly : kSharedScriptAssemblies)
        manager.SetAssemblyName(slot++, assembly, assembly);
    for (; slot < manager.GetAssemblyCount(); ++slot)
        manager.SetAssemblyName(slot, "", "");
}

std::string gDataFolder;
MonoManager* gManager = nullptr;
// Set before the first start-up step, so it means that a start was tried, not that it worked.
// gManager is set last and stays null if any step fails.
bool gStarted = false;

// Lasts as long as the runtime, which starts once per process: it goes with the run folder.
bool MakeDataFolder()
{
    gDataFolder = MakeTestFolder("managed");
    if (gDataFolder.empty())
        return false;
    std::vector<std::string> assemblies = GetPlayerAssemblies();
    assemblies.insert(assemblies.end(), std::begin(kSharedScriptAssemblies), std::end(kSharedScriptAssemblies));
    assemblies.insert(assemblies.end(), std::begin(kSpareAssemblies), std::end(kSpareAssemblies));
    // The game's scripts are among the player's assemblies already.
    std::vector<std::string> unique;
    // Keeps the first occurrence of each name and the order of the list, so no assembly is copied
    // twice.
    for (const std::string& name : assemblies)
    {
        if (std::find(unique.begin(), unique.end(), name) == unique.end())
            unique.push_back(name);
    }
    std::string error;
    // Slot 0 is the test flavour, whose every internal call the test scripts can reach.
    if (!CopyManagedAssemblies(gDataFolder, unique, &error) ||
        !CopyManagedAssemblyAs(gDataFolder, kEngineTestFlavourAssembly, kEngineAssembly, &error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    return true;
}
}

MonoManager* EnsureManagedRuntime()
{
    if (gStarted)
    {
        // A failed start is not tried again: each later caller gets a failed expectation and null,
        // so tests that need the runtime cannot pass unnoticed.
        EXPECT_NE(gManager, nullptr) << "the managed runtime did not start";
        return gManager;
    }
    gStarted = true;
    // The method slots of script assets are sized by the numbered messages; the classes' start-up
    // also has the bindings installed, which the runtime registers as it starts.
    EnsureMessageHandlersBuilt();
    if (!MakeDataFolder())
        return nullptr;
    const char* arguments[] = {""};
    if (!InitializeMonoFromMain(gDataFolder, gDataFolder, 0, arguments))
    {
        ADD_FAILURE() << "InitializeMonoFromMain failed on " << gDataFolder;
        return nullptr;
    }
    // From here on, relative paths in the whole test program resolve against the Data folder.
    File::SetCurrentDirectory(gDataFolder);

    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
    manager->Reset();
    // The slots must be named before the manager awakens, because awakening loads the assemblies
    // they name. The manager is also put into its context slot first, so code that looks it up
    // there during loading finds it.
    AssignSharedSlots(*manager);
    GetManagerContext().m_Managers[ManagerContext::kMonoManager] = manager;
    manager->AwakeFromLoad(kDidLoadFromDisk);
    gManager = manager;
    return manager;
}

const std::string& GetManagedTestDataFolder()
{
    // Called for its side effect: the folder's name is empty until a start has been tried.
    EnsureManagedRuntime();
    return gDataFolder;
}

const std::string& GetSourceFolder()
{
    static const std::string folder = HALVO_SOURCE_DIR;
    return folder;
}

std::string GetTestScriptSourcePath(const std::string& fileName)
{
    return GetSourceFolder() + "/Tests/Mono/Scripts/" + fileName;
}

int GetTestScriptLine(const std::string& fileName, const std::string& marker)
{
    std::ifstream source(GetTestScriptSourcePath(fileName));
    std::string line;
    // Numbers lines from 1, as compilers and stack traces do, and stops at the first match. A file
    // that cannot be opened yields no lines and so gives 0.
    for (int number = 1; std::getline(source, line); ++number)
    {
        if (line.find(marker) != std::string::npos)
            return number;
    }
    return 0;
}

void ReloadManagedRuntime()
{
    MonoManager* manager = EnsureManagedRuntime();
    if (manager == nullptr)
        return;
    // Slot 0 is named explicitly here because the manager is not awakened again, and a test may
    // have replaced that slot.
    manager->SetAssemblyName(0, GetHalvoEngineAssemblyPath(), kEngineAssemblyIdentifier);
    AssignSharedSlots(*manager);
    EXPECT_EQ(manager->LoadAllNecessaryAssemblies(), MonoManager::kAllAssembliesLoaded);
}

MonoClass* GetTestScriptClass(const char* className)
{
    MonoManager* manager = EnsureManagedRuntime();
    return manager != nullptr ? manager->GetMonoClassWithAssemblyIdentifier(className, "", kTestScriptsAssembly) : nullptr;
}

MonoObject* CallStaticScriptMethod(MonoClass* klass, const char* method, std::initializer_list<void*> arguments)
{
    // The lookup goes by name and argument count, so overloads with the same number of parameters
    // are not told apart.
    MonoMethod* found = klass != nullptr ? mono_class_get_method_from_name(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    if (found == nullptr)
        return nullptr;
    // Mono takes a mutable array of pointers, while an initializer list's elements are const,
    // hence the copy.
    std::vector<void*> passed(arguments);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, passed.data(), &exception);
    EXPECT_EQ(exception, nullptr) << method;
    // A void method also returns null here, so null alone does not show that the call failed.
    return exception == nullptr ? result : nullptr;
}

MonoScript* NewScriptAsset(const std::string& className, const std::string& assembly, bool editorScript)
{
    // The runtime is started before the script is made, since script assets take the size of their
    // method slots from the message tables built there. If the start failed, the caller still gets
    // a named script, but one not bound to a class.
    MonoManager* manager = EnsureManagedRuntime();
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->Init("", 0, className, assembly, editorScript);
    script->SetName(className);
    if (manager != nullptr)
        script->Rebuild(manager->GetMonoClassWithAssemblyIdentifier(className, script->GetNameSpace(), assembly), mono_domain_get(), manager);
    return script;
}
