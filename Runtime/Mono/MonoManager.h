#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/dynamic_bitset.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

// The managed classes and methods the engine reaches by name, in record order. Looked up after
// every assembly load; all null without an engine assembly.
struct CommonMonoClasses
{
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* raycastHit;
    MonoClass* animationState;
    MonoClass* refCounted;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int32;
    MonoClass* byteClass;
    MonoClass* stringClass;
    MonoClass* floatSingle;
    MonoClass* floatDouble;
    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* www;
    MonoClass* mesh;
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;
    MonoClass* controllerControllerHit;
    MonoClass* event;
    MonoClass* engineObject;
    MonoClass* hideInInspector;
    MonoClass* serializePrivateVariables;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* guiStyle;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    MonoClass* animationCurve;
    MonoClass* keyframe;
    MonoClass* boneWeight;
    MonoMethod* invokeMember;
    MonoMethod* invokeStatic;
    MonoMethod* getRequiredComponents;
    MonoMethod* checkIsEditorScript;
    MonoMethod* extractStackTrace;
    MonoMethod* extractStringFromException;
    MonoMethod* beginGUI;
    MonoMethod* endGUI;
    MonoMethod* beginWindows;
    MonoMethod* endWindows;
    MonoMethod* cullAllTerrains;
    MonoMethod* cullAllTerrainsShadowCaster;
    MonoClass* detailPrototype;
    MonoClass* treePrototype;
    MonoClass* treeInstance;
    MonoClass* splatPrototype;
    MonoClass* renderBeforeQueues;
    MonoClass* animationEvent;
};

// Where one entry of CommonMonoClasses is looked up. Exactly one of the two member pointers is set.
struct CommonMonoClassEntry
{
    enum Source
    {
        // The managed class of an engine class ID, from the class map.
        kClassIDMap,
        // A class of namespace "HalvoEngine" in the engine assembly; missing is reported.
        kEngineClass,
        // The runtime's enum base class.
        kEnumClass,
        // A class of the class library, of the entry's namespace.
        kCorlibClass,
        // A static method of an engine class; missing is reported.
        kRequiredMethod,
        // A static method of an engine class; missing is not reported.
        kOptionalMethod,
    };

    Source source;
    const char* nameSpace;
    const char* className;
    const char* methodName;
    int classID;
    MonoClass* CommonMonoClasses::*klass;
    MonoMethod* CommonMonoClasses::*method;
};

// The 71 entries, in record order.
const CommonMonoClassEntry* GetCommonMonoClassEntries(size_t* count);

// The global manager of the script runtime: the assembly slots and their images, the managed
// class of every engine class ID, and the managed classes and methods the engine needs by name.
// Slot 0 is the engine's scripting interface, slot 1 is never loaded, slots 2 and up hold the
// script assemblies.
class MonoManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MonoManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef void RegisterInternalCallsFunction();
    typedef std::set<PPtr<MonoScript>> ScriptRegistry;

    enum ReloadResult
    {
        kAllAssembliesLoaded = 0,
        kSomeAssemblyFailed = 1,
        kNoEngineAssembly = 2,
    };

    explicit MonoManager(ObjectCreationMode mode);
    ~MonoManager() override;

    // Loads the engine assembly and every script assembly whose file exists; without the
    // engine's, which every script assembly needs, none is tried.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    int LoadAllNecessaryAssemblies();
    // Unloads what the assemblies made, loads the slots of the mask (one bit per slot) and
    // rebuilds every script asset and script component: a ReloadResult.
    int ReloadAssembly(const dynamic_bitset& mask);
    void LoadAssemblies(const dynamic_bitset& mask);

    // The class map: the managed class standing for an engine class, or null (also for class IDs
    // outside the map).
    MonoClass* ClassIDToMonoClass(int classID) const;
    MonoVTable* ClassIDToVTable(int classID) const;

    // The first class of that name in the loaded images, slot by slot; null if none.
    MonoClass* GetMonoClass(const char* className, const char* nameSpace = "") const;
    // A class of namespace "HalvoEngine" of the engine assembly; a missing one is reported.
    MonoClass* GetBuiltinMonoClass(const char* className) const;
    // A static method of an engine class with any number of parameters; missing is reported.
    MonoMethod* GetStaticMonoMethodRequire(const char* className, const char* methodName) const;

    int GetAssemblyIndexFromIdentifier(const std::string& identifier) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    MonoClass* GetMonoClassWithAssemblyIdentifier(const std::string& className, const std::string& nameSpace,
        const std::string& assemblyIdentifier) const;
    std::string GetAssemblyPath(int index) const;
    void SetAssemblyName(int index, const std::string& path, const std::string& identifier);
    int GetAssemblyCount() const { return int(m_AssemblyNames.size()); }
    // The loaded image of a slot, or null.
    MonoImage* GetAssemblyImage(int slot) const;
    // The file name of the assembly that the scripts of this identifier live in when it is not
    // loaded, so that their classes cannot be found there; empty when it is loaded or no slot
    // holds it. An assembly file that does not exist, skipped as never built, is named as
    // missing the first time a script needs it.
    std::string FindUnloadedScriptAssembly(const std::string& identifier);

    // The live script asset of the registry with that class name or class; entries whose
    // script is gone are dropped on the way.
    MonoScript* FindRuntimeScript(const std::string& className);
    MonoScript* FindRuntimeScript(MonoClass* klass);

    // A new object of the class, without running its constructor; null when there is no such class.
    MonoObject* CreateInstance(const char* className, const char* nameSpace);

    const CommonMonoClasses& GetCommonClasses() const { return m_CommonClasses; }
    bool HasCompileErrors() const { return m_HasCompileErrors; }

    // Every script asset of the project.
    ScriptRegistry& GetScripts() { return m_Scripts; }
    // Further assemblies, loaded after slot 1.
    std::set<std::string>& GetCustomDlls() { return m_CustomDlls; }

    // Called from static initialisers of binding units. Start-up registers the internal calls
    // from its own fixed table: nothing runs this list, which only lives until clean-up.
    static void SetRegisterInternalCalls(RegisterInternalCallsFunction* function);
    static const std::vector<RegisterInternalCallsFunction*>& GetRegisterInternalCalls();

