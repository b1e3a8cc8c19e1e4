/*
 * Builds, cuts, loops and merges keyframe curves of floats, vectors and rotations. Two building
 * blocks are shared: one samples a Hermite segment into a new key, which cutting and merging use
 * where a time falls between keys; the other derives a key's slope from its neighbours, which
 * adding, looping and the rotation sign pass run once the values are final. Slopes depend on
 * neighbouring values, so they have to be recomputed after those values change, not before.
 * CurveValue hides the differences between the value types, and the instantiations at the end fix
 * which types callers can use.
 */
#include "Runtime/Animation/AnimationCurveUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The slope of an in-between key on a segment too short to divide by.
const float kShortSegmentSlope = 5729578.0f;
const float kShortSegmentLength = 1.7453293e-07f;
// Keys of two curves this close in time count as one when curves are combined.
const float kCombineTimeTolerance = 0.002f;

template <class T>
T FillComponents(float value)
{
    T result = CurveValue<T>::Zero();
    for (int k = 0; k < CurveValue<T>::kComponents; ++k)
        CurveValue<T>::Component(result, k) = value;
    return result;
}

// dy / dx for the end keys, whose slope is that of their one segment; a segment of no length
// is flat.
template <class T>
T EndSlope(const T& dy, float dx)
{
    // Only an exact zero is caught here, unlike SafeDeltaDivide: an end segment of 0.000005 s is
    // still divided by its length, while the same gap beside an inner key counts as slope zero.
    return dx == 0.0f ? CurveValue<T>::Zero() : CurveValue<T>::Divide(dy, dx);
}

// Gives the key one slope on both sides, so the curve passes through it without a corner. The key
// is edited in place, so the cache has to be cleared here.
template <class T>
void SetKeySlope(AnimationCurveTpl<T>& curve, int index, const T& slope)
{
    KeyframeTpl<T>& key = curve.GetKey(index);
    key.inSlope = slope;
    key.outSlope = slope;
    curve.InvalidateCache();
}

// The two weights add up to 1 for any bias. Slopes 2 and 4 give 3 at bias 0, and 0.75 * 2 + 0.25 *
// 4 = 2.5 at bias 0.5. The bias is not clamped, so values beyond -1 and 1 extrapolate.
template <class T>
T BiasedSlope(const T& left, const T& right, float bias)
{
    return left * (0.5f + 0.5f * bias) + right * (0.5f * (1.0f - bias));
}

// An in-between key on a stepped segment holds the step's value, flat: the Hermite blend of an
// infinite slope is no number. Rotations have no steps.
template <class T>
void HoldSteppedComponents(KeyframeTpl<T>& key, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    const float step = std::numeric_limits<float>::infinity();
    // Each component is tested by itself, so a vector that steps in x alone keeps its Hermite
    // value and slope in y and z. Only positive infinity marks a step.
    for (int k = 0; k < CurveValue<T>::kComponents; ++k)
    {
        float held;
        if (CurveValue<T>::Component(lhs.outSlope, k) == step)
            held = CurveValue<T>::Component(rhs.value, k);
        else if (CurveValue<T>::Component(rhs.inSlope, k) == step)
            held = CurveValue<T>::Component(lhs.value, k);
        else
            continue;
        CurveValue<T>::Component(key.value, k) = held;
        CurveValue<T>::Component(key.inSlope, k) = 0.0f;
        CurveValue<T>::Component(key.outSlope, k) = 0.0f;
    }
}

// Overload resolution prefers this plain function to the template, so the shared sampling code
// calls it for rotations and leaves the key as it is.
void HoldSteppedComponents(KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&)
{
}

