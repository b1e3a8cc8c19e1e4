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

// A stack overflow faults next to the stack pointer: within the reach the runtime itself gives its
// stack's guard.
const uintptr_t kStackGuardReach = 64 * 1024;

// The runtime makes exceptions only of faults of its compiled code (the class library's
// precompiled code among it), on a thread it knows: every division fault; a read or write only in
// the first page (a null reference; an address the processor refuses outright shows as 0) or at
// the stack's guard (a stack overflow). Any other fault, in compiled code or not, it reports as a
// crash of its own. Its handler makes the same lookups: the domain is a thread-local load and the
// code table is read without locks.
bool IsManagedException(int signal, const void* address, const void* instruction, const void* stack)
{
    MonoDomain* domain = mono_domain_get();
    if (domain == nullptr || instruction == nullptr || mono_jit_info_table_find(domain, const_cast<void*>(instruction)) == nullptr)
        return false;
    if (signal == SIGFPE)
        return true;
    if (signal != SIGSEGV && signal != SIGBUS)
        return false;
    const uintptr_t fault = reinterpret_cast<uintptr_t>(address);
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(stack);
    if (fault <= uintptr_t(getpagesize()))
        return true;
    return pointer != 0 && fault + kStackGuardReach > pointer && fault < pointer + kStackGuardReach;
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
