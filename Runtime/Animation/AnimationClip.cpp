/*
 * Keeps a clip's curves in four lists, one each for rotation, position and scale and one for
 * everything else, and edits, measures, loads and cuts them. SetCurve picks the list by class and
 * attribute; a transform list holds one multi-component curve per path, the last list one curve
 * per single value. The editing methods end by telling the animation states registered in the
 * clip's state list that the clip changed. Loading reads all lists first, then checks them and
 * empties the clip if a curve cannot be evaluated. ClipAnimation works on the lists from outside,
 * cutting each curve to a frame range and optionally adding a loop key.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

IMPLEMENT_CLASS(AnimationClip)

namespace
{
const float kDefaultSampleRate = 60.0f;
const float kClipInfinity = std::numeric_limits<float>::infinity();

// The frame one after a curve's last key, in 64 bits; times whose frame fits none hold at the end.
SInt64 FrameAfterLastKey(float lastKeyTime, float rate)
{
    // Adding half and truncating rounds to the nearest frame: a last key at 1 second and rate 60
    // gives 60, then 60.5, then 60, and the result is 61. Negative products are shifted the other
    // way, so -2 stays -2 and gives -1.
    const double frames = double(rate * lastKeyTime);
    const double rounded = frames <= 0.0 ? frames - 0.5 : frames + 0.5;
    // The negated test also catches NaN, which fails every ordered comparison and gives frame 1.
    // The limits lie inside the 64-bit range, so neither the conversion nor the added one can
    // overflow.
    if (!(rounded > -9.0e18))
        return rounded != rounded ? 1 : SInt64(-9.0e18);
    return rounded >= 9.0e18 ? SInt64(9.0e18) : SInt64(rounded) + 1;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// One family of transform properties: its list, its two whole-curve names, how many components
// its curves have, and what removing a single component says.
template <class Curves>
struct TransformFamily
{
    // A reference to the clip's own list, so edits through the family change the clip at once.
    Curves& curves;
    const char* storedName;
    const char* plainName;
    // With 4 the letter w is accepted as a component; with 3 it is refused.
    int components;
    const char* removalStart;
    const char* removalEnd;
};

template <class Curves>
typename Curves::iterator FindByPath(Curves& curves, const std::string& path)
{
    return std::find_if(curves.begin(), curves.end(), [&path](const typename Curves::value_type& record) { return record.path == path; });
}

// False when the call changed nothing and returns at once; true when the users are to be told.
template <class Curves>
bool SetTransformCurve(const TransformFamily<Curves>& family, const std::string& path, const std::string& attribute,
    const AnimationCurve* curve)
{
    // Assigning works on one component, named by the attribute's last letter; removing works on
    // the whole record of the path.
    typename Curves::iterator found = FindByPath(family.curves, path);
    if (curve == nullptr)
    {
        // The components share one record, so "m_LocalPosition.x" cannot be removed alone. A whole
        // name removes all of them together.
        if (attribute != family.storedName && attribute != family.plainName)
        {
            ErrorString(std::string(family.removalStart) + attribute + family.removalEnd);
            return false;
        }
        if (found == family.curves.end())
            return false;
        family.curves.erase(found);
        return true;
    }
    if (found == family.curves.end())
    {
        family.curves.push_back(typename Curves::value_type());
        // Taken again after the append, because push_back may have moved the list and made the old
        // iterator invalid.
        found = family.curves.end() - 1;
        found->path = path;
        // The first component assigned to a path decides how the whole record behaves outside its
        // keys; this function does not copy the setting from later ones.
        found->curve.SetPreInfinity(curve->GetPreInfinity());
        found->curve.SetPostInfinity(curve->GetPostInfinity());
    }
    const char last = attribute.empty() ? '\0' : attribute.back();
    // "m_LocalPosition.y" ends in y and gives component 1. The bare name "m_LocalPosition" ends in
    // n and is refused here: whole names serve removal only.
    const int component = last == 'x' ? 0 : last == 'y' ? 1 : last == 'z' ? 2 : last == 'w' && family.components == 4 ? 3 : -1;
    if (component < 0)
    {
        // The record appended above stays, without keys.
        ErrorString("Can't assign curve because " + attribute + " is not a valid Transform property.");
        return true;
    }
    // Merges the given curve into one component of the record, so x, y and z arrive in separate
    // calls.
    CombineCurve(*curve, component, found->curve);
    return true;
}

template <class Curves>
void WidenRange(const Curves& curves, bool playable, std::pair<float, float>& range)
{
    for (const typename Curves::value_type& record : curves)
    {
        // The playable range and the full range are asked of the curve itself; this function only
        // joins them.
        const std::pair<float, float> own = playable ? record.curve.GetPlayableRange() : record.curve.GetRange();
        // An empty curve has no times to add and must not widen the range.
        if (record.curve.IsEmpty())
            continue;
        range.first = std::min(range.first, own.first);
        range.second = std::max(range.second, own.second);
    }
}

// Which reads bring data from outside, and whether it came in damaged (a count beyond the data,
// or data that ends early).
template <class TransferFunction>
struct StoredClipRead
{
    // Any other transfer type, such as a writer, counts as not reading, so CheckStoredCurves
    // leaves the clip alone.
    static bool Reads(TransferFunction&) { return false; }
    static bool Damaged(TransferFunction&) { return false; }
};
template <bool kSwap>
struct StoredClipRead<StreamedBinaryRead<kSwap>>
{
    static bool Reads(StreamedBinaryRead<kSwap>&) { return true; }
    static bool Damaged(StreamedBinaryRead<kSwap>& transfer) { return transfer.GetCache().HasError(); }
};
template <>
struct StoredClipRead<SafeBinaryRead>
{
    static bool Reads(SafeBinaryRead&) { return true; }
    // This reader has a failure flag of its own besides the error state of its cache, and either
    // one marks the data as damaged.
    static bool Damaged(SafeBinaryRead& transfer) { return transfer.HasFailed() || transfer.GetCache().HasError(); }
};

// The first curve that cannot be evaluated, described; sorts the others' keys and counts them.
template <class Curves>
std::string CheckCurves(Curves& curves, const char* kind, int& sorted)
{
    for (typename Curves::value_type& record : curves)
    {
        // Done before sorting, because a key time that is NaN has no place in an order and would
        // upset the sort.
        const std::string problem = FindNonFiniteKey(record.curve);
        if (!problem.empty())
            return Format("the %s curve of '%s' %s", kind, EscapeForLog(record.path).c_str(), problem.c_str());
        if (!AreKeysSorted(record.curve))
        {
            record.curve.Sort();
            // The counter is shared by the calls for all the lists, so it adds up over the clip.
            // Curves ahead of a bad one may already have been sorted when the function returns.
            ++sorted;
        }
    }
    return std::string();
}
} // namespace

template <class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    TRANSFER(time);
    TRANSFER(functionName);
    TRANSFER(data);
    TRANSFER(messageOptions);
}

template <class TransferFunction>
void AnimationClip::QuaternionCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(path);
}

template <class TransferFunction>
void AnimationClip::Vector3Curve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(path);
}

template <class TransferFunction>
void AnimationClip::FloatCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(attribute);
    TRANSFER(path);
    TRANSFER(classID);
    // The script class lives above this library, so the reference is read as any object's; it is
    // only compared with a component's script, never followed as one.
    PPtr<Object> scriptObject = script;
    transfer.TransferWithTypeString(scriptObject, "script", "PPtr<MonoScript>");
    // The local copy starts with the present reference, so writing stores it; copying it back is
    // what makes a read take effect.
    script = scriptObject;
}

AnimationClip::AnimationClip(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_SampleRate(kDefaultSampleRate)
{
}

AnimationClip::~AnimationClip()
{
    // The states drop the clip before it goes.
    AnimationState::DidModifyAnimationClip(nullptr, m_StateList);
    // Cleared after the call above, which needs the list to reach the states.
    m_StateList.clear();
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have replaced the curves, so states already using the clip are told.
    NotifyUsers();
}

// The editing methods call this after their change is complete, so that a state looking at the
// clip sees the new curves.
void AnimationClip::NotifyUsers()
{
    AnimationState::DidModifyAnimationClip(this, m_StateList);
}

void AnimationClip::SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& attribute,
    const AnimationCurve* curve)
{
    // Stays false only when a transform family reports that nothing changed; then no state is told
    // and the clip is not marked dirty.
    bool changed = false;
    if (classID == ClassID(Transform) && (StartsWith(attribute, "m_LocalRotation") || StartsWith(attribute, "localRotation")))
    {
        changed = SetTransformCurve(TransformFamily<QuaternionCurves>{m_RotationCurves, "m_LocalRotation", "localRotation", 4,
                                        "Can't remove individual animation rotation curve ",
                                        " you must remove the entire animation curve with m_LocalRotation."},
            path, attribute, curve);
    }
    else if (classID == ClassID(Transform) && (StartsWith(attribute, "m_LocalPosition") || StartsWith(attribute, "localPosition")))
    {
        changed = SetTransformCurve(TransformFamily<Vector3Curves>{m_PositionCurves, "m_LocalPosition", "localPosition", 3,
                                        "Can't remove individual position animation curve ",
                                        " you must remove the entire animation curve with m_LocalPosition."},
            path, attribute, curve);
    }
    else if (classID == ClassID(Transform) && (StartsWith(attribute, "m_LocalScale") || StartsWith(attribute, "localScale")))
    {
        changed = SetTransformCurve(TransformFamily<Vector3Curves>{m_ScaleCurves, "m_LocalScale", "localScale", 3,
                                        "Can't remove individual scale animation curve ",
                                        " you must remove the entire animation curve with m_LocalScale."},
            path, attribute, curve);
    }
    else
    {
        // A transform attribute with none of the prefixes above also lands in this list. A record
        // is the same only if class, path, attribute and script all match; scripts are compared by
        // instance ID, without loading them.
        FloatCurves::iterator found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& record) {
            return record.classID == classID && record.path == path && record.attribute == attribute
                && record.script.GetInstanceID() == script.GetInstanceID();
        });
        if (curve == nullptr)
        {
            // Removing a curve that is not there changes nothing, so the users are not told.
            if (found == m_FloatCurves.end())
                return;
            m_FloatCurves.erase(found);
        }
        else if (found != m_FloatCurves.end())
            found->curve = *curve;
        else
        {
            m_FloatCurves.push_back(FloatCurve());
            FloatCurve& added = m_FloatCurves.back();
            added.path = path;
            added.attribute = attribute;
            added.classID = classID;
            added.script = script;
            added.curve = *curve;
        }
        changed = true;
    }
    if (!changed)
        return;
    NotifyUsers();
    SetDirty();
}

// Removes the curves only; the events stay.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    NotifyUsers();
    SetDirty();
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Finds the first event not earlier than the new one, which keeps the list in time order. With
    // events at 0.5 and 1.0, a new one at 1.0 goes between them, ahead of the event with the same
    // time.
    Events::iterator place = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
        [](const AnimationEvent& existing, float time) { return existing.time < time; });
    m_Events.insert(place, event);
    NotifyUsers();
}

void AnimationClip::EnsureQuaternionContinuity()
{
    // The leading colons call the free function on one curve; without them the name would mean
    // this method.
    for (QuaternionCurve& record : m_RotationCurves)
        ::EnsureQuaternionContinuity(record.curve);
    NotifyUsers();
    SetDirty();
}

std::pair<float, float> AnimationClip::GetRange() const
{
    // Starting from an inverted range lets the first curve or event set both ends. A clip with no
    // keys and no events returns it unchanged, with the start above the end, so callers must
    // expect that.
    std::pair<float, float> range(kClipInfinity, -kClipInfinity);
    WidenRange(m_RotationCurves, false, range);
    WidenRange(m_PositionCurves, false, range);
    WidenRange(m_ScaleCurves, false, range);
    WidenRange(m_FloatCurves, false, range);
    // Takes the events to be in time order, as AddEvent keeps them, so the first and last give
    // their span. Keys from 0 to 2 and an event at 2.5 give 0 to 2.5.
    if (!m_Events.empty())
    {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    return range;
}

// Differs from GetRange in asking each curve for its playable range; events count in the same way
// in both.
std::pair<float, float> AnimationClip::GetPlayableRange() const
{
    std::pair<float, float> range(kClipInfinity, -kClipInfinity);
    WidenRange(m_RotationCurves, true, range);
    WidenRange(m_PositionCurves, true, range);
    WidenRange(m_ScaleCurves, true, range);
    WidenRange(m_FloatCurves, true, range);
    if (!m_Events.empty())
    {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    return range;
}

// Unlike ClearCurves this also drops the events, and it does not tell the states: it runs inside a
// transfer, and AwakeFromLoad tells them.
void AnimationClip::EmptyRefusedClip()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_Events.clear();
}

template <class TransferFunction>
void AnimationClip::CheckStoredCurves(TransferFunction& transfer)
{
    typedef StoredClipRead<TransferFunction> Read;
    if (!Read::Reads(transfer))
        return;
    // Nothing reaches a sampler before it is known to evaluate to numbers: stored clips come from
    // files and bundles.
    std::string problem;
    int sorted = 0;
    // Damage is looked at first. Each later check runs only while no problem is known, so the
    // message names the first one found.
    if (Read::Damaged(transfer))
        problem = "its stored data does not hold what its counts claim";
    if (problem.empty())
        problem = CheckCurves(m_RotationCurves, "rotation", sorted);
    if (problem.empty())
        problem = CheckCurves(m_PositionCurves, "position", sorted);
    if (problem.empty())
        problem = CheckCurves(m_ScaleCurves, "scale", sorted);
    if (problem.empty())
    {
        // Written out rather than using CheckCurves because the message also has to name the
        // attribute, which the transform lists do not have.
        for (FloatCurve& record : m_FloatCurves)
        {
            const std::string keys = FindNonFiniteKey(record.curve);
            if (!keys.empty())
            {
                problem = Format("the curve of '%s' on '%s' %s", EscapeForLog(record.attribute).c_str(), EscapeForLog(record.path).c_str(),
                    keys.c_str());
                break;
            }
            if (!AreKeysSorted(record.curve))
            {
                record.curve.Sort();
                ++sorted;
            }
        }
    }
    if (!problem.empty())
    {
        ErrorStringObject(Format("The animation clip '%s' is refused and left empty: %s.", EscapeForLog(GetName()).c_str(), problem.c_str()),
            this);
        // One bad curve empties the whole clip, so no partly valid animation is left to play.
        EmptyRefusedClip();
        return;
    }
    // Keys sharing a time stay in their order: together they make a jump.
    if (sorted > 0)
        ErrorStringObject(Format("The animation clip '%s' holds %d curves whose keys are out of time order; their keys are sorted.",
                              EscapeForLog(GetName()).c_str(), sorted),
            this);
}

template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
    // Comes last, when all the lists and the name used in the messages have been read.
    CheckStoredCurves(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

void ClipAnimation(AnimationClip& clip, int firstFrame, int lastFrame, bool loop)
{
    // The frames may be given in either order: 20 and 10 are taken as 10 to 20.
    const int first = std::min(firstFrame, lastFrame);
    const int last = std::max(firstFrame, lastFrame);
    const float rate = clip.GetSampleRate();
    // The span in 64 bits: the widest range's does not fit an int. That range cuts nothing, and
    // its loop key goes one frame after each curve's last key.
    const bool uncut = first == INT_MIN && last == INT_MAX;
    // Both end frames count, so 10 to 20 spans 11 frames and the loop key goes to frame 11.
    const SInt64 span = SInt64(last) - SInt64(first) + 1;
    auto loopFrame = [&](const auto& curve) -> SInt64 {
        // The test for an empty curve guards the access to the last key; an empty curve gets the
        // plain span.
        return uncut && !curve.IsEmpty() ? FrameAfterLastKey(curve.GetKeys().back().time, rate) : span;
    };
    for (AnimationClip::QuaternionCurve& record : clip.GetRotationCurves())
    {
        // The cut comes before loopFrame is called, because that may read the last key of the
        // curve as it then stands.
        ClipAnimationCurve(record.curve, first, last, rate);
        record.curve.SetPostInfinity(kWrapStopAtEnd);
        record.curve.SetPreInfinity(kWrapStopAtEnd);
        if (loop)
        {
            AddLoopingFrame(record.curve, loopFrame(record.curve), rate);
            // A quaternion and its negative are the same rotation, so the added key can have the
            // opposite sign to its neighbour and blend the long way round. This needs the loop key
            // to be in place.
            EnsureQuaternionContinuityLoopFrame(record.curve);
        }
    }
    // Position and scale lists have the same type and share this step. Vectors have no sign
    // ambiguity, so no continuity pass follows the loop key.
    auto cutVectors = [&](AnimationClip::Vector3Curves& curves) {
        for (AnimationClip::Vector3Curve& record : curves)
        {
            ClipAnimationCurve(record.curve, first, last, rate);
            record.curve.SetPostInfinity(kWrapStopAtEnd);
            record.curve.SetPreInfinity(kWrapStopAtEnd);
            if (loop)
                AddLoopingFrame(record.curve, loopFrame(record.curve), rate);
        }
    };
    cutVectors(clip.GetPositionCurves());
    cutVectors(clip.GetScaleCurves());
    for (AnimationClip::FloatCurve& record : clip.GetFloatCurves())
    {
        // Float curves take the same order as the vectors: cut, stop at both ends, then add the
        // loop key.
        ClipAnimationCurve(record.curve, first, last, rate);
        record.curve.SetPostInfinity(kWrapStopAtEnd);
        record.curve.SetPreInfinity(kWrapStopAtEnd);
        if (loop)
            AddLoopingFrame(record.curve, loopFrame(record.curve), rate);
    }
}