// Halves away from zero, as frames of key times are rounded; 64 bits hold any product of a float
// time and rate worth cutting at.
SInt64 RoundFrame(float rateTimesTime)
{
    // Half is added away from zero and the cast then truncates: 2.5 becomes 3.0 and gives 3, -2.5
    // becomes -3.0 and gives -3, and 0 becomes -0.5 and gives 0.
    const double x = rateTimesTime <= 0.0f ? double(rateTimesTime) - 0.5 : double(rateTimesTime) + 0.5;
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined. The negated comparison also catches NaN, which becomes frame 0.
    if (!(x > -9.2e18))
        return x != x ? 0 : SInt64(-9.2e18);
    return x >= 9.2e18 ? SInt64(9.2e18) : SInt64(x);
}
} // namespace

template <class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    const float dx = rhs.time - lhs.time;
    // A segment of no length has no slope to take: the left key holds, flat.
    if (dx == 0.0f)
        return KeyframeTpl<T>(time, lhs.value);
    // From here on the segment is measured by s, 0 at the left key and 1 at the right.
    const float s = (time - lhs.time) / dx;
    // The small margin lets a time that rounding pushed just past an end still be interpolated
    // with its slope instead of becoming a flat key.
    if (s < -0.00001f)
        return KeyframeTpl<T>(time, lhs.value);
    if (s > 1.00001f)
        return KeyframeTpl<T>(time, rhs.value);
    // Key slopes are per second while the Hermite form wants them per unit of s, hence the product
    // with dx here and the division by dx below. For keys (0 s, 0) and (2 s, 4) with slopes 2,
    // both tangents are 4; at 1 s the derivative by s is 4, which divided by 2 gives back slope 2.
    const T m0 = lhs.outSlope * dx;
    const T m1 = rhs.inSlope * dx;
    KeyframeTpl<T> key(time, HermiteInterpolate(s, lhs.value, m0, m1, rhs.value));
    if (dx <= kShortSegmentLength)
        key.inSlope = FillComponents<T>(kShortSegmentSlope);
    else
        key.inSlope = CurveValue<T>::Divide(HermiteInterpolateDerived(s, lhs.value, m0, m1, rhs.value), dx);
    key.outSlope = key.inSlope;
    // This has to come last, since it overwrites the value and both slopes of stepped components,
    // including a slope filled in for a short segment.
    HoldSteppedComponents(key, lhs, rhs);
    return key;
}

template <class T>
KeyframeTpl<T> CalculateInbetweenKey(const AnimationCurveTpl<T>& curve, float time)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return KeyframeTpl<T>(time, CurveValue<T>::Zero());
    if (count == 1)
        return KeyframeTpl<T>(time, curve.GetKey(0).value);
    // Outside the keys the end segments answer, holding their end keys.
    int index = curve.FindIndex(time);
    // The fallback picks a segment, not a key, so that index + 1 stays in range: with four keys a
    // time past the end uses index 2, keys 2 and 3, and the segment version then holds key 3.
    if (index < 0)
        index = time <= curve.GetKey(0).time ? 0 : count - 2;
    return CalculateInbetweenKey(curve.GetKey(index), curve.GetKey(index + 1), time);
}

template <class T>
void RecalculateSplineSlope(AnimationCurveTpl<T>& curve, int index, float bias)
{
    // With fewer than two keys, or an index out of range, the slopes stay as they were.
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    const KeyframeTpl<T>& key = curve.GetKey(index);
    T slope;
    if (index == 0)
    {
        const KeyframeTpl<T>& next = curve.GetKey(1);
        slope = EndSlope(next.value - key.value, next.time - key.time);
    }
    else if (index == count - 1)
    {
        const KeyframeTpl<T>& previous = curve.GetKey(index - 1);
        slope = EndSlope(key.value - previous.value, key.time - previous.time);
    }
    else
    {
        const KeyframeTpl<T>& previous = curve.GetKey(index - 1);
        const KeyframeTpl<T>& next = curve.GetKey(index + 1);
        // A neighbour closer than the division limit contributes slope zero but still takes its
        // share of the blend: 0 on the left and 4 on the right give 2 at bias 0.
        const T left = SafeDeltaDivide(key.value - previous.value, key.time - previous.time);
        const T right = SafeDeltaDivide(next.value - key.value, next.time - key.time);
        slope = BiasedSlope(left, right, bias);
    }
    SetKeySlope(curve, index, slope);
}

