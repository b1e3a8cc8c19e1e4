#pragma once
// The checked operations on game objects that scripts and engine code call: adding components
// with their requirements, removing them unless others depend on them, creating game objects
// and primitives, finding by tag and sending a message to every game object.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoTypes.h"

#include <string>
#include <vector>

class MonoScript;

// The primitive shapes of CreatePrimitive.
enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
};

// Adds a new component of the class (for a script behaviour, one running the script) after the
// components it requires; null with the reason in `error` when refused.
Halvo::Component* AddComponent(Halvo::GameObject& gameObject, int classID, MonoScript* script, std::string* error);
// By engine class name (a leading "HalvoEngine." is ignored) or by script class name.
Halvo::Component* AddComponent(Halvo::GameObject& gameObject, const char* name, std::string* error);
// Detaches the component unless another depends on it; true when the caller may destroy it.
bool RemoveComponent(Halvo::Component& component, std::string* error);

// A new game object with the named components; the list ends with a null name.
Halvo::GameObject& CreateGameObject(const std::string& name, const char* componentName, ...);
// Null for an unknown type; the mesh and material come from the built-in resources.
Halvo::GameObject* CreatePrimitive(int type);

// Active game objects with a tag; tag 0 is never found.
Halvo::GameObject* FindGameObjectWithTag(unsigned int tag);
void FindGameObjectsWithTag(unsigned int tag, std::vector<Halvo::GameObject*>& out);

// Sends the message to every live game object that is active when its turn comes.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data);

// For a script behaviour class, the first script behaviour running the script's class or a
// subclass of it; otherwise the first component derived from the class.
Halvo::Component* GetComponentWithScript(Halvo::GameObject& gameObject, int classID, MonoScript* script);
// True when the component's script-side class is the class or derives from it.
bool IsComponentSubclassOfMonoClass(Halvo::Component& component, MonoClass* klass);
// Reset, then awake as new, then dirty.
void ResetObject(Object& object);
// "<script name> (Script)" for a script behaviour with a script, else the class name.
std::string GetComponentOrScriptName(Halvo::Component& component);
