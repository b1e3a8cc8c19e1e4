/*
 * Carries script calls on animation curves, Animation components, states, clips and events to the
 * engine: each call finds the native object behind the managed one, forwards to it and wraps what
 * comes back. Curves and events keep a pointer to a native record inside the managed object, while
 * components and clips come as references and states as ref-counted wrappers. A curve's record
 * lives from Init to Cleanup, a script-made event's from its constructor to Destroy. When no
 * native object is found, getters answer with a neutral value such as 0, false or null, and
 * setters do nothing.
 */
#include "Runtime/Export/AnimationBindings.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"
#include "Runtime/Mono/ScriptRecordRegistry.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/object.h>

#include <cstdint>

namespace
{
// The ownership flag of a script event sits right after its record.
const size_t kAnimationEventSourceOffset = kValueWrapperPtrOffset + sizeof(void*);
// The flag's value in an event built by the constructor below. Any other value marks an event as
// the engine's, which setters refuse to change and Destroy leaves alone.
const int32_t kScriptMadeEvent = 1;

// The records script-made events hold; the engine's own events are only lent to a callback.
typedef ScriptRecordRegistry<AnimationEvent> ScriptEventRecords;

// Wraps a state in the script class the manager keeps for it; without a manager there is no class
// to wrap with and the script gets null. The state itself is passed on unchecked, so a null one is
// left to the wrapping call.
MonoObject* StateToScript(AnimationState* state)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? RefCountedToMonoObjectImpl(state, manager->GetCommonClasses().animationState) : nullptr;
}

// Returns a reference straight into the managed object's memory, so the constructor can write the
// flag through it. The offset has to match the field order of the script class. Null is not tested
// here: callers check the object first.
int32_t& EventSource(MonoObject* event)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(event) + kAnimationEventSourceOffset);
}

// The event's record; null after raising, for a null event with an empty message, for one whose
// callback has ended (or whose record was freed) with "Animation Event is out of scope".
AnimationEvent* GetAnimationEvent(MonoObject* self)
{
    // Tested before the record is read, so that a null event and an event that has lost its record
    // raise different messages.
    if (self == nullptr)
    {
        RaiseNullException(self);
        return nullptr;
    }
    AnimationEvent* record = static_cast<AnimationEvent*>(GetValueWrapperPtr(self));
    if (record == nullptr)
        RaiseNullException("Animation Event is out of scope");
    return record;
}

// False after raising for an event the engine sent: scripts may read it, never change it.
bool VerifyReadOnly(MonoObject* self)
{
    // True means the event may be written. A null event passes too, so that GetAnimationEvent,
    // which runs next, raises the null exception for it and the script sees one error, not two.
    if (self != nullptr && EventSource(self) != kScriptMadeEvent)
    {
        RaiseMonoException("AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data");
        return false;
    }
    return true;
}

// The gate for every event setter. The flag is checked before the record, so an engine event whose
// callback has ended raises the message about modifying, not the one about scope. Null means an
// exception has been raised, and the setter just leaves.
AnimationEvent* GetWritableAnimationEvent(MonoObject* self)
{
    return VerifyReadOnly(self) ? GetAnimationEvent(self) : nullptr;
}

// A length to divide by: a clip holding nothing has an empty range, whose end is no length.
float UsableLength(const std::pair<float, float>& range)
{
    // The length is the end of the range, not its span: a range of 0 to 2.5 gives 2.5, and one of
    // 1 to 3 gives 3. A range whose end lies before its start counts as empty and gives 0.
    return range.second >= range.first ? range.second : 0.0f;
}

// Length, normalized time and normalized speed all go through here, so they agree on what a
// state's length is.
float StateLength(const AnimationState& state)
{
    return UsableLength(state.GetRange());
}

// The record of the script curve; null after raising the null-reference exception for a null
// curve or one whose record is gone.
AnimationCurve* CurveOrRaise(MonoObject* self)
{
    // Callers test the result and return a filler value, since the exception has already been
    // raised by then.
    return static_cast<AnimationCurve*>(GetValueWrapperPtrThrowing(self));
}

