/*
 * Gives a data folder its managed scripts: one script asset per class, and components with
 * instances whose fields can be set before they are stored. Two script hosts are at work: the
 * stored one, which is written out, and a running one, which loads the assemblies and resolves
 * classes. AddGameScripts comes first; it starts the runtime and fills the map of assets by class
 * name from which AddScriptComponent draws. The SetScriptField overloads then write into the
 * instance of the component it returns. Test scripts take the same path from a slot of their own,
 * using options set beforehand. The map, the running host and those options are shared by the
 * whole process.
 */
#include "Tools/DataBuilder/SampleScripts.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <map>

namespace
{
// The script assets the sample stores, by class name.
std::map<std::string, MonoScript*> gSampleScripts;

// The runtime's own script host: it loads the assemblies from the Data folder by their paths,
// while the one stored in "mainData" names them as the player finds them.
MonoManager* gScriptRuntime = nullptr;

// Set by SetTestScripts. An empty assemblyPath means there are no test scripts, and the behaviours
// are then not looked at.
TestScriptOptions gTestScripts;

// The player never loads slot 1 and the game's scripts take slot 2: test scripts come after them.
const int kTestScriptsSlot = 3;

// The bare file name, which serves both as the file's name inside the Data folder and as the
// assembly's identifier; empty when no test assembly is set.
std::string GetTestScriptsAssembly()
{
    return gTestScripts.assemblyPath.empty() ? std::string() : GetLastPathNameComponent(gTestScripts.assemblyPath);
}

// Starts the runtime, builds a host that names the assemblies by path, and loads them. The
// assemblies must already lie in the Data folder.
MonoManager* StartScriptRuntime(const std::string& dataFolder, std::string& error)
{
    // Later calls get the first host whatever folder they pass, so the assemblies named at the
    // first start serve the whole process.
    if (gScriptRuntime != nullptr)
        return gScriptRuntime;
    const char* arguments[] = {""};
    // The player then takes the check's verdict on the bundle's assemblies instead of checking
    // every method of them at each start.
    KeepAssemblyVerdicts(true);
    if (!InitializeMonoFromMain(dataFolder, dataFolder, 0, arguments))
    {
        error = "cannot start the managed runtime on " + dataFolder;
        return nullptr;
    }
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
    manager->Reset();
    // Each slot takes a path to load from and an identifier. Class lookups pass the identifier, so
    // it has to match the one given to the script assets.
    manager->SetAssemblyName(0, GetHalvoEngineAssemblyPath(), kEngineAssemblyIdentifier);
    manager->SetAssemblyName(2, AppendPathName(dataFolder, kGameScriptsAssembly), kGameScriptsAssembly);
    const std::string testScripts = GetTestScriptsAssembly();
    if (!testScripts.empty())
        manager->SetAssemblyName(kTestScriptsSlot, AppendPathName(dataFolder, testScripts), testScripts);
    // The host is registered before it loads, so that code asking the manager context for the
    // script host finds this one.
    GetManagerContext().m_Managers[ManagerContext::kMonoManager] = manager;
    // Anything short of every assembly loading is a failure. The host is remembered only after
    // this check, so the early return above never hands out a partly loaded one.
    if (manager->LoadAllNecessaryAssemblies() != MonoManager::kAllAssembliesLoaded)
    {
        error = "cannot load the game's scripts" + (testScripts.empty() ? std::string() : " or " + testScripts) + " from " + dataFolder;
        return nullptr;
    }
    gScriptRuntime = manager;
    return manager;
}

// Builds messages such as "CarDriver.speed: no such field", with "(no script)" for the class when
// the component has none.
std::string FieldError(MonoBehaviour& behaviour, const std::string& field, const char* what)
{
    MonoClass* klass = behaviour.GetClass();
    return std::string(klass != nullptr ? mono_class_get_name(klass) : "(no script)") + "." + field + ": " + what;
}

// The component's field of that name when it is stored and holds the type; null with a message.
MonoClassField* FindStoredField(MonoBehaviour& behaviour, const std::string& field, int typeCode, std::string& error)
{
    MonoClass* klass = behaviour.GetClass();
    // A component without a class or without an instance is reported as having no such field,
    // since there is nothing to write into.
    MonoClassField* found = klass != nullptr && behaviour.GetInstance() != nullptr
        ? mono_class_get_field_from_name(klass, field.c_str())
        : nullptr;
    if (found == nullptr)
    {
        error = FieldError(behaviour, field, "no such field");
        return nullptr;
    }
    // The match is exact, because the value is later copied as raw bytes: a float written to an
    // int field would be read back as a different number. For structs, classes and arrays the code
    // tells only the kind, so those overloads check the class themselves.
    if (mono_type_get_type(mono_field_get_type(found)) != typeCode)
    {
        error = FieldError(behaviour, field, "the field holds another type");
        return nullptr;
    }
    // A value the component does not store would be lost without a word.
    TypeTree tree;
    // The type tree lists what storing the component would write, so a field that exists in the
    // class but is missing among the tree's top-level children is refused.
    GenerateTypeTree(behaviour, tree);
    for (const TypeTree& child : tree.m_Children)
    {
        if (child.m_Name == field)
            return found;
    }
    error = FieldError(behaviour, field, "the field is not stored");
    return nullptr;
}

// A script asset of the stored host for the class of that assembly, linked to the class.
MonoScript* AddScriptAsset(DataFolderBuilder& builder, MonoManager& stored, MonoManager& runtime, const std::string& className,
                           const std::string& assembly)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->SetName(className);
    script->Init("", 0, className, assembly, false);
    script->SetPathName("Assets/Scripts/" + className + ".cs");
    // A file of helpers that is no script component keeps its asset, as the player expects of
    // every class; the link says why it cannot be added to a game object.
    script->Rebuild(runtime.GetMonoClassWithAssemblyIdentifier(className, "", assembly), mono_domain_get(), &runtime);
    // The asset joins the stored host's scripts, while the running host serves only to find the
    // class.
    stored.GetScripts().insert(PPtr<MonoScript>(script));
    // A scene's own objects go with it at the next level change; scripts serve every scene.
    builder.AddSharedAsset(*script);
    // The key is the class name without its assembly, so two assemblies cannot both offer a class
    // of one name; AddTestScripts refuses such a clash.
    gSampleScripts[className] = script;
    return script;
}

