/*
 * Connects the script-side Object, GameObject, Component, Behaviour, LayerMask and Resources calls
 * to the native engine. A call with a receiver typically resolves its Reference to a native
 * pointer, gives a neutral result (null, false, 0 or no effect) when there is none, and otherwise
 * makes one engine call and wraps the result for Mono. Component calls that work on the owner get
 * it from GetGameObjectThrow and then share the helpers in the anonymous namespace with the
 * GameObject calls, so both classes behave alike. Tags travel as numbers inside the engine, so tag
 * names pass through ExtractTagThrowing first, and its -1 ends the call.
 */
#include "Runtime/Export/ObjectBindings.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Export/Primitives.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/Utilities/LogAssert.h"

#include <vector>

namespace
{
// Backs the GameObject component getters: the class number selects the component, and the native
// pointer found is turned into its script object. Without a receiver the lookup is skipped and the
// script gets null.
MonoObject* ObjectBindingsComponentOf(Reference<Halvo::GameObject> self, int classID)
{
    Halvo::GameObject* gameObject = GetReference(self);
    return gameObject != nullptr ? ObjectToMonoObjectImpl(gameObject->QueryComponentImplementation(classID)) : nullptr;
}

// Backs the same getters on Component. The lookup runs on the owner, not on the component itself,
// so asking a collider for its light finds the light on the collider's game object.
MonoObject* ObjectBindingsComponentOfOwner(Reference<Halvo::Component> self, int classID)
{
    // The null test below is still needed although this call can raise: control may come back here
    // with no game object to query.
    Halvo::GameObject* gameObject = GetGameObjectThrow(self);
    return gameObject != nullptr ? ObjectToMonoObjectImpl(gameObject->QueryComponentImplementation(classID)) : nullptr;
}

// Takes a reference because the GameObject and Component setters have both ruled out null before
// calling. Switching on and off are separate engine calls, and switching off also needs a
// deactivation kind.
void ObjectBindingsSetActive(Halvo::GameObject& gameObject, bool active)
{
    if (active)
        gameObject.Activate();
    else
        gameObject.Deactivate(Halvo::kNormalDeactivate);
}

// Turns the stored tag number into a script string for both tag getters.
MonoString* ObjectBindingsTagName(Halvo::GameObject& gameObject)
{
    // An empty name is how the tag table reports a number that has no tag, so it is treated as an
    // error and not handed to the script as "".
    const std::string& name = TagToString(gameObject.GetTag());
    if (name.empty())
    {
        // The explicit return after the raise keeps the function from going on to build a string
        // from the empty name.
        RaiseMonoException("GameObject has undefined tag!");
        return nullptr;
    }
    return MonoStringNew(name);
}

// Shared by both tag setters. A name that is no tag leaves the game object's present tag as it
// was.
void ObjectBindingsSetTag(Halvo::GameObject& gameObject, MonoString* name)
{
    // The -1 has to be caught before the cast below: unsigned(-1) is 4294967295 with a 32-bit int,
    // which would otherwise be stored as the tag.
    const int tag = ExtractTagThrowing(name);
    if (tag != -1)
        gameObject.SetTag(unsigned(tag));
}

// The common signature of the three message senders, which lets ObjectBindingsSend take the kind
// of delivery as an argument. A sender with another parameter list would not fit.
typedef bool (*MessageSend)(Halvo::GameObject&, MonoString*, MonoObject*, int);

// Six bindings end here: three kinds of delivery, for GameObject and for Component. They differ in
// how the receiver is resolved and in which sender is passed.
bool ObjectBindingsSend(Halvo::GameObject* gameObject, MessageSend send, MonoString* methodName, MonoObject* value, int options)
{
    // The && stops before the dereference when there is no game object, so such a call reports
    // false, the same answer as a message nobody received.
    return gameObject != nullptr && send(*gameObject, methodName, value, options);
}

// Takes a pointer that is already resolved, so the GameObject binding can pass GetReference's
// result and the Component binding its owner; either may be null.
MonoObject* ObjectBindingsGetComponent(Halvo::GameObject* gameObject, MonoReflectionType* type)
{
    return gameObject != nullptr ? MonoGetComponentImplementation(*gameObject, type, false) : nullptr;
}

// The result is null, not an empty array, when there is no game object.
MonoArray* ObjectBindingsGetComponents(Halvo::GameObject* gameObject, MonoReflectionType* type)
{
    return gameObject != nullptr ? MonoGetComponentsImplementation(*gameObject, type) : nullptr;
}

// No engine class stands for the network view, so a game object never has one.
const int kNetworkViewClassID = 148;
} // namespace

