/*
 * Pins and releases script objects through collector handles, and cuts a script object's link to
 * its engine object.
 */
#include "Runtime/Mono/MonoObjectLink.h"

#include <mono/metadata/object.h>

uint32_t PinScriptObject(MonoObject* object)
{
    return mono_gchandle_new(object, 1);
}

void UnpinScriptObject(uint32_t handle)
{
    mono_gchandle_free(handle);
}

void ClearScriptObjectNativePointer(MonoObject* object)
{
    if (object != nullptr)
        GetScriptObjectLayout(object)->cachedPtr = nullptr;
}