// The record when the index names one of its keys; null after raising.
AnimationCurve* CurveWithKeyOrRaise(MonoObject* self, int index)
{
    // The curve is checked before the index, so a missing curve raises only the null-reference
    // exception and its key count is not read.
    AnimationCurve* curve = CurveOrRaise(self);
    if (curve == nullptr)
        return nullptr;
    // With three keys the indices 0 to 2 pass, while -1 and 3 raise. An empty curve refuses every
    // index.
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
    // A null array counts as length 0, the same as an empty one.
    const int count = MonoArrayLengthOrZero(keys);
    // Points into the managed array itself, so it is used at once and not kept. With no keys it
    // stays null, and the null start plus 0 below makes a valid empty range.
    const KeyframeTpl<float>* first = count > 0 ? mono_array_addr(keys, KeyframeTpl<float>, 0) : nullptr;
    curve.Assign(first, first + count);
    // Scripts may pass keys in any order, so the curve is sorted as soon as it holds them.
    curve.Sort();
}
} // namespace

void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    // Raises for a null object, where Cleanup returns quietly.
    if (self == nullptr)
    {
        RaiseNullException(self);
        return;
    }
    // A second Init must not leak the first record.
    DeleteScriptCurveRecord(GetScriptCurveRecord(self));
    // A null key array leaves the record as it was made, without going through AssignKeys.
    AnimationCurve* curve = NewScriptCurveRecord();
    // Replaces the address of the record deleted above, so it has to come before anything that
    // looks the record up through the object.
    SetValueWrapperPtr(self, curve);
    if (keys != nullptr)
        AssignKeys(*curve, keys);
}

void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        return;
    DeleteScriptCurveRecord(GetScriptCurveRecord(self));
    // With the pointer cleared, a later call on this object raises in CurveOrRaise instead of
    // reaching the deleted record.
    SetValueWrapperPtr(self, nullptr);
}

// The 0 for a missing curve is a filler and not a sample: the exception is already raised when it
// is returned.
float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    AnimationCurve* curve = CurveOrRaise(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

// A bare time and value carry no tangents, so the key goes through a helper that is given the
// whole curve. AddKey_Internal takes a complete key and adds it with the tangents the script
// chose. Both give -1 when the curve is missing.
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

// The script gets the helper's answer as the key's index, or -1 once a missing curve or a bad
// index has raised.
int AnimationCurve_CUSTOM_MoveKey(MonoObject* self, int index, const KeyframeTpl<float>& key)
{
    AnimationCurve* curve = CurveWithKeyOrRaise(self, index);
    return curve != nullptr ? MoveCurveKey(*curve, index, key) : -1;
}

void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    // The range is half open and covers one key: index 2 removes from begin + 2 up to, but not
    // including, begin + 3. The index check keeps both iterators within the keys.
    if (AnimationCurve* curve = CurveWithKeyOrRaise(self, index))
        curve->RemoveKeys(curve->GetKeys().begin() + index, curve->GetKeys().begin() + index + 1);
}

// Replaces all keys. A null array counts as no keys, so it empties the curve instead of raising.
void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    if (AnimationCurve* curve = CurveOrRaise(self))
        AssignKeys(*curve, keys);
}

// After a raise the script is handed a default-built key, because the return type has no null.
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
    // The inverse of AssignKeys: the keys cross as raw memory, so the script's keyframe class must
    // keep the layout of the native float key. An empty curve passes a null pointer with a count
    // of 0.
    return CreateStructArray(curve->IsEmpty() ? nullptr : curve->GetKeys().data(), curve->GetKeyCount(),
        GetMonoManager()->GetCommonClasses().keyframe);
}

void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    // Only the key's index is checked; the weight goes to the helper as the script gave it.
    if (AnimationCurve* curve = CurveWithKeyOrRaise(self, index))
        RecalculateSplineSlope(*curve, index, weight);
}

int AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRaise(self);
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

// What scripts call the wrap mode before the first key is the curve's pre-infinity setting. The
// number passes through as it stands in both directions, without a range check here.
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

// ---- Animation ----

MonoObject* Animation_Get_Custom_PropClip(Reference<Animation> self)
{
    // The pattern of the Animation calls below: resolve the component first, and without one give
    // null, 0 or false, or do nothing.
    Animation* animation = GetReference(self);
    return animation != nullptr ? ObjectToMonoObjectImpl(animation->GetClip()) : nullptr;
}

