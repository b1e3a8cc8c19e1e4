/*
 * Builds and edits game objects on behalf of scripts and engine code, answering a refused request
 * with a null or false result and a message. Adding by name turns the name into a class number or
 * a script and hands over to the overload taking a class number, which calls itself for missing
 * requirements before it produces the new component. Creation of game objects and primitives goes
 * through the adding by name. Removal reads the same requirement tables in the other direction,
 * looking for components that need the departing one. Engine classes are compared by class number
 * and scripts by their Mono class, so most paths split on whether a component is a script
 * behaviour.
 */
#include "Runtime/Mono/GameObjectUtility.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <strings.h>

namespace
{
// The length leaves out the terminating zero: the array has 13 characters, so 12 are compared and
// erased, and "HalvoEngine.Camera" becomes "Camera".
const char kEnginePrefix[] = "HalvoEngine.";
const size_t kEnginePrefixLength = sizeof(kEnginePrefix) - 1;
// ECMA-335 type attribute of abstract classes.
const uint32_t kTypeAttributeAbstract = 0x80;

// Lets a refusing caller report and leave in one return statement. The message is dropped when the
// caller passed no place for it.
Halvo::Component* Refuse(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
    return nullptr;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Tests for exactly the MonoBehaviour class, whereas AsScriptBehaviour also accepts classes
// derived from it.
bool IsScriptBehaviourClass(int classID)
{
    return classID == ClassID(MonoBehaviour);
}

// The class test is what makes the static cast valid; an engine component gives null, which
// callers use as the sign to take the engine path.
MonoBehaviour* AsScriptBehaviour(Halvo::Component& component)
{
    return component.IsDerivedFrom(ClassID(MonoBehaviour)) ? static_cast<MonoBehaviour*>(&component) : nullptr;
}

// Goes through the script's instance identifier rather than a kept pointer. The result can be
// null, so callers check it before use.
MonoScript* ScriptOf(MonoBehaviour& behaviour)
{
    return dynamic_instanceID_cast<MonoScript*>(behaviour.GetScript().GetInstanceID());
}

MonoClass* ScriptClassOf(MonoBehaviour& behaviour)
{
    MonoScript* script = ScriptOf(behaviour);
    return script != nullptr ? script->GetClass() : nullptr;
}

// Without a manager the answer is no, so CheckScript then gives the message that does not blame
// compile errors.
bool CompileErrors()
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr && manager->HasCompileErrors();
}

// Abstract script classes are refused only for content built with 2.1a1 or later.
bool ContentRefusesAbstractScripts()
{
    // The version text is converted once, on the first call, and kept. Without build settings the
    // check is off and abstract scripts are let through.
    static const int kAbstractCheckVersion = GetNumericVersion("2.1a1");
    BuildSettings* settings = GetBuildSettings();
    return settings != nullptr && settings->GetIntVersion() >= kAbstractCheckVersion;
}

// The script checks of a new script behaviour; an empty text when the script may be added.
std::string CheckScript(MonoScript* script)
{
    // The order of the tests decides which message is given, as the first failing one returns.
    // AddComponent relies on an empty result to mean that the script is not null and has a class.
    if (script == nullptr)
        return "Can't add script behaviour because the script couldn't be found.";
    const std::string& name = script->GetName();
    const int kind = script->GetScriptType();
    if (kind == 4)
    {
        if (CompileErrors())
            return "Can't add script behaviour " + name + ". You need to fix all compile errors in all scripts first!";
        return "Can't add script behaviour " + name + ". The scripts file name does not match the name of the class defined in the script!";
    }
    if (kind != 0)
    {
        // Asked before the kind is looked at further, so an editor script that is also still
        // uncompiled is reported as an editor script.
        if (script->IsEditorScript())
            return "Can't add script behaviour " + name + " because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
        if (kind == -1)
            return "Script " + name + " has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
        return "Can't add script behaviour " + name + ". The script needs to derive from MonoBehaviour!";
    }
    // A script of kind 0 can still lack a class, so this needs its own test before the flags are
    // read.
    MonoClass* klass = script->GetClass();
    if (klass == nullptr)
    {
        if (CompileErrors())
            return "Can't add script behaviour " + Quoted(name) + ". All scripts need to successfully compile first!";
        return "Can't add script behaviour " + Quoted(name) + ". The script needs to derive from MonoBehaviour!";
    }
    // The flags are a bit mask: 0x81 & 0x80 is 0x80, so that class is refused, while 0x01 & 0x80
    // is 0 and passes.
    if (ContentRefusesAbstractScripts() && (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0)
        return "Can't add script behaviour " + Quoted(name) + ". The script class can't be abstract!";
    return std::string();
}

// Uses the same class test as RemoveComponent, so what counts here as meeting a script's
// requirement also counts there as being depended on.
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
void AddScriptRequirements(Halvo::GameObject& gameObject, MonoClass* scriptClass)
{
    for (MonoClass* required : GetScriptRequiredComponentClasses(scriptClass))
    {
        // Checked afresh for each requirement, because adding an earlier one may have brought this
        // one along through its own requirements.
        if (required == nullptr || HasComponentOfMonoClass(gameObject, required))
            continue;
        std::string error;
        const char* nameSpace = mono_class_get_namespace(required);
        const int engineClass = Object::StringToClassID(mono_class_get_name(required));
        bool added;
        // The namespace is compared without regard to case. It has to match as well as the name,
        // so a script class that merely shares an engine class's name is still looked up as a
        // script.
        if (nameSpace != nullptr && strcasecmp(nameSpace, "HalvoEngine") == 0 && engineClass != -1
            && Object::IsDerivedFromClassID(engineClass, ClassID(Component)))
            added = AddComponent(gameObject, engineClass, nullptr, &error) != nullptr;
        else
        {
            MonoManager* manager = GetMonoManager();
            MonoScript* script = manager != nullptr ? manager->FindRuntimeScript(required) : nullptr;
            // A required class without a runtime script is passed over without a message; the
            // remaining ones are still handled.
            if (script == nullptr)
                continue;
            added = AddComponent(gameObject, ClassID(MonoBehaviour), script, &error) != nullptr;
        }
        // A requirement that can't be added is logged against the game object and does not stop
        // the script itself from being added.
        if (!added)
            ErrorStringObject(error, &gameObject);
    }
}

// Built-in assets of primitives are hidden and never saved.
const int kBuiltinHideFlags = 15;

Object* GetBuiltinResource(int classID, const char* name)
{
    return GetBuiltinResourceManager().GetResource(classID, name, kBuiltinHideFlags);
}
}

// The checks run from cheap to costly and the component is produced last, so no refusal has a
// half-made component to clean up. A script is needed just for the MonoBehaviour class; other
// classes ignore it.
Halvo::Component* AddComponent(Halvo::GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    const std::string className = Object::ClassIDToString(classID);
    if (!Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return Refuse(error, "Can't add component because " + Quoted(className) + " is not derived from Component.");

    if (gameObject.CountDerivedComponents(classID) > 0 && !DoesComponentAllowMultipleInclusion(classID))
        return Refuse(error, "Can't add component " + Quoted(className) + " to " + EscapeForLog(gameObject.GetName())
                + " because such a component is already added to the game object!");

    // Copied: adding the requirements may look up (and so extend) the requirement table.
    const RequiredClasses required = FindRequiredComponentsForComponent(classID);
    for (int requiredClass : required)
    {
        if (gameObject.CountDerivedComponents(requiredClass) > 0)
            continue;
        std::string requiredError;
        // The recursive call applies the full set of checks to the required class and adds that
        // class's own requirements first. Its failure is logged, not returned, and the requested
        // component is still added.
        if (AddComponent(gameObject, requiredClass, nullptr, &requiredError) == nullptr)
            ErrorStringObject(requiredError, &gameObject);
    }

    const bool isScript = IsScriptBehaviourClass(classID);
    if (isScript)
    {
        const std::string scriptError = CheckScript(script);
        if (!scriptError.empty())
            return Refuse(error, scriptError);
        AddScriptRequirements(gameObject, script->GetClass());
    }

    Object* produced = Object::Produce(classID, 0, kCreateObjectDefault);
    if (produced == nullptr)
        return Refuse(error, "Can't add component because the component " + Quoted(className) + " can't be produced.");
    // The cast holds because the class was checked at the top to derive from Component.
    Halvo::Component* component = static_cast<Halvo::Component*>(produced);

    // This first reset runs before the component is attached, so the game object never receives
    // one that has not been reset. Both branches below reset again, this time with the component
    // attached.
    component->Reset();
    gameObject.AddComponent(component);
    if (isScript)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        // The script is assigned first so that it is already in place when SetupAwake and the
        // reset and awake in ResetObject run.
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
        behaviour->SetupAwake();
        ResetObject(*behaviour);
    }
    else
        component->Reset();
    component->SetDirty();
    return component;
}

Halvo::Component* AddComponent(Halvo::GameObject& gameObject, const char* name, std::string* error)
{
    std::string bare = name != nullptr ? name : "";
    // This comparison is case-sensitive, and a name shorter than the prefix simply fails to match.
    // A null name has become an empty one by now.
    if (bare.compare(0, kEnginePrefixLength, kEnginePrefix) == 0)
        bare.erase(0, kEnginePrefixLength);

    const int classID = Object::StringToClassID(bare);
    // Engine components win over scripts of the same name. An engine class that is no component
    // does not end the search: a script may still bear that name.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return AddComponent(gameObject, classID, nullptr, error);

    if (MonoManager* manager = GetMonoManager())
    {
        if (MonoScript* script = manager->FindRuntimeScript(bare))
            return AddComponent(gameObject, ClassID(MonoBehaviour), script, error);
    }

    // The class number found earlier picks the reason: -1 means the name is unknown to the engine,
    // and anything else is an engine class that is not a component.
    if (classID == -1)
        return Refuse(error, "Can't add component because class " + Quoted(bare) + " doesn't exist!");
    return Refuse(error, "Can't add component because " + Quoted(bare) + " is not derived from Component.");
}

// Collects the names of the components that need this one and counts how many of its kind the game
// object has, in a single walk, then decides. The component is detached but not destroyed here.
bool RemoveComponent(Halvo::Component& component, std::string* error)
{
    Halvo::GameObject* gameObject = component.GetGameObjectPtr();
    // A component without a game object has nothing to be detached from and nothing that could
    // depend on it.
    if (gameObject == nullptr)
        return true;

    const int departingClass = component.GetClassID();
    MonoBehaviour* departingScript = AsScriptBehaviour(component);
    MonoClass* departingScriptClass = departingScript != nullptr ? ScriptClassOf(*departingScript) : nullptr;

    std::string dependants;
    auto appendDependant = [&dependants](const std::string& name) {
        if (!dependants.empty())
            dependants += ", ";
        dependants += name;
    };

    // The walk meets the departing component too, so the count is 1 when it is the sole one of its
    // kind.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Halvo::Component* other = gameObject->GetComponentAtIndex(i);
        if (other == nullptr)
            continue;
        const int otherClass = gameObject->GetComponentClassIDAtIndex(i);

        // Engine requirements name exact classes: a requirement of a base class does not count.
        const RequiredClasses& required = FindRequiredComponentsForComponent(otherClass);
        // The binary search needs each requirement list to be sorted by class number; in an
        // unsorted list a dependant could be missed and the removal wrongly allowed.
        if (std::binary_search(required.begin(), required.end(), departingClass))
            appendDependant(Object::ClassIDToString(otherClass));

        MonoBehaviour* otherScript = AsScriptBehaviour(*other);
        MonoClass* otherScriptClass = otherScript != nullptr ? ScriptClassOf(*otherScript) : nullptr;
        if (otherScriptClass != nullptr)
        {
            for (MonoClass* type : GetScriptRequiredComponentClasses(otherScriptClass))
            {
                // Unlike the engine test above, a script's requirement of a base class or
                // interface is matched by a component deriving from it.
                if (type != nullptr && IsComponentSubclassOfMonoClass(component, type))
                {
                    appendDependant(std::string(mono_class_get_name(otherScriptClass)) + " (Script)");
                    // One match is enough: without leaving here, a script with two matching
                    // requirements would be named twice in the message.
                    break;
                }
            }
        }

        if (departingScript != nullptr)
        {
            // Script behaviours are told apart by their script class, since their engine class
            // number says nothing about which script they run.
            if (otherScript != nullptr && otherScriptClass == departingScriptClass)
                ++sameKind;
        }
        else if (otherClass == departingClass)
            ++sameKind;
    }

