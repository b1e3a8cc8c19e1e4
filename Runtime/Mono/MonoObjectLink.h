#pragma once
// The runtime calls behind Object::SetCachedMonoObject, kept here so that the object model
// does not include the managed runtime's headers.
#include "Runtime/Mono/MonoTypes.h"

#include <cstddef>
#include <cstdint>

class Object;

// The script object of an engine object: the runtime's header (two words), the instance
// identifier, then the cached native pointer. The managed Object declares its two fields in this
// order with a sequential layout.
struct ScriptObjectLayout
{
    void* vtable;
    void* synchronisation;
    int32_t instanceID;
    Object* cachedPtr;
};
const size_t kScriptObjectInstanceIDOffset = offsetof(ScriptObjectLayout, instanceID);
const size_t kScriptObjectCachedPtrOffset = offsetof(ScriptObjectLayout, cachedPtr);

inline ScriptObjectLayout* GetScriptObjectLayout(MonoObject* object)
{
    return reinterpret_cast<ScriptObjectLayout*>(object);
}

// Value wrappers (curves, events, styles, property blocks) and the twins of reference-counted
// records hold their native record in their first field, right after the runtime's header.
const size_t kValueWrapperPtrOffset = 2 * sizeof(void*);

inline void* GetValueWrapperPtr(MonoObject* wrapper)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kValueWrapperPtrOffset);
}

inline void SetValueWrapperPtr(MonoObject* wrapper, void* record)
{
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kValueWrapperPtrOffset) = record;
}

// Takes the record out of the script object, leaving it empty, in one step that no other thread
// can split: whoever takes it owns the release, and every later taker finds nothing.
inline void* TakeValueWrapperPtr(MonoObject* wrapper)
{
    return __atomic_exchange_n(reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kValueWrapperPtrOffset), nullptr, __ATOMIC_ACQ_REL);
}

// A pinning collector handle on the script object; the object lives while the handle is held.
uint32_t PinScriptObject(MonoObject* object);
void UnpinScriptObject(uint32_t handle);
// Nulls the script object's cached native pointer, so it no longer reaches the engine object.
void ClearScriptObjectNativePointer(MonoObject* object);
