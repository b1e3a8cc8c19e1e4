/*
 * Adds and removes components under checks, creates and finds game objects, and sends messages to
 * them. The name overload of AddComponent resolves a name to a class ID or script and hands over
 * to the class ID overload, which calls itself for required classes; CreateGameObject takes the
 * same path. Script questions go through gScriptHooks, whose defaults refuse script behaviours
 * until SetScriptComponentHooks installs others. Refusals come back as null or false with the
 * reason in the optional error argument.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdarg>

namespace
{
const char kEnginePrefix[] = "HalvoEngine.";
const size_t kEnginePrefixLength = sizeof(kEnginePrefix) - 1;
const char kScriptNotFound[] = "Can't add script behaviour because the script couldn't be found.";

std::string NoScriptToCheck(MonoScript*)
{
    return kScriptNotFound;
}

// AddComponent never reaches this or NoScriptToSetUp while the defaults are in place, because
// NoScriptToCheck returns a refusal first.
void NoScriptRequirements(Halvo::GameObject&, MonoScript&)
{
}

void NoScriptToSetUp(Halvo::Component&, MonoScript&)
{
}

MonoScript* FindNoScript(const std::string&)
{
    return nullptr;
}

bool NoScriptRequires(Halvo::Component&, Halvo::Component&, std::string&)
{
    return false;
}

bool NoSameScriptClass(Halvo::Component&, Halvo::Component&)
{
    return false;
}

std::string NoScriptName(Halvo::Component&)
{
    return std::string();
}

// Initialised by position, so the order must follow the fields of ScriptComponentHooks. The hooks
// are called without null tests, so a new field needs a default here too.
const ScriptComponentHooks kNoScripts = {&NoScriptToCheck, &NoScriptRequirements, &NoScriptToSetUp, &FindNoScript, &NoScriptRequires,
    &NoSameScriptClass, &NoScriptName};
LayerHook<ScriptComponentHooks> gScriptHooks(kNoScripts);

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

bool IsScriptBehaviourClass(int classID)
{
    return classID == ClassID(MonoBehaviour);
}

bool IsScriptBehaviour(Halvo::Component& component)
{
    return component.IsDerivedFrom(ClassID(MonoBehaviour));
}

// The script checks of a new script behaviour; an empty text when the script may be added.
std::string CheckScript(MonoScript* script)
{
    if (script == nullptr)
        return kScriptNotFound;
    return gScriptHooks->checkScript(script);
}
}

void SetScriptComponentHooks(const ScriptComponentHooks* hooks)
{
    gScriptHooks.Install(hooks);
}

Halvo::Component* AddComponent(Halvo::GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    const std::string className = Object::ClassIDToString(classID);
    if (!Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return Refuse(error, "Can't add component because " + Quoted(className) + " is not derived from Component.");

    // Components of derived classes count as well, so a subclass already present blocks its base
    // class unless multiple inclusion is allowed.
    if (gameObject.CountDerivedComponents(classID) > 0 && !DoesComponentAllowMultipleInclusion(classID))
        return Refuse(error, "Can't add component " + Quoted(className) + " to " + EscapeForLog(gameObject.GetName())
                + " because such a component is already added to the game object!");

    // Copied: adding the requirements may look up (and so extend) the requirement table.
    const RequiredClasses required = FindRequiredComponentsForComponent(classID);
    for (int requiredClass : required)
    {
        // Counted afresh for each entry, since an earlier requirement may have brought this one
        // along: with A and B required and A itself requiring B, B is already there when its turn
        // comes.
        if (gameObject.CountDerivedComponents(requiredClass) > 0)
            continue;
        std::string requiredError;
        // A required component that is refused is only logged, and the component asked for is
        // still tried. No script is passed, so a required MonoBehaviour would be refused by
        // CheckScript.
        if (AddComponent(gameObject, requiredClass, nullptr, &requiredError) == nullptr)
            ErrorStringObject(requiredError, &gameObject);
    }

    const bool isScript = IsScriptBehaviourClass(classID);
    if (isScript)
    {
        // The check has to come before the two uses of *script below, as it refuses a null script.
        const std::string scriptError = CheckScript(script);
        if (!scriptError.empty())
            return Refuse(error, scriptError);
        gScriptHooks->addScriptRequirements(gameObject, *script);
    }

    Object* produced = Object::Produce(classID, 0, kCreateObjectDefault);
    if (produced == nullptr)
        return Refuse(error, "Can't add component because the component " + Quoted(className) + " can't be produced.");
    Halvo::Component* component = static_cast<Halvo::Component*>(produced);

    component->Reset();
    gameObject.AddComponent(component);
    // Once attached, a script behaviour is finished by its hook; other components get a second
    // Reset instead.
    if (isScript)
        gScriptHooks->setUpScriptBehaviour(*component, *script);
    else
        component->Reset();
    component->SetDirty();
    return component;
}

Halvo::Component* AddComponent(Halvo::GameObject& gameObject, const char* name, std::string* error)
{
    std::string bare = name != nullptr ? name : "";
    // Names shorter than the 12 characters of the prefix compare unequal and stay as they are;
    // "HalvoEngine.Light" becomes "Light".
    if (bare.compare(0, kEnginePrefixLength, kEnginePrefix) == 0)
        bare.erase(0, kEnginePrefixLength);

    const int classID = Object::StringToClassID(bare);
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return AddComponent(gameObject, classID, nullptr, error);

    // Engine components win over scripts of the same name. A script is also looked up when the
    // name is an engine class that is no component, so the errors below come only after both
    // lookups have failed.
    if (MonoScript* script = gScriptHooks->findScript(bare))
        return AddComponent(gameObject, ClassID(MonoBehaviour), script, error);

    if (classID == -1)
        return Refuse(error, "Can't add component because class " + Quoted(bare) + " doesn't exist!");
    return Refuse(error, "Can't add component because " + Quoted(bare) + " is not derived from Component.");
}

bool RemoveComponent(Halvo::Component& component, std::string* error)
{
    Halvo::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return true;

    const int departingClass = component.GetClassID();
    const bool departingIsScript = IsScriptBehaviour(component);

    std::string dependants;
    auto appendDependant = [&dependants](const std::string& name) {
        if (!dependants.empty())
            dependants += ", ";
        dependants += name;
    };

    // Includes the departing component itself, which is still attached: 1 means it is the last of
    // its kind, 2 or more that another one can go on meeting the requirement.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Halvo::Component* other = gameObject->GetComponentAtIndex(i);
        if (other == nullptr)
            continue;
        const int otherClass = gameObject->GetComponentClassIDAtIndex(i);

        // Engine requirements name exact classes: a requirement of a base class does not count.
        const RequiredClasses& required = FindRequiredComponentsForComponent(otherClass);
        // binary_search needs the required classes in ascending order.
        if (std::binary_search(required.begin(), required.end(), departingClass))
            appendDependant(Object::ClassIDToString(otherClass));

        const bool otherIsScript = IsScriptBehaviour(*other);
        std::string scriptName;
        if (otherIsScript && gScriptHooks->scriptRequires(*other, component, scriptName))
            appendDependant(scriptName);

        if (departingIsScript)
        {
            // Script behaviours are compared by script class, because different scripts can share
            // one class ID.
            if (otherIsScript && gScriptHooks->sameScriptClass(*other, component))
                ++sameKind;
        }
        else if (otherClass == departingClass)
            ++sameKind;
    }

    // With one component of the class and a dependant, sameKind is 1 and removal is refused; with
    // two, sameKind is 2 and either may go.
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

// The variable arguments are read as const char* until a null pointer, so the list must end with
// nullptr; a plain 0 would be passed as an int. A component that can't be added is logged and
// skipped, and the game object is returned either way.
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
        if (AddComponent(*gameObject, next, &error) == nullptr)
            ErrorStringObject(error, gameObject);
    }
    va_end(names);
    return *gameObject;
}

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
    out.clear();
    List<Halvo::GameObject>& tagged = Halvo::GetGameObjectManager().m_TaggedNodes;
    for (List<Halvo::GameObject>::iterator it = tagged.begin(); it != tagged.end(); ++it)
    {
        Halvo::GameObject* gameObject = it->GetData();
        if (gameObject->GetTag() == tag)
            out.push_back(gameObject);
    }
}

// The set of receivers is fixed before the first send, so game objects created by a receiver don't
// get this message.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data)
{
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
        // Null means the object has gone since the list was made; the type test guards the cast
        // below.
        if (object == nullptr || !object->IsDerivedFrom(ClassID(GameObject)))
            continue;
        Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(object);
        if (gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

void ResetObject(Object& object)
{
    object.Reset();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
    object.SetDirty();
}

std::string GetComponentOrScriptName(Halvo::Component& component)
{
    if (IsScriptBehaviour(component))
    {
        // An empty name, which is also what the default hook gives, falls through to the class
        // name.
        const std::string name = gScriptHooks->scriptName(component);
        if (!name.empty())
            return name;
    }
    return component.GetClassName();
}
