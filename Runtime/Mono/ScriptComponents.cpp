/*
 * Decides whether a script may be added to a game object, adds the components its class requires,
 * and matches components by managed class. The component operations reach most of it through the
 * hook table near the end. The checks look at the script asset and its class, while the helpers go
 * from a component to its script and from there to the class, and a null at either step means no
 * match. Engine components take part through the managed class that the script manager keeps for
 * their class ID.
 */
#include "Runtime/Mono/ScriptComponents.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <strings.h>

namespace
{
// ECMA-335 type attribute of abstract classes.
const uint32_t kTypeAttributeAbstract = 0x80;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Null for a component of another class. The class ID test comes first because the static cast
// itself checks nothing.
MonoBehaviour* AsScriptBehaviour(Halvo::Component& component)
{
    return component.IsDerivedFrom(ClassID(MonoBehaviour)) ? static_cast<MonoBehaviour*>(&component) : nullptr;
}

// Looks the script up by instance ID. The result can be null, so callers test it before use.
MonoScript* ScriptOf(MonoBehaviour& behaviour)
{
    return dynamic_instanceID_cast<MonoScript*>(behaviour.GetScript().GetInstanceID());
}

// Null both when the behaviour has no script and when its script has no class; callers treat the
// two alike.
MonoClass* ScriptClassOf(MonoBehaviour& behaviour)
{
    MonoScript* script = ScriptOf(behaviour);
    return script != nullptr ? script->GetClass() : nullptr;
}

// Without a script manager there are no errors to report, so the answer is false.
bool CompileErrors()
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr && manager->HasCompileErrors();
}

// Abstract script classes are refused only for content built with 2.1a1 or later.
bool ContentRefusesAbstractScripts()
{
    // Parsed on the first call only and kept for later ones.
    static const int kAbstractCheckVersion = GetNumericVersion("2.1a1");
    BuildSettings* settings = GetBuildSettings();
    // Without build settings the content's version is unknown, and abstract classes are let
    // through.
    return settings != nullptr && settings->GetIntVersion() >= kAbstractCheckVersion;
}

// The script checks of a new script behaviour; an empty text when the script may be added.
std::string CheckScript(MonoScript* script)
{
    if (script == nullptr)
        return "Can't add script behaviour because the script couldn't be found.";
    const std::string& name = script->GetName();
    const int kind = script->GetScriptType();
    // Kinds are told apart before the class is asked for, so that the message names the nearest
    // cause. While compile errors exist, they are reported in place of the file name mismatch.
    if (kind == 4)
    {
        if (CompileErrors())
            return "Can't add script behaviour " + name + ". You need to fix all compile errors in all scripts first!";
        return "Can't add script behaviour " + name + ". The scripts file name does not match the name of the class defined in the script!";
    }
    // The order matters here: an editor script gets the editor message even when its kind is -1.
    // Only kind 0 goes on to the class checks.
    if (kind != 0)
    {
        if (script->IsEditorScript())
            return "Can't add script behaviour " + name + " because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
        if (kind == -1)
            return "Script " + name + " has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
        return "Can't add script behaviour " + name + ". The script needs to derive from MonoBehaviour!";
    }
    // A script of kind 0 can still lack a class, and the flags below may only be read from a class
    // that exists.
    MonoClass* klass = script->GetClass();
    if (klass == nullptr)
    {
        if (CompileErrors())
            return "Can't add script behaviour " + Quoted(name) + ". All scripts need to successfully compile first!";
        return "Can't add script behaviour " + Quoted(name) + ". The script needs to derive from MonoBehaviour!";
    }
    // The abstract bit is masked out of the other flags: 0x81 & 0x80 gives 0x80 and is refused,
    // while 0x01 & 0x80 gives 0 and passes.
    if (ContentRefusesAbstractScripts() && (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0)
        return "Can't add script behaviour " + Quoted(name) + ". The script class can't be abstract!";
    return std::string();
}

// A component of a derived class counts too, so a requirement for a base class is met by any of
// its subclasses.
bool HasComponentOfMonoClass(Halvo::GameObject& gameObject, MonoClass* klass)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Halvo::Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && IsComponentSubclassOfMonoClass(*component, klass))
            return true;
    }
    return false;
}

