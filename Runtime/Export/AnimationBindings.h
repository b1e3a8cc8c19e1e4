/*
 * Declares the entry points through which script calls on animation objects reach the engine. A
 * script object arrives in one of several shapes that fix how its native side is found:
 * Reference<> for engine objects, MonoRefCounted<> for a shared AnimationState, and a bare
 * MonoObject* for curves and events, whose records follow the script object's lifetime. Clips are
 * added to an Animation under a name, names or indices lead to states, and states carry the
 * playback settings. Curves and events need their native record first, and then go into clips
 * through SetCurve and AddEvent.
 */
#pragma once
// The native side of the scripts' animation classes. Animation and AnimationClip are engine
// objects resolved as required arguments; AnimationState is a reference-counted record a script
// object shares; AnimationCurve and AnimationEvent own their records (a script curve from its
// constructor to its finalizer; a script event likewise, while an event the engine sends in a
// callback only borrows the engine's record until the callback returns). A null or gone state,
// curve or event raises the null-reference exception; key indices are checked, and a bad one
// raises the index-out-of-range exception with an empty message and changes nothing.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/InternalCallFrame.h"

#include <cstddef>

// Forward declarations are enough for the engine classes because the prototypes below use them
// only as template arguments; code that reaches into one of the objects must include its full
// header.
class Animation;
class AnimationClip;
class AnimationState;
class Transform;
struct AnimationEvent;

// Animation
MonoObject* Animation_Get_Custom_PropClip(Reference<Animation> self);
void Animation_Set_Custom_PropClip(Reference<Animation> self, Reference<AnimationClip> value);
bool Animation_Get_Custom_PropPlayAutomatically(Reference<Animation> self);
// Booleans come in as ScriptingBool and go back as bool, here and in the other property pairs, so
// an incoming flag has to be compared with 0 rather than passed on as it is.
void Animation_Set_Custom_PropPlayAutomatically(Reference<Animation> self, ScriptingBool value);
int Animation_Get_Custom_PropWrapMode(Reference<Animation> self);
// Wrap, play, queue and blend modes cross as plain ints, so the compiler accepts any number and
// cannot tell one kind of mode from another.
void Animation_Set_Custom_PropWrapMode(Reference<Animation> self, int value);
bool Animation_Get_Custom_PropAnimatePhysics(Reference<Animation> self);
void Animation_Set_Custom_PropAnimatePhysics(Reference<Animation> self, ScriptingBool value);
bool Animation_Get_Custom_PropIsPlaying(Reference<Animation> self);
bool Animation_CUSTOM_IsPlaying(Reference<Animation> self, MonoString* name);
bool Animation_CUSTOM_Play(Reference<Animation> self, MonoString* name, int playMode);
bool Animation_CUSTOM_PlayDefaultAnimation(Reference<Animation> self, int playMode);
void Animation_CUSTOM_Stop(Reference<Animation> self);
void Animation_CUSTOM_Internal_StopByName(Reference<Animation> self, MonoString* name);
void Animation_CUSTOM_Rewind(Reference<Animation> self);
void Animation_CUSTOM_Internal_RewindByName(Reference<Animation> self, MonoString* name);
void Animation_CUSTOM_Sample(Reference<Animation> self);
void Animation_CUSTOM_CrossFade(Reference<Animation> self, MonoString* name, float fadeLength, int playMode);
// fadeLength comes second after the name here but first in CrossFade, and its neighbour is also a
// float: Blend(self, name, 0.5f, 0.3f) means weight 0.5 and length 0.3, and swapping the two still
// compiles.
void Animation_CUSTOM_Blend(Reference<Animation> self, MonoString* name, float targetWeight, float fadeLength);
// queueMode stands before playMode. Both are ints, so a swapped pair compiles without a warning;
// PlayQueued keeps the same order.
MonoObject* Animation_CUSTOM_CrossFadeQueued(Reference<Animation> self, MonoString* name, float fadeLength, int queueMode, int playMode);
MonoObject* Animation_CUSTOM_PlayQueued(Reference<Animation> self, MonoString* name, int queueMode, int playMode);
void Animation_CUSTOM_AddClip(Reference<Animation> self, Reference<AnimationClip> clip, MonoString* name, int firstFrame, int lastFrame,
    ScriptingBool addLoopFrame);
void Animation_CUSTOM_RemoveClip(Reference<Animation> self, Reference<AnimationClip> clip);
// Removal by name is separate from removal by clip because AddClip takes its own name argument,
// which need not be the clip's name.
void Animation_CUSTOM_RemoveClip2(Reference<Animation> self, MonoString* name);
int Animation_CUSTOM_GetClipCount(Reference<Animation> self);
MonoObject* Animation_CUSTOM_GetState(Reference<Animation> self, MonoString* name);
// Loops over this index belong with GetStateCount, not GetClipCount, which answers a separate
// question.
MonoObject* Animation_CUSTOM_GetStateAtIndex(Reference<Animation> self, int index);
int Animation_CUSTOM_GetStateCount(Reference<Animation> self);
void Animation_CUSTOM_SyncLayer(Reference<Animation> self, int layer);