    // Dependants block the removal only when no other component of the kind would remain. With one
    // collider that a script needs the count is 1 and removal is refused; with two of the same
    // class it is 2 and one may go.
    if (!dependants.empty() && sameKind < 2)
    {
        if (error != nullptr)
            *error = "Can't remove " + GetComponentOrScriptName(component) + " because " + dependants + " depend on it!";
        return false;
    }
    if (error != nullptr)
        error->clear();
    gameObject->RemoveComponent(&component);
    return true;
}

// The names are read as untyped variable arguments, so each must be a const char* and the list
// must end with a null pointer, or the loop reads past the arguments. A null first name gives an
// object with no added components.
Halvo::GameObject& CreateGameObject(const std::string& name, const char* componentName, ...)
{
    Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
    gameObject->Reset();
    gameObject->SetName(name);

    va_list names;
    va_start(names, componentName);
    for (const char* next = componentName; next != nullptr; next = va_arg(names, const char*))
    {
        std::string error;
        // A component that can't be added is logged and skipped, so callers must not assume that
        // the named components are there.
        if (AddComponent(*gameObject, next, &error) == nullptr)
            ErrorStringObject(error, gameObject);
    }
    va_end(names);
    return *gameObject;
}

Halvo::GameObject* CreatePrimitive(int type)
{
    struct Primitive
    {
        const char* name;
        const char* collider;
        const char* mesh;
    };
    // Indexed by the PrimitiveType values, so the rows must stay in the order of that enumeration:
    // type 2 picks the cylinder with its capsule collider.
    static const Primitive kPrimitives[] = {
        {"Sphere", "SphereCollider", "New-Sphere.mb"},
        {"Capsule", "CapsuleCollider", "New-Capsule.mb"},
        // The cylinder has no collider shape of its own.
        {"Cylinder", "CapsuleCollider", "New-Cylinder.mb"},
        {"Cube", "BoxCollider", "Cube.mb"},
        {"Plane", "MeshCollider", "New-Plane.mb"},
    };
    // Negative values are ruled out before the conversion to an unsigned size. With five rows, 4
    // is the last accepted type and 5 gives null.
    if (type < 0 || size_t(type) >= sizeof(kPrimitives) / sizeof(kPrimitives[0]))
        return nullptr;
    const Primitive& primitive = kPrimitives[type];

    Halvo::GameObject& gameObject = CreateGameObject(primitive.name, "MeshFilter", primitive.collider, "MeshRenderer", nullptr);
    Object* mesh = GetBuiltinResource(ClassID(Mesh), primitive.mesh);
    Object* material = GetBuiltinResource(ClassID(Material), "Default-Diffuse.mat");

    // Each component is queried and tested, because CreateGameObject returns the object even when
    // one of them could not be added.
    if (MeshFilter* filter = gameObject.QueryComponent<MeshFilter>())
        filter->SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(mesh)));
    // Reset once the mesh is in place, so that the collider fits it.
    if (Collider* collider = gameObject.QueryComponent<Collider>())
        collider->Reset();
    if (Renderer* renderer = gameObject.QueryComponent<Renderer>())
        renderer->SetMaterial(PPtr<Halvo::Material>(static_cast<Halvo::Material*>(material)), 0);
    return &gameObject;
}

