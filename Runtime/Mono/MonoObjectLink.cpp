#include "Runtime/Mono/MonoObjectLink.h"

#include <mono/metadata/object.h>

class Object;

namespace
{
// The script object of an engine object: the runtime's header, the instance identifier, then
// the cached native pointer.
struct ScriptObjectLayout
{
    void* vtable;
    void* synchronisation;
    int32_t instanceID;
    Object* cachedPtr;
};
}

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
        reinterpret_cast<ScriptObjectLayout*>(object)->cachedPtr = nullptr;
}
