#pragma once
// The runtime calls behind Object::SetCachedMonoObject, kept here so that the object model
// does not include the managed runtime's headers.
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

// A pinning collector handle on the script object; the object lives while the handle is held.
uint32_t PinScriptObject(MonoObject* object);
void UnpinScriptObject(uint32_t handle);
// Nulls the script object's cached native pointer, so it no longer reaches the engine object.
void ClearScriptObjectNativePointer(MonoObject* object);
