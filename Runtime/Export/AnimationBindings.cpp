#include "Runtime/Export/AnimationBindings.h"

#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"

#include <mono/metadata/object.h>

namespace
{
// The record of the script curve; null after raising the null-reference exception for a null
// curve or one whose record is gone.
AnimationCurve* CurveOrRaise(MonoObject* self)
{
    return static_cast<AnimationCurve*>(GetValueWrapperPtrThrowing(self));
}

// The record when the index names one of its keys; null after raising.
AnimationCurve* CurveWithKeyOrRaise(MonoObject* self, int index)
{
    AnimationCurve* curve = CurveOrRaise(self);
    if (curve == nullptr)
        return nullptr;
    if (index < 0 || index >= curve->GetKeyCount())
    {
        RaiseOutOfRangeException("");
        return nullptr;
    }
    return curve;
}

// The managed keyframe and the native float key share one layout: arrays cross as raw memory.
void AssignKeys(AnimationCurve& curve, MonoArray* keys)
{
    const int count = mono_array_length_safe(keys);
    const KeyframeTpl<float>* first = count > 0 ? mono_array_addr(keys, KeyframeTpl<float>, 0) : nullptr;
    curve.Assign(first, first + count);
    curve.Sort();
}
} // namespace

void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    if (self == nullptr)
    {
        RaiseNullException(self);
        return;
    }
    // A second Init must not leak the first record.
    DeleteScriptCurveRecord(GetScriptCurveRecord(self));
    AnimationCurve* curve = NewScriptCurveRecord();
    SetValueWrapperPtr(self, curve);
    if (keys != nullptr)
        AssignKeys(*curve, keys);
}

void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        return;
    DeleteScriptCurveRecord(GetScriptCurveRecord(self));
    SetValueWrapperPtr(self, nullptr);
}

float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    AnimationCurve* curve = CurveOrRaise(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    AnimationCurve* curve = CurveOrRaise(self);
    return curve != nullptr ? AddKeySmoothTangents(*curve, time, value) : -1;
}

int AnimationCurve_CUSTOM_AddKey_Internal(MonoObject* self, const KeyframeTpl<float>& key)
{
    AnimationCurve* curve = CurveOrRaise(self);
    return curve != nullptr ? curve->AddKey(key) : -1;
}

int AnimationCurve_CUSTOM_MoveKey(MonoObject* self, int index, const KeyframeTpl<float>& key)
{
    AnimationCurve* curve = CurveWithKeyOrRaise(self, index);
    return curve != nullptr ? MoveCurveKey(*curve, index, key) : -1;
}

void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    if (AnimationCurve* curve = CurveWithKeyOrRaise(self, index))
        curve->RemoveKeys(curve->GetKeys().begin() + index, curve->GetKeys().begin() + index + 1);
}

void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    if (AnimationCurve* curve = CurveOrRaise(self))
        AssignKeys(*curve, keys);
}

KeyframeTpl<float> AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index)
{
    AnimationCurve* curve = CurveWithKeyOrRaise(self, index);
    return curve != nullptr ? curve->GetKey(index) : KeyframeTpl<float>();
}

MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRaise(self);
    if (curve == nullptr)
        return nullptr;
    return CreateStructArray(curve->IsEmpty() ? nullptr : curve->GetKeys().data(), curve->GetKeyCount(),
        GetMonoManager()->GetCommonClasses().keyframe);
}

void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    if (AnimationCurve* curve = CurveWithKeyOrRaise(self, index))
        RecalculateSplineSlope(*curve, index, weight);
}

int AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRaise(self);
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRaise(self);
    return curve != nullptr ? curve->GetPreInfinity() : 0;
}

void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int value)
{
    if (AnimationCurve* curve = CurveOrRaise(self))
        curve->SetPreInfinity(value);
}

int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRaise(self);
    return curve != nullptr ? curve->GetPostInfinity() : 0;
}

void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int value)
{
    if (AnimationCurve* curve = CurveOrRaise(self))
        curve->SetPostInfinity(value);
}
