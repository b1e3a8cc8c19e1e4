#pragma once
// The native side of the scripts' MonoBehaviour, ScriptableObject and RefCounted classes: delayed
// invocation by name, the GUI-layout switch, scriptable objects and the release of records held
// by script handles. The coroutine calls live with the coroutines (Runtime/Mono/Coroutine.h).
#include "Runtime/Mono/InternalCallFrame.h"

class MonoBehaviour;

// The script component is made by the engine, which then makes the script instance: nothing to do.
void MonoBehaviour_CUSTOM_ctor(MonoObject* self);
// "HalvoException" for a repeat rate that is neither 0 nor above 0.00001; nothing is queued then.
void MonoBehaviour_CUSTOM_Invoke(Reference<MonoBehaviour> self, MonoString* methodName, float time);
void MonoBehaviour_CUSTOM_InvokeRepeating(Reference<MonoBehaviour> self, MonoString* methodName, float time, float repeatRate);
// Pending invocations of this component: those of one method name, or all of them.
void MonoBehaviour_CUSTOM_CancelInvoke(Reference<MonoBehaviour> self, MonoString* methodName);
void MonoBehaviour_CUSTOM_Internal_CancelInvokeAll(Reference<MonoBehaviour> self);
bool MonoBehaviour_CUSTOM_IsInvoking(Reference<MonoBehaviour> self, MonoString* methodName);
bool MonoBehaviour_CUSTOM_Internal_IsInvokingAll(Reference<MonoBehaviour> self);
bool MonoBehaviour_Get_Custom_PropUseGUILayout(Reference<MonoBehaviour> self);
void MonoBehaviour_Set_Custom_PropUseGUILayout(Reference<MonoBehaviour> self, ScriptingBool value);

// Makes the engine side of a scriptable object that script code constructed.
void ScriptableObject_CUSTOM_ctor(MonoObject* self);
// Null after logging when no scriptable-object script has that class name.
MonoObject* ScriptableObject_CUSTOM_CreateInstance(MonoString* className);
// Marks the scriptable object changed, as setters of stored settings do.
void ScriptableObject_CUSTOM_SetDirty(Reference<MonoBehaviour> self);

// Called by the handle's finalizer: the record loses the handle's script count on the main thread.
void RefCounted_CUSTOM_Internal_ReleaseRefCounted(MonoObject* self);
