#pragma once
// What every internal call shares: its script-object arguments and how they resolve to engine
// objects, and the throwing helpers the bindings call. A raise leaves the exception pending:
// the binding returns at once and the script sees the exception when the call returns.
//
//     void Transform_Set_Custom_PropParent(Reference<Transform> self, Reference<Transform> parent)
//     {
//         Transform* transform = GetReference(self);   // raises when null or gone
//         if (transform == nullptr)
//             return;
//         transform->SetParent(GetReferenceOptional(parent));
//     }
//
// Required arguments resolve in argument order before the call changes anything.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoTypes.h"

namespace Halvo
{
class GameObject;
class Component;
}

// A script object standing for an engine object of class T (or null), as the runtime passes it:
// one word, so the native function's parameter is the script object itself.
template <class T>
struct Reference
{
    MonoObject* object;
};

// The twin of a reference-counted record: the record sits in its first field.
template <class T>
struct MonoRefCounted
{
    MonoObject* object;
};

// The engine object of a script object when it is one of the class: the cached pointer while
// the object lives, else the object its identifier names (loaded from its file when that is still
// open; not stored back). Null for null, for a script object that is no engine object's twin and
// for an object of another class.
Object* ResolveScriptObject(MonoObject* object, int classID);
// The same, raising the null-reference exception (empty message) where it gives null.
Object* ResolveScriptObjectThrowing(MonoObject* object, int classID);
// The instance identifier a script object carries; 0 for null and for anything but a twin.
int GetScriptObjectInstanceID(MonoObject* object);

// Calls the catalogue marks "none" are entered without the collector-safe switch, so the thread
// stays where the collector must wait for it: such a call must not block (no file read, no lock
// held across a wait, no log line, which may wait on a full console) nor run managed code. What
// may block on a call's rarer paths runs inside this region instead, which makes the thread
// collector-safe for its length as the switch would for the whole call. Nothing in it may touch
// managed objects or raise; raise after it. Under the preemptive suspend the player sets, where
// the collector stops a thread by signal wherever it is, the runtime's start says none is needed,
// and a region is a test of that and nothing more.
class CollectorSafeRegion
{
public:
    CollectorSafeRegion();
    ~CollectorSafeRegion();
    CollectorSafeRegion(const CollectorSafeRegion&) = delete;
    CollectorSafeRegion& operator=(const CollectorSafeRegion&) = delete;

private:
    // Its address marks where the collector's scan of this thread's stack starts.
    void* m_StackMark;
    void* m_Cookie;
    bool m_Entered;
};
// Said by the runtime's start, which chooses the suspend policy; regions are entered until then.
void SetCollectorSafeRegionsNeeded(bool needed);

// ResolveScriptObjectThrowing for the calls without the switch: the live twin's cached pointer at
// once; an object that has to be found by its identifier, and perhaps read from its file, is
// found inside a CollectorSafeRegion.
Object* ResolveScriptObjectWithoutBlocking(MonoObject* object, int classID);

template <class T>
T* GetReferenceWithoutBlocking(Reference<T> reference)
{
    return static_cast<T*>(ResolveScriptObjectWithoutBlocking(reference.object, T::GetClassIDStatic()));
}

// The twin check remembers the last class it accepted. Unloading a domain frees its classes, and
// a class of the next domain could take the old one's address: the unload forgets it.
void ForgetRememberedTwinClass();
bool HasRememberedTwinClass();

// A required argument or call target; null after raising.
template <class T>
T* GetReference(Reference<T> reference)
{
    return static_cast<T*>(ResolveScriptObjectThrowing(reference.object, T::GetClassIDStatic()));
}

// An argument that may be null; never raises.
template <class T>
T* GetReferenceOptional(Reference<T> reference)
{
    return static_cast<T*>(ResolveScriptObject(reference.object, T::GetClassIDStatic()));
}

// Calls that only name the object (destroying it, keeping it across loads) read its identifier.
template <class T>
PPtr<Object> GetInstanceIDOnly(Reference<T> reference)
{
    return PPtr<Object>::FromInstanceID(GetScriptObjectInstanceID(reference.object));
}

// The record of a value wrapper (curve, event, style, property block) or of a reference-counted
// twin; null after raising the null-reference exception for a null wrapper or one whose record is
// gone.
void* GetValueWrapperPtrThrowing(MonoObject* wrapper);

template <class T>
T* GetReference(MonoRefCounted<T> reference)
{
    return static_cast<T*>(GetValueWrapperPtrThrowing(reference.object));
}

// The component's game object, resolving the stored reference on first use. Raises the
// null-reference exception for a missing component and "HalvoException" for one without a game
// object; null after raising.
Halvo::GameObject* GetGameObjectThrow(Reference<Halvo::Component> component);

// The tag number of a tag name; -1 after raising "HalvoException" for a name that is no tag.
int ExtractTagThrowing(MonoString* name);