// Runs after the game's scripts are in the map, so that a test class sharing a name with one of
// them is noticed.
bool AddTestScripts(DataFolderBuilder& builder, MonoManager& stored, MonoManager& runtime, std::string& error)
{
    const std::string assembly = GetTestScriptsAssembly();
    // The stored host gets the file name as its path too, where the running host was given the
    // full path in the Data folder.
    stored.SetAssemblyName(kTestScriptsSlot, assembly, assembly);
    for (const TestBehaviour& behaviour : gTestScripts.behaviours)
    {
        // ParseTestBehaviour lets any digit through, so "7:Probe" gets this far and fails here
        // when the builder has three scenes. Scenes therefore have to be added before the scripts.
        if (behaviour.scene < 0 || behaviour.scene >= builder.GetSceneCount())
        {
            error = "no scene " + std::to_string(behaviour.scene) + " for the test behaviour " + behaviour.className;
            return false;
        }
        // A class named by several behaviours gets one asset: after "1:Probe", the entry "2:Probe"
        // goes straight on to make its own game object.
        if (gSampleScripts.count(behaviour.className) == 0)
        {
            // AddScriptAsset accepts a class that was not found, so a misspelt test class has to
            // be caught before it is called.
            if (runtime.GetMonoClassWithAssemblyIdentifier(behaviour.className, "", assembly) == nullptr)
            {
                error = "no class " + behaviour.className + " in " + gTestScripts.assemblyPath;
                return false;
            }
            AddScriptAsset(builder, stored, runtime, behaviour.className, assembly);
        }
        else if (gSampleScripts[behaviour.className]->GetAssemblyIdentifier() != assembly)
        {
            // Going on would attach the game's script in place of the test's, as components are
            // looked up by class name alone.
            error = "the test behaviour " + behaviour.className + " has the name of a game script";
            return false;
        }
        Halvo::GameObject& gameObject = CreateGameObject(behaviour.className, "Transform", nullptr);
        if (AddScriptComponent(gameObject, behaviour.className, error) == nullptr)
            return false;
        builder.AddSceneObject(behaviour.scene, gameObject);
    }
    return true;
}

// For a float, an int or a bool the value points to the data to copy; for a string it is the
// managed object itself, as mono_field_set_value expects of reference types.
bool SetField(MonoBehaviour& behaviour, const std::string& field, int typeCode, void* value, std::string& error)
{
    MonoClassField* found = FindStoredField(behaviour, field, typeCode, error);
    if (found == nullptr)
        return false;
    mono_field_set_value(behaviour.GetInstance(), found, value);
    return true;
}
}