void Animation_Set_Custom_PropClip(Reference<Animation> self, Reference<AnimationClip> value)
{
    // The clip is handed over by instance ID without being resolved first, so a reference that
    // leads to no clip does not stop the call, as it does in AddClip.
    if (Animation* animation = GetReference(self))
        animation->SetClip(PPtr<AnimationClip>::FromInstanceID(GetScriptObjectInstanceID(value.object)));
}

bool Animation_Get_Custom_PropPlayAutomatically(Reference<Animation> self)
{
    Animation* animation = GetReference(self);
    return animation != nullptr && animation->GetPlayAutomatically();
}

// The script's boolean is compared with 0 here and in the other setters, so any non-zero value
// counts as true.
void Animation_Set_Custom_PropPlayAutomatically(Reference<Animation> self, ScriptingBool value)
{
    if (Animation* animation = GetReference(self))
        animation->SetPlayAutomatically(value != 0);
}

int Animation_Get_Custom_PropWrapMode(Reference<Animation> self)
{
    Animation* animation = GetReference(self);
    return animation != nullptr ? animation->GetWrapMode() : 0;
}

void Animation_Set_Custom_PropWrapMode(Reference<Animation> self, int value)
{
    if (Animation* animation = GetReference(self))
        animation->SetWrapMode(value);
}

bool Animation_Get_Custom_PropAnimatePhysics(Reference<Animation> self)
{
    Animation* animation = GetReference(self);
    return animation != nullptr && animation->GetAnimatePhysics();
}

void Animation_Set_Custom_PropAnimatePhysics(Reference<Animation> self, ScriptingBool value)
{
    if (Animation* animation = GetReference(self))
        animation->SetAnimatePhysics(value != 0);
}

bool Animation_Get_Custom_PropIsPlaying(Reference<Animation> self)
{
    Animation* animation = GetReference(self);
    return animation != nullptr && animation->IsPlaying();
}

// Asks about the one animation of that name, where the property above asks about the component as
// a whole.
bool Animation_CUSTOM_IsPlaying(Reference<Animation> self, MonoString* name)
{
    Animation* animation = GetReference(self);
    return animation != nullptr && animation->IsPlaying(MonoStringToCpp(name));
}

// False can mean that there is no component or that the component itself declined to play; the
// script can't tell which from the result.
bool Animation_CUSTOM_Play(Reference<Animation> self, MonoString* name, int playMode)
{
    Animation* animation = GetReference(self);
    return animation != nullptr && animation->Play(MonoStringToCpp(name), playMode);
}

// Passing only the mode selects the overload that takes no name, which leaves the choice of clip
// to the component.
bool Animation_CUSTOM_PlayDefaultAnimation(Reference<Animation> self, int playMode)
{
    Animation* animation = GetReference(self);
    return animation != nullptr && animation->Play(playMode);
}

void Animation_CUSTOM_Stop(Reference<Animation> self)
{
    if (Animation* animation = GetReference(self))
        animation->Stop();
}

void Animation_CUSTOM_Internal_StopByName(Reference<Animation> self, MonoString* name)
{
    if (Animation* animation = GetReference(self))
        animation->Stop(MonoStringToCpp(name));
}

void Animation_CUSTOM_Rewind(Reference<Animation> self)
{
    if (Animation* animation = GetReference(self))
        animation->Rewind();
}

void Animation_CUSTOM_Internal_RewindByName(Reference<Animation> self, MonoString* name)
{
    if (Animation* animation = GetReference(self))
        animation->Rewind(MonoStringToCpp(name));
}

void Animation_CUSTOM_Sample(Reference<Animation> self)
{
    if (Animation* animation = GetReference(self))
        animation->Sample();
}

void Animation_CUSTOM_CrossFade(Reference<Animation> self, MonoString* name, float fadeLength, int playMode)
{
    if (Animation* animation = GetReference(self))
        animation->CrossFade(MonoStringToCpp(name), fadeLength, playMode);
}

void Animation_CUSTOM_Blend(Reference<Animation> self, MonoString* name, float targetWeight, float fadeLength)
{
    if (Animation* animation = GetReference(self))
        animation->Blend(MonoStringToCpp(name), targetWeight, fadeLength);
}

