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

#include <csignal>
#include <cstdint>
#include <unistd.h>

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

// The runtime makes exceptions only of faults of its compiled code (the class library's
// precompiled code among it), on a thread it knows: every division fault; a read or write only in
// the first page (a null reference; an address the processor refuses outright shows as 0) or in
// the guard under the thread's stack (a stack overflow). Any other fault, in compiled code or not,
// it reports as a crash of its own. The address is looked at first: finding the faulting code in
// the runtime's table is not free of locks. For precompiled code it takes the image's lock and
// allocates, which the stopped code may hold; the crash handler asks under its watchdog.
bool IsManagedException(int signal, const void* address, const void* instruction, const void* stack)
{
    if (signal != SIGFPE && signal != SIGSEGV && signal != SIGBUS)
        return false;
    if (signal != SIGFPE && reinterpret_cast<uintptr_t>(address) > uintptr_t(getpagesize()) && !IsStackGuardFault(address, stack))
        return false;
    MonoDomain* domain = mono_domain_get();
    return domain != nullptr && instruction != nullptr && mono_jit_info_table_find(domain, const_cast<void*>(instruction)) != nullptr;
}

const CrashHandlerHooks kManagedFaults = {&IsManagedException};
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
