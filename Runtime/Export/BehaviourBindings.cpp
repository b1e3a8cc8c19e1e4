/*
 * Forwards calls from script code to the engine objects behind them: delayed calls by method name,
 * the GUI-layout flag, scriptable objects and counted records. Most functions resolve their script
 * reference with GetReference first and do nothing, or answer false, when that yields null. The
 * cancel and query functions choose between one method name and all of them by overload.
 */
#include "Runtime/Export/BehaviourBindings.h"

#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"

void MonoBehaviour_CUSTOM_ctor(MonoObject*)
{
}

void MonoBehaviour_CUSTOM_Invoke(Reference<MonoBehaviour> self, MonoString* methodName, float time)
{
    // The last argument is the repeat rate; 0 asks for a single call after the delay.
    if (MonoBehaviour* behaviour = GetReference(self))
        InvokeDelayed(*behaviour, methodName, time, 0.0f);
}

void MonoBehaviour_CUSTOM_InvokeRepeating(Reference<MonoBehaviour> self, MonoString* methodName, float time, float repeatRate)
{
    if (MonoBehaviour* behaviour = GetReference(self))
        InvokeDelayed(*behaviour, methodName, time, repeatRate);
}

void MonoBehaviour_CUSTOM_CancelInvoke(Reference<MonoBehaviour> self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = GetReference(self))
        CancelInvoke(*behaviour, methodName);
}

void MonoBehaviour_CUSTOM_Internal_CancelInvokeAll(Reference<MonoBehaviour> self)
{
    if (MonoBehaviour* behaviour = GetReference(self))
        CancelInvoke(*behaviour);
}

bool MonoBehaviour_CUSTOM_IsInvoking(Reference<MonoBehaviour> self, MonoString* methodName)
{
    MonoBehaviour* behaviour = GetReference(self);
    return behaviour != nullptr && IsInvoking(*behaviour, methodName);
}

bool MonoBehaviour_CUSTOM_Internal_IsInvokingAll(Reference<MonoBehaviour> self)
{
    MonoBehaviour* behaviour = GetReference(self);
    return behaviour != nullptr && IsInvoking(*behaviour);
}

bool MonoBehaviour_Get_Custom_PropUseGUILayout(Reference<MonoBehaviour> self)
{
    MonoBehaviour* behaviour = GetReference(self);
    return behaviour != nullptr && behaviour->GetUseGUILayout();
}

void MonoBehaviour_Set_Custom_PropUseGUILayout(Reference<MonoBehaviour> self, ScriptingBool value)
{
    if (MonoBehaviour* behaviour = GetReference(self))
        behaviour->SetUseGUILayout(value != 0);
}

void ScriptableObject_CUSTOM_ctor(MonoObject* self)
{
    CreateEngineScriptableObject(self);
}

MonoObject* ScriptableObject_CUSTOM_CreateInstance(MonoString* className)
{
    return CreateScriptableObject(className);
}

void ScriptableObject_CUSTOM_SetDirty(Reference<MonoBehaviour> self)
{
    // Scriptable objects are resolved as MonoBehaviour too, so this works like the component calls
    // above.
    if (MonoBehaviour* behaviour = GetReference(self))
        behaviour->SetDirty();
}

void RefCounted_CUSTOM_Internal_ReleaseRefCounted(MonoObject* self)
{
    // Mono runs finalizers on a thread of its own, so the count is not touched here: the record's
    // pointer is taken out of its script wrapper and only queued.
    if (self != nullptr)
        RefCounted::QueueScriptRelease(static_cast<RefCounted*>(GetValueWrapperPtr(self)));
}