// Object

bool Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    // Both operands go in as raw script objects. Resolving them with GetReference, as the other
    // functions do, would raise on null, which is an ordinary operand in a comparison.
    return CompareBaseObjects(lhs, rhs);
}

// The source must be alive, since CloneObject takes it by reference; the script receives the
// wrapper of the clone, not of the source.
MonoObject* Object_CUSTOM_Internal_CloneSingle(Reference<Object> data)
{
    Object* source = GetReference(data);
    return source != nullptr ? ObjectToMonoObjectImpl(CloneObject(*source)) : nullptr;
}

// Same as Internal_CloneSingle, except that the position and rotation are handed over together
// with the source, so the caller needs no second call to place the copy.
MonoObject* Object_CUSTOM_Internal_InstantiateSingle(Reference<Object> data, const Vector3f& pos, const Quaternionf& rot)
{
    Object* source = GetReference(data);
    return source != nullptr ? ObjectToMonoObjectImpl(InstantiateObject(*source, pos, rot)) : nullptr;
}

void Object_CUSTOM_Destroy(Reference<Object> obj, float t)
{
    // The identifier is passed instead of a resolved pointer, so no null test is needed here and t
    // travels on unchanged.
    DestroyObjectMono(GetInstanceIDOnly(obj), t);
}

// Does exactly what Object_CUSTOM_Destroy does under a second script name; a change to one belongs
// in the other too.
void Object_CUSTOM_DestroyObject(Reference<Object> obj, float t)
{
    DestroyObjectMono(GetInstanceIDOnly(obj), t);
}

void Object_CUSTOM_DestroyImmediate(Reference<Object> obj, ScriptingBool allowDestroyingAssets)
{
    // ScriptingBool is a number on the script boundary. Comparing with 0 makes any nonzero value
    // true before it reaches the native bool parameter.
    DestroyObjectMonoImmediate(GetInstanceIDOnly(obj), allowDestroyingAssets != 0);
}

MonoString* Object_Get_Custom_PropName(Reference<Object> self)
{
    Object* object = GetReference(self);
    // A new script string is made on each read. Null marks a missing receiver, which keeps it
    // apart from an object whose name is empty.
    return object != nullptr ? MonoStringNew(object->GetName()) : nullptr;
}

void Object_Set_Custom_PropName(Reference<Object> self, MonoString* value)
{
    // The name is converted to a C++ string first, so the object is not given the script's own
    // string object.
    if (Object* object = GetReference(self))
        object->SetName(MonoStringToCpp(value));
}

int Object_Get_Custom_PropHideFlags(Reference<Object> self)
{
    Object* object = GetReference(self);
    // 0 is returned for a missing receiver and can equally mean that no flags are set, so the
    // number alone does not tell the two apart.
    return object != nullptr ? object->GetHideFlags() : 0;
}

void Object_Set_Custom_PropHideFlags(Reference<Object> self, int value)
{
    if (Object* object = GetReference(self))
        object->SetHideFlags(value);
}

void Object_CUSTOM_DontDestroyOnLoad(Reference<Object> target)
{
    // The optional lookup is used because the target is an argument, not the receiver: passing
    // null is accepted and has no effect.
    if (Object* object = GetReferenceOptional(target))
        DontDestroyOnLoad(object);
}

// The four searches differ in the mode constant alone; the filtering by type happens inside
// FindObjectsOfType.
MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type)
{
    return FindObjectsOfType(type, kFindActiveSceneObjects);
}

