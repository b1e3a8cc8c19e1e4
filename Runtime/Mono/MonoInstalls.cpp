#include "Runtime/Mono/MonoInstalls.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptAnimation.h"
#include "Runtime/Mono/ScriptComponents.h"
#include "Runtime/Mono/ScriptPasses.h"
#include "Runtime/Utilities/CrashHandler.h"

#include <mono/metadata/appdomain.h>

namespace
{
// Objects hold their script twins while the runtime runs; twins of objects that outlive it have
// nothing left to release.
uint32_t PinTwin(MonoObject* twin)
{
    return IsMonoRuntimeRunning() ? PinScriptObject(twin) : 0;
}

void UnpinTwin(uint32_t handle)
{
    if (IsMonoRuntimeRunning())
        UnpinScriptObject(handle);
}

void DetachTwin(MonoObject* twin)
{
    if (IsMonoRuntimeRunning())
        ClearScriptObjectNativePointer(twin);
}

const ScriptTwinHooks kScriptTwins = {&PinTwin, &UnpinTwin, &DetachTwin};

// Threads the runtime knows have a domain; reading it is a thread-local load, safe in a signal
// handler.
bool IsManagedThread()
{
    return mono_domain_get() != nullptr;
}

const CrashHandlerHooks kManagedFaults = {&IsManagedThread};
}

void InstallMonoIntoLowerLayers()
{
    SetScriptComponentHooks(&kScriptHostComponentHooks);
    SetScriptTwinHooks(&kScriptTwins);
    SetAnimationScriptHooks(&kScriptHostAnimationHooks);
    SetAnimationEventHooks(&kScriptHostAnimationEventHooks);
    SetGUIScriptHooks(&kScriptHostGUIHooks);
    Varnix::SetScriptPassHooks(&kScriptHostPassHooks);
    SetBuiltinScriptHooks(&kScriptHostBuiltinScriptHooks);
    SetCrashHandlerHooks(&kManagedFaults);
}