// Hands back the state that the queueing call returns, so a script can go on to adjust its speed,
// weight or layer.
MonoObject* Animation_CUSTOM_CrossFadeQueued(Reference<Animation> self, MonoString* name, float fadeLength, int queueMode, int playMode)
{
    Animation* animation = GetReference(self);
    return animation != nullptr ? StateToScript(animation->QueueCrossFade(MonoStringToCpp(name), fadeLength, queueMode, playMode)) : nullptr;
}

MonoObject* Animation_CUSTOM_PlayQueued(Reference<Animation> self, MonoString* name, int queueMode, int playMode)
{
    // Queued play is a queued cross-fade of length 0, so a change to CrossFadeQueued changes this
    // call as well.
    return Animation_CUSTOM_CrossFadeQueued(self, name, 0.0f, queueMode, playMode);
}

void Animation_CUSTOM_AddClip(Reference<Animation> self, Reference<AnimationClip> clip, MonoString* name, int firstFrame, int lastFrame,
    ScriptingBool addLoopFrame)
{
    Animation* animation = GetReference(self);
    if (animation == nullptr)
        return;
    // The clip is taken by reference further on, so it has to resolve first. A clip that does not
    // resolve ends the call with nothing added.
    AnimationClip* added = GetReference(clip);
    if (added == nullptr)
        return;
    // The frame range is passed on as the script gave it, with no check of its order or bounds
    // here.
    animation->AddClip(*added, MonoStringToCpp(name), firstFrame, lastFrame, addLoopFrame != 0);
}

void Animation_CUSTOM_RemoveClip(Reference<Animation> self, Reference<AnimationClip> clip)
{
    Animation* animation = GetReference(self);
    if (animation == nullptr)
        return;
    if (AnimationClip* removed = GetReference(clip))
        animation->RemoveClip(*removed);
}

// The counterpart of RemoveClip for scripts that know the name and hold no clip; the name goes to
// the component without a check.
void Animation_CUSTOM_RemoveClip2(Reference<Animation> self, MonoString* name)
{
    if (Animation* animation = GetReference(self))
        animation->RemoveClip(MonoStringToCpp(name));
}

int Animation_CUSTOM_GetClipCount(Reference<Animation> self)
{
    Animation* animation = GetReference(self);
    return animation != nullptr ? animation->GetClipCount() : 0;
}

MonoObject* Animation_CUSTOM_GetState(Reference<Animation> self, MonoString* name)
{
    Animation* animation = GetReference(self);
    return animation != nullptr ? StateToScript(animation->GetState(MonoStringToCpp(name))) : nullptr;
}

MonoObject* Animation_CUSTOM_GetStateAtIndex(Reference<Animation> self, int index)
{
    Animation* animation = GetReference(self);
    if (animation == nullptr)
        return nullptr;
    // With three states the indices 0 to 2 pass, while -1 and 3 raise, so the component is asked
    // only for a state it has.
    if (index < 0 || index >= animation->GetAnimationStateCount())
    {
        RaiseMonoException("Animation State out of bounds!");
        return nullptr;
    }
    return StateToScript(animation->GetStateAtIndex(index));
}

int Animation_CUSTOM_GetStateCount(Reference<Animation> self)
{
    Animation* animation = GetReference(self);
    return animation != nullptr ? animation->GetAnimationStateCount() : 0;
}

void Animation_CUSTOM_SyncLayer(Reference<Animation> self, int layer)
{
    if (Animation* animation = GetReference(self))
        animation->SyncLayer(layer);
}

// ---- AnimationState ----

bool AnimationState_Get_Custom_PropEnabled(MonoRefCounted<AnimationState> self)
{
    // The AnimationState calls follow the same pattern as those on Animation: without a state,
    // getters give 0, false or null and setters do nothing.
    AnimationState* state = GetReference(self);
    return state != nullptr && state->GetEnabled();
}

void AnimationState_Set_Custom_PropEnabled(MonoRefCounted<AnimationState> self, ScriptingBool value)
{
    if (AnimationState* state = GetReference(self))
        state->SetEnabled(value != 0);
}

float AnimationState_Get_Custom_PropWeight(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? state->GetWeight() : 0.0f;
}

