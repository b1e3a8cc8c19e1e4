/*
 * Evaluates, searches and edits keyframe curves, maps wrap modes to curve codes, and checks stored
 * keys. A time outside the cached segment reaches EvaluateUncached, which picks the segment
 * through FindIndex and has CalculateCacheData turn it into a polynomial for the next calls;
 * bouncing times go through WrapTime and a direct Hermite blend instead. Both routes share the key
 * array, the search hint in the cache and the step rule for infinite slopes. The searches are
 * binary searches by time, so keys must be sorted before anything evaluates or inserts. Edits made
 * through the methods here clear the cache, since a stale polynomial would go on answering for the
 * old keys.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <climits>
#include <cmath>

int ToInternalInfinity(int wrapMode)
{
    switch (wrapMode)
    {
    case kWrapRepeat: return kCurveWrapRepeat;
    case kWrapBounce: return kCurveWrapBounce;
    default: return kCurveWrapClamp;
    }
}

int FromInternalInfinity(int code)
{
    switch (code)
    {
    case kCurveWrapRepeat: return kWrapRepeat;
    case kCurveWrapBounce: return kWrapBounce;
    default: return kWrapHoldLast;
    }
}

// The floor stays a float: times far beyond the range would not fit an integer. There the
// product's rounding can land outside the range, which is held to its ends; a range of no length
// has nothing to repeat.
float Repeat(float t, float length)
{
    // Written as a negation so that a NaN length is refused along with zero and negative ones.
    if (!(length > 0.0f))
        return 0.0f;
    // The floor rounds towards minus infinity, so negative times wrap forwards: t = -0.5 with
    // length 2 gives -0.5 - (-1 * 2) = 1.5.
    const float repeated = t - std::floor(t / length) * length;
    return std::min(std::max(repeated, 0.0f), length);
}

namespace
{
// Serves both as the step marker in slopes and as the open or empty bound of the cache.
const float kInfinity = std::numeric_limits<float>::infinity();
// Segments shorter than this are widened to it by the cached polynomial.
const float kMinimumSegmentLength = 0.0001f;

// A frame of the rate, halves away from zero; times whose frame fits no int take the nearest end.
int RoundToFrame(float rateTimesTime)
{
    // The sum is taken in double because a float just below 0.5 plus 0.5f could round up to 1. The
    // cast below cuts towards zero, so 2.5 becomes 3.0 and then 3, while -2.5 becomes -3.0 and
    // then -3.
    double x = rateTimesTime <= 0.0f ? double(rateTimesTime) - 0.5 : double(rateTimesTime) + 0.5;
    // NaN fails this comparison too and is given frame 0.
    if (!(x > double(INT_MIN)))
        return x != x ? 0 : INT_MIN;
    if (x >= double(INT_MAX))
        return INT_MAX;
    return int(x);
}

// The step rule: a segment whose left key leaves at +infinity holds the right key's value, one
// whose right key arrives at +infinity the left key's. Rotations have no steps.
template <class T>
void SetupStepped(T* coeff, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    // Each component is decided alone, so a vector can step in x while y still interpolates. When
    // both slopes carry the marker, the left key's is tested first and the right key's value is
    // held.
    for (int k = 0; k < CurveValue<T>::kComponents; ++k)
    {
        float held;
        if (CurveValue<T>::Component(lhs.outSlope, k) == kInfinity)
            held = CurveValue<T>::Component(rhs.value, k);
        else if (CurveValue<T>::Component(rhs.inSlope, k) == kInfinity)
            held = CurveValue<T>::Component(lhs.value, k);
        else
            continue;
        // The infinite slope has already gone into these coefficients; left in place it would turn
        // the polynomial infinite or NaN. With them at zero the constant alone answers.
        for (int c = 0; c < 3; ++c)
            CurveValue<T>::Component(coeff[c], k) = 0.0f;
        CurveValue<T>::Component(coeff[3], k) = held;
    }
}

// Overload resolution prefers this plain function to the template, so rotation coefficients pass
// through unchanged.
void SetupStepped(Quaternionf*, const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&)
{
}

// The same rule applied to a finished value, for the route that builds no polynomial. Its cases
// must stay in step with SetupStepped, or cached and uncached evaluation would disagree.
template <class T>
void ApplyStepRule(T& result, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    for (int k = 0; k < CurveValue<T>::kComponents; ++k)
    {
        if (CurveValue<T>::Component(lhs.outSlope, k) == kInfinity)
            CurveValue<T>::Component(result, k) = CurveValue<T>::Component(rhs.value, k);
        else if (CurveValue<T>::Component(rhs.inSlope, k) == kInfinity)
            CurveValue<T>::Component(result, k) = CurveValue<T>::Component(lhs.value, k);
    }
}

void ApplyStepRule(Quaternionf&, const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&)
{
}

// Tells FindNonFiniteKey whether +infinity may stand in a slope. Rotations refuse it because their
// step functions do nothing, so the infinity would reach the blend.
template <class T>
bool AllowsStepMarker()
{
    return true;
}
template <>
bool AllowsStepMarker<Quaternionf>()
{
    return false;
}

// Lets lower_bound compare keys with a bare time; it then finds the first key at or after that
// time.
struct KeyTimeLess
{
    template <class Key>
    bool operator()(const Key& key, float time) const
    {
        return key.time < time;
    }
};
} // namespace

// Reached when the time is not strictly inside the cached interval, which includes times exactly
// on its ends. Clamped, repeating and in-range times leave a new cache behind; bouncing times, and
// curves with fewer than two keys, leave it as it was.
template <class T>
T AnimationCurveTpl<T>::EvaluateUncached(float time) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return CurveValue<T>::Empty();
    // A single key has no segment: no key but key 0 is ever read.
    if (count == 1)
        return m_Curve[0].value;
    const float begin = m_Curve.front().time;
    const float end = m_Curve.back().time;
    if (time > end)
    {
        if (m_PostInfinity == kCurveWrapClamp)
        {
            m_Cache.time = end;
            // One constant answers all finite later times, so a clamped curve past its end is not
            // searched again.
            m_Cache.timeEnd = kInfinity;
            m_Cache.coeff[0] = m_Cache.coeff[1] = m_Cache.coeff[2] = CurveValue<T>::Zero();
            // Evaluated at the end rather than read from the last key, so that the step rule
            // applies: if only the last key's in-slope is +infinity, the value held is that of the
            // key before it.
            m_Cache.coeff[3] = EvaluateWithoutCache(end);
            return m_Cache.coeff[3];
        }
        if (m_PostInfinity != kCurveWrapRepeat)
            return EvaluateWithoutCache(time);
    }
    else if (time < begin)
    {
        if (m_PreInfinity == kCurveWrapClamp)
        {
            // The start has to be finite, since the polynomial multiplies by time minus start and
            // zero times infinity is NaN. With the first key at 0 and a time of -5, the cache
            // answers from -1005 to 0; an earlier time builds it anew.
            m_Cache.time = time - 1000.0f;
            m_Cache.timeEnd = begin;
            m_Cache.coeff[0] = m_Cache.coeff[1] = m_Cache.coeff[2] = CurveValue<T>::Zero();
            m_Cache.coeff[3] = EvaluateWithoutCache(begin);
            return m_Cache.coeff[3];
        }
        if (m_PreInfinity != kCurveWrapRepeat)
            return EvaluateWithoutCache(time);
    }
    else
    {
        // The search reads the old index as its hint before CalculateCacheData overwrites it.
        CalculateCacheData(m_Cache, FindIndex(m_Cache, time), 0.0f);
        return EvaluateCache(m_Cache, time);
    }
    // Repeating: the wrapped segment, shifted into this repetition, answers the next times too.
    const float wrapped = begin + Repeat(time - begin, end - begin);
    // With keys at 0 and 2, time 5 wraps to 1 and the offset is 4, so the cached segment spans 4
    // to 6 and is evaluated at the unwrapped 5.
    CalculateCacheData(m_Cache, FindIndex(m_Cache, wrapped), time - wrapped);
    return EvaluateCache(m_Cache, time);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return CurveValue<T>::Empty();
    if (count == 1)
        return m_Curve[0].value;
    const float t = WrapTime(time);
    const int index = FindIndex(m_Cache, t);
    const Keyframe& lhs = m_Curve[size_t(index)];
    const Keyframe& rhs = m_Curve[size_t(index) + 1];
    const float dx = rhs.time - lhs.time;
    // A segment of no length (two keys at one time) is the jump itself: the left key holds.
    if (dx == 0.0f)
        return lhs.value;
    // Slopes are per second while s runs from 0 to 1, hence the scaling by dx: a slope of 3 over
    // half a second is a tangent of 1.5.
    const float s = (t - lhs.time) / dx;
    T result = HermiteInterpolate(s, lhs.value, lhs.outSlope * dx, rhs.inSlope * dx, rhs.value);
    // Must follow the blend, because an infinite tangent has made the result infinite or NaN in
    // that component.
    ApplyStepRule(result, lhs, rhs);
    return result;
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    iterator place = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time, KeyTimeLess());
    if (place != m_Curve.end() && place->time == key.time)
        return -1;
    // Taken before the insertion, which may move the array and invalidate the iterator.
    const int index = int(place - m_Curve.begin());
    m_Curve.insert(place, key);
    return index;
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(iterator first, iterator last)
{
    InvalidateCache();
    m_Curve.erase(first, last);
}

template <class T>
void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    // Nothing is sorted here, so keys out of order need Sort before the next search. The source
    // range must not point into this curve's own keys, which vector's assign forbids.
    m_Curve.assign(first, last);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::Sort()
{
    // Stability matters for keys at one time: their order decides which value stands before the
    // jump and which after it.
    std::stable_sort(m_Curve.begin(), m_Curve.end());
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    // No time is greater than +infinity, so Evaluate's first comparison fails and the old end and
    // coefficients can stay unread.
    m_Cache.time = kInfinity;
    m_Cache.index = 0;
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = ToInternalInfinity(wrapMode);
    // The cached interval may lie before the first key and hold the answer of the former mode.
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = ToInternalInfinity(wrapMode);
    InvalidateCache();
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted pair changes nothing when ranges are joined by minimum and maximum.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetPlayableRange() const
{
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_PreInfinity == kCurveWrapClamp ? m_Curve.front().time : -kInfinity,
        m_PostInfinity == kCurveWrapClamp ? m_Curve.back().time : kInfinity);
}

template <class T>
int AnimationCurveTpl<T>::FindIndex(float time) const
{
    if (m_Curve.empty() || time <= m_Curve.front().time || time >= m_Curve.back().time)
        return -1;
    // An index of -1 skips the neighbour walk and leaves only the binary search, so the result
    // does not depend on earlier evaluations. A time exactly on an inner key gives the segment
    // ending there.
    Cache noHint;
    noHint.index = -1;
    return FindIndex(noHint, time);
}

template <class T>
int AnimationCurveTpl<T>::FindIndex(const Cache& cache, float time) const
{
    const int count = GetKeyCount();
    if (count < 2)
        return 0;
    int index = cache.index;
    if (index >= 0 && index < count)
    {
        // A few segments either way before searching the whole curve.
        if (time > m_Curve[size_t(index)].time)
        {
            // The walk reads up to three keys past the hint, so it needs them to exist; nearer the
            // end the binary search takes over. The backward walk needs three keys before the hint
            // for the same reason.
            if (index + 3 < count)
            {
                for (int step = 0; step < 3; ++step, ++index)
                {
                    if (time < m_Curve[size_t(index) + 1].time)
                        return index;
                }
            }
        }
        else if (index >= 3)
        {
            for (int step = 0; step < 3; ++step)
            {
                --index;
                if (time > m_Curve[size_t(index)].time)
                    return index;
            }
        }
    }
    const_iterator found = std::lower_bound(m_Curve.begin(), m_Curve.end(), time, KeyTimeLess());
    int result = int(found - m_Curve.begin()) - 1;
    // Holds the result to a key that has a right neighbour. A time at the first key gives -1 and
    // is raised to 0; one past the last gives count - 1 and is lowered to count - 2.
    result = std::min(result, count - 2);
    return std::max(result, 0);
}

template <class T>
float AnimationCurveTpl<T>::WrapTime(float time) const
{
    if (m_Curve.empty())
        return time;
    const float begin = m_Curve.front().time;
    const float end = m_Curve.back().time;
    if (begin <= time && time <= end)
        return time;
    const bool after = time > end;
    const int code = after ? m_PostInfinity : m_PreInfinity;
    const float length = end - begin;
    if (code == kCurveWrapClamp)
        return after ? end : begin;
    // The period is twice the range, and the distance from its middle folds the second half back.
    // With keys from 0 to 2, time 2.5 repeats to 2.5 within 4, lies 0.5 from 2, and gives 1.5.
    if (code == kCurveWrapBounce)
        return begin + (length - std::fabs(Repeat(time - begin, 2.0f * length) - length));
    // Any code other than clamp and bounce ends up repeating.
    return begin + Repeat(time - begin, length);
}

template <class T>
int AnimationCurveTpl<T>::FindFirstFrame(int frame, float sampleRate) const
{
    if (m_Curve.empty())
        return -1;
    const float t = float(frame) / sampleRate;
    const_iterator found = std::lower_bound(m_Curve.begin(), m_Curve.end(), t, KeyTimeLess());
    // The last key may lie just before the frame's exact time and still round to it: at rate 30 a
    // key at 0.99 s is 29.7, so it counts for frame 30.
    if (found == m_Curve.end())
        return frame <= RoundToFrame(sampleRate * m_Curve.back().time) ? GetKeyCount() - 1 : -1;
    const int i = int(found - m_Curve.begin());
    if (frame <= RoundToFrame(sampleRate * m_Curve[size_t(i)].time))
        return i;
    const int j = std::max(i - 1, 0);
    return frame <= RoundToFrame(sampleRate * m_Curve[size_t(j)].time) ? j : -1;
}

template <class T>
int AnimationCurveTpl<T>::FindLastFrame(int frame, float sampleRate) const
{
    if (m_Curve.empty())
        return -1;
    const float t = float(frame) / sampleRate;
    const_iterator found = std::lower_bound(m_Curve.begin(), m_Curve.end(), t, KeyTimeLess());
    if (found == m_Curve.end())
        return frame >= RoundToFrame(sampleRate * m_Curve.back().time) ? GetKeyCount() - 1 : -1;
    // The key found lies at or after the frame's time, so it is taken only if it rounds to this
    // frame or below; otherwise the key before it is tried. At rate 30 with keys at 0, 1 and 2 s,
    // frame 45 finds the key at frame 60, steps back and returns index 1. A frame before the first
    // key gets -1.
    const int i = int(found - m_Curve.begin());
    if (frame >= RoundToFrame(sampleRate * m_Curve[size_t(i)].time))
        return i;
    const int j = std::max(i - 1, 0);
    return frame >= RoundToFrame(sampleRate * m_Curve[size_t(j)].time) ? j : -1;
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhsIndex, float timeOffset) const
{
    // The curve must have a key after lhsIndex; FindIndex guarantees that from two keys up.
    const Keyframe& lhs = m_Curve[size_t(lhsIndex)];
    const Keyframe& rhs = m_Curve[size_t(lhsIndex) + 1];
    cache.index = lhsIndex;
    cache.time = timeOffset + lhs.time;
    cache.timeEnd = timeOffset + rhs.time;

    float dx = rhs.time - lhs.time;
    // Keeps the divisions below away from zero. Only the polynomial sees the widened length; the
    // cached end keeps the real one, so a segment of no length answers no later time from the
    // cache.
    if (!(dx >= kMinimumSegmentLength))
        dx = kMinimumSegmentLength;
    const T dy = rhs.value - lhs.value;
    const T m1 = lhs.outSlope * dx;
    const T m2 = rhs.inSlope * dx;
    const float length2 = dx * dx;
    // The Hermite blend rewritten in powers of seconds since the left key. From 0 to 8 in 2 s with
    // flat slopes, the cubic term is -16 / 8 = -2 and the quadratic 24 / 4 = 6, so one second in
    // gives 4 and two give 8.
    cache.coeff[0] = CurveValue<T>::Divide(m1 + m2 - dy - dy, length2 * dx);
    cache.coeff[1] = CurveValue<T>::Divide(dy * 3.0f - m1 * 2.0f - m2, length2);
    cache.coeff[2] = lhs.outSlope;
    cache.coeff[3] = lhs.value;
    // Has to come last, as it overwrites what infinite slopes did to the coefficients.
    SetupStepped(cache.coeff, lhs, rhs);
}

template <class T>
std::string FindNonFiniteKey(const AnimationCurveTpl<T>& curve)
{
    const bool stepMarker = AllowsStepMarker<T>();
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const KeyframeTpl<T>& key = curve.GetKey(i);
        const char* what = nullptr;
        if (!std::isfinite(key.time))
            what = "a time";
        // Stops at the first offence, so a bad time is reported ahead of values and slopes. Only
        // +infinity passes as a step; -infinity and NaN are refused in slopes as well.
        for (int k = 0; k < CurveValue<T>::kComponents && what == nullptr; ++k)
        {
            const float in = CurveValue<T>::Component(key.inSlope, k);
            const float out = CurveValue<T>::Component(key.outSlope, k);
            if (!std::isfinite(CurveValue<T>::Component(key.value, k)))
                what = "a value";
            else if (!std::isfinite(in) && !(stepMarker && in == kInfinity))
                what = "an in-slope";
            else if (!std::isfinite(out) && !(stepMarker && out == kInfinity))
                what = "an out-slope";
        }
        if (what != nullptr)
            return Format("key %d has %s that is not a finite number", i, what);
    }
    return std::string();
}

template <class T>
bool AreKeysSorted(const AnimationCurveTpl<T>& curve)
{
    for (int i = 1; i < curve.GetKeyCount(); ++i)
    {
        // A NaN time compares false and passes, so this check does not replace FindNonFiniteKey.
        if (curve.GetKey(i).time < curve.GetKey(i - 1).time)
            return false;
    }
    return true;
}

// The member definitions live in this source file and the header declares these instantiations
// extern, so a further value type needs its own line here besides a CurveValue specialisation.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
// The header only declares these two function templates, so other sources link against the
// instantiations listed here.
template std::string FindNonFiniteKey(const AnimationCurveTpl<float>&);
template std::string FindNonFiniteKey(const AnimationCurveTpl<Vector3f>&);
template std::string FindNonFiniteKey(const AnimationCurveTpl<Quaternionf>&);
template bool AreKeysSorted(const AnimationCurveTpl<float>&);
template bool AreKeysSorted(const AnimationCurveTpl<Vector3f>&);
template bool AreKeysSorted(const AnimationCurveTpl<Quaternionf>&);
