#pragma once
// The registration functions of the twelve binding units: each adds its unit's internal calls
// (managed name and native function) to the managed runtime. The script host runs them once at
// start-up, in its own fixed order. The units' tables are generated at build time from the
// catalogue Runtime/Export/InternalCalls.tsv.
#include <cstddef>

// One internal call: its managed name and its native function.
struct ScriptingInternalCall
{
    const char* managedName;
    const void* function;
};

// A binding unit as the generated tables describe it.
struct BindingUnit
{
    const char* name;
    void (*registration)();
    const ScriptingInternalCall* calls;
    size_t count;
};

// The twelve units, in the order of their tables.
const BindingUnit* GetBindingUnits(size_t* count);

void ExportBaseClass();
void ExportAnimations();
void ExportGraphics();
void ExportGUI();
void ExportGUIUtility();
void ExportHandles();
void ExportMath();
void ExportNetworking();
void ExportNewDynamics();
void ExportScriptAssets();
void ExportUtils();
void ExportiPhoneInput();

// The twelve units' registration functions in the order the script host runs them at start-up
// (ExportInstalls.cpp hands them to it).
typedef void MonoBindingRegistration();
MonoBindingRegistration* const* GetBindingRegistrations(size_t* count);

// What the generated units use: registering a table with the runtime, and the answer of a call
// that is not built yet (the engine's exception, naming the call).
void RegisterInternalCalls(const ScriptingInternalCall* calls, size_t count);
void RaiseInternalCallNotBuilt(const char* managedName);
