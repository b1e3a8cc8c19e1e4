#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoTypes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class MonoManager;
class MessageIdentifier;
struct BuiltinScriptHooks;

// Makes the built-in resources' script assets; the script host installs it (MonoInstalls.cpp).
extern const BuiltinScriptHooks kScriptHostBuiltinScriptHooks;

// The data type of a message whose value is a script object already.
extern const char* const kMonoObjectPtrType;

// What a script asset's class turned out to be when it was last rebuilt.
enum MonoScriptType
{
    kScriptTypeNotInitialized = -1,
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    // Neither of the two, or an editor script that is no scriptable object.
    kScriptTypeInvalid = 2,
    kScriptTypeEditorScriptableObject = 3,
    kScriptTypeClassNotFound = 4,
};

// A method the engine calls on a script, with its unmanaged thunk once the first caller asked
// for it: calling through the thunk costs a fraction of an invocation by the runtime.
struct ScriptMethod
{
    MonoMethod* method = nullptr;
    void* thunk = nullptr;
};

// The asset that stands for one script class: its name and assembly, and, once the assemblies
// are loaded, the class with a slot for every method the engine calls on it.
class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The methods the engine calls by fixed name, by slot. Start and Main appear twice: slots 4
    // and 5 only hold them when they are plain methods, slots 12 and 13 also when they are
    // coroutines.
    enum MethodSlot
    {
        kUpdate = 0,
        kLateUpdate,
        kFixedUpdate,
        kAwake,
        kStart,
        kMain,
        kRenderObject,
        kPreCullObject,
        kPreRender,
        kPostRender,
        kOnEnable,
        kOnDisable,
        kCoroutineStart,
        kCoroutineMain,
        kRenderImage,
        kDrawGizmos,
        kSceneGUI,
        kGUI,
        kValidate,
        kSerializeNetworkView,
        kNetworkInstantiate,
        kMethodNameCount,
    };
    static const char* const kMethodNames[kMethodNameCount];

    typedef std::map<std::string, MonoMethod*> MethodMap;

    explicit MonoScript(ObjectCreationMode mode) : TextAsset(mode) {}
    // Running behaviours of this script lose their instances with it.
    ~MonoScript() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    std::string GetScriptClassName() const override { return m_ClassName; }

    // Sets up a script asset built at run time, such as those of the built-in resources.
    void Init(const char* script, int length, const std::string& className, const std::string& assemblyIdentifier, bool isEditorScript);
    void SetPathName(const std::string& path) { m_PathName = path; }

    // The managed namespace of the class, decided by the assembly identifier.
    std::string GetNameSpace() const;

    // Finds the class's kind and fills the method slots; true when the slots were filled. Every
    // method the engine would call with the wrong signature is reported once and left out.
    bool Rebuild(MonoClass* klass, MonoDomain* domain, MonoManager* manager);

    // Any instance method of the class or its script base classes; null without a class.
    MonoMethod* FindMethod(const char* name) const;

    // The method of a slot (named slots first, then one per message ID), or null.
    MonoMethod* GetMethod(int slot) const;
    // Its thunk, made on the first request; null where the slot is empty.
    void* GetMethodThunk(int slot);
    int GetMethodSlotCount() const { return int(m_Methods.size()); }
    static int GetMessageSlot(int messageID) { return kMethodNameCount + messageID; }

    int GetScriptType() const { return m_ScriptType; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    MonoClass* GetClass() const { return m_Class; }
    const std::string& GetAssemblyIdentifier() const { return m_AssemblyIdentifier; }
    const MethodMap& GetMethodMap() const { return m_MethodMap; }

    // Inserts every instance method of the class and its base classes, the most derived first,
    // stopping before the managed script component class.
    static void BuildMethodCache(MethodMap& map, MonoClass* klass, bool isStatic, MonoClass* stopClass);
    static void ClearMethodCache(MethodMap& map) { map.clear(); }

    // The signature checks of the named slots; failures are logged against the script.
    static bool Check1MethodParameters(MonoMethod* method, MonoClass* expected, MonoScript* script, MonoManager* manager);
    static bool Check2MethodParameters(MonoMethod* method, MonoClass* expected1, MonoClass* expected2, MonoScript* script, MonoManager* manager);
    // Whether a message method can receive the message's argument: empty when it can, else the
    // reason, which the report quotes.
    static std::string CheckMessageMethod(MonoMethod* method, const MessageIdentifier& message, MonoManager* manager);

private:
    bool CheckNamedSlot(int slot, MonoMethod* method, MonoManager* manager);
    void ReportScriptError(const std::string& message, MonoManager* manager);
    // True for no problem; otherwise reports it against the script (or alone) and gives false.
    static bool ReportCheckFailure(const std::string& problem, MonoScript* script, MonoManager* manager);

    std::string m_ClassName;
    std::string m_AssemblyIdentifier;
    int m_ScriptType = kScriptTypeNotInitialized;
    bool m_IsEditorScript = false;
    MonoClass* m_Class = nullptr;
    MethodMap m_MethodMap;
    std::vector<ScriptMethod> m_Methods;
    // The reports of the rebuild under way.
    std::set<std::string> m_ReportedErrors;
};
