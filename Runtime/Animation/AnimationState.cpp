/*
 * Moves the playhead of one playing clip forward or back, sends the clip events it passes and
 * blends the state's weight in and out. UpdateAnimationState is the per-frame step: it adds scaled
 * time to an unwrapped total, folds the position into the clip's range by wrap mode, fires events,
 * then runs fades and may stop the state. The setters share the event cursor with it, and
 * resetting the cursor to -1 makes the next delivery search for its place. Each state with a clip
 * is linked into that clip's list, through which changes to the clip, or its loss, reach the
 * state.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LayerHook.h"

#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
// Stands in until hooks are installed, so FireEvents can call through gAnimationEvents without a
// test.
bool DeliverNowhere(AnimationEvent&, AnimationState&, Animation*)
{
    return false;
}

const AnimationEventHooks kDeliverNowhere = {&DeliverNowhere};
LayerHook<AnimationEventHooks> gAnimationEvents(kDeliverNowhere);

const float kStateInfinity = std::numeric_limits<float>::infinity();

// Which repetition of the range a playhead is in; a range of no length, or a playhead too far out
// for an int, takes the nearest end of the int range instead of an undefined conversion.
int CycleOf(float cycles)
{
    // Written as a negated comparison so that NaN, which 0 / 0 gives for a range of no length,
    // also lands here and becomes cycle 0.
    if (!(cycles > float(INT_MIN)))
        return cycles != cycles ? 0 : INT_MIN;
    // float(INT_MAX) rounds up to 2147483648, which does not fit an int, so equality has to be
    // caught too.
    if (cycles >= float(INT_MAX))
        return INT_MAX;
    // Floor rather than truncation: -0.25 must be cycle -1, not 0, or the turn at the start would
    // go unseen.
    return int(std::floor(cycles));
}

float PingPong(float time, float start, float length)
{
    // Folds a period of twice the length into a rise and a fall. With start 1, length 2 and time
    // 4, Repeat gives 3, its distance from 2 is 1, and the result is 1 + (2 - 1) = 2.
    return start + (length - std::fabs(Repeat(time - start, 2.0f * length) - length));
}
} // namespace

void SetAnimationEventHooks(const AnimationEventHooks* hooks)
{
    gAnimationEvents.Install(hooks);
}

// Both ends belong to the range, so a time equal to the end stays there even when repeating. Modes
// without a case of their own let the time run on outside the range.
float WrapTime(float time, const std::pair<float, float>& range, int wrapMode)
{
    const float start = range.first;
    const float end = range.second;
    const float length = end - start;
    if (time > end || time < start)
    {
        switch (wrapMode)
        {
        case kWrapRepeat: return start + Repeat(time - start, length);
        case kWrapStopAtEnd:
        case kWrapHoldLast: return time > end ? end : start;
        case kWrapBounce: return PingPong(time, start, length);
        default: return time;
        }
    }
    return time;
}

AnimationState::AnimationState()
    : m_Curves(nullptr)
    , m_CurveCount(0)
    , m_Weight(0.0f)
    , m_WrappedTime(0.0f)
    , m_PreciseWrappedTime(0.0)
    , m_Time(0.0)
    , m_LastGlobalTime(0.0)
    , m_Layer(0)
    , m_Speed(1.0f)
    , m_SyncedSpeed(1.0f)
    , m_StopTime(kStateInfinity)
    , m_FadeOutLength(0.0f)
    , m_WeightTarget(0.0f)
    , m_Fading(false)
    , m_Enabled(false)
    , m_StopWhenFaded(false)
    , m_AutoCleanup(false)
    , m_OwnsCurves(false)
    , m_AutoFadeOutStarted(false)
    , m_MarkedForDestroy(false)
    , m_HasEvents(false)
    , m_NextEventIndex(-1)
    , m_DirtyMask(0)
    , m_WrapMode(kWrapInherit)
    , m_BlendMode(kStateBlendMix)
    , m_WeightDelta(0.0f)
    , m_StoppedWrappedTime(0.0f)
    , m_SavedWeight(0.0f)
    , m_Range(0.0f, 0.0f)
    , m_PlayableRange(0.0f, 0.0f)
    , m_Clip(nullptr)
    , m_ClipNode(this)
{
}

AnimationState::~AnimationState()
{
    CleanupCurves();
    m_MixingTransforms.clear();
    m_Name.clear();
    m_ClipNode.RemoveFromList();
}

// A null clip means the states must let go of it; otherwise they take over its new ranges and
// event flag. Either way they are asked to rebind.
void AnimationState::DidModifyAnimationClip(AnimationClip* clip, AnimationClip::StateList& states)
{
    for (AnimationClip::StateList::iterator i = states.begin(); i != states.end(); ++i)
    {
        AnimationState& state = **i;
        if (clip == nullptr)
        {
            state.m_Clip = nullptr;
            state.m_HasEvents = false;
        }
        else
        {
            state.m_Range = clip->GetRange();
            state.m_PlayableRange = clip->GetPlayableRange();
            state.m_HasEvents = !clip->GetEvents().empty();
        }
        state.m_DirtyMask |= kRebindDirtyMask;
    }
    // Emptied only after the loop, since clearing earlier would invalidate the iterator.
    if (clip == nullptr)
        states.clear();
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode)
{
    m_Clip = clip;
    m_HasEvents = false;
    if (clip != nullptr)
    {
        m_Range = clip->GetRange();
        m_PlayableRange = clip->GetPlayableRange();
        // Links the state to the clip so that DidModifyAnimationClip can reach it; Cleanup and the
        // destructor unlink it again.
        clip->GetStateList().push_back(m_ClipNode);
        m_Name = name;
        m_HasEvents = !clip->GetEvents().empty();
    }
    m_BlendMode = kStateBlendMix;
    m_Fading = false;
    m_Enabled = false;
    m_StopWhenFaded = false;
    m_AutoCleanup = false;
    m_AutoFadeOutStarted = false;
    m_MarkedForDestroy = false;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrapMode = wrapMode;
    // Needs the ranges and the wrap mode set above, as the stop time is derived from them.
    UpdateStopTime();
    m_Time = 0.0;
    SetWrappedTime(WrapTime(0.0f, m_Range, wrapMode));
    m_NextEventIndex = -1;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = m_SyncedSpeed = 1.0f;
    m_DirtyMask = kRebindDirtyMask | kLayersDirtyMask;
}

void AnimationState::Cleanup()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Name.clear();
    CleanupCurves();
    m_ClipNode.RemoveFromList();
}

// Must run again whenever the wrap mode changes. An infinite stop time keeps the automatic
// fade-out from ever starting, so looping and held states play until told otherwise.
void AnimationState::UpdateStopTime()
{
    if (m_WrapMode == kWrapStopAtEnd)
        m_StopTime = m_Range.second;
    else if (m_WrapMode == kWrapInherit)
        m_StopTime = m_PlayableRange.second;
    else
        m_StopTime = kStateInfinity;
}

// Keeps the unwrapped total and the folded position in step, and drops the event cursor because it
// belonged to the old position.
void AnimationState::SetTime(float time)
{
    m_Time = time;
    SetWrappedTime(WrapTime(time, m_Range, m_WrapMode));
    m_NextEventIndex = -1;
}

void AnimationState::SetWrappedTime(double time)
{
    // The double is what the next update adds to; the float is a rounded copy of it.
    m_PreciseWrappedTime = time;
    m_WrappedTime = float(time);
}

// Zero counts with the negative speeds in the sign test, so going from 1 to 0 also resets the
// cursor. Any synchronised speed is overwritten.
void AnimationState::SetSpeed(float speed)
{
    // Played the other way, the cursor is searched again from where the playhead is.
    if ((m_Speed > 0.0f) != (speed > 0.0f))
        m_NextEventIndex = -1;
    m_Speed = m_SyncedSpeed = speed;
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    UpdateStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // The time spent disabled does not count as played.
    if (enabled && !m_Enabled)
    {
        if (TimeManager* time = GetTimeManager())
            m_LastGlobalTime = time->GetCurTime();
    }
    m_Enabled = enabled;
}

void AnimationState::SetWeightTarget(float target, float length, bool stopWhenFaded)
{
    // Weight change per second: from 0.25 to 1 over 0.5 seconds is 1.5. Lengths up to a
    // millisecond avoid the division and use a factor of 1000 instead.
    const float rate = double(length) > 0.001 ? (target - m_Weight) / length : (target - m_Weight) * 1000.0f;
    // Towards the same target, a faster fade already running keeps its pace.
    const bool sameTarget = std::fabs(m_WeightTarget - target) < 0.0001f;
    if (!(m_Fading && sameTarget && std::fabs(m_WeightDelta) > std::fabs(rate)))
        m_WeightDelta = rate;
    m_WeightTarget = target;
    m_Fading = true;
    m_StopWhenFaded = stopWhenFaded;
    m_AutoFadeOutStarted = false;
    // A fade too slow to notice ends at the next update.
    if (std::fabs(m_WeightDelta) < 0.0001f)
        m_WeightDelta = 1000.0f;
}

// Cancels a running fade. The stop flag is acted on when a fade ends, so setting a weight of 0
// here does not itself disable the state.
void AnimationState::SetWeightTargetImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Fading = false;
    m_AutoFadeOutStarted = false;
    m_StopWhenFaded = stopWhenFaded;
}

void AnimationState::Stop()
{
    // Tested before m_Enabled is cleared below. The state is only marked here, not deleted, so
    // callers can go on using it after Stop returns.
    if (m_Enabled && m_AutoCleanup)
        m_MarkedForDestroy = true;
    m_Enabled = false;
    m_Time = 0.0;
    SetWrappedTime(WrapTime(0.0f, m_Range, m_WrapMode));
    m_NextEventIndex = -1;
    m_Fading = false;
    m_StopWhenFaded = false;
}

// Puts the state back at the position where its fade stopped it, at full weight, so that pose can
// be sampled. EndFinalPose must follow before another call, because there is one slot for the
// saved weight.
void AnimationState::BeginFinalPose()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 1.0f;
    m_Enabled = true;
}

void AnimationState::EndFinalPose()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_SavedWeight;
    // Set to false rather than restored: the pair is meant for a state that has already stopped.
    m_Enabled = false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert(std::make_pair(PPtr<Transform>(&transform), recursive));
    // Added to what is asked already: a layer change waiting for its re-sort must not be lost.
    m_DirtyMask |= kRebindDirtyMask;
}

// An empty set means no restriction. Otherwise one matching entry is enough.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const std::pair<const PPtr<Transform>, bool>& entry : m_MixingTransforms)
    {
        if (!entry.second)
        {
            // Compares IDs, so the stored pointer need not be resolved for an entry that covers a
            // single transform.
            if (entry.first.GetInstanceID() == transform.GetInstanceID())
                return true;
            continue;
        }
        Transform* root = entry.first;
        if (root != nullptr && IsChildOrSameTransform(transform, *root))
            return true;
    }
    return false;
}

void AnimationState::AllocateCurves(int count)
{
    // Runs before the ownership flag changes, because it uses the old flag to decide whether to
    // free the old array.
    CleanupCurves();
    m_OwnsCurves = true;
    m_CurveCount = count;
    m_Curves = new StateCurve[size_t(count > 0 ? count : 0)]();
}

// Borrows the other state's array without owning it, so the other state must keep its curves for
// as long as this one uses them.
void AnimationState::SetClonedCurves(AnimationState& other)
{
    CleanupCurves();
    m_OwnsCurves = false;
    m_Curves = other.m_Curves;
    m_CurveCount = other.m_CurveCount;
}

void AnimationState::CleanupCurves()
{
    if (m_OwnsCurves)
        delete[] m_Curves;
    m_Curves = nullptr;
}

void AnimationState::FireUpTo(float time, bool forward, Animation* owner)
{
    if (m_HasEvents)
        FireEvents(time, forward, owner);
}

// Returns true only in the update in which a finished fade stops the state. While events go out,
// m_Time is already advanced but the wrapped time is still that of the previous update.
bool AnimationState::UpdateAnimationState(double globalTime, Animation* owner)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;

    const float advance = dt * m_SyncedSpeed;
    const double oldTime = m_Time;
    m_Time += advance;
    // Summed in double, as m_Time is: summed in floats, frame after frame, it fell short of a
    // clip's end while the time had passed it, and the state stopped with the end's events lost.
    const double precise = m_PreciseWrappedTime + double(advance);
    const float t = float(precise);
    const float start = m_Range.first;
    const float end = m_Range.second;
    const float length = end - start;
    const int lastEvent = m_Clip != nullptr ? int(m_Clip->GetEvents().size()) - 1 : -1;

    double wrapped;
    if (m_WrapMode == kWrapBounce)
    {
        // Folded from the unwrapped total, since a folded position alone does not tell whether the
        // playhead is rising or falling.
        wrapped = PingPong(float(m_Time), start, length);
        const int oldCycle = CycleOf(float(oldTime / length));
        const int newCycle = CycleOf(float(m_Time / length));
        const bool even = (newCycle & 1) == 0;
        // The direction within the clip, not the sign of the speed. With range 0 to 2 and speed 1,
        // going from 1.5 to 2.5 enters odd cycle 1, so events fire forward up to 2 and then
        // backward to 1.5.
        const bool forward = (m_SyncedSpeed >= 0.0f && even) || (m_SyncedSpeed < 0.0f && !even);
        if (oldCycle == newCycle)
            FireUpTo(float(wrapped), forward, owner);
        else if (forward)
        {
            // Turned at the start.
            FireUpTo(start, false, owner);
            m_NextEventIndex = 0;
            FireUpTo(float(wrapped), true, owner);
        }
        else
        {
            // Turned at the end.
            FireUpTo(end, true, owner);
            m_NextEventIndex = lastEvent;
            FireUpTo(float(wrapped), false, owner);
        }
    }
    else if (t > end)
    {
        if (m_WrapMode == kWrapRepeat)
        {
            // A playhead that lands on an end is at the end of that repetition, as it is when it
            // lands there from within the range: the end's events go out in each repetition.
            float repeated = Repeat(t - start, length);
            if (repeated == 0.0f && length > 0.0f)
                repeated = length;
            wrapped = start + repeated;
            // Finishes the old repetition before the cursor restarts. With range 0 to 2 and t at
            // 2.25, events up to 2 go out first, then those from 0 to 0.25.
            FireUpTo(end, true, owner);
            m_NextEventIndex = 0;
            FireUpTo(float(wrapped), true, owner);
        }
        else
        {
            wrapped = m_WrapMode == kWrapStopAtEnd || m_WrapMode == kWrapHoldLast ? double(end) : precise;
            FireUpTo(end, true, owner);
            // -2 means nothing is left to send. With -1, each later update past the end would
            // search again and resend an event placed exactly at the end.
            m_NextEventIndex = -2;
        }
    }
    else if (t < start)
    {
        if (m_WrapMode == kWrapRepeat)
        {
            // Running backward wraps to the far end: with range 0 to 2, t at -0.25 becomes 1.75,
            // and the cursor restarts from the last event.
            wrapped = start + Repeat(t - start, length);
            FireUpTo(start, false, owner);
            m_NextEventIndex = lastEvent;
            FireUpTo(float(wrapped), false, owner);
        }
        else
        {
            wrapped = m_WrapMode == kWrapStopAtEnd || m_WrapMode == kWrapHoldLast ? double(start) : precise;
            FireUpTo(start, false, owner);
            m_NextEventIndex = -2;
        }
    }
    else
    {
        wrapped = precise;
        FireUpTo(t, m_SyncedSpeed >= 0.0f, owner);
    }
    SetWrappedTime(wrapped);

    // The automatic fade-out ends the state at its stop time.
    if (m_Time > double(m_StopTime) - double(m_FadeOutLength) && !m_AutoFadeOutStarted)
    {
        // With a stop time of 2 and a fade of 0.5, this starts once m_Time passes 1.5. The flag is
        // set afterwards because SetWeightTarget clears it.
        SetWeightTarget(0.0f, m_FadeOutLength, true);
        m_AutoFadeOutStarted = true;
    }

    if (m_Fading)
    {
        // Fades run in real time, whatever the speed.
        m_Weight += dt * m_WeightDelta;
        // The sign of the rate tells which side of the target counts as past it; the overshoot is
        // then cut back to the target.
        const bool ended = m_WeightDelta > 0.0f ? m_Weight > m_WeightTarget : m_Weight < m_WeightTarget;
        if (ended)
        {
            m_Weight = m_WeightTarget;
            m_Fading = false;
            m_AutoFadeOutStarted = false;
            if (m_StopWhenFaded)
            {
                // Saved before Stop rewinds the playhead; BeginFinalPose swaps this position back
                // in.
                m_StoppedWrappedTime = m_WrappedTime;
                Stop();
                return true;
            }
        }
    }
    return false;
}

// The cursor is an index into the events, -1 to search for a place, or -2 for none left. The
// search takes the first match in the direction of play, so events must be sorted by time.
void AnimationState::FireEvents(float time, bool forward, Animation* owner)
{
    if (m_Clip == nullptr)
        return;
    AnimationClip::Events& events = m_Clip->GetEvents();
    const int count = int(events.size());
    if (m_NextEventIndex == -1)
    {
        m_NextEventIndex = -2;
        if (forward)
        {
            for (int i = 0; i < count; ++i)
            {
                if (events[size_t(i)].time >= time)
                {
                    m_NextEventIndex = i;
                    break;
                }
            }
        }
        else
        {
            for (int i = count - 1; i >= 0; --i)
            {
                if (events[size_t(i)].time <= time)
                {
                    m_NextEventIndex = i;
                    break;
                }
            }
        }
    }
    // Each event goes out as a copy: a script the event reaches may add events to the clip, or
    // destroy it, while the delivery runs.
    while (m_NextEventIndex >= 0 && m_NextEventIndex < int(m_Clip->GetEvents().size()))
    {
        const int index = m_NextEventIndex;
        AnimationEvent event = m_Clip->GetEvents()[size_t(index)];
        // An event exactly at the given time still goes out, and the cursor then steps past it.
        if (forward ? event.time > time : event.time < time)
            break;
        gAnimationEvents->fireEvent(event, *this, owner);
        m_NextEventIndex = index + (forward ? 1 : -1);
        // The delivery may have destroyed the clip, which clears m_Clip, and the loop condition
        // would dereference it.
        if (m_Clip == nullptr)
            return;
    }
}
