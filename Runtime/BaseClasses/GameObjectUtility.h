#pragma once
// The checked operations on game objects that scripts and engine code call: adding components
// with their requirements, removing them unless others depend on them, creating game objects,
// finding by tag and sending a message to every game object.
#include "Runtime/BaseClasses/GameObject.h"

#include <string>
#include <vector>

class MonoScript;

// What these operations need to know of script behaviours. The script host installs it; by
// default there are no scripts, and a script behaviour cannot be added.
struct ScriptComponentHooks
{
    // An empty text when a script behaviour running the script may be added, else why not.
    std::string (*checkScript)(MonoScript* script);
    // Adds what the script's class asks for and the game object lacks.
    void (*addScriptRequirements)(Halvo::GameObject& gameObject, MonoScript& script);
    // Gives a new script behaviour its script and awakens it.
    void (*setUpScriptBehaviour)(Halvo::Component& behaviour, MonoScript& script);
    // The script asset of a script class by name; null when there is none.
    MonoScript* (*findScript)(const std::string& className);
    // Whether the script behaviour's class asks for a component such as `component`; its name,
    // "<class> (Script)", when it does.
    bool (*scriptRequires)(Halvo::Component& script, Halvo::Component& component, std::string& scriptName);
    // Whether two script behaviours run the same script class.
    bool (*sameScriptClass)(Halvo::Component& a, Halvo::Component& b);
    // "<script name> (Script)" for a script behaviour with a script, else empty.
    std::string (*scriptName)(Halvo::Component& component);
};
// Null puts the default back.
void SetScriptComponentHooks(const ScriptComponentHooks* hooks);

// Adds a new component of the class (for a script behaviour, one running the script) after the
// components it requires; null with the reason in `error` when refused.
Halvo::Component* AddComponent(Halvo::GameObject& gameObject, int classID, MonoScript* script, std::string* error);
// By engine class name (a leading "HalvoEngine." is ignored) or by script class name.
Halvo::Component* AddComponent(Halvo::GameObject& gameObject, const char* name, std::string* error);
// Detaches the component unless another depends on it; true when the caller may destroy it.
bool RemoveComponent(Halvo::Component& component, std::string* error);

// A new game object with the named components; the list ends with a null name.
Halvo::GameObject& CreateGameObject(const std::string& name, const char* componentName, ...);

// Active game objects with a tag; tag 0 is never found.
Halvo::GameObject* FindGameObjectWithTag(unsigned int tag);
void FindGameObjectsWithTag(unsigned int tag, std::vector<Halvo::GameObject*>& out);

// Sends the message to every live game object that is active when its turn comes.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data);

// Reset, then awake as new, then dirty.
void ResetObject(Object& object);
// "<script name> (Script)" for a script behaviour with a script, else the class name.
std::string GetComponentOrScriptName(Halvo::Component& component);