// Uses the same mode as Object_CUSTOM_FindObjectsOfType, so both give the same kind of result.
MonoArray* Object_CUSTOM_FindSceneObjectsOfType(MonoReflectionType* type)
{
    return FindObjectsOfType(type, kFindActiveSceneObjects);
}

MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindObjectsOfType(type, kFindAssets);
}

MonoArray* Object_CUSTOM_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindObjectsOfType(type, kFindAnything);
}

// GameObject

void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    // The script object already exists and is handed in, so it is tied to the native one here
    // instead of being obtained from ObjectToMonoObjectImpl. MonoCreateGameObject returns a
    // reference, hence the address-of and no null test.
    SetWrappedPtr(mono, &MonoCreateGameObject(name));
}

MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    // The number selects the primitive inside CreatePrimitive. There is no receiver to resolve
    // because a new object is being made.
    return ObjectToMonoObjectImpl(CreatePrimitive(type));
}

MonoObject* GameObject_CUSTOM_GetComponent(Reference<Halvo::GameObject> self, MonoReflectionType* type)
{
    return ObjectBindingsGetComponent(GetReference(self), type);
}

MonoObject* GameObject_CUSTOM_GetComponentByName(Reference<Halvo::GameObject> self, MonoString* name)
{
    Halvo::GameObject* gameObject = GetReference(self);
    // The temporary string made by MonoStringToCpp lives until the end of the full expression, so
    // c_str() stays valid during the call. Storing that pointer in a variable first would leave it
    // dangling.
    return gameObject != nullptr ? MonoGetComponentImplementation(*gameObject, MonoStringToCpp(name).c_str()) : nullptr;
}

MonoArray* GameObject_CUSTOM_GetComponents(Reference<Halvo::GameObject> self, MonoReflectionType* type)
{
    return ObjectBindingsGetComponents(GetReference(self), type);
}

MonoObject* GameObject_CUSTOM_AddComponent(Reference<Halvo::GameObject> self, MonoString* className)
{
    Halvo::GameObject* gameObject = GetReference(self);
    // The class is named by text here, unlike GetComponent, which receives a reflection type. The
    // temporary string again has to stay within this one expression.
    return gameObject != nullptr ? MonoAddComponent(*gameObject, MonoStringToCpp(className).c_str()) : nullptr;
}

bool GameObject_CUSTOM_SendMessage(Reference<Halvo::GameObject> self, MonoString* methodName, MonoObject* value, int options)
{
    // GetReference may give null; ObjectBindingsSend tests for it, so no test is repeated here or
    // in the two functions below.
    return ObjectBindingsSend(GetReference(self), &SendMonoMessage, methodName, value, options);
}

bool GameObject_CUSTOM_SendMessageUpwards(Reference<Halvo::GameObject> self, MonoString* methodName, MonoObject* value, int options)
{
    return ObjectBindingsSend(GetReference(self), &SendMonoMessageUpwards, methodName, value, options);
}

bool GameObject_CUSTOM_BroadcastMessage(Reference<Halvo::GameObject> self, MonoString* methodName, MonoObject* value, int options)
{
    return ObjectBindingsSend(GetReference(self), &BroadcastMonoMessage, methodName, value, options);
}