template <class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int index, float bias)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    // The first and last keys stand for the same point of the loop, so each skips the other when
    // looking for a neighbour: of five keys, key 0 looks back to key 3 and key 4 looks ahead to
    // key 1. With only two keys the wrapped neighbour is the key itself, and that side counts as
    // slope zero.
    const int previousIndex = index == 0 ? count - 2 : index - 1;
    const int nextIndex = index + 1 == count ? 1 : index + 1;
    const KeyframeTpl<T>& key = curve.GetKey(index);
    const KeyframeTpl<T>& previous = curve.GetKey(previousIndex);
    const KeyframeTpl<T>& next = curve.GetKey(nextIndex);
    // The times as stored: no period is added across the loop's seam.
    const T left = SafeDeltaDivide(key.value - previous.value, key.time - previous.time);
    const T right = SafeDeltaDivide(next.value - key.value, next.time - key.time);
    SetKeySlope(curve, index, BiasedSlope(left, right, bias));
}

int AddKeySmoothTangents(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(KeyframeTpl<float>(time, value));
    if (index < 0)
        return -1;
    // The new key splits a segment, so the slopes on both sides of it were taken from a neighbour
    // that is no longer adjacent. Setting slopes does not reorder keys, so the index stays valid
    // throughout.
    if (index > 0)
        RecalculateSplineSlope(curve, index - 1, 0.0f);
    RecalculateSplineSlope(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlope(curve, index + 1, 0.0f);
    return index;
}

int MoveCurveKey(AnimationCurve& curve, int index, KeyframeTpl<float> key)
{
    if (index < 0 || index >= curve.GetKeyCount())
        return -1;
    const float oldTime = curve.GetKey(index).time;
    // The key is taken out before the search so that it cannot collide with itself; its old time
    // is saved first, as the fallback below needs it.
    curve.RemoveKeys(curve.GetKeys().begin() + index, curve.GetKeys().begin() + index + 1);
    const int count = curve.GetKeyCount();
    if (count > 0)
    {
        const int found = curve.FindIndex(key.time);
        // Clamping maps a negative search result to the first key, and the explicit count - 1
        // covers a time beyond the last one. The neighbours on both sides are tried because the
        // new time may lie just before or just after a key.
        for (int candidate : {found - 1, found, found + 1, count - 1})
        {
            const int nearest = std::min(std::max(candidate, 0), count - 1);
            if (std::fabs(key.time - curve.GetKey(nearest).time) <= 0.00001f)
            {
                key.time = oldTime;
                break;
            }
        }
    }
    return curve.AddKey(key);
}

template <class T>
void ClipAnimationCurve(AnimationCurveTpl<T>& curve, int start, int end, float sampleRate)
{
    typedef typename AnimationCurveTpl<T>::KeyframeContainer Keys;
    Keys& keys = curve.GetKeys();
    const int count = curve.GetKeyCount();
    if (count < 2)
    {
        curve.RemoveKeys(keys.begin(), keys.end());
        return;
    }
    const SInt64 first = RoundFrame(sampleRate * keys.front().time);
    const SInt64 last = RoundFrame(sampleRate * keys.back().time);
    // Both ends are clamped to the frames the curve covers. With keys over frames 0 to 60, a
    // request for -10 to 45 becomes 0 to 45, while 70 to 90 collapses to 60 and 60 and empties the
    // curve below.
    const SInt64 s = start < first ? first : std::min<SInt64>(start, last);
    const SInt64 e = end < first ? first : std::min<SInt64>(end, last);
    // s and e lie within the curve's frames, which fit an int wherever the keys can be cut at all.
    const int cutStart = int(std::min<SInt64>(std::max<SInt64>(s, INT32_MIN), INT32_MAX));
    const int cutEnd = int(std::min<SInt64>(std::max<SInt64>(e, INT32_MIN), INT32_MAX));
    const int m = curve.FindFirstFrame(cutStart, sampleRate);
    const int o = curve.FindLastFrame(cutEnd, sampleRate);
    if (cutStart == cutEnd || m < 0 || o < 0)
    {
        curve.RemoveKeys(keys.begin(), keys.end());
        return;
    }
    const float startTime = float(cutStart) / sampleRate;
    const float endTime = float(cutEnd) / sampleRate;

    Keys clipped;
    // Without a key on either cut there are o - m + 1 kept keys plus two sampled ends, so o - m +
    // 3. When both cuts fall between two adjacent keys, o is less than m, and the max keeps the
    // negative difference from turning into a huge size.
    clipped.reserve(size_t(std::max(o - m, 0) + 3));
    // With m at 0 there is no segment to the left to sample, so the first key is used as it is.
    const bool firstIsKey = cutStart == RoundFrame(sampleRate * keys[size_t(m)].time) || m < 1;
    const bool lastIsKey = cutEnd == RoundFrame(sampleRate * keys[size_t(o)].time);
    clipped.push_back(firstIsKey ? keys[size_t(m)] : CalculateInbetweenKey(curve, startTime));
    for (int k = firstIsKey ? m + 1 : m; k <= (lastIsKey ? o - 1 : o); ++k)
        clipped.push_back(keys[size_t(k)]);
    clipped.push_back(lastIsKey ? keys[size_t(o)] : CalculateInbetweenKey(curve, endTime));
    // Times are shifted only after both ends are sampled, because sampling reads the uncut curve
    // at its original times. The curve itself is not replaced until the new keys are complete.
    for (KeyframeTpl<T>& key : clipped)
        key.time -= startTime;
    curve.Assign(clipped.data(), clipped.data() + clipped.size());
}

template <class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, SInt64 frame, float sampleRate)
{
    if (curve.GetKeyCount() < 2)
        return;
    // A copy rather than a reference, since adding a key may move the curve's storage.
    const KeyframeTpl<T> first = curve.GetKey(0);
    curve.AddKey(KeyframeTpl<T>(float(double(frame) / double(sampleRate)), first.value, first.outSlope, first.outSlope));
    // Both ends are smoothed after the insertion, because the wrapped neighbours depend on the new
    // key count.
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    RecalculateSplineSlopeLoop(curve, curve.GetKeyCount() - 1, 0.0f);
}

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    // A quaternion and its negative are the same rotation, but blending between opposite signs
    // component by component takes the long way round. The last key, as it stands before the pass,
    // decides the sign of the first.
    Quaternionf previous = curve.GetKey(count - 1).value;
    for (int i = 0; i < count; ++i)
    {
        Quaternionf& value = curve.GetKey(i).value;
        if (Dot(previous, value) < 0.0f)
            value = -value;
        // The value is remembered after any negation, so each key is compared with the sign its
        // predecessor finally got.
        previous = value;
    }
    // Slopes are differences of neighbouring values, so they wait for a second loop, when all
    // signs are settled.
    for (int i = 0; i < count; ++i)
        RecalculateSplineSlope(curve, i, 0.0f);
    curve.InvalidateCache();
}

