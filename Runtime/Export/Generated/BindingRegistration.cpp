/*
 * Adds tables of native functions to the Mono runtime as internal calls, and lists the units'
 * registration functions in start-up order. The units hand their tables to RegisterInternalCalls;
 * a call that is not built raises a managed exception naming itself.
 */
#include "Runtime/Export/Generated/BindingRegistration.h"

#include "Runtime/Export/GUIStyleBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <mono/metadata/loader.h>

#include <string>

void RegisterInternalCalls(const ScriptingInternalCall* calls, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Only kWithoutTransition takes the raw route; any other value gets Mono's ordinary
        // registration, which a function that may block or call managed code needs.
        if (calls[i].transition == kWithoutTransition)
            mono_dangerous_add_raw_internal_call(calls[i].managedName, calls[i].function);
        else
            mono_add_internal_call(calls[i].managedName, calls[i].function);
    }
}

void RaiseInternalCallNotBuilt(const char* managedName)
{
    RaiseMonoException((std::string(managedName) + " is not implemented in this player").c_str());
}

MonoBindingRegistration* const* GetBindingRegistrations(size_t* count)
{
    static MonoBindingRegistration* const kRegistrations[] = {
        &ExportBaseClass,
        &ExportAnimations,
        &ExportGraphics,
        &ExportGUI,
        &ExportGUIUtility,
        &ExportHandles,
        &ExportMath,
        &ExportNetworking,
        &ExportNewDynamics,
        &ExportScriptAssets,
        &ExportUtils,
        &ExportiPhoneInput,
    };
    if (count != nullptr)
        *count = sizeof(kRegistrations) / sizeof(kRegistrations[0]);
    return kRegistrations;
}
