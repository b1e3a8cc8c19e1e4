#pragma once
// The managed runtime of a test program, started once per process as the player starts it:
// InitializeMonoFromMain on a Data folder of the program's own, which becomes the current
// directory, then a MonoManager in its manager-context slot awakened to load the assemblies.
//
// Slot 0 holds the engine's scripting interface, slot 1 stays empty, and from slot 2 on the
// script assemblies of kSharedScriptAssemblies (ManagedRuntime.cpp), each with its file name as
// its identifier. To give every managed test program another assembly, build it with
// halvo_managed_assembly (CMakeLists.txt) and add its file name there. Assemblies that only some
// tests load go into kSpareAssemblies: they are copied into the Data folder but not loaded.
#include <initializer_list>
#include <string>

class MonoManager;
class MonoScript;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

// The test programs' script classes (Tests/Mono/Scripts), global namespace.
extern const char* const kTestScriptsAssembly;
// An engine interface lacking most of what the engine looks up (Tests/Mono/Scripts/SparseEngine).
extern const char* const kSparseEngineAssembly;

// The shared manager; null (with a failed test) when the runtime cannot start.
MonoManager* EnsureManagedRuntime();
// The shared Data folder, also the current directory once the runtime runs.
const std::string& GetManagedTestDataFolder();
// The source tree, and a test script's source in it, for tests that look up script lines.
const std::string& GetSourceFolder();
std::string GetTestScriptSourcePath(const std::string& fileName);

// The 1-based line of a test script's source that contains the marker text; 0 when none does.
int GetTestScriptLine(const std::string& fileName, const std::string& marker);

// Loads every assembly of the shared manager again with the engine interface in slot 0, as at
// start-up; for tests that load something else into a slot.
void ReloadManagedRuntime();

// A class of the test scripts, or null.
MonoClass* GetTestScriptClass(const char* className);
// Runs a static method of a script class with as many arguments (pointers to values, objects as
// they are) and gives its result, boxed when a value. A missing method or an exception fails the
// test and gives null.
MonoObject* CallStaticScriptMethod(MonoClass* klass, const char* method, std::initializer_list<void*> arguments = {});
// A new script asset for a class of an assembly, rebuilt against the shared manager as a loaded
// one would be. The caller destroys it.
MonoScript* NewScriptAsset(const std::string& className, const std::string& assembly = kTestScriptsAssembly, bool editorScript = false);
