#pragma once
// The native side of the scripts' AnimationCurve: each script curve owns one float curve record,
// made by its constructor and freed by its finalizer. Key indices are checked; a bad one raises
// the index-out-of-range exception with an empty message and changes nothing.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/InternalCallFrame.h"

void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys);
void AnimationCurve_CUSTOM_Cleanup(MonoObject* self);
float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time);
int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value);
int AnimationCurve_CUSTOM_AddKey_Internal(MonoObject* self, const KeyframeTpl<float>& key);
int AnimationCurve_CUSTOM_MoveKey(MonoObject* self, int index, const KeyframeTpl<float>& key);
void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index);
void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys);
KeyframeTpl<float> AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index);
MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self);
void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight);
int AnimationCurve_Get_Custom_PropLength(MonoObject* self);
int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self);
void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int value);
int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self);
void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int value);