// AnimationState
bool AnimationState_Get_Custom_PropEnabled(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropEnabled(MonoRefCounted<AnimationState> self, ScriptingBool value);
float AnimationState_Get_Custom_PropWeight(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropWeight(MonoRefCounted<AnimationState> self, float value);
int AnimationState_Get_Custom_PropWrapMode(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropWrapMode(MonoRefCounted<AnimationState> self, int value);
float AnimationState_Get_Custom_PropTime(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropTime(MonoRefCounted<AnimationState> self, float value);
float AnimationState_Get_Custom_PropNormalizedTime(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropNormalizedTime(MonoRefCounted<AnimationState> self, float value);
float AnimationState_Get_Custom_PropSpeed(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropSpeed(MonoRefCounted<AnimationState> self, float value);
float AnimationState_Get_Custom_PropNormalizedSpeed(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropNormalizedSpeed(MonoRefCounted<AnimationState> self, float value);
// Length has no setter, and neither has the clip below: a script can change how a state plays but
// not which clip it plays.
float AnimationState_Get_Custom_PropLength(MonoRefCounted<AnimationState> self);
int AnimationState_Get_Custom_PropLayer(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropLayer(MonoRefCounted<AnimationState> self, int value);
MonoObject* AnimationState_Get_Custom_PropClip(MonoRefCounted<AnimationState> self);
MonoString* AnimationState_Get_Custom_PropName(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropName(MonoRefCounted<AnimationState> self, MonoString* value);
int AnimationState_Get_Custom_PropBlendMode(MonoRefCounted<AnimationState> self);
void AnimationState_Set_Custom_PropBlendMode(MonoRefCounted<AnimationState> self, int value);
// The two handles are resolved differently: the state through its reference-counted record, the
// transform as an engine object that may have been destroyed on its own.
void AnimationState_CUSTOM_AddMixingTransform(MonoRefCounted<AnimationState> self, Reference<Transform> transform, ScriptingBool recursive);

// AnimationClip
void AnimationClip_CUSTOM_ctor(MonoObject* self);
float AnimationClip_Get_Custom_PropLength(Reference<AnimationClip> self);
float AnimationClip_Get_Custom_PropFrameRate(Reference<AnimationClip> self);
// The path, the type and the property name together say what the curve drives. The curve comes as
// the script object, so its native record has to be fetched from it before use.
void AnimationClip_CUSTOM_SetCurve(Reference<AnimationClip> self, MonoString* relativePath, MonoReflectionType* type,
    MonoString* propertyName, MonoObject* curve);
void AnimationClip_CUSTOM_EnsureQuaternionContinuity(Reference<AnimationClip> self);
void AnimationClip_CUSTOM_ClearCurves(Reference<AnimationClip> self);
// The event's record belongs to the script object and goes with its finalizer, so the clip must
// not depend on that record living as long as the clip does.
void AnimationClip_CUSTOM_AddEvent(Reference<AnimationClip> self, MonoObject* eventValue);

// AnimationCurve
void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys);
// Counterpart of Init, meant for the finalizer. Once it has run the curve's record is gone, so it
// must be the last call made for that object.
void AnimationCurve_CUSTOM_Cleanup(MonoObject* self);
float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time);
int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value);
// The keyframe is read straight from script memory through the reference, so KeyframeTpl<float>
// and the script's key structure must keep the same field order and sizes. Changing one without
// the other corrupts keys silently.
int AnimationCurve_CUSTOM_AddKey_Internal(MonoObject* self, const KeyframeTpl<float>& key);
int AnimationCurve_CUSTOM_MoveKey(MonoObject* self, int index, const KeyframeTpl<float>& key);
void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index);
void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys);
// The key is returned by value, so editing it leaves the curve alone. To change key 2, a script
// reads index 2, edits the copy and hands it back through MoveKey with index 2.
KeyframeTpl<float> AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index);
MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self);
void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight);
int AnimationCurve_Get_Custom_PropLength(MonoObject* self);
int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self);
void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int value);
int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self);
void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int value);

// AnimationEvent
void AnimationEvent_CUSTOM_ctor(MonoObject* self);
// Frees only what the constructor made. An event delivered in a callback borrows the engine's
// record, and freeing that here would pull it away from its owner.
void AnimationEvent_CUSTOM_Destroy(MonoObject* self);
float AnimationEvent_Get_Custom_PropTime(MonoObject* self);
void AnimationEvent_Set_Custom_PropTime(MonoObject* self, float value);
MonoString* AnimationEvent_Get_Custom_PropFunctionName(MonoObject* self);
void AnimationEvent_Set_Custom_PropFunctionName(MonoObject* self, MonoString* value);
MonoString* AnimationEvent_Get_Custom_PropData(MonoObject* self);
void AnimationEvent_Set_Custom_PropData(MonoObject* self, MonoString* value);
int AnimationEvent_Get_Custom_PropMessageOptions(MonoObject* self);
void AnimationEvent_Set_Custom_PropMessageOptions(MonoObject* self, int value);
MonoObject* AnimationEvent_Get_Custom_PropAnimationState(MonoObject* self);
// The records of script-made events not yet finalized.
size_t GetLiveScriptAnimationEventCount();
// Frees the records of script-made events left once the runtime is gone.
void ReleaseScriptAnimationEvents();

// GameObject.SampleAnimation: the clip at the time on the game object's hierarchy, stopping at
// the clip's ends.
void GameObject_CUSTOM_SampleAnimation(Reference<Halvo::GameObject> self, Reference<AnimationClip> clip, float time);
