#pragma once
// The heavier services behind the scripting interface's internal calls: named messages to the
// scripts of game objects, delayed and repeated invocations, component access by type and name,
// creating game objects and scriptable objects, finding objects of a managed type and built-in
// resources. Destruction on behalf of scripts and InvokeDelayed live in MonoUtility.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoTypes.h"

#include <string>

class MonoBehaviour;
typedef struct _MonoReflectionType MonoReflectionType;

// Messages by method name to the script components of a game object, in component order. Only
// components of exactly the script component class with an instance receive them; the argument
// may be null. True when some script had the method. An inactive game object receives nothing.
bool SendMonoMessage(Halvo::GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then each ancestor up to the root.
bool SendMonoMessageUpwards(Halvo::GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then its descendants depth first, parents before their children; an
// inactive game object's children are still visited.
bool BroadcastMonoMessage(Halvo::GameObject& gameObject, const char* methodName, MonoObject* argument);
// The same with the name as a managed string; the options value is accepted and has no effect.
bool SendMonoMessage(Halvo::GameObject& gameObject, MonoString* methodName, MonoObject* argument, int options);
bool SendMonoMessageUpwards(Halvo::GameObject& gameObject, MonoString* methodName, MonoObject* argument, int options);
bool BroadcastMonoMessage(Halvo::GameObject& gameObject, MonoString* methodName, MonoObject* argument, int options);

// Pending invocations queued by InvokeDelayed: any of the behaviour's, or those of one method.
bool IsInvoking(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour, MonoString* methodName);
void CancelInvoke(MonoBehaviour& behaviour);
void CancelInvoke(MonoBehaviour& behaviour, MonoString* methodName);

// The first component of the type: for a class of the engine's own interface (not a script
// class) the first component derived from the engine class of that name, otherwise the first
// script component whose script class is the type, derives from it or implements it. Null for
// a null type or one that is not a class. The flag is accepted and ignored.
MonoObject* MonoGetComponentImplementation(Halvo::GameObject& gameObject, MonoReflectionType* type, bool flag);
// By name: an engine component class, else a script class name.
MonoObject* MonoGetComponentImplementation(Halvo::GameObject& gameObject, const char* name);
// Every match of the type in component order, as an array of the managed Component class;
// null only for a null type or one that is not a class.
MonoArray* MonoGetComponentsImplementation(Halvo::GameObject& gameObject, MonoReflectionType* type);
// Adds an engine component or a script by class name with what it requires; the twin of the new
// component, or null after logging the refusal against the game object.
MonoObject* MonoAddComponent(Halvo::GameObject& gameObject, const char* className);

// A new game object with a Transform, named by the string or "New Game Object" for null. The
// caller links it to its managed object.
Halvo::GameObject& MonoCreateGameObject(MonoString* name);

// The searches of FindObjectsOfType.
enum FindMode
{
    // Everything but objects that are never saved.
    kFindAssets = 0,
    // As kFindAssets, and only active scene objects.
    kFindActiveSceneObjects = 1,
    kFindAnything = 2,
};
// Not from an asset file, and a game object that is active, or no component, or a scriptable
// object, or a component of an active game object.
bool IsActiveSceneObject(Object& object);
// The twins of all live objects of the type's engine class and derived classes, in identifier
// table order, as an array of the type; null after logging when the type stands for no engine
// class.
MonoArray* FindObjectsOfType(MonoReflectionType* type, FindMode mode);

// A new scriptable object running the script of that class name; null after logging why not.
MonoBehaviour* CreateScriptableObject(const std::string& className);
// The same, giving the script instance.
MonoObject* CreateScriptableObject(MonoString* className);
// The engine side of a scriptable object that script code constructed; nothing when it is
// linked already.
void CreateEngineScriptableObject(MonoObject* instance);

// The built-in resource of the type's engine class and that name (the value goes to the
// resource manager as the hide flags), when its twin is of the type; else null.
MonoObject* GetMonoBuiltinResource(MonoReflectionType* type, MonoString* name, int value);
