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
}