// Takes one digit, a colon and a name that is not empty: "1:Probe" gives scene 1 and class
// "Probe", while "12:Probe", ":Probe" and "1:" are refused. On failure the behaviour is left
// unchanged.
bool ParseTestBehaviour(const std::string& text, TestBehaviour& behaviour)
{
    const size_t colon = text.find(':');
    // A colon at index 1 also proves that the text has a first character to test; a text without a
    // colon fails the same comparison.
    if (colon != 1 || text[0] < '0' || text[0] > '9' || colon + 1 == text.size())
        return false;
    behaviour.scene = text[0] - '0';
    behaviour.className = text.substr(colon + 1);
    return true;
}

// Call it before the first AddGameScripts, since the runtime takes up the test assembly only when
// it starts. The options stay in force until another call replaces them.
void SetTestScripts(const TestScriptOptions& options)
{
    gTestScripts = options;
}

std::vector<std::string> GetGameScriptClasses()
{
    std::vector<std::string> classes;
    // The list comes from a macro as one string of names parted by commas, without trimming of
    // spaces.
    const std::string list = HALVO_GAME_SCRIPT_CLASSES;
    size_t start = 0;
    while (start < list.size())
    {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        // Empty pieces are skipped, so "A,,B" and "A,B," both give A and B.
        if (end > start)
            classes.push_back(list.substr(start, end - start));
        // After the last name this goes one past the list's size, which ends the loop.
        start = end + 1;
    }
    return classes;
}

bool AddGameScripts(DataFolderBuilder& builder, std::string& error)
{
    MonoManager* stored = builder.GetGlobalManager<MonoManager>(ManagerContext::kMonoManager);
    if (stored == nullptr)
    {
        error = "the script host is not a registered class";
        return false;
    }
    // The copy has to come before the runtime starts, because the running host loads the test
    // assembly from the Data folder.
    if (!gTestScripts.assemblyPath.empty() && !CopyAssemblyFile(gTestScripts.assemblyPath, builder.GetDataFolder(), &error))
        return false;
    MonoManager* runtime = StartScriptRuntime(builder.GetDataFolder(), error);
    if (runtime == nullptr)
        return false;
    // The script host loads the game's assembly into slot 2 (slot 0 is the engine's, slot 1 stays
    // empty) and keeps a script asset for each of its classes.
    stored->SetAssemblyName(2, kGameScriptsAssembly, kGameScriptsAssembly);
    for (const std::string& className : GetGameScriptClasses())
        AddScriptAsset(builder, *stored, *runtime, className, kGameScriptsAssembly);
    if (!gTestScripts.assemblyPath.empty())
        return AddTestScripts(builder, *stored, *runtime, error);
    return true;
}

// Finds only classes that AddGameScripts has already put in the map.
MonoBehaviour* AddScriptComponent(Halvo::GameObject& gameObject, const std::string& className, std::string& error)
{
    auto found = gSampleScripts.find(className);
    if (found == gSampleScripts.end())
    {
        error = "no game script class " + className + " (a file Game/Scripts/" + className + ".cs)";
        return nullptr;
    }
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    behaviour->Reset();
    // A script component joining an active game object with its instance would get Awake and
    // OnEnable at once: it joins without one, and its instance is made once it is in place.
    behaviour->SetScript(PPtr<MonoScript>(found->second), nullptr);
    behaviour->ReleaseMonoInstance();
    gameObject.AddComponent(behaviour);
    // Making the instance runs the class's constructor, which gives the fields the defaults that
    // SetScriptField may then replace.
    behaviour->RebuildMonoInstance(nullptr);
    if (behaviour->GetInstance() == nullptr)
    {
        error = "cannot make an instance of " + className;
        return nullptr;
    }
    return behaviour;
}

bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, float value, std::string& error)
{
    return SetField(behaviour, field, MONO_TYPE_R4, &value, error);
}

bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, int value, std::string& error)
{
    return SetField(behaviour, field, MONO_TYPE_I4, &value, error);
}

bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, bool value, std::string& error)
{
    // The runtime copies as many bytes as the managed field holds, so the value is first put into
    // Mono's own boolean type.
    MonoBoolean stored = value ? 1 : 0;
    return SetField(behaviour, field, MONO_TYPE_BOOLEAN, &stored, error);
}