private:
    void RebuildClassIDToMonoClass(MonoImage* engineImage, MonoImage* editorImage);
    void RebuildCommonMonoClasses();
    void ClearImages();
    // Drops, naming each, the stored assembly names the player would open outside its Data folder.
    void RefuseAssemblyNamesLeavingData();
    template <class Matches>
    MonoScript* FindRuntimeScriptIf(Matches matches);

    ScriptRegistry m_Scripts;
    bool m_HasCompileErrors;
    DateTime m_EngineDllModDate;
    std::set<std::string> m_CustomDlls;
    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_AssemblyIdentifiers;
    // The slots whose stored names were dropped as they were read, for the scripts to name what
    // they miss.
    std::set<int> m_RefusedSlots;

    std::vector<MonoImage*> m_AssemblyImages;
    std::vector<MonoClass*> m_ClassIDToMonoClass;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    CommonMonoClasses m_CommonClasses;
};

MonoManager* GetMonoManager();
MonoManager* GetMonoManagerPtr();
// The running manager's common classes; null while no manager runs.
const CommonMonoClasses* GetCommonMonoClassesPtr();

// The class map of the current manager, for wrapper creation without reaching the manager:
// gClassIDToClassCount entries each, all null while no manager exists.
extern MonoClass** gClassIDToClass;
extern MonoVTable** gClassIDToVTable;
extern int gClassIDToClassCount;

// The identifiers of the two special assembly slots.
extern const char* const kEngineAssemblyIdentifier;
extern const char* const kEditorAssemblyIdentifier;
extern const char* const kEngineNameSpace;
extern const char* const kEditorNameSpace;

// Set by InitializeMonoFromMain: the engine assembly in the second start-up folder and the
// domain-load assembly in the first.
const std::string& GetHalvoEngineAssemblyPath();
const std::string& GetDomainLoadAssemblyPath();
// The assembly search path handed to the runtime: the two start-up folders.
const std::vector<std::string>& GetAssemblySearchPath();
// The image of the domain-load assembly, once the runtime runs.
MonoImage* GetDomainLoadImage();
// The domain that called "RegisterDomainAndLoadAssemblies", or null.
MonoDomain* GetCreatedDomain();
// The internal call of the domain-load assembly: records the calling domain.
void RegisterDomainAndLoadAssemblies(int unused);
// Leaves a child domain for the root domain; nothing for null or the root domain.
void DoUnloadDomain(MonoDomain* domain);
// From the start of the runtime to its clean-up.
bool IsMonoRuntimeRunning();

typedef void MonoBindingRegistration();
// The scripting interface as the bindings layer hands it to the host before the runtime starts:
// the binding units' registrations (with their count), which start-up runs in order, and the
// release of the native records scripts still held once the runtime has gone. By default there
// are none, and scripts reach no engine call.
struct ScriptBindingHooks
{
    MonoBindingRegistration* const* (*registrations)(size_t* count);
    void (*releaseScriptRecords)();
};
// Null puts the default back.
void SetScriptBindingHooks(const ScriptBindingHooks* hooks);
// The binding units' registration functions in the order start-up runs them.
MonoBindingRegistration* const* GetMonoBindingsRegistration(size_t* count);

// Reads and loads an assembly (data, or the file at path when data is null), its image named by
// its absolute path so its symbols are found. Null, with a console line for an image or
// assembly the runtime refuses, and silently for a file that cannot be read.
MonoAssembly* LoadAssemblyWrapper(const void* data, size_t size, const std::string& path);
// For the data builder: from now on each assembly the check finds sound gets the check's verdict
// kept beside it (its file name and ".verdict"), which later loads of the same bytes take instead
// of checking every method again.
void KeepAssemblyVerdicts(bool keep);
