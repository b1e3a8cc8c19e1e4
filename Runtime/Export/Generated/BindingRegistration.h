#pragma once
// The registration functions of the twelve binding units: each adds its unit's internal calls
// (managed name and native function) to the managed runtime. The script host runs them once at
// start-up, in its own fixed order. The units' tables are generated at build time from the
// catalogue Runtime/Export/InternalCalls.tsv.
#include <cstddef>

// How the runtime's wrapper enters a call: by default it switches the thread into the
// collector-safe state for the call and back after it, as a call that may block or call back
// into managed code needs. A call that does neither is entered without the switch, which costs
// about half of a short call.
enum InternalCallTransition
{
    kGCSafeTransition,
    kWithoutTransition,
};

// One internal call: its managed name, its native function and how it is entered.
struct ScriptingInternalCall
{
    const char* managedName;
    const void* function;
    InternalCallTransition transition;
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
// that is not built yet (the engine's exception, naming the call). A unit whose calls hand records
// across registers them through the adapter of Runtime/Export/RecordsByReference.h.
void RegisterInternalCalls(const ScriptingInternalCall* calls, size_t count);
void RaiseInternalCallNotBuilt(const char* managedName);
