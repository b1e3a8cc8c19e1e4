#pragma once
// The native side of the scripts' Object, GameObject, Component, Behaviour and LayerMask classes:
// identity, names and hide flags, cloning and destroying, creating game objects and primitives,
// a game object's components, tags, layers, activity and script messages.
// A required receiver that is null or destroyed raises the null-reference exception; a component
// without a game object raises "HalvoException" wherever its game object is needed.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

class Behaviour;
typedef struct _MonoReflectionType MonoReflectionType;

// Object
// Both null or destroyed, or the same live object; never raises.
bool Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs);
MonoObject* Object_CUSTOM_Internal_CloneSingle(Reference<Object> data);
MonoObject* Object_CUSTOM_Internal_InstantiateSingle(Reference<Object> data, const Vector3f& pos, const Quaternionf& rot);
// Destroying reads only the identifier: null or an object already gone does nothing.
void Object_CUSTOM_Destroy(Reference<Object> obj, float t);
void Object_CUSTOM_DestroyObject(Reference<Object> obj, float t);
void Object_CUSTOM_DestroyImmediate(Reference<Object> obj, ScriptingBool allowDestroyingAssets);
MonoString* Object_Get_Custom_PropName(Reference<Object> self);
void Object_Set_Custom_PropName(Reference<Object> self, MonoString* value);
int Object_Get_Custom_PropHideFlags(Reference<Object> self);
void Object_Set_Custom_PropHideFlags(Reference<Object> self, int value);
void Object_CUSTOM_DontDestroyOnLoad(Reference<Object> target);
// Live objects of the type's engine class: scene objects only (the first two), everything but
// objects never saved, or everything. Null after logging for a type that is no engine object type.
MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type);
MonoArray* Object_CUSTOM_FindSceneObjectsOfType(MonoReflectionType* type);
MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type);
MonoArray* Object_CUSTOM_FindObjectsOfTypeAll(MonoReflectionType* type);

// GameObject
// Links the script object under construction with a new game object carrying a transform.
void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* mono, MonoString* name);
MonoObject* GameObject_CUSTOM_CreatePrimitive(int type);
MonoObject* GameObject_CUSTOM_GetComponent(Reference<Halvo::GameObject> self, MonoReflectionType* type);
MonoObject* GameObject_CUSTOM_GetComponentByName(Reference<Halvo::GameObject> self, MonoString* name);
MonoArray* GameObject_CUSTOM_GetComponents(Reference<Halvo::GameObject> self, MonoReflectionType* type);
// Null after logging why the component could not be added.
MonoObject* GameObject_CUSTOM_AddComponent(Reference<Halvo::GameObject> self, MonoString* className);
// Whether some script had the method; the options are not used.
bool GameObject_CUSTOM_SendMessage(Reference<Halvo::GameObject> self, MonoString* methodName, MonoObject* value, int options);
bool GameObject_CUSTOM_SendMessageUpwards(Reference<Halvo::GameObject> self, MonoString* methodName, MonoObject* value, int options);
bool GameObject_CUSTOM_BroadcastMessage(Reference<Halvo::GameObject> self, MonoString* methodName, MonoObject* value, int options);
// Null for a kind of component the game object does not carry; the network view never exists.
MonoObject* GameObject_Get_Custom_PropTransform(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropRigidbody(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropCamera(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropLight(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropAnimation(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropConstantForce(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropRenderer(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropAudio(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropGuiText(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropNetworkView(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropGuiElement(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropGuiTexture(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropCollider(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropHingeJoint(Reference<Halvo::GameObject> self);
MonoObject* GameObject_Get_Custom_PropParticleEmitter(Reference<Halvo::GameObject> self);
// No game object is static at run time.
bool GameObject_Get_Custom_PropIsStatic(Reference<Halvo::GameObject> self);
void GameObject_Set_Custom_PropIsStatic(Reference<Halvo::GameObject> self, ScriptingBool value);
int GameObject_Get_Custom_PropLayer(Reference<Halvo::GameObject> self);
// Layers outside 0 to 31 are refused with a logged error.
void GameObject_Set_Custom_PropLayer(Reference<Halvo::GameObject> self, int value);
bool GameObject_Get_Custom_PropActive(Reference<Halvo::GameObject> self);
void GameObject_Set_Custom_PropActive(Reference<Halvo::GameObject> self, ScriptingBool value);
// "HalvoException" for a tag number without a name, and for a tag name that is no tag.
MonoString* GameObject_Get_Custom_PropTag(Reference<Halvo::GameObject> self);
void GameObject_Set_Custom_PropTag(Reference<Halvo::GameObject> self, MonoString* value);
bool GameObject_CUSTOM_CompareTag(Reference<Halvo::GameObject> self, MonoString* tag);
MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag);
MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag);
MonoObject* GameObject_CUSTOM_Find(MonoString* name);
// Only logs that the call is gone.
void GameObject_CUSTOM_PlayAnimation(Reference<Halvo::GameObject> self, MonoObject* animation);
void GameObject_CUSTOM_StopAnimation(Reference<Halvo::GameObject> self);

// Component: the same getters on the component's game object.
MonoObject* Component_Get_Custom_PropGameObject(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropTransform(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropRigidbody(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropCamera(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropLight(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropAnimation(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropConstantForce(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropRenderer(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropAudio(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropGuiText(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropNetworkView(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropGuiElement(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropGuiTexture(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropCollider(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropHingeJoint(Reference<Halvo::Component> self);
MonoObject* Component_Get_Custom_PropParticleEmitter(Reference<Halvo::Component> self);
MonoObject* Component_CUSTOM_GetComponent(Reference<Halvo::Component> self, MonoReflectionType* type);
MonoArray* Component_CUSTOM_GetComponents(Reference<Halvo::Component> self, MonoReflectionType* type);
bool Component_CUSTOM_SendMessage(Reference<Halvo::Component> self, MonoString* methodName, MonoObject* value, int options);
bool Component_CUSTOM_SendMessageUpwards(Reference<Halvo::Component> self, MonoString* methodName, MonoObject* value, int options);
bool Component_CUSTOM_BroadcastMessage(Reference<Halvo::Component> self, MonoString* methodName, MonoObject* value, int options);
bool Component_Get_Custom_PropActive(Reference<Halvo::Component> self);
void Component_Set_Custom_PropActive(Reference<Halvo::Component> self, ScriptingBool value);
MonoString* Component_Get_Custom_PropTag(Reference<Halvo::Component> self);
void Component_Set_Custom_PropTag(Reference<Halvo::Component> self, MonoString* value);
// The tag name is checked before the component: an unknown tag raises even for a destroyed one.
bool Component_CUSTOM_CompareTag(Reference<Halvo::Component> self, MonoString* tag);

// Behaviour
bool Behaviour_Get_Custom_PropEnabled(Reference<Behaviour> self);
void Behaviour_Set_Custom_PropEnabled(Reference<Behaviour> self, ScriptingBool value);

// LayerMask: an empty name for a layer without one or outside 0 to 31; -1 for an unknown name.
MonoString* LayerMask_CUSTOM_LayerToName(int layer);
int LayerMask_CUSTOM_NameToLayer(MonoString* layerName);

// Resources: the built-in resource of that name when it is of the type, else null.
MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoReflectionType* type, MonoString* path, int hideFlags);