// Walks the manager's list of tagged objects and stops at the first match, so with several objects
// of one tag the list order decides which is returned.
Halvo::GameObject* FindGameObjectWithTag(unsigned int tag)
{
    List<Halvo::GameObject>& tagged = Halvo::GetGameObjectManager().m_TaggedNodes;
    for (List<Halvo::GameObject>::iterator it = tagged.begin(); it != tagged.end(); ++it)
    {
        Halvo::GameObject* gameObject = it->GetData();
        if (gameObject->GetTag() == tag)
            return gameObject;
    }
    return nullptr;
}

void FindGameObjectsWithTag(unsigned int tag, std::vector<Halvo::GameObject*>& out)
{
    // Earlier contents are discarded, so a caller may reuse its vector, and an empty result means
    // that nothing matched.
    out.clear();
    List<Halvo::GameObject>& tagged = Halvo::GetGameObjectManager().m_TaggedNodes;
    for (List<Halvo::GameObject>::iterator it = tagged.begin(); it != tagged.end(); ++it)
    {
        Halvo::GameObject* gameObject = it->GetData();
        if (gameObject->GetTag() == tag)
            out.push_back(gameObject);
    }
}

void SendMessageToEveryone(const MessageIdentifier& message, MessageData data)
{
    // The list is fixed before the first message is sent, so game objects created by a receiver do
    // not get this message.
    std::vector<Object*> found;
    Object::FindObjectsOfType(ClassID(GameObject), &found);
    // Receivers may destroy game objects further down the list: each is looked up again by
    // identifier when its turn comes.
    std::vector<int> identifiers;
    identifiers.reserve(found.size());
    for (Object* object : found)
        identifiers.push_back(object->GetInstanceID());
    for (int instanceID : identifiers)
    {
        Object* object = Object::IDToPointer(instanceID);
        // A destroyed object no longer resolves and is skipped; the class test guards the cast
        // below.
        if (object == nullptr || !object->IsDerivedFrom(ClassID(GameObject)))
            continue;
        Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(object);
        // Tested at the moment of sending, so an object that an earlier receiver deactivated is
        // skipped and one it activated is reached.
        if (gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

// Script behaviours are matched by the class of their managed instance, not by the script they
// refer to.
Halvo::Component* GetComponentWithScript(Halvo::GameObject& gameObject, int classID, MonoScript* script)
{
    if (!IsScriptBehaviourClass(classID))
        return gameObject.QueryComponentImplementation(classID);
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    MonoClass* scriptClass = script->GetClass();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        Halvo::Component* component = gameObject.GetComponentAtIndex(i);
        MonoBehaviour* behaviour = component != nullptr ? AsScriptBehaviour(*component) : nullptr;
        // A behaviour without a managed instance has no class to compare, so it is never returned.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        MonoClass* instanceClass = mono_object_get_class(behaviour->GetInstance());
        // The last argument leaves interfaces out of the comparison;
        // IsComponentSubclassOfMonoClass passes true and accepts them.
        if (instanceClass == scriptClass || mono_class_is_subclass_of(instanceClass, scriptClass, false))
            return component;
    }
    return nullptr;
}

bool IsComponentSubclassOfMonoClass(Halvo::Component& component, MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    // A script behaviour takes its class from its script and so needs no managed instance; an
    // engine component takes it from the manager's mapping of class numbers. When neither yields a
    // class the answer is false.
    MonoClass* componentClass = nullptr;
    if (MonoBehaviour* behaviour = AsScriptBehaviour(component))
        componentClass = ScriptClassOf(*behaviour);
    else if (MonoManager* manager = GetMonoManager())
        componentClass = manager->ClassIDToMonoClass(component.GetClassID());
    if (componentClass == nullptr)
        return false;
    return componentClass == klass || mono_class_is_subclass_of(componentClass, klass, true);
}

// AddComponent calls this for a new script behaviour once it is attached and has its script, which
// makes this the point where the behaviour is awakened.
void ResetObject(Object& object)
{
    object.Reset();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
    object.SetDirty();
}

std::string GetComponentOrScriptName(Halvo::Component& component)
{
    // A behaviour whose script can't be found falls through to the class name, so messages still
    // have something to call it.
    if (MonoBehaviour* behaviour = AsScriptBehaviour(component))
    {
        if (MonoScript* script = ScriptOf(*behaviour))
            return script->GetName() + " (Script)";
    }
    return component.GetClassName();
}