// The weight is not clamped here; a value above 1 or below 0 reaches the state as it is.
void AnimationState_Set_Custom_PropWeight(MonoRefCounted<AnimationState> self, float value)
{
    if (AnimationState* state = GetReference(self))
        state->SetWeight(value);
}

int AnimationState_Get_Custom_PropWrapMode(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? state->GetWrapMode() : 0;
}

void AnimationState_Set_Custom_PropWrapMode(MonoRefCounted<AnimationState> self, int value)
{
    if (AnimationState* state = GetReference(self))
        state->SetWrapMode(value);
}

float AnimationState_Get_Custom_PropTime(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? float(state->GetTime()) : 0.0f;
}

// The time is not wrapped or limited to the state's length here.
void AnimationState_Set_Custom_PropTime(MonoRefCounted<AnimationState> self, float value)
{
    if (AnimationState* state = GetReference(self))
        state->SetTime(value);
}

float AnimationState_Get_Custom_PropNormalizedTime(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    if (state == nullptr)
        return 0.0f;
    // A state of no length has no normalized time: 0 rather than a division by zero.
    const float length = StateLength(*state);
    // The result is not folded into 0 to 1: a time of 5 in a state of length 2 reads 2.5.
    return length > 0.0f ? float(state->GetTime() / length) : 0.0f;
}

void AnimationState_Set_Custom_PropNormalizedTime(MonoRefCounted<AnimationState> self, float value)
{
    // Undoes the getter: 0.25 on a state of length 2 sets the time to 0.5. On a state of no
    // length, any finite value sets 0.
    if (AnimationState* state = GetReference(self))
        state->SetTime(value * StateLength(*state));
}

float AnimationState_Get_Custom_PropSpeed(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? state->GetSpeed() : 0.0f;
}

void AnimationState_Set_Custom_PropSpeed(MonoRefCounted<AnimationState> self, float value)
{
    if (AnimationState* state = GetReference(self))
        state->SetSpeed(value);
}

float AnimationState_Get_Custom_PropNormalizedSpeed(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    if (state == nullptr)
        return 0.0f;
    // Speed is divided by length, which gives run-throughs per unit of time: speed 1 on a state of
    // length 2 reads 0.5. A state of no length reads 0, as with normalized time.
    const float length = StateLength(*state);
    return length > 0.0f ? state->GetSpeed() / length : 0.0f;
}

void AnimationState_Set_Custom_PropNormalizedSpeed(MonoRefCounted<AnimationState> self, float value)
{
    // Multiplies back by the length, so 0.5 on a state of length 2 sets speed 1, and a state of no
    // length gets speed 0. It goes through SetSpeedKeepingEvents, where the plain speed property
    // uses SetSpeed.
    if (AnimationState* state = GetReference(self))
        state->SetSpeedKeepingEvents(value * StateLength(*state));
}

// The same number the normalized properties divide by, so time over length matches the normalized
// time whenever the length is above 0.
float AnimationState_Get_Custom_PropLength(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? StateLength(*state) : 0.0f;
}

int AnimationState_Get_Custom_PropLayer(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? state->GetLayer() : 0;
}

void AnimationState_Set_Custom_PropLayer(MonoRefCounted<AnimationState> self, int value)
{
    if (AnimationState* state = GetReference(self))
        state->SetLayer(value);
}

MonoObject* AnimationState_Get_Custom_PropClip(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? ObjectToMonoObjectImpl(state->GetClip()) : nullptr;
}

// Builds a managed string from the state's name on each read, so scripts that read it often pay
// for it each time.
MonoString* AnimationState_Get_Custom_PropName(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? MonoStringNew(state->GetName()) : nullptr;
}

void AnimationState_Set_Custom_PropName(MonoRefCounted<AnimationState> self, MonoString* value)
{
    if (AnimationState* state = GetReference(self))
        state->SetName(MonoStringToCpp(value));
}

int AnimationState_Get_Custom_PropBlendMode(MonoRefCounted<AnimationState> self)
{
    AnimationState* state = GetReference(self);
    return state != nullptr ? state->GetBlendMode() : 0;
}

void AnimationState_Set_Custom_PropBlendMode(MonoRefCounted<AnimationState> self, int value)
{
    if (AnimationState* state = GetReference(self))
        state->SetBlendMode(value);
}

