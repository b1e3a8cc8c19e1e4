#pragma once
// Keyframe curves of floats, vectors and rotations: the value store of all animation data. A
// curve keeps its keys in time order, answers times outside its keys by its wrap modes and keeps
// the segment it last evaluated as a cubic polynomial, so that sampling at slowly advancing times
// costs one comparison pair and one polynomial. Evaluation writes that cache: a curve is
// evaluated and edited by one thread at a time.
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

// The wrap modes of states, components, curves and scripts.
enum WrapMode
{
    // Time runs on past the range; a state stops at the end of the playable range.
    kWrapInherit = 0,
    kWrapStopAtEnd = 1,
    kWrapRepeat = 2,
    kWrapBounce = 4,
    kWrapHoldLast = 8,
};

// What a curve does outside its keys, as curves keep and store it.
enum CurveWrapCode
{
    kCurveWrapBounce = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// The curve code of a public wrap mode and back: repeat and ping-pong keep their meaning, every
// other mode clamps, and a clamping curve reads back as hold-last.
int ToInternalInfinity(int wrapMode);
int FromInternalInfinity(int code);

// t - floor(t / length) * length, in [0, length) up to rounding; 0 for a range of no length.
float Repeat(float t, float length);

// The per-component view of the three value types.
template <class T>
struct CurveValue;

template <>
struct CurveValue<float>
{
    static const int kComponents = 1;
    static float& Component(float& value, int) { return value; }
    static float Component(const float& value, int) { return value; }
    static float Zero() { return 0.0f; }
    // What a curve without keys answers.
    static float Empty() { return 0.0f; }
    static float Divide(float value, float divisor) { return value / divisor; }
};

template <>
struct CurveValue<Vector3f>
{
    static const int kComponents = 3;
    static float& Component(Vector3f& value, int i) { return value[i]; }
    static float Component(const Vector3f& value, int i) { return value[i]; }
    static Vector3f Zero() { return Vector3f::zero; }
    static Vector3f Empty() { return Vector3f::zero; }
    static Vector3f Divide(const Vector3f& value, float divisor) { return value / divisor; }
};

template <>
struct CurveValue<Quaternionf>
{
    static const int kComponents = 4;
    static float& Component(Quaternionf& value, int i) { return value[i]; }
    static float Component(const Quaternionf& value, int i) { return value[i]; }
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
    static Quaternionf Empty() { return Quaternionf::identity(); }
    static Quaternionf Divide(const Quaternionf& value, float divisor)
    {
        return Quaternionf(value.x / divisor, value.y / divisor, value.z / divisor, value.w / divisor);
    }
};

// One key: time, value and the slopes (value per second) arriving and leaving. A slope of exactly
// +infinity makes the segment on that side stepped (float and vector curves).
template <class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0f), value(CurveValue<T>::Zero()), inSlope(CurveValue<T>::Zero()), outSlope(CurveValue<T>::Zero()) {}
    KeyframeTpl(float t, const T& v) : time(t), value(v), inSlope(CurveValue<T>::Zero()), outSlope(CurveValue<T>::Zero()) {}
    KeyframeTpl(float t, const T& v, const T& in, const T& out) : time(t), value(v), inSlope(in), outSlope(out) {}

    // Keys order by time alone.
    bool operator<(const KeyframeTpl& other) const { return time < other.time; }

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

// Keys are stored as they lie in memory: 4, 10 or 13 floats.
template <class T>
class SerializeTraits<KeyframeTpl<T>> : public SerializeTraitsBase<KeyframeTpl<T>>
{
public:
    static const char* GetTypeString(void*) { return "Keyframe"; }
    static bool AllowTransferOptimization() { return true; }
    // An infinite slope is a step.
    static bool KeepsNonFiniteNumbers() { return true; }
    static bool MightContainPPtr() { return false; }
    template <class TransferFunction>
    static void Transfer(KeyframeTpl<T>& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

static_assert(sizeof(KeyframeTpl<float>) == 4 * sizeof(float), "a float key is four floats");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 10 * sizeof(float), "a vector key is ten floats");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 13 * sizeof(float), "a rotation key is thirteen floats");

// One segment of a curve as a polynomial in seconds since `time`, answering times strictly
// between `time` and `timeEnd`; `index` is the segment's left key and the next search's start
// (-1: no hint). A `time` of +infinity means empty.
template <class T>
struct AnimationCurveCacheTpl
{
    int index;
    float time;
    float timeEnd;
    // Cubic, quadratic, linear and constant coefficient.
    T coeff[4];

    AnimationCurveCacheTpl() : index(0), time(std::numeric_limits<float>::infinity()), timeEnd(0.0f)
    {
        for (T& c : coeff)
            c = CurveValue<T>::Zero();
    }
};