// Pass a std::string rather than a bare literal: C++ prefers turning a character pointer into a
// bool, which would pick the bool overload.
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, const std::string& value, std::string& error)
{
    return SetField(behaviour, field, MONO_TYPE_STRING, MonoStringNew(value), error);
}

bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, const Vector3f& value, std::string& error)
{
    MonoClassField* found = FindStoredField(behaviour, field, MONO_TYPE_VALUETYPE, error);
    if (found == nullptr)
        return false;
    // The type code stands for structs in general, so the class is compared as well; another
    // struct would have its bytes overwritten by three floats.
    if (mono_class_from_mono_type(mono_field_get_type(found)) != GetMonoManager()->GetCommonClasses().vector3)
    {
        error = FieldError(behaviour, field, "the field is no Vector3");
        return false;
    }
    // mono_field_set_value takes a pointer to data that is not const, hence the local copy.
    Vector3f copy = value;
    mono_field_set_value(behaviour.GetInstance(), found, &copy);
    return true;
}

bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, Object* value, std::string& error)
{
    MonoClassField* found = FindStoredField(behaviour, field, MONO_TYPE_CLASS, error);
    if (found == nullptr)
        return false;
    // The field holds a managed object, so the engine object is exchanged for its managed
    // counterpart.
    MonoObject* twin = value != nullptr ? ObjectToMonoObjectImpl(value) : nullptr;
    // A null value skips the check and clears the field. Otherwise the object's class may be the
    // field's own or one derived from it.
    if (value != nullptr
        && (twin == nullptr
            || !mono_class_is_assignable_from(mono_class_from_mono_type(mono_field_get_type(found)), mono_object_get_class(twin))))
    {
        error = FieldError(behaviour, field, "the object does not fit the field");
        return false;
    }
    mono_field_set_value(behaviour.GetInstance(), found, twin);
    return true;
}

bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, const std::vector<Object*>& values, std::string& error)
{
    // Only one-dimensional arrays pass; a generic List field has another type code and is refused.
    MonoClassField* found = FindStoredField(behaviour, field, MONO_TYPE_SZARRAY, error);
    if (found == nullptr)
        return false;
    MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(found)));
    // Checked before the array is made, so that a misfit leaves the field as it was.
    std::vector<MonoObject*> twins;
    for (size_t i = 0; i < values.size(); ++i)
    {
        MonoObject* twin = values[i] != nullptr ? ObjectToMonoObjectImpl(values[i]) : nullptr;
        // Entries are held to the array's element class, with derived classes allowed and null
        // entries let through. The message gives the index counted from 0.
        if (values[i] != nullptr && (twin == nullptr || !mono_class_is_assignable_from(element, mono_object_get_class(twin))))
        {
            error = FieldError(behaviour, field, ("entry " + std::to_string(i) + " does not fit the array").c_str());
            return false;
        }
        twins.push_back(twin);
    }
    // The array is exactly as long as the list, so an empty list stores an array of length 0
    // rather than null.
    MonoArray* array = mono_array_new(mono_domain_get(), element, twins.size());
    // References go in through Mono's setter, which tells the garbage collector about each one.
    for (size_t i = 0; i < twins.size(); ++i)
        mono_array_setref(array, i, twins[i]);
    mono_field_set_value(behaviour.GetInstance(), found, array);
    return true;
}

bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, const AnimationCurve& value, std::string& error)
{
    MonoClassField* found = FindStoredField(behaviour, field, MONO_TYPE_CLASS, error);
    if (found == nullptr)
        return false;
    // The type code fits classes in general, so the field's class has to be the engine's curve
    // class itself.
    if (mono_class_from_mono_type(mono_field_get_type(found)) != GetMonoManager()->GetCommonClasses().animationCurve)
    {
        error = FieldError(behaviour, field, "the field is no AnimationCurve");
        return false;
    }
    // No mono_field_set_value follows, unlike in the other overloads: this gives the native curve
    // for the instance's field, and assigning to it replaces its contents.
    AnimationCurve* curve = PrepareAnimationCurveTransfer(found, behaviour.GetInstance());
    if (curve == nullptr)
    {
        error = FieldError(behaviour, field, "no curve can be made for the field");
        return false;
    }
    *curve = value;
    return true;
}