void AnimationState_CUSTOM_AddMixingTransform(MonoRefCounted<AnimationState> self, Reference<Transform> transform, ScriptingBool recursive)
{
    AnimationState* state = GetReference(self);
    if (state == nullptr)
        return;
    // A transform that does not resolve leaves the state's mixing as it was.
    if (Transform* mixed = GetReference(transform))
        state->AddMixingTransform(*mixed, recursive != 0);
}

// ---- AnimationClip ----

void AnimationClip_CUSTOM_ctor(MonoObject* self)
{
    // A clip made by a script has no stored data to load, so its setup is run by hand: produce it,
    // reset it to its defaults, then wake it as if it had been loaded. The managed object is
    // linked last and so never points to a clip that is only half set up.
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
    clip->Reset();
    clip->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetWrappedPtr(self, clip);
}

float AnimationClip_Get_Custom_PropLength(Reference<AnimationClip> self)
{
    AnimationClip* clip = GetReference(self);
    // Uses the same rule as a state's length, so a clip that holds nothing reads 0.
    return clip != nullptr ? UsableLength(clip->GetRange()) : 0.0f;
}

float AnimationClip_Get_Custom_PropFrameRate(Reference<AnimationClip> self)
{
    AnimationClip* clip = GetReference(self);
    return clip != nullptr ? clip->GetSampleRate() : 0.0f;
}

void AnimationClip_CUSTOM_SetCurve(Reference<AnimationClip> self, MonoString* relativePath, MonoReflectionType* type,
    MonoString* propertyName, MonoObject* curve)
{
    // The type is checked before the clip, so a null type raises even when the clip does not
    // resolve.
    if (type == nullptr)
    {
        RaiseNullException("");
        return;
    }
    MonoClass* klass = MonoTypeObjectToClass(type);
    // A type with no class behind it gets -1, which is not the ID of MonoBehaviour, so the script
    // lookup below is skipped and -1 goes on to the clip.
    const int classID = klass != nullptr ? GetClassIDFromMonoClass(klass) : -1;
    MonoScript* script = nullptr;
    // Script classes share the MonoBehaviour class ID, so the ID alone can't say which one the
    // curve animates; the script asset has to be found as well. For other classes the script stays
    // null.
    if (classID == ClassID(MonoBehaviour))
    {
        MonoManager* manager = GetMonoManagerPtr();
        script = manager != nullptr ? manager->FindRuntimeScript(klass) : nullptr;
        if (script == nullptr)
        {
            // This failure is logged and not raised: the calling script runs on, with no curve
            // set.
            ErrorString("The script class couldn't be found");
            return;
        }
    }
    AnimationClip* clip = GetReference(self);
    if (clip == nullptr)
        return;
    const AnimationCurve* record = nullptr;
    // Separates two kinds of null. A null curve is allowed and goes to the clip as a null record;
    // a curve object that has lost its record has already raised, so the call ends here.
    if (curve != nullptr && (record = CurveOrRaise(curve)) == nullptr)
        return;
    clip->SetCurve(MonoStringToCpp(relativePath), classID, PPtr<MonoScript>(script), MonoStringToCpp(propertyName), record);
}

void AnimationClip_CUSTOM_EnsureQuaternionContinuity(Reference<AnimationClip> self)
{
    if (AnimationClip* clip = GetReference(self))
        clip->EnsureQuaternionContinuity();
}

void AnimationClip_CUSTOM_ClearCurves(Reference<AnimationClip> self)
{
    if (AnimationClip* clip = GetReference(self))
        clip->ClearCurves();
}

void AnimationClip_CUSTOM_AddEvent(Reference<AnimationClip> self, MonoObject* eventValue)
{
    AnimationClip* clip = GetReference(self);
    if (clip == nullptr)
        return;
    // Reads through the plain accessor, not the writable one, because the script's event is not
    // changed. An event the engine sent can therefore be added too, as long as its callback is
    // still running.
    AnimationEvent* record = GetAnimationEvent(eventValue);
    if (record == nullptr)
        return;
    // Added as a copy because the script's record can be changed or destroyed at any time
    // afterwards. Later changes to the event object do not reach the clip.
    AnimationEvent copy = *record;
    // The clip keeps the event, not the state that happens to fire it now.
    copy.stateSender = nullptr;
    clip->AddEvent(copy);
}