void EnsureQuaternionContinuityLoopFrame(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    Quaternionf& last = curve.GetKey(count - 1).value;
    if (Dot(curve.GetKey(count - 2).value, last) < 0.0f)
        last = -last;
    // A negated key would otherwise keep slopes of the old sign; this also clears the cache after
    // the edit in place.
    RecalculateSplineSlopeLoop(curve, count - 1, 0.0f);
}

// Meant to be called once per component on the same target: the first call lays down the keys, and
// later ones add the missing times and fill in their own component. The component index is not
// checked, so it must exist in T.
template <class T>
void CombineCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target)
{
    const int sourceCount = source.GetKeyCount();
    if (target.IsEmpty())
    {
        typename AnimationCurveTpl<T>::KeyframeContainer keys(static_cast<size_t>(sourceCount));
        for (int k = 0; k < sourceCount; ++k)
        {
            const KeyframeTpl<float>& from = source.GetKey(k);
            keys[size_t(k)].time = from.time;
            CurveValue<T>::Component(keys[size_t(k)].value, component) = from.value;
            CurveValue<T>::Component(keys[size_t(k)].inSlope, component) = from.inSlope;
            CurveValue<T>::Component(keys[size_t(k)].outSlope, component) = from.outSlope;
        }
        target.Assign(keys.data(), keys.data() + keys.size());
        return;
    }

    // Keys at every source time, the target's shape kept there.
    typename AnimationCurveTpl<T>::Cache targetHint;
    targetHint.index = 0;
    for (int k = 0; k < sourceCount; ++k)
    {
        const float time = source.GetKey(k).time;
        if (target.GetKeyCount() < 2)
        {
            // A single key has no segment to sample, so its value is repeated at the source's
            // time.
            KeyframeTpl<T> copy = target.GetKey(0);
            copy.time = time;
            target.AddKey(copy);
            // An insertion shifts the indices after it, so the search hint starts over.
            targetHint.index = 0;
            continue;
        }
        const int j = target.FindIndex(targetHint, time);
        targetHint.index = j;
        // A source time of 1.001 beside a target key at 1.0 adds nothing, and that key takes the
        // source's value below; a source time of 1.01 is far enough away to get a key of its own.
        if (std::fabs(time - target.GetKey(j).time) >= kCombineTimeTolerance
            && std::fabs(time - target.GetKey(j + 1).time) >= kCombineTimeTolerance)
        {
            target.AddKey(CalculateInbetweenKey(target.GetKey(j), target.GetKey(j + 1), time));
            targetHint.index = 0;
        }
    }

    // The component of every target key from the source at its time.
    if (sourceCount > 0)
    {
        AnimationCurve::Cache sourceHint;
        sourceHint.index = 0;
        for (int k = 0; k < target.GetKeyCount(); ++k)
        {
            KeyframeTpl<T>& key = target.GetKey(k);
            // A source of one key acts as a constant: this key is used for every target time.
            KeyframeTpl<float> from = source.GetKey(0);
            if (sourceCount >= 2)
            {
                const int j = source.FindIndex(sourceHint, key.time);
                sourceHint.index = j;
                const KeyframeTpl<float>& lhs = source.GetKey(j);
                const KeyframeTpl<float>& rhs = source.GetKey(j + 1);
                // A matching source key is taken whole, which keeps its separate in and out
                // slopes; a sampled key would have the same slope on both sides.
                if (std::fabs(key.time - lhs.time) < kCombineTimeTolerance)
                    from = lhs;
                else if (std::fabs(key.time - rhs.time) < kCombineTimeTolerance)
                    from = rhs;
                else
                    from = CalculateInbetweenKey(lhs, rhs, key.time);
            }
            CurveValue<T>::Component(key.value, component) = from.value;
            CurveValue<T>::Component(key.inSlope, component) = from.inSlope;
            CurveValue<T>::Component(key.outSlope, component) = from.outSlope;
        }
    }
    target.InvalidateCache();
}

// The templates are defined in this source file, so callers can link only against the types
// instantiated here; a new value type needs its own line.
#define HALVO_CURVE_EDITING(T)                                                                   \
    template KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float); \
    template KeyframeTpl<T> CalculateInbetweenKey(const AnimationCurveTpl<T>&, float);           \
    template void RecalculateSplineSlope(AnimationCurveTpl<T>&, int, float);                     \
    template void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>&, int, float);                 \
    template void ClipAnimationCurve(AnimationCurveTpl<T>&, int, int, float);                    \
    template void AddLoopingFrame(AnimationCurveTpl<T>&, SInt64, float);
HALVO_CURVE_EDITING(float)
HALVO_CURVE_EDITING(Vector3f)
HALVO_CURVE_EDITING(Quaternionf)
#undef HALVO_CURVE_EDITING
template void CombineCurve(const AnimationCurve&, int, AnimationCurveVec3&);
template void CombineCurve(const AnimationCurve&, int, AnimationCurveQuat&);