// These getters differ in the class number alone and leave the receiver test to
// ObjectBindingsComponentOf. The Component section has a matching list, so a new kind of component
// needs an entry in both.
MonoObject* GameObject_Get_Custom_PropTransform(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_Transform); }
MonoObject* GameObject_Get_Custom_PropRigidbody(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_Rigidbody); }
MonoObject* GameObject_Get_Custom_PropCamera(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_Camera); }
MonoObject* GameObject_Get_Custom_PropLight(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_Light); }
MonoObject* GameObject_Get_Custom_PropAnimation(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_Animation); }
MonoObject* GameObject_Get_Custom_PropConstantForce(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_ConstantForce); }
MonoObject* GameObject_Get_Custom_PropRenderer(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_Renderer); }
MonoObject* GameObject_Get_Custom_PropAudio(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_AudioSource); }
MonoObject* GameObject_Get_Custom_PropGuiText(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_GUIText); }
// Still goes through the normal lookup, so a null or destroyed receiver is treated as in the
// neighbouring getters, and not quietly answered with null.
MonoObject* GameObject_Get_Custom_PropNetworkView(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kNetworkViewClassID); }
MonoObject* GameObject_Get_Custom_PropGuiElement(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_GUIElement); }
MonoObject* GameObject_Get_Custom_PropGuiTexture(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_GUITexture); }
MonoObject* GameObject_Get_Custom_PropCollider(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_Collider); }
MonoObject* GameObject_Get_Custom_PropHingeJoint(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_HingeJoint); }
MonoObject* GameObject_Get_Custom_PropParticleEmitter(Reference<Halvo::GameObject> self) { return ObjectBindingsComponentOf(self, kClassID_ParticleEmitter); }

bool GameObject_Get_Custom_PropIsStatic(Reference<Halvo::GameObject> self)
{
    Halvo::GameObject* gameObject = GetReference(self);
    // A missing receiver reads as false, the same as a game object that is not static.
    return gameObject != nullptr && gameObject->GetIsStatic();
}

void GameObject_Set_Custom_PropIsStatic(Reference<Halvo::GameObject> self, ScriptingBool value)
{
    if (Halvo::GameObject* gameObject = GetReference(self))
        gameObject->SetIsStatic(value != 0);
}

int GameObject_Get_Custom_PropLayer(Reference<Halvo::GameObject> self)
{
    Halvo::GameObject* gameObject = GetReference(self);
    // 0 is also a real layer number, so a script cannot take it as the sign of a missing receiver.
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

void GameObject_Set_Custom_PropLayer(Reference<Halvo::GameObject> self, int value)
{
    // The number is passed on as it came; the check of its range belongs to SetLayer, so it also
    // covers native callers.
    if (Halvo::GameObject* gameObject = GetReference(self))
        gameObject->SetLayer(value);
}

bool GameObject_Get_Custom_PropActive(Reference<Halvo::GameObject> self)
{
    Halvo::GameObject* gameObject = GetReference(self);
    return gameObject != nullptr && gameObject->IsActive();
}

void GameObject_Set_Custom_PropActive(Reference<Halvo::GameObject> self, ScriptingBool value)
{
    // The conversion with != 0 happens here because ObjectBindingsSetActive is shared with
    // Component and expects a plain bool.
    if (Halvo::GameObject* gameObject = GetReference(self))
        ObjectBindingsSetActive(*gameObject, value != 0);
}

MonoString* GameObject_Get_Custom_PropTag(Reference<Halvo::GameObject> self)
{
    Halvo::GameObject* gameObject = GetReference(self);
    return gameObject != nullptr ? ObjectBindingsTagName(*gameObject) : nullptr;
}

void GameObject_Set_Custom_PropTag(Reference<Halvo::GameObject> self, MonoString* value)
{
    if (Halvo::GameObject* gameObject = GetReference(self))
        ObjectBindingsSetTag(*gameObject, value);
}

// Compares tag numbers, not strings, so the name is looked up once and the game object's own tag
// needs no name.
bool GameObject_CUSTOM_CompareTag(Reference<Halvo::GameObject> self, MonoString* tag)
{
    Halvo::GameObject* gameObject = GetReference(self);
    // Leaving before the tag lookup means that a call with a missing receiver raises nothing about
    // the tag name. The Component version works in the opposite order.
    if (gameObject == nullptr)
        return false;
    const int number = ExtractTagThrowing(tag);
    // The -1 test comes first because the cast would turn it into 4294967295, which a game
    // object's tag could then be compared with.
    return number != -1 && gameObject->GetTag() == unsigned(number);
}

MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag)
{
    const int number = ExtractTagThrowing(tag);
    // Null covers both an unknown tag name, where no search is made, and a missing receiver-free
    // match is left to what the search returns.
    return number != -1 ? ObjectToMonoObjectImpl(FindGameObjectWithTag(unsigned(number))) : nullptr;
}

MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag)
{
    const int number = ExtractTagThrowing(tag);
    // An unknown tag ends the call with null before anything is searched or allocated.
    if (number == -1)
        return nullptr;
    std::vector<Halvo::GameObject*> found;
    FindGameObjectsWithTag(unsigned(number), found);
    // A vector of GameObject pointers does not convert to a vector of Object pointers, so the
    // range constructor copies and upcasts the elements in order. Three game objects found give
    // three Object pointers, and the class number sets the element type of the script array.
    return ContainerToMonoObjectArray(std::vector<Object*>(found.begin(), found.end()), kClassID_GameObject);
}

MonoObject* GameObject_CUSTOM_Find(MonoString* name)
{
    // The search works on transforms because they form the path; the match is then exchanged for
    // its game object, and no match gives null.
    Transform* transform = FindActiveTransformWithPath(MonoStringToCpp(name).c_str());
    return transform != nullptr ? ObjectToMonoObjectImpl(transform->GetGameObjectPtr()) : nullptr;
}

void GameObject_CUSTOM_PlayAnimation(Reference<Halvo::GameObject>, MonoObject*)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

// The receiver is not resolved, so the error is logged even for a null or destroyed game object
// and no exception is raised.
void GameObject_CUSTOM_StopAnimation(Reference<Halvo::GameObject>)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

// Component

MonoObject* Component_Get_Custom_PropGameObject(Reference<Halvo::Component> self)
{
    // Resolves just the component and asks it for its owner. GetGameObjectThrow is not used, so
    // the exception for a component without a game object is not part of this path.
    Halvo::Component* component = GetReference(self);
    return component != nullptr ? ObjectToMonoObjectImpl(component->GetGameObjectPtr()) : nullptr;
}

// The counterpart of the GameObject list above, with the lookup made on the owner. A transform
// asked for through any component of one game object is therefore the same one.
MonoObject* Component_Get_Custom_PropTransform(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_Transform); }
MonoObject* Component_Get_Custom_PropRigidbody(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_Rigidbody); }
MonoObject* Component_Get_Custom_PropCamera(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_Camera); }
MonoObject* Component_Get_Custom_PropLight(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_Light); }
MonoObject* Component_Get_Custom_PropAnimation(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_Animation); }
MonoObject* Component_Get_Custom_PropConstantForce(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_ConstantForce); }
MonoObject* Component_Get_Custom_PropRenderer(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_Renderer); }
MonoObject* Component_Get_Custom_PropAudio(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_AudioSource); }
MonoObject* Component_Get_Custom_PropGuiText(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_GUIText); }
// The answer is null for any owner, yet the owner is still resolved first, so a component without
// one raises here as well.
MonoObject* Component_Get_Custom_PropNetworkView(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kNetworkViewClassID); }
MonoObject* Component_Get_Custom_PropGuiElement(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_GUIElement); }
MonoObject* Component_Get_Custom_PropGuiTexture(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_GUITexture); }
MonoObject* Component_Get_Custom_PropCollider(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_Collider); }
MonoObject* Component_Get_Custom_PropHingeJoint(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_HingeJoint); }
MonoObject* Component_Get_Custom_PropParticleEmitter(Reference<Halvo::Component> self) { return ObjectBindingsComponentOfOwner(self, kClassID_ParticleEmitter); }

MonoObject* Component_CUSTOM_GetComponent(Reference<Halvo::Component> self, MonoReflectionType* type)
{
    // After GetGameObjectThrow the path is the same as for GameObject, so both return the same
    // component for the same type.
    return ObjectBindingsGetComponent(GetGameObjectThrow(self), type);
}

MonoArray* Component_CUSTOM_GetComponents(Reference<Halvo::Component> self, MonoReflectionType* type)
{
    return ObjectBindingsGetComponents(GetGameObjectThrow(self), type);
}