// ---- AnimationEvent ----

void AnimationEvent_CUSTOM_ctor(MonoObject* self)
{
    if (self == nullptr)
        return;
    // The record comes from the registry, which is what lets it be counted and released in bulk
    // later.
    SetValueWrapperPtr(self, ScriptEventRecords::Get().Make());
    // Without this mark the setters would refuse the event and Destroy would pass it over, leaving
    // its record in the registry.
    EventSource(self) = kScriptMadeEvent;
}

void AnimationEvent_CUSTOM_Destroy(MonoObject* self)
{
    // The engine's own events are only lent to a script for the length of a callback.
    if (self == nullptr || EventSource(self) != kScriptMadeEvent)
        return;
    // The record goes back to the registry that made it, which keeps the live count and the bulk
    // release right.
    ScriptEventRecords::Get().Delete(static_cast<AnimationEvent*>(TakeValueWrapperPtr(self)));
}

// Counts only the records made by the script constructor; events the engine lends to callbacks are
// not in the registry.
size_t GetLiveScriptAnimationEventCount()
{
    return ScriptEventRecords::Get().Count();
}

void ReleaseScriptAnimationEvents()
{
    // The registry is not told which managed objects hold its records, so this call belongs after
    // scripts have stopped using their events.
    ScriptEventRecords::Get().DeleteAll();
}

// Event getters work on script-made events and on the engine's own while its callback runs; only
// the setters look at the ownership flag.
float AnimationEvent_Get_Custom_PropTime(MonoObject* self)
{
    AnimationEvent* record = GetAnimationEvent(self);
    return record != nullptr ? record->time : 0.0f;
}

void AnimationEvent_Set_Custom_PropTime(MonoObject* self, float value)
{
    // Changes this event object alone. A clip it was added to before holds its own copy, so the
    // event has to be added again for the change to count there.
    if (AnimationEvent* record = GetWritableAnimationEvent(self))
        record->time = value;
}

MonoString* AnimationEvent_Get_Custom_PropFunctionName(MonoObject* self)
{
    AnimationEvent* record = GetAnimationEvent(self);
    return record != nullptr ? MonoStringNew(record->functionName) : nullptr;
}

void AnimationEvent_Set_Custom_PropFunctionName(MonoObject* self, MonoString* value)
{
    if (AnimationEvent* record = GetWritableAnimationEvent(self))
        record->functionName = MonoStringToCpp(value);
}

MonoString* AnimationEvent_Get_Custom_PropData(MonoObject* self)
{
    AnimationEvent* record = GetAnimationEvent(self);
    return record != nullptr ? MonoStringNew(record->data) : nullptr;
}

void AnimationEvent_Set_Custom_PropData(MonoObject* self, MonoString* value)
{
    if (AnimationEvent* record = GetWritableAnimationEvent(self))
        record->data = MonoStringToCpp(value);
}

int AnimationEvent_Get_Custom_PropMessageOptions(MonoObject* self)
{
    AnimationEvent* record = GetAnimationEvent(self);
    return record != nullptr ? record->messageOptions : 0;
}

void AnimationEvent_Set_Custom_PropMessageOptions(MonoObject* self, int value)
{
    if (AnimationEvent* record = GetWritableAnimationEvent(self))
        record->messageOptions = value;
}

// Scripts can read the sender but have no setter for it. AddEvent clears it in the clip's copy, so
// a stored event does not hold on to the state that once fired it.
MonoObject* AnimationEvent_Get_Custom_PropAnimationState(MonoObject* self)
{
    AnimationEvent* record = GetAnimationEvent(self);
    return record != nullptr ? StateToScript(record->stateSender) : nullptr;
}

// ---- GameObject ----

void GameObject_CUSTOM_SampleAnimation(Reference<Halvo::GameObject> self, Reference<AnimationClip> clip, float time)
{
    Halvo::GameObject* gameObject = GetReference(self);
    if (gameObject == nullptr)
        return;
    // Poses the game object directly, with no Animation component looked up here. The wrap mode is
    // fixed to stop at the end, whatever mode the clip or a component may carry, and the time is
    // passed on unchecked.
    if (AnimationClip* sampled = GetReference(clip))
        SampleAnimation(*gameObject, *sampled, time, kWrapStopAtEnd);
}
