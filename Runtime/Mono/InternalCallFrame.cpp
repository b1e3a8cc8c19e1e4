#include "Runtime/Mono/InternalCallFrame.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <mono/metadata/object.h>

// The runtime's own region calls, which its installed headers do not declare.
extern "C" void* mono_threads_enter_gc_safe_region_unbalanced(void** stackdata);
extern "C" void mono_threads_exit_gc_safe_region_unbalanced(void* cookie, void** stackdata);

namespace
{
// Scripts can hand any object where an engine object is expected: only the engine's own twins
// carry an identifier and a native pointer at the offsets read below. A call made in a loop passes
// objects of one class, so the last class found to be a twin is remembered by its vtable (the
// object's first word, one per class and domain).
const void* gLastTwinVTable = nullptr;
// Whether the collector can wait for a thread in a call without the switch: not under the
// preemptive suspend, which stops a thread by signal wherever it is.
bool gCollectorSafeRegionsNeeded = true;

bool IsEngineTwinOfAnotherClass(MonoObject* object, const void* vtable)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* engineObject = manager != nullptr ? manager->GetCommonClasses().engineObject : nullptr;
    if (engineObject == nullptr || mono_object_isinst(object, engineObject) == nullptr)
        return false;
    gLastTwinVTable = vtable;
    return true;
}

// The remembered class is checked inline: every call resolving an object passes here.
inline bool IsEngineTwin(MonoObject* object)
{
    const void* vtable = *reinterpret_cast<void* const*>(object);
    return vtable == gLastTwinVTable || IsEngineTwinOfAnotherClass(object, vtable);
}
}

void SetCollectorSafeRegionsNeeded(bool needed)
{
    gCollectorSafeRegionsNeeded = needed;
}

void ForgetRememberedTwinClass()
{
    gLastTwinVTable = nullptr;
}

bool HasRememberedTwinClass()
{
    return gLastTwinVTable != nullptr;
}

Object* ResolveScriptObject(MonoObject* object, int classID)
{
    if (object == nullptr || !IsEngineTwin(object))
        return nullptr;
    const ScriptObjectLayout* layout = GetScriptObjectLayout(object);
    Object* resolved = layout->cachedPtr != nullptr ? layout->cachedPtr : InstanceIDToObjectLoading(layout->instanceID);
    if (resolved == nullptr || !resolved->IsDerivedFrom(classID))
        return nullptr;
    return resolved;
}

CollectorSafeRegion::CollectorSafeRegion()
    : m_StackMark(nullptr)
    , m_Cookie(nullptr)
    , m_Entered(gCollectorSafeRegionsNeeded)
{
    if (m_Entered)
        m_Cookie = mono_threads_enter_gc_safe_region_unbalanced(&m_StackMark);
}

CollectorSafeRegion::~CollectorSafeRegion()
{
    if (m_Entered)
        mono_threads_exit_gc_safe_region_unbalanced(m_Cookie, &m_StackMark);
}

Object* ResolveScriptObjectWithoutBlocking(MonoObject* object, int classID)
{
    Object* resolved = nullptr;
    if (object != nullptr && IsEngineTwin(object))
    {
        const ScriptObjectLayout* layout = GetScriptObjectLayout(object);
        resolved = layout->cachedPtr;
        if (resolved == nullptr)
        {
            const int instanceID = layout->instanceID;
            CollectorSafeRegion region;
            resolved = InstanceIDToObjectLoading(instanceID);
        }
    }
    if (resolved == nullptr || !resolved->IsDerivedFrom(classID))
    {
        RaiseNullException(object);
        return nullptr;
    }
    return resolved;
}

Object* ResolveScriptObjectThrowing(MonoObject* object, int classID)
{
    Object* resolved = ResolveScriptObject(object, classID);
    if (resolved == nullptr)
        RaiseNullException(object);
    return resolved;
}

int GetScriptObjectInstanceID(MonoObject* object)
{
    if (object == nullptr || !IsEngineTwin(object))
        return 0;
    return GetScriptObjectLayout(object)->instanceID;
}

void* GetValueWrapperPtrThrowing(MonoObject* wrapper)
{
    void* record = wrapper != nullptr ? GetValueWrapperPtr(wrapper) : nullptr;
    if (record == nullptr)
        RaiseNullException(wrapper);
    return record;
}

Halvo::GameObject* GetGameObjectThrow(Reference<Halvo::Component> component)
{
    Halvo::Component* resolved = GetReference(component);
    if (resolved == nullptr)
        return nullptr;
    Halvo::GameObject* gameObject = resolved->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseMonoException("The component is not attached to any game object!");
    return gameObject;
}

int ExtractTagThrowing(MonoString* name)
{
    const std::string tagName = MonoStringToCpp(name);
    const int tag = StringToTag(tagName);
    if (tag == -1)
        RaiseMonoException("Tag: " + tagName + " is not defined!");
    return tag;
}