bool Component_CUSTOM_SendMessage(Reference<Halvo::Component> self, MonoString* methodName, MonoObject* value, int options)
{
    // The message goes to the owning game object, not to this component alone, so scripts beside
    // it can receive it too.
    return ObjectBindingsSend(GetGameObjectThrow(self), &SendMonoMessage, methodName, value, options);
}

bool Component_CUSTOM_SendMessageUpwards(Reference<Halvo::Component> self, MonoString* methodName, MonoObject* value, int options)
{
    return ObjectBindingsSend(GetGameObjectThrow(self), &SendMonoMessageUpwards, methodName, value, options);
}

bool Component_CUSTOM_BroadcastMessage(Reference<Halvo::Component> self, MonoString* methodName, MonoObject* value, int options)
{
    return ObjectBindingsSend(GetGameObjectThrow(self), &BroadcastMonoMessage, methodName, value, options);
}

bool Component_Get_Custom_PropActive(Reference<Halvo::Component> self)
{
    Halvo::Component* component = GetReference(self);
    // Reading asks the component itself, while the setter below acts on the game object.
    return component != nullptr && component->IsActive();
}

// There is no activity switch for one component here: setting false deactivates the whole owner,
// and with it the other components it carries.
void Component_Set_Custom_PropActive(Reference<Halvo::Component> self, ScriptingBool value)
{
    if (Halvo::GameObject* gameObject = GetGameObjectThrow(self))
        ObjectBindingsSetActive(*gameObject, value != 0);
}

MonoString* Component_Get_Custom_PropTag(Reference<Halvo::Component> self)
{
    Halvo::GameObject* gameObject = GetGameObjectThrow(self);
    return gameObject != nullptr ? ObjectBindingsTagName(*gameObject) : nullptr;
}

void Component_Set_Custom_PropTag(Reference<Halvo::Component> self, MonoString* value)
{
    // The tag belongs to the game object, so setting it through one component changes what its
    // other components report.
    if (Halvo::GameObject* gameObject = GetGameObjectThrow(self))
        ObjectBindingsSetTag(*gameObject, value);
}

bool Component_CUSTOM_CompareTag(Reference<Halvo::Component> self, MonoString* tag)
{
    // Converting the name first means that at most one of the two possible exceptions is raised:
    // for an unknown tag the function leaves before GetGameObjectThrow is reached.
    const int number = ExtractTagThrowing(tag);
    if (number == -1)
        return false;
    Halvo::GameObject* gameObject = GetGameObjectThrow(self);
    // The -1 was dealt with above, so the cast is exact here.
    return gameObject != nullptr && gameObject->GetTag() == unsigned(number);
}

// Behaviour

bool Behaviour_Get_Custom_PropEnabled(Reference<Behaviour> self)
{
    Behaviour* behaviour = GetReference(self);
    // A missing receiver reads as disabled. This is the behaviour's own enabled flag; the activity
    // of its game object is not consulted.
    return behaviour != nullptr && behaviour->GetEnabled();
}

void Behaviour_Set_Custom_PropEnabled(Reference<Behaviour> self, ScriptingBool value)
{
    // The value is reduced to a plain bool here, as in the other setters that take a
    // ScriptingBool.
    if (Behaviour* behaviour = GetReference(self))
        behaviour->SetEnabled(value != 0);
}

// LayerMask

MonoString* LayerMask_CUSTOM_LayerToName(int layer)
{
    // A negative layer would wrap to a huge unsigned number; the table answers both with "".
    return MonoStringNew(LayerToString(unsigned(layer)));
}

int LayerMask_CUSTOM_NameToLayer(MonoString* layerName)
{
    // No receiver or raise is involved: an unknown name is reported through the returned number,
    // in contrast to the tag functions.
    return StringToLayer(MonoStringToCpp(layerName));
}

// Resources

MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoReflectionType* type, MonoString* path, int hideFlags)
{
    // Passes all three arguments straight on, since the type check and the lookup by path are both
    // done by the called function.
    return GetMonoBuiltinResource(type, path, hideFlags);
}