template <class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef std::vector<Keyframe, Allocator<Keyframe, AllocId::Animation>> KeyframeContainer;
    typedef typename KeyframeContainer::iterator iterator;
    typedef typename KeyframeContainer::const_iterator const_iterator;

    typedef AnimationCurveCacheTpl<T> Cache;

    AnimationCurveTpl() : m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp) {}

    // The value at the time; builds the cache. A curve without keys answers zero (the identity
    // for rotations), one with a single key that key's value.
    inline T Evaluate(float time) const;
    // The value through WrapTime without building the cache (its index still serves as a hint).
    T EvaluateWithoutCache(float time) const;

    // Inserts the key at its place in time and returns its index; -1, inserting nothing, when a
    // key has exactly that time. Clears the cache either way.
    int AddKey(const Keyframe& key);
    void RemoveKeys(iterator first, iterator last);
    // Replaces the keys by these, in the order given.
    void Assign(const Keyframe* first, const Keyframe* last);
    // Sorts the keys by time, keys of equal time keeping their order.
    void Sort();
    void InvalidateCache();

    // Public wrap modes (WrapMode); they are kept as curve codes.
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const { return FromInternalInfinity(m_PreInfinity); }
    int GetPostInfinity() const { return FromInternalInfinity(m_PostInfinity); }
    // The curve codes themselves, as stored.
    int GetPreInfinityCode() const { return m_PreInfinity; }
    int GetPostInfinityCode() const { return m_PostInfinity; }

    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;
    // The range that ends where the curve does not clamp: an end that wraps is infinite.
    std::pair<float, float> GetPlayableRange() const;

    // The segment strictly containing the time, -1 at or outside the key range.
    int FindIndex(float time) const;
    // The segment of the time searched from the cache's hint, within [0, key count - 2].
    int FindIndex(const Cache& cache, float time) const;
    // A time outside the keys brought into their range by the wrap codes.
    float WrapTime(float time) const;
    // The key nearest a frame of the rate, from the right (first) or the left (last); -1 when none.
    int FindFirstFrame(int frame, float sampleRate) const;
    int FindLastFrame(int frame, float sampleRate) const;
    // Fills the cache with segment lhs shifted by timeOffset seconds.
    void CalculateCacheData(Cache& cache, int lhs, float timeOffset) const;

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[size_t(index)]; }
    // Writable keys for the editing operations; whoever changes one clears the cache.
    Keyframe& GetKey(int index) { return m_Curve[size_t(index)]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    KeyframeContainer& GetKeys() { return m_Curve; }
    bool IsEmpty() const { return m_Curve.empty(); }
    const Cache& GetCache() const { return m_Cache; }

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Evaluate past the cache. Kept cold and out of line, so that a loop sampling many curves
    // keeps its values in registers on the cached path instead of spilling them for this call.
    __attribute__((cold, noinline)) T EvaluateUncached(float time) const;

    mutable Cache m_Cache;
    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
};

// Curves hold no object references.
template <class T>
class SerializeTraits<AnimationCurveTpl<T>> : public SerializeTraitsBase<AnimationCurveTpl<T>>
{
public:
    static const char* GetTypeString(void*) { return "AnimationCurve"; }
    static bool MightContainPPtr() { return false; }
    template <class TransferFunction>
    static void Transfer(AnimationCurveTpl<T>& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// The cubic Hermite blend of p0 and p1 with tangents m0 and m1 at s in [0, 1], per component.
template <class T>
T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return p0 * (2.0f * s3 - 3.0f * s2 + 1.0f) + m0 * (s3 - 2.0f * s2 + s) + m1 * (s3 - s2) + p1 * (3.0f * s2 - 2.0f * s3);
}

// The cached polynomial at the time.
template <class T>
inline T EvaluateCache(const AnimationCurveCacheTpl<T>& cache, float time)
{
    const float u = time - cache.time;
    return cache.coeff[3] + (cache.coeff[2] + (cache.coeff[1] + cache.coeff[0] * u) * u) * u;
}

// The common case is the cached segment: one comparison pair and the polynomial.
template <class T>
inline T AnimationCurveTpl<T>::Evaluate(float time) const
{
    if (m_Cache.time < time && time < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, time);
    return EvaluateUncached(time);
}

// What a stored curve must be before anything evaluates it: every time, value and slope a
// finite number, but for the step marker +infinity in the slopes of float and vector curves.
// Empty when it is; else the first offence, naming the key.
template <class T>
std::string FindNonFiniteKey(const AnimationCurveTpl<T>& curve);
// Whether the keys are in time order (equal times may follow each other).
template <class T>
bool AreKeysSorted(const AnimationCurveTpl<T>& curve);

template <class T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.TransferWithTypeString(m_Curve, "m_Curve", "set", kHideInEditorMask);
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHideInEditorMask);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHideInEditorMask);
    // Keys come in file order; whoever reads them from outside checks them (FindNonFiniteKey,
    // AreKeysSorted) before evaluating.
    if (transfer.IsReading())
        InvalidateCache();
}

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
