/*
 * Turns the class name stored in a script asset into a managed class and a table of the methods
 * the engine may call on it. AwakeFromLoad looks the class up by name and hands it to Rebuild,
 * which sorts it by base class, collects its instance methods by name, and then fills one slot per
 * fixed name and one per message ID. A method enters its slot only after a signature check; a
 * refused one leaves the slot empty. FindMethod, GetMethod and GetMethodThunk read what the last
 * Rebuild left, so they give null until one has succeeded.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <typeinfo>

// The engine's collision record, the argument of the collision messages.
class Collision;

IMPLEMENT_CLASS(MonoScript)

namespace
{
Object* MakeBuiltinScript(const char* className, const char* assemblyIdentifier, bool isEditorScript)
{
    MonoScript* script = new MonoScript(kCreateObjectDefault);
    // Reset must come before Init, because it clears the class name, the assembly identifier and
    // the editor flag that Init sets.
    script->Reset();
    script->Init("", 0, className, assemblyIdentifier, isEditorScript);
    script->SetName(className);
    return script;
}
}

const BuiltinScriptHooks kScriptHostBuiltinScriptHooks = {&MakeBuiltinScript};

// Indexed by MethodSlot: entry n is the name looked up for slot n, so the two lists must change
// together. "Start" at 4 and 12, and "Main" at 5 and 13, are looked up twice and differ only in
// what CheckNamedSlot accepts.
const char* const MonoScript::kMethodNames[kMethodNameCount] = {
    "Update",
    "LateUpdate",
    "FixedUpdate",
    "Awake",
    "Start",
    "Main",
    "OnRenderObject",
    "OnPreCullObject",
    "PreRender",
    "PostRender",
    "OnEnable",
    "OnDisable",
    "Start",
    "Main",
    "OnRenderImage",
    "OnDrawGizmos",
    "OnSceneGUI",
    "OnGUI",
    "OnValidate",
    "OnSerializeNetworkView",
    "OnNetworkInstantiate",
};

namespace
{
// Script signature reports: log lines flagged as script compile warnings.
const int kScriptErrorMode = kLogScriptCompileWarning | kLogLog;
// The missing-class report: a log line flagged for the console's script-asset channel.
const int kClassNotFoundMode = 0x1000 | kLogLog;
// "m_ClassName" and "m_AssemblyIdentifier" name the compiled class.
const int kScriptClassMetaFlag = 1 << 4;

// The index counts from zero. The runtime hands out parameters through an iterator, so index 1
// takes two steps and keeps the second result. Callers check the parameter count first; past the
// last parameter the iterator gives null.
MonoType* ParameterType(MonoMethod* method, int index)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
        return nullptr;
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
        type = mono_signature_get_params(signature, &iterator);
    return type;
}

MonoClass* ParameterClass(MonoMethod* method, int index)
{
    MonoType* type = ParameterType(method, index);
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

// The return type has to be exactly the given class: a method declared to return some other type
// that implements it does not count as a coroutine. Without a known enumerator class no method
// counts as one.
bool ReturnsEnumerator(MonoMethod* method, MonoClass* enumerator)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoType* returned = signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
    if (returned == nullptr || enumerator == nullptr)
        return false;
    return mono_class_from_mono_type(returned) == enumerator;
}

// A parameter declared as `declared` takes an `expected`: it is object, or a base or interface of it.
bool Accepts(MonoClass* declared, MonoClass* expected)
{
    if (declared == nullptr)
        return false;
    // A parameter of type object passes even when the expected class is unknown (null); any other
    // declared type needs a known expected class.
    if (declared == mono_get_object_class())
        return true;
    return expected != nullptr && mono_class_is_subclass_of(expected, declared, true);
}

std::string ClassName(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

// Native parameter types are run-time type names, which the compiler mangles ("i" for int).
std::string ReadableTypeName(const char* typeName)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it is copied into the string and then
    // freed here. When it fails, the mangled name is used as it is, and freeing the null result
    // does nothing.
    char* demangled = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
    std::string readable = status == 0 && demangled != nullptr ? demangled : typeName;
    std::free(demangled);
    return readable;
}

std::string MethodName(MonoMethod* method)
{
    return method != nullptr ? mono_method_get_name(method) : "";
}
}

const char* const kMonoObjectPtrType = "MonoObjectPtr";

MonoScript::~MonoScript()
{
    ClearMethodCache(m_MethodMap);
    std::vector<int> behaviours;
    // Identifiers are collected first and resolved one at a time, so an entry that no longer
    // resolves to an object is skipped by the null test in the loop.
    Object::FindAllDerivedObjects(ClassID(MonoBehaviour), &behaviours);
    for (int id : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::IDToPointer(id));
        if (behaviour != nullptr && behaviour->GetScript().GetInstanceID() == GetInstanceID())
            behaviour->SetInstanceNULLAndCreateBackup();
    }
}

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // A script asset names a compiled class: the text asset's text is not stored.
    NamedObject::Transfer(transfer);
    // Only the names and the editor flag are transferred. The class, its kind and the slots are
    // derived again by Rebuild after loading.
    transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptClassMetaFlag);
    transfer.Transfer(m_AssemblyIdentifier, "m_AssemblyIdentifier", kScriptClassMetaFlag);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::Reset()
{
    Super::Reset();
    m_ClassName.clear();
    m_AssemblyIdentifier.clear();
    m_IsEditorScript = false;
    // Back to the state before any Rebuild: without a class and with an empty slot table, all
    // lookups answer null.
    m_ScriptType = kScriptTypeNotInitialized;
    m_Class = nullptr;
    ClearMethodCache(m_MethodMap);
    m_Methods.clear();
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without a running runtime no class can be found; the asset waits for the reload.
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || mono_get_root_domain() == nullptr)
        return;
    // The stored data holds no namespace; GetNameSpace derives it from the assembly identifier. A
    // failed lookup is passed on as null, so that Rebuild reports it and records the kind.
    MonoClass* klass = manager->GetMonoClassWithAssemblyIdentifier(GetScriptClassName(), GetNameSpace(), m_AssemblyIdentifier);
    Rebuild(klass, mono_domain_get(), manager);
}

// Only stores the description. The class is not looked up here, so the script has no methods until
// Rebuild runs.
void MonoScript::Init(const char* script, int length, const std::string& className, const std::string& assemblyIdentifier, bool isEditorScript)
{
    // The text is copied by length and needs no terminating zero; a null pointer or a length of
    // zero or less gives an empty text.
    if (script != nullptr && length > 0)
        m_Script.assign(script, size_t(length));
    else
        m_Script.clear();
    m_ClassName = className;
    m_AssemblyIdentifier = assemblyIdentifier;
    m_IsEditorScript = isEditorScript;
    SetDirty();
}

// Classes of the engine and editor assemblies are looked up in those assemblies' namespaces. For
// every other assembly the empty result means the global namespace.
std::string MonoScript::GetNameSpace() const
{
    if (m_AssemblyIdentifier == kEngineAssemblyIdentifier)
        return kEngineNameSpace;
    if (m_AssemblyIdentifier == kEditorAssemblyIdentifier)
        return kEditorNameSpace;
    return std::string();
}

MonoMethod* MonoScript::FindMethod(const char* name) const
{
    // The class is tested before the map, because a Rebuild that finds no class drops m_Class but
    // does not empty the map.
    if (m_Class == nullptr || name == nullptr)
        return nullptr;
    MethodMap::const_iterator found = m_MethodMap.find(name);
    return found != m_MethodMap.end() ? found->second : nullptr;
}

MonoMethod* MonoScript::GetMethod(int slot) const
{
    // The range test also covers a script that was not rebuilt or was refused: its table is empty,
    // so every slot is out of range.
    if (slot < 0 || slot >= int(m_Methods.size()))
        return nullptr;
    return m_Methods[size_t(slot)].method;
}

void* MonoScript::GetMethodThunk(int slot)
{
    if (slot < 0 || slot >= int(m_Methods.size()) || m_Methods[size_t(slot)].method == nullptr)
        return nullptr;
    // Taken by reference, so the thunk made below stays in the table for the next caller. Rebuild
    // replaces the whole table, which drops old thunks together with their methods.
    ScriptMethod& entry = m_Methods[size_t(slot)];
    if (entry.thunk == nullptr)
        entry.thunk = mono_method_get_unmanaged_thunk(entry.method);
    return entry.thunk;
}

// Walks from the class towards its root and keeps one method per name. If both a class and its
// base declare Update, the derived one is inserted first and the later insert changes nothing.
// Overloads share a name too, so only the first one the runtime lists is kept. A null stopClass
// lets the walk run to the root.
void MonoScript::BuildMethodCache(MethodMap& map, MonoClass* klass, bool isStatic, MonoClass* stopClass)
{
    for (; klass != nullptr && klass != stopClass; klass = mono_class_get_parent(klass))
    {
        // Each class needs a fresh iterator, since the runtime lists only the methods the class
        // declares itself.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            const bool methodIsStatic = (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
            if (methodIsStatic != isStatic)
                continue;
            // The most derived declaration was inserted first and stays.
            map.insert(MethodMap::value_type(mono_method_get_name(method), method));
        }
    }
}

void MonoScript::ReportScriptError(const std::string& message, MonoManager* manager)
{
    // A method refused from two slots (Start and Main are checked twice) is reported once.
    if (!m_ReportedErrors.insert(message).second)
        return;
    DebugStringToFile(message, 0, __FILE__, __LINE__, kScriptErrorMode, this, manager != nullptr ? manager->GetInstanceID() : 0);
}

bool MonoScript::Rebuild(MonoClass* klass, MonoDomain*, MonoManager* manager)
{
    // The previous result is dropped first, so that a return on any of the failure paths below
    // leaves no slot from an earlier class.
    m_Class = nullptr;
    m_Methods.clear();
    // Reports are held back only within one rebuild: the set is emptied here and again at the end,
    // so a method that is still wrong is reported again next time.
    m_ReportedErrors.clear();
    const int identifier = manager != nullptr ? manager->GetInstanceID() : 0;
    if (klass == nullptr)
    {
        // An assembly that is not loaded has no classes to find: it is to blame, not the script.
        const std::string assembly = manager != nullptr ? manager->FindUnloadedScriptAssembly(m_AssemblyIdentifier) : std::string();
        if (!assembly.empty())
            DebugStringToFile("Couldn't load the script \"" + m_ClassName + "\": its assembly '" + assembly + "' is not loaded.", 0,
                __FILE__, __LINE__, kClassNotFoundMode, this, identifier);
        else
            DebugStringToFile("Couldn't load the script \"" + m_ClassName
                    + "\" because its file name doesn't match the class name.\n"
                      "Please make sure the file name of the script is the same as the class defined inside it.",
                0, __FILE__, __LINE__, kClassNotFoundMode, this, identifier);
        m_ScriptType = kScriptTypeClassNotFound;
        return false;
    }

    // Has to be set before the slots are filled, because FindMethod answers null while there is no
    // class.
    m_Class = klass;
    const CommonMonoClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    MonoClass* behaviourClass = common != nullptr ? common->monoBehaviour : nullptr;
    MonoClass* scriptableClass = common != nullptr ? common->scriptableObject : nullptr;
    if (behaviourClass != nullptr && mono_class_is_subclass_of(klass, behaviourClass, true))
        m_ScriptType = kScriptTypeMonoBehaviour;
    else if (scriptableClass != nullptr && mono_class_is_subclass_of(klass, scriptableClass, true))
        m_ScriptType = kScriptTypeScriptableObject;
    else
    {
        m_ScriptType = kScriptTypeInvalid;
        return false;
    }
    // An editor script has to be a scriptable object: one that derives from the script component
    // class becomes invalid here, although the test above accepted it.
    if (m_IsEditorScript)
    {
        if (m_ScriptType != kScriptTypeScriptableObject)
        {
            m_ScriptType = kScriptTypeInvalid;
            return false;
        }
        m_ScriptType = kScriptTypeEditorScriptableObject;
    }

    ClearMethodCache(m_MethodMap);
    // The map must be complete before the loops below, which look names up in it. The walk stops
    // before the script component class, so that class's own methods do not fill slots. A
    // scriptable object does not have it among its bases, so its walk goes on to the root.
    BuildMethodCache(m_MethodMap, klass, false, behaviourClass);

    const MessageHandler& messages = Halvo::GameObject::GetMessageHandler();
    const int messageCount = messages.GetMessageCount();
    // Named slots come first, then one slot per message ID. With 21 names and 40 messages the
    // table has 61 entries, and message 3 sits at slot 24. All entries start empty and stay so
    // unless a method passes its check.
    m_Methods.assign(size_t(kMethodNameCount + messageCount), ScriptMethod());
    for (int slot = 0; slot < kMethodNameCount; ++slot)
    {
        MonoMethod* method = FindMethod(kMethodNames[slot]);
        if (method != nullptr && CheckNamedSlot(slot, method, manager))
            m_Methods[size_t(slot)].method = method;
    }
    for (int messageID = 0; messageID < messageCount; ++messageID)
    {
        const MessageIdentifier message = messages.MessageIDToMessageIdentifier(messageID);
        // A message that is not meant for scripts keeps its empty slot, so that the slot number
        // can still be computed from the message ID alone.
        if (!message.HasOption(MessageIdentifier::kSendToScripts) || message.messageName == nullptr)
            continue;
        MonoMethod* method = FindMethod(message.messageName);
        if (method == nullptr)
            continue;
        const std::string reason = CheckMessageMethod(method, message, manager);
        // An empty reason means the method can take the message. Otherwise its slot stays null,
        // and callers see no method, just as if the script had not declared it.
        if (reason.empty())
            m_Methods[size_t(GetMessageSlot(messageID))].method = method;
        else
            ReportScriptError("Script error: " + std::string(message.messageName) + "\n" + reason + "The message will be ignored.", manager);
    }
    m_ReportedErrors.clear();
    return true;
}

// Decides whether a method found by name may fill the given slot. The first switch handles the
// slots that take arguments and returns from each of them; the remaining slots take none, and the
// code after the switch checks that and then settles how coroutines are treated.
bool MonoScript::CheckNamedSlot(int slot, MonoMethod* method, MonoManager* manager)
{
    // Without a manager all expected classes are null, so the checks below accept only parameters
    // declared as object.
    static const CommonMonoClasses kNoClasses = {};
    const CommonMonoClasses& common = manager != nullptr ? manager->GetCommonClasses() : kNoClasses;
    const int parameters = GetMethodParameterCount(method);
    const std::string name = kMethodNames[slot];
    switch (slot)
    {
    // Two forms are allowed: the stream alone, or the stream followed by the message info. Any
    // count other than one goes to the two-parameter check, whose report then asks for two.
    case kSerializeNetworkView:
        if (parameters == 1)
            return Check1MethodParameters(method, common.bitStream, this, manager);
        return Check2MethodParameters(method, common.bitStream, common.networkMessageInfo, this, manager);
    case kNetworkInstantiate:
        return Check1MethodParameters(method, common.networkMessageInfo, this, manager);
    case kRenderImage:
        return Check2MethodParameters(method, common.renderTexture, common.renderTexture, this, manager);
    // May be declared without parameters or with one that takes an int.
    case kRenderObject:
        if (parameters == 1)
            return Check1MethodParameters(method, common.int32, this, manager);
        if (parameters == 0)
            return true;
        ReportScriptError("Script error: " + name + "() can not take parameters.", manager);
        return false;
    default:
        break;
    }
    if (parameters != 0)
    {
        ReportScriptError("Script error: " + name + "() can not take parameters.", manager);
        return false;
    }
    // An ordinary method without parameters fits all remaining slots, so a plain Start fills slot
    // 4 as well as slot 12.
    if (!ReturnsEnumerator(method, common.iEnumerator))
        return true;
    switch (slot)
    {
    // Refused without a report, because the same method is accepted by the coroutine slot. A Start
    // that returns the enumerator leaves slot 4 empty and fills slot 12, which is how a caller can
    // tell the two forms apart.
    case kStart:
    case kMain:
        return false;
    case kCoroutineStart:
    case kCoroutineMain:
        return true;
    default:
        ReportScriptError("Script error: " + name + "() can not be a coroutine.", manager);
        return false;
    }
}

bool MonoScript::ReportCheckFailure(const std::string& problem, MonoScript* script, MonoManager* manager)
{
    if (problem.empty())
        return true;
    // With a script the report goes through its set of reported errors, which drops repeats;
    // without one it is logged each time.
    if (script != nullptr)
        script->ReportScriptError(problem, manager);
    else
        DebugStringToFile(problem, 0, __FILE__, __LINE__, kScriptErrorMode, nullptr, manager != nullptr ? manager->GetInstanceID() : 0);
    return false;
}

bool MonoScript::Check1MethodParameters(MonoMethod* method, MonoClass* expected, MonoScript* script, MonoManager* manager)
{
    const std::string first = Format("Script error: %s.\n", MethodName(method).c_str());
    std::string problem;
    // The count is tested first, so that parameter 0 exists when its class is read.
    if (GetMethodParameterCount(method) != 1)
        problem = first + "The function must have exactly 1 parameter.\n" + "The function will be ignored.";
    else if (!Accepts(ParameterClass(method, 0), expected))
        problem = first + "The function parameter has to be of type: " + ClassName(expected) + "\n" + "The function will be ignored.";
    return ReportCheckFailure(problem, script, manager);
}

bool MonoScript::Check2MethodParameters(MonoMethod* method, MonoClass* expected1, MonoClass* expected2, MonoScript* script, MonoManager* manager)
{
    const std::string first = Format("Script error: %s.\n", MethodName(method).c_str());
    std::string problem;
    // As with one parameter, the count comes first. Both types then have to fit, in this order,
    // and a mismatch in either gives the same report naming both.
    if (GetMethodParameterCount(method) != 2)
        problem = first + "The function must have exactly 2 parameters.\n" + "The function will be ignored.";
    else if (!Accepts(ParameterClass(method, 0), expected1) || !Accepts(ParameterClass(method, 1), expected2))
    {
        problem = first + "The function parameters have to of type: " + ClassName(expected1) + " and " + ClassName(expected2) + "\n"
            + "The function will be ignored.";
    }
    return ReportCheckFailure(problem, script, manager);
}

// Tries the ways a parameter can receive the message's argument one after another and returns an
// empty string at the first that fits. What falls through all of them gets a reason naming the
// expected type.
std::string MonoScript::CheckMessageMethod(MonoMethod* method, const MessageIdentifier& message, MonoManager* manager)
{
    const int parameters = GetMethodParameterCount(method);
    if (parameters > 1)
        return "The message must have 0 or 1 parameters.\n";
    // A method may leave the argument out whatever the message carries, so this comes before any
    // look at the types.
    if (parameters == 0)
        return std::string();
    const char* nativeType = message.parameterClassName;
    const char* scriptType = message.scriptParamName;
    if (nativeType == nullptr)
        return "The message may not have any parameters.\n";

    MonoType* type = ParameterType(method, 0);
    MonoClass* parameter = type != nullptr ? mono_class_from_mono_type(type) : nullptr;
    // Zero stands for no type here and matches none of the primitive codes tested below.
    const int typeCode = type != nullptr ? mono_type_get_type(type) : 0;
    MonoClass* objectClass = mono_get_object_class();

    // A script-side class named by the message, from the engine assembly.
    MonoImage* engineImage = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
    if (scriptType != nullptr && engineImage != nullptr && parameter != nullptr
        && parameter == mono_class_from_name(engineImage, kEngineNameSpace, scriptType))
        return std::string();
    // An engine object: object, or the managed class of the engine class or of a base of it.
    const int engineClass = Object::TypeIDToClassID(nativeType);
    if (engineClass != -1)
    {
        if (parameter == objectClass)
            return std::string();
        const int parameterClass = GetClassIDFromMonoClass(parameter);
        // The parameter may be the class of the message or a base of it, but not a class derived
        // from it, since the object sent need not be one.
        if (parameterClass != -1 && Object::IsDerivedFromClassID(engineClass, parameterClass))
            return std::string();
    }
    // The collision record is matched by its type name on the native side and by the manager's
    // cached class on the managed side. Without a manager only a parameter of type object can take
    // it.
    const bool collision = std::strcmp(nativeType, typeid(Collision*).name()) == 0;
    if (collision && parameter != nullptr
        && (parameter == objectClass || (manager != nullptr && parameter == manager->GetCommonClasses().collision)))
        return std::string();
    // The argument is a managed object already: whatever the script declared gets it.
    if (std::strcmp(nativeType, kMonoObjectPtrType) == 0)
        return std::string();
    // Primitive types must match exactly, with no widening: a message that carries an int is
    // refused by a float parameter.
    if ((typeCode == MONO_TYPE_BOOLEAN && std::strcmp(nativeType, typeid(bool).name()) == 0)
        || (typeCode == MONO_TYPE_I4 && std::strcmp(nativeType, typeid(int).name()) == 0)
        || (typeCode == MONO_TYPE_R4 && std::strcmp(nativeType, typeid(float).name()) == 0))
        return std::string();

    // The report uses the best name at hand: the script-side name from the message, then the
    // engine class, then the collision, and last the demangled native type.
    std::string expected;
    if (scriptType != nullptr)
        expected = scriptType;
    else if (engineClass != -1)
        expected = Object::ClassIDToString(engineClass);
    else if (collision)
        expected = "Collision";
    else
        expected = ReadableTypeName(nativeType);
    return "This message parameter has to be of type: " + expected + "\n";
}