// Adds what the script class asks for that the game object lacks: engine classes by name,
// other types as the scripts of their classes.
void AddScriptRequirements(Halvo::GameObject& gameObject, MonoScript& script)
{
    for (MonoClass* required : GetScriptRequiredComponentClasses(script.GetClass()))
    {
        // Tested against the game object as it is now, so a component added in an earlier round
        // can satisfy a later entry.
        if (required == nullptr || HasComponentOfMonoClass(gameObject, required))
            continue;
        std::string error;
        const char* nameSpace = mono_class_get_namespace(required);
        const int engineClass = Object::StringToClassID(mono_class_get_name(required));
        bool added;
        // The engine branch needs all of this: the engine's namespace in any letter case, a known
        // class name, and a class derived from Component. A script class that merely shares an
        // engine class's name therefore goes to the script branch.
        if (nameSpace != nullptr && strcasecmp(nameSpace, "HalvoEngine") == 0 && engineClass != -1
            && Object::IsDerivedFromClassID(engineClass, ClassID(Component)))
            added = AddComponent(gameObject, engineClass, nullptr, &error) != nullptr;
        else
        {
            MonoManager* manager = GetMonoManager();
            MonoScript* requiredScript = manager != nullptr ? manager->FindRuntimeScript(required) : nullptr;
            // A type without a runtime script is passed over without a message; only an add that
            // was tried and failed is reported.
            if (requiredScript == nullptr)
                continue;
            added = AddComponent(gameObject, ClassID(MonoBehaviour), requiredScript, &error) != nullptr;
        }
        // A failed requirement is logged against the game object and the loop goes on with the
        // rest.
        if (!added)
            ErrorStringObject(error, &gameObject);
    }
}


// The component must be a MonoBehaviour, as the cast is unchecked. The script is set first, so
// that the awake setup and the reset work on a behaviour that already has it.
void SetUpScriptBehaviour(Halvo::Component& component, MonoScript& script)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
    behaviour.SetScript(PPtr<MonoScript>(&script), nullptr);
    behaviour.SetupAwake();
    ResetObject(behaviour);
}

MonoScript* FindScript(const std::string& className)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindRuntimeScript(className) : nullptr;
}

// Tells whether the first component's script class asks for the second one, which is how a removal
// or similar change can name the dependent script. The name is written only when the result is
// true.
bool ScriptRequires(Halvo::Component& script, Halvo::Component& component, std::string& scriptName)
{
    MonoBehaviour* behaviour = AsScriptBehaviour(script);
    MonoClass* scriptClass = behaviour != nullptr ? ScriptClassOf(*behaviour) : nullptr;
    if (scriptClass == nullptr)
        return false;
    for (MonoClass* type : GetScriptRequiredComponentClasses(scriptClass))
    {
        if (type != nullptr && IsComponentSubclassOfMonoClass(component, type))
        {
            // Built from the class name, whereas ScriptName uses the name of the script asset.
            scriptName = std::string(mono_class_get_name(scriptClass)) + " (Script)";
            return true;
        }
    }
    return false;
}

// Script behaviours without a class count as one kind among themselves.
bool SameScriptClass(Halvo::Component& a, Halvo::Component& b)
{
    MonoBehaviour* first = AsScriptBehaviour(a);
    MonoBehaviour* second = AsScriptBehaviour(b);
    return first != nullptr && second != nullptr && ScriptClassOf(*first) == ScriptClassOf(*second);
}

// Gives, for a script named Player, "Player (Script)"; empty for engine components and for
// behaviours whose script is not found.
std::string ScriptName(Halvo::Component& component)
{
    MonoBehaviour* behaviour = AsScriptBehaviour(component);
    MonoScript* script = behaviour != nullptr ? ScriptOf(*behaviour) : nullptr;
    return script != nullptr ? script->GetName() + " (Script)" : std::string();
}

}

// The entries are matched by position, so their order must follow the members of
// ScriptComponentHooks.
const ScriptComponentHooks kScriptHostComponentHooks = {&CheckScript, &AddScriptRequirements, &SetUpScriptBehaviour, &FindScript,
    &ScriptRequires, &SameScriptClass, &ScriptName};

Halvo::Component* GetComponentWithScript(Halvo::GameObject& gameObject, int classID, MonoScript* script)
{
    if (classID != ClassID(MonoBehaviour))
        return gameObject.QueryComponentImplementation(classID);
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    MonoClass* scriptClass = script->GetClass();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class ID is read by index first, so components of other kinds are skipped without
        // being fetched.
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        Halvo::Component* component = gameObject.GetComponentAtIndex(i);
        MonoBehaviour* behaviour = component != nullptr ? AsScriptBehaviour(*component) : nullptr;
        // The match goes by the class of the live managed object, so a behaviour without an
        // instance is never found here.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        MonoClass* instanceClass = mono_object_get_class(behaviour->GetInstance());
        // The false leaves interfaces out of the test; IsComponentSubclassOfMonoClass passes true
        // and accepts them.
        if (instanceClass == scriptClass || mono_class_is_subclass_of(instanceClass, scriptClass, false))
            return component;
    }
    return nullptr;
}

bool IsComponentSubclassOfMonoClass(Halvo::Component& component, MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    MonoClass* componentClass = nullptr;
    // A script behaviour is judged by its own script class alone. If it has none, the result is
    // false, with no fallback to the managed class of its class ID.
    if (MonoBehaviour* behaviour = AsScriptBehaviour(component))
        componentClass = ScriptClassOf(*behaviour);
    else if (MonoManager* manager = GetMonoManager())
        componentClass = manager->ClassIDToMonoClass(component.GetClassID());
    if (componentClass == nullptr)
        return false;
    return componentClass == klass || mono_class_is_subclass_of(componentClass, klass, true);
}
