/*
 * Connects the animation system to script components through two hook tables. One table finds a
 * component by its script, resolves a named float or bool field to a raw address inside the
 * managed instance, and exposes that instance as an opaque pointer. The other delivers an
 * animation event to the owner's game object as a script message, lending scripts the engine's own
 * event record only while the message is being sent.
 */
#include "Runtime/Mono/ScriptAnimation.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponents.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
MonoBehaviour* AsBehaviour(Halvo::Component& component)
{
    return component.IsDerivedFrom(ClassID(MonoBehaviour)) ? static_cast<MonoBehaviour*>(&component) : nullptr;
}

Halvo::Component* FindScriptComponent(Halvo::GameObject& gameObject, Object* script)
{
    // The type check has to precede the static_cast below; null or an object of another type finds
    // nothing.
    if (script == nullptr || !script->IsDerivedFrom(ClassID(MonoScript)))
        return nullptr;
    return GetComponentWithScript(gameObject, ClassID(MonoBehaviour), static_cast<MonoScript*>(script));
}

// A field of the instance's class or of a class it derives from, the nearest first; only a float
// or a bool of the kind asked for, so that no write ever reaches past a field of another size.
void* ScriptFieldAddress(Halvo::Component& component, const char* name, int kind)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr || name == nullptr)
        return nullptr;
    // Any other kind becomes -1, which matches no type code, so the lookup ends in null.
    const int wanted = kind == kBindFloat ? MONO_TYPE_R4 : kind == kBindFloatToBool ? MONO_TYPE_BOOLEAN : -1;
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr; klass = mono_class_get_parent(klass))
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, name);
        if (field == nullptr)
            continue;
        MonoType* type = mono_field_get_type(field);
        // The nearest field of that name decides: if it is static, by reference or of another
        // type, the search stops instead of trying a base class.
        if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0 || type == nullptr || mono_type_is_byref(type)
            || mono_type_get_type(type) != wanted)
            return nullptr;
        // The offset counts from the start of the object, header included, so it is added to the
        // instance pointer itself. The address is only good while that instance lives.
        return reinterpret_cast<char*>(instance) + mono_field_get_offset(field);
    }
    return nullptr;
}

const void* ScriptInstance(Halvo::Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

} // namespace

// Entries are matched by position, so their order matters.
const AnimationScriptHooks kScriptHostAnimationHooks = {&FindScriptComponent, &ScriptFieldAddress, &ScriptInstance};
const AnimationEventHooks kScriptHostAnimationEventHooks = {&FireScriptAnimationEvent};

bool FireScriptAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* owner)
{
    Halvo::GameObject* gameObject = owner != nullptr ? owner->GetGameObjectPtr() : nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* eventClass = manager != nullptr ? manager->GetCommonClasses().animationEvent : nullptr;
    // True is returned on every path, so it does not tell whether a script received the event.
    if (gameObject == nullptr || eventClass == nullptr)
        return true;
    // Made without its constructor: the ownership flag stays 0, so scripts may read the engine's
    // record but not change it.
    MonoObject* scriptEvent = mono_object_new(mono_domain_get(), eventClass);
    if (scriptEvent == nullptr)
        return true;
    const uint32_t handle = PinScriptObject(scriptEvent);
    SetValueWrapperPtr(scriptEvent, &event);
    event.stateSender = &state;
    SendMonoMessage(*gameObject, event.functionName.c_str(), scriptEvent);
    // Both links are cut before unpinning, because a script may keep the event object after its
    // handler returns.
    event.stateSender = nullptr;
    SetValueWrapperPtr(scriptEvent, nullptr);
    UnpinScriptObject(handle);
    return true;
}

