// Keyframe curves of the three value types: evaluation through the cache with its wrap modes,
// stepped tangents, keys at odd distances, key insertion, ranges and the frame searches.
#include "Runtime/Animation/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// The vector and rotation curves carry the float curve's numbers scaled per component, so every
// component must answer the float curve's result times its scale.
template <class T>
struct Scaled;
template <>
struct Scaled<float>
{
    static float Of(float v) { return v; }
    static float Scale(int) { return 1.0f; }
};
template <>
struct Scaled<Vector3f>
{
    static Vector3f Of(float v) { return Vector3f(v, -2.0f * v, 0.5f * v); }
    static float Scale(int k) { return k == 0 ? 1.0f : k == 1 ? -2.0f : 0.5f; }
};
template <>
struct Scaled<Quaternionf>
{
    static Quaternionf Of(float v) { return Quaternionf(v, 3.0f * v, -v, 0.25f * v); }
    static float Scale(int k) { return k == 0 ? 1.0f : k == 1 ? 3.0f : k == 2 ? -1.0f : 0.25f; }
};

template <class T>
KeyframeTpl<T> Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    return KeyframeTpl<T>(time, Scaled<T>::Of(value), Scaled<T>::Of(inSlope), Scaled<T>::Of(outSlope));
}

template <class T>
AnimationCurveTpl<T> Curve(std::initializer_list<KeyframeTpl<T>> keys)
{
    AnimationCurveTpl<T> curve;
    for (const KeyframeTpl<T>& key : keys)
        curve.AddKey(key);
    return curve;
}

template <class T>
void ExpectScaled(const T& actual, float expected, float tolerance, const char* what)
{
    for (int k = 0; k < CurveValue<T>::kComponents; ++k)
        EXPECT_NEAR(CurveValue<T>::Component(actual, k), expected * Scaled<T>::Scale(k), tolerance) << what << ", component " << k;
}

// A rising S from (0, 0) to (1, 1) with flat ends, and a straight rise with matching slopes.
template <class T>
AnimationCurveTpl<T> Smoothstep()
{
    return Curve<T>({Key<T>(0.0f, 0.0f), Key<T>(1.0f, 1.0f)});
}

float SmoothstepAt(float s)
{
    return 3.0f * s * s - 2.0f * s * s * s;
}

} // namespace

// The typed suite's fixture has external linkage, as its tests derive from it.
template <class T>
class CurveOfEveryKind : public testing::Test
{
};
typedef testing::Types<float, Vector3f, Quaternionf> CurveValueTypes;
TYPED_TEST_SUITE(CurveOfEveryKind, CurveValueTypes);

TYPED_TEST(CurveOfEveryKind, EvaluatesTheKeysAndTheSegmentsBetweenThem)
{
    typedef TypeParam T;
    AnimationCurveTpl<T> curve = Curve<T>({Key<T>(0.0f, 0.0f), Key<T>(1.0f, 1.0f), Key<T>(3.0f, -1.0f, 2.0f, 2.0f)});
    const struct
    {
        float time;
        float expected;
    } cases[] = {
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {3.0f, -1.0f},
        {0.5f, SmoothstepAt(0.5f)},
        {0.25f, SmoothstepAt(0.25f)},
        // Halfway along the two-second segment: half of each key and -1/8 of the arriving
        // tangent, 2 per second over 2 s.
        {2.0f, 0.5f * 1.0f + 0.5f * -1.0f + (0.125f - 0.25f) * 4.0f},
    };
    for (const auto& c : cases)
    {
        ExpectScaled(curve.Evaluate(c.time), c.expected, 1e-5f, "cached");
        ExpectScaled(curve.EvaluateWithoutCache(c.time), c.expected, 1e-5f, "without cache");
    }
    // Exactly the key values at the keys, by the cached path.
    AnimationCurveTpl<T> fresh = curve;
    EXPECT_TRUE(fresh.Evaluate(0.0f) == Scaled<T>::Of(0.0f));
    EXPECT_TRUE(fresh.Evaluate(3.0f) == Scaled<T>::Of(-1.0f));
}

TYPED_TEST(CurveOfEveryKind, ClampedEndsAnswerFromTheCacheOverOpenIntervals)
{
    typedef TypeParam T;
    AnimationCurveTpl<T> curve = Curve<T>({Key<T>(1.0f, 2.0f), Key<T>(2.0f, 5.0f)});
    // After the end: from the last key to +infinity.
    ExpectScaled(curve.Evaluate(2.001f), 5.0f, 0, "just after");
    EXPECT_EQ(curve.GetCache().time, 2.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, kInf);
    const typename AnimationCurveTpl<T>::Cache after = curve.GetCache();
    for (float later : {3.0f, 1000.0f, 1e30f})
    {
        ExpectScaled(curve.Evaluate(later), 5.0f, 0, "later");
        EXPECT_EQ(curve.GetCache().time, after.time);
        EXPECT_EQ(curve.GetCache().index, after.index);
    }
    // Before the start: back to 1000 s earlier than the time asked.
    ExpectScaled(curve.Evaluate(0.5f), 2.0f, 0, "before");
    EXPECT_EQ(curve.GetCache().time, 0.5f - 1000.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, 1.0f);
    ExpectScaled(curve.Evaluate(-900.0f), 2.0f, 0, "long before");
    EXPECT_EQ(curve.GetCache().time, 0.5f - 1000.0f);
    // Past those 1000 s the cache is built again.
    ExpectScaled(curve.Evaluate(-1000.0f), 2.0f, 0, "beyond");
    EXPECT_EQ(curve.GetCache().time, -2000.0f);
}

TYPED_TEST(CurveOfEveryKind, RepeatAndPingPongFoldTimesIntoTheKeys)
{
    typedef TypeParam T;
    AnimationCurveTpl<T> repeat = Smoothstep<T>();
    repeat.SetPreInfinity(kWrapRepeat);
    repeat.SetPostInfinity(kWrapRepeat);
    ExpectScaled(repeat.Evaluate(2.25f), SmoothstepAt(0.25f), 1e-5f, "2.25");
    // The wrapped segment, shifted into this repetition, already answers 2.3.
    const typename AnimationCurveTpl<T>::Cache cached = repeat.GetCache();
    EXPECT_LT(cached.time, 2.3f);
    EXPECT_GT(cached.timeEnd, 2.3f);
    ExpectScaled(repeat.Evaluate(2.3f), SmoothstepAt(0.3f), 1e-5f, "2.3");
    EXPECT_EQ(repeat.GetCache().time, cached.time);
    ExpectScaled(repeat.Evaluate(-0.75f), SmoothstepAt(0.25f), 1e-5f, "-0.75");
    EXPECT_EQ(repeat.GetPlayableRange().second, kInf);
    EXPECT_EQ(repeat.GetPlayableRange().first, -kInf);

    AnimationCurveTpl<T> pingPong = Smoothstep<T>();
    pingPong.SetPreInfinity(kWrapBounce);
    pingPong.SetPostInfinity(kWrapBounce);
    const struct
    {
        float time;
        float like;
    } cases[] = {{1.25f, 0.75f}, {2.25f, 0.25f}, {-0.25f, 0.25f}, {-1.5f, 0.5f}};
    for (const auto& c : cases)
    {
        // Ping-pong never builds the cache.
        const typename AnimationCurveTpl<T>::Cache before = pingPong.GetCache();
        ExpectScaled(pingPong.Evaluate(c.time), SmoothstepAt(c.like), 1e-5f, "ping-pong");
        EXPECT_EQ(pingPong.GetCache().time, before.time);
    }
}

TYPED_TEST(CurveOfEveryKind, KeysCloserThanATenThousandthOfASecondAreThatFarApartInTheCache)
{
    typedef TypeParam T;
    AnimationCurveTpl<T> curve = Curve<T>({Key<T>(0.0f, 0.0f), Key<T>(0.00005f, 1.0f)});
    // The polynomial of a 0.0001 s segment at 0.00004 s: s = 0.4, not the 0.8 of the true gap.
    ExpectScaled(curve.Evaluate(0.00004f), SmoothstepAt(0.4f), 1e-4f, "cached");
    ExpectScaled(curve.EvaluateWithoutCache(0.00004f), SmoothstepAt(0.8f), 1e-4f, "without cache");
}

TYPED_TEST(CurveOfEveryKind, OneKeyAnswersItsValueAndNoKeysAnswerZero)
{
    typedef TypeParam T;
    AnimationCurveTpl<T> one = Curve<T>({Key<T>(2.0f, 7.0f, 3.0f, 3.0f)});
    for (int mode : {kWrapRepeat, kWrapBounce, kWrapStopAtEnd})
    {
        one.SetPreInfinity(mode);
        one.SetPostInfinity(mode);
        for (float time : {-5.0f, 2.0f, 2.5f, 100.0f})
        {
            ExpectScaled(one.Evaluate(time), 7.0f, 0, "one key");
            ExpectScaled(one.EvaluateWithoutCache(time), 7.0f, 0, "one key without cache");
        }
    }
    AnimationCurveTpl<T> none;
    EXPECT_TRUE(none.Evaluate(1.0f) == CurveValue<T>::Empty());
    EXPECT_TRUE(none.EvaluateWithoutCache(1.0f) == CurveValue<T>::Empty());
    EXPECT_EQ(none.GetRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(none.GetPlayableRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(none.FindIndex(0.0f), -1);
    EXPECT_EQ(none.FindFirstFrame(0, 30.0f), -1);
}

TYPED_TEST(CurveOfEveryKind, AKeyAtATakenTimeIsRefusedAndTheCacheCleared)
{
    typedef TypeParam T;
    AnimationCurveTpl<T> curve = Curve<T>({Key<T>(0.0f, 0.0f), Key<T>(1.0f, 1.0f), Key<T>(2.0f, 0.0f)});
    EXPECT_EQ(curve.AddKey(Key<T>(1.5f, 4.0f)), 2);
    EXPECT_EQ(curve.AddKey(Key<T>(-1.0f, 4.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key<T>(9.0f, 4.0f)), 5);
    curve.Evaluate(0.5f);
    EXPECT_NE(curve.GetCache().time, kInf);
    EXPECT_EQ(curve.AddKey(Key<T>(1.0f, 9.0f)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 6);
    EXPECT_TRUE(curve.GetKey(2).value == Scaled<T>::Of(1.0f));
    EXPECT_EQ(curve.GetCache().time, kInf);
    EXPECT_EQ(curve.GetCache().index, 0);
}

// The public wrap modes map to the curve's codes and back, and a read-back never says "once".
TEST(AnimationCurve, WrapModesReadBackAsTheCurveKeepsThem)
{
    const struct
    {
        int set;
        int code;
        int readBack;
    } cases[] = {
        {kWrapStopAtEnd, kCurveWrapClamp, kWrapHoldLast},
        {kWrapInherit, kCurveWrapClamp, kWrapHoldLast},
        {kWrapHoldLast, kCurveWrapClamp, kWrapHoldLast},
        {kWrapRepeat, kCurveWrapRepeat, kWrapRepeat},
        {kWrapBounce, kCurveWrapBounce, kWrapBounce},
        {17, kCurveWrapClamp, kWrapHoldLast},
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve;
        curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
        curve.AddKey(KeyframeTpl<float>(1.0f, 2.0f));
        curve.Evaluate(0.5f);
        ASSERT_NE(curve.GetCache().time, kInf);
        curve.SetPreInfinity(c.set);
        curve.SetPostInfinity(c.set);
        EXPECT_EQ(curve.GetPreInfinityCode(), c.code) << c.set;
        EXPECT_EQ(curve.GetPostInfinityCode(), c.code) << c.set;
        EXPECT_EQ(curve.GetPreInfinity(), c.readBack) << c.set;
        EXPECT_EQ(curve.GetPostInfinity(), c.readBack) << c.set;
        EXPECT_EQ(curve.GetCache().time, kInf);
    }
    AnimationCurve fresh;
    EXPECT_EQ(fresh.GetPreInfinityCode(), kCurveWrapClamp);
    EXPECT_EQ(fresh.GetPostInfinityCode(), kCurveWrapClamp);
}

// +infinity is the step marker of float and vector curves, through every path of evaluation.
TEST(AnimationCurve, StepMarkersHoldOneKeysValueOverTheWholeSegment)
{
    struct Case
    {
        const char* what;
        float outSlope0;
        float inSlope1;
        int wrap;
        float time;
        float expected;
    } cases[] = {
        {"out-slope of key 0", kInf, 0.0f, kWrapStopAtEnd, 0.5f, 10.0f},
        {"in-slope of key 1", 0.0f, kInf, kWrapStopAtEnd, 0.5f, 2.0f},
        {"near key 0", kInf, 0.0f, kWrapStopAtEnd, 0.001f, 10.0f},
        {"through ping-pong", kInf, 0.0f, kWrapBounce, 1.7f, 10.0f},
        {"in-slope through ping-pong", 0.0f, kInf, kWrapBounce, -0.5f, 2.0f},
        {"through repeat", kInf, 0.0f, kWrapRepeat, 5.5f, 10.0f},
        // The clamped ends hold the end keys whatever the steps.
        {"clamped after", kInf, 0.0f, kWrapStopAtEnd, 4.0f, 10.0f},
        {"clamped before", 0.0f, kInf, kWrapStopAtEnd, -4.0f, 2.0f},
        // -infinity is no step: the segment is no constant.
        {"minus infinity", -kInf, 0.0f, kWrapStopAtEnd, 0.5f, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationCurve curve;
        curve.AddKey(KeyframeTpl<float>(0.0f, 2.0f, 0.0f, c.outSlope0));
        curve.AddKey(KeyframeTpl<float>(1.0f, 10.0f, c.inSlope1, 0.0f));
        curve.SetPreInfinity(c.wrap);
        curve.SetPostInfinity(c.wrap);
        const float cached = curve.Evaluate(c.time);
        const float plain = curve.EvaluateWithoutCache(c.time);
        if (std::isnan(c.expected))
        {
            EXPECT_FALSE(cached == 10.0f || cached == 2.0f) << cached;
            EXPECT_FALSE(plain == 10.0f || plain == 2.0f) << plain;
        }
        else
        {
            EXPECT_EQ(cached, c.expected);
            EXPECT_EQ(plain, c.expected);
        }
    }

    // Per component for vectors: only the marked component steps.
    AnimationCurveVec3 vector;
    vector.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(kInf, 0, 0)));
    vector.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(4, 4, 4), Vector3f(0, 0, kInf), Vector3f(0, 0, 0)));
    for (const Vector3f& value : {vector.Evaluate(0.5f), vector.EvaluateWithoutCache(0.5f)})
    {
        EXPECT_EQ(value.x, 4.0f);
        EXPECT_FLOAT_EQ(value.y, 2.0f);
        EXPECT_EQ(value.z, 0.0f);
    }
}

TEST(AnimationCurve, RotationsAreBlendedComponentWiseAndNotNormalized)
{
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf::identity()));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0.0f, 1.0f, 0.0f, 0.0f)));
    for (const Quaternionf& half : {curve.Evaluate(0.5f), curve.EvaluateWithoutCache(0.5f)})
    {
        EXPECT_FLOAT_EQ(half.y, 0.5f);
        EXPECT_FLOAT_EQ(half.w, 0.5f);
        EXPECT_NEAR(Magnitude(half), std::sqrt(0.5f), 1e-6f);
    }
    // No keys: the identity.
    EXPECT_TRUE(AnimationCurveQuat().Evaluate(3.0f) == Quaternionf::identity());
}

TEST(AnimationCurve, RangesAndTheSegmentSearch)
{
    AnimationCurve curve;
    for (float t : {0.5f, 1.0f, 2.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f})
        curve.AddKey(KeyframeTpl<float>(t, t));
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.5f, 8.0f));
    EXPECT_EQ(curve.GetPlayableRange(), std::make_pair(0.5f, 8.0f));
    curve.SetPostInfinity(kWrapBounce);
    EXPECT_EQ(curve.GetPlayableRange(), std::make_pair(0.5f, kInf));

    // Without a cache: strictly inside the keys only.
    const struct
    {
        float time;
        int plain;
    } plain[] = {{0.5f, -1}, {0.4f, -1}, {8.0f, -1}, {9.0f, -1}, {0.6f, 0}, {1.0f, 0}, {1.5f, 1}, {7.99f, 6}};
    for (const auto& c : plain)
        EXPECT_EQ(curve.FindIndex(c.time), c.plain) << c.time;

    // With a hint: a few segments either way, else the whole curve; always a segment.
    AnimationCurve::Cache hint;
    const struct
    {
        int hint;
        float time;
        int index;
    } hinted[] = {{2, 4.5f, 3}, {2, 5.5f, 4}, {2, 7.5f, 6}, {5, 1.5f, 1}, {5, 5.5f, 4}, {-1, 0.0f, 0}, {-1, 100.0f, 6},
        {0, 3.0f, 2}, {7, 7.5f, 6}, {40, 1.5f, 1}};
    for (const auto& c : hinted)
    {
        hint.index = c.hint;
        EXPECT_EQ(curve.FindIndex(hint, c.time), c.index) << c.hint << " " << c.time;
    }
}

// Frames round halves away from zero; the searches look at the key at or after the frame's time
// and the one before it.
TEST(AnimationCurve, FrameSearchesRoundKeyTimesToTheirFrames)
{
    AnimationCurve curve;
    for (float t : {-0.05f, 0.0f, 1.0f / 60.0f, 0.5f, 1.0f})
        curve.AddKey(KeyframeTpl<float>(t, 0.0f));
    const float rate = 30.0f;
    const struct
    {
        int frame;
        int first;
        int last;
    } cases[] = {
        // -0.05 s is frame -1.5, which rounds to -2.
        {-2, 0, 0},
        {-1, 1, 0},
        {0, 1, 1},
        // 1/60 s is frame 0.5, which rounds to 1.
        {1, 3, 2},
        {2, 3, 2},
        {15, 3, 3},
        {16, 4, 3},
        {30, 4, 4},
        {31, -1, 4},
        {-3, 0, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(curve.FindFirstFrame(c.frame, rate), c.first) << c.frame;
        EXPECT_EQ(curve.FindLastFrame(c.frame, rate), c.last) << c.frame;
    }
}

// Two keys at one time make a jump; a segment of no length never divides by its length.
TEST(AnimationCurve, KeysSharingATimeEvaluateToNumbers)
{
    AnimationCurve jump;
    const KeyframeTpl<float> keys[] = {KeyframeTpl<float>(0.0f, 0.0f), KeyframeTpl<float>(0.0f, 5.0f), KeyframeTpl<float>(1.0f, 5.0f)};
    jump.Assign(keys, keys + 3);
    EXPECT_EQ(jump.EvaluateWithoutCache(0.0f), 0.0f);
    EXPECT_EQ(jump.Evaluate(0.0f), 0.0f);
    EXPECT_EQ(jump.Evaluate(0.5f), 5.0f);

    // The whole range has no length: repeat and ping-pong fold every time onto it.
    AnimationCurve still;
    const KeyframeTpl<float> pair[] = {KeyframeTpl<float>(1.0f, 3.0f), KeyframeTpl<float>(1.0f, 3.0f)};
    still.Assign(pair, pair + 2);
    for (int mode : {kWrapRepeat, kWrapBounce})
    {
        still.SetPreInfinity(mode);
        still.SetPostInfinity(mode);
        for (float time : {-7.0f, 0.5f, 4.0f, 1e30f})
        {
            EXPECT_EQ(still.Evaluate(time), 3.0f) << mode << " " << time;
            EXPECT_EQ(still.EvaluateWithoutCache(time), 3.0f) << mode << " " << time;
        }
    }
}

// Times so far past the keys that their repetition counts fit no integer still wrap to a key time.
TEST(AnimationCurve, FarTimesWrapWithoutLeavingTheRange)
{
    AnimationCurve curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    curve.AddKey(KeyframeTpl<float>(1e-6f, 2.0f));
    curve.SetPostInfinity(kWrapRepeat);
    curve.SetPreInfinity(kWrapBounce);
    for (float time : {1e20f, 3e38f, -1e20f, -3e38f})
    {
        const float wrapped = curve.WrapTime(time);
        EXPECT_GE(wrapped, 0.0f) << time;
        EXPECT_LE(wrapped, 1e-6f) << time;
        const float value = curve.Evaluate(time);
        EXPECT_GE(value, 1.0f) << time;
        EXPECT_LE(value, 2.0f) << time;
    }
}

// Times beyond the keys fold by each end's own mode (held at a clamped end, repeated, or played
// back and forth), and the evaluation without the cache, which folds through WrapTime, answers
// what the cached one does.
TEST(AnimationCurve, TimesBeyondTheKeysFoldByEachEndsModeWithAndWithoutTheCache)
{
    const struct
    {
        int pre, post;
        float time;
        float wrapped;
    } cases[] = {
        {kWrapStopAtEnd, kWrapStopAtEnd, 3.5f, 3.0f},
        {kWrapStopAtEnd, kWrapStopAtEnd, -4.0f, 1.0f},
        {kWrapHoldLast, kWrapRepeat, 0.25f, 1.0f},
        {kWrapRepeat, kWrapHoldLast, 7.0f, 3.0f},
        {kWrapRepeat, kWrapRepeat, 3.5f, 1.5f},
        {kWrapRepeat, kWrapRepeat, 0.5f, 2.5f},
        {kWrapBounce, kWrapBounce, 3.5f, 2.5f},
        {kWrapBounce, kWrapBounce, 0.25f, 1.75f},
        {kWrapBounce, kWrapStopAtEnd, 5.5f, 3.0f},
        {kWrapStopAtEnd, kWrapBounce, 5.5f, 1.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pre << "/" << c.post << " at " << c.time);
        AnimationCurve curve;
        curve.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
        curve.AddKey(KeyframeTpl<float>(2.0f, 4.0f, 1.0f, -1.0f));
        curve.AddKey(KeyframeTpl<float>(3.0f, 2.0f));
        curve.SetPreInfinity(c.pre);
        curve.SetPostInfinity(c.post);
        EXPECT_FLOAT_EQ(curve.WrapTime(c.time), c.wrapped);
        const float folded = curve.EvaluateWithoutCache(c.wrapped);
        EXPECT_NEAR(curve.EvaluateWithoutCache(c.time), folded, 1e-5f);
        EXPECT_NEAR(curve.Evaluate(c.time), folded, 1e-5f);
    }
}

TEST(AnimationCurve, RemovingAssigningAndSortingKeys)
{
    AnimationCurve curve;
    const KeyframeTpl<float> unsorted[] = {KeyframeTpl<float>(2.0f, 20.0f), KeyframeTpl<float>(0.0f, 0.0f),
        KeyframeTpl<float>(1.0f, 10.0f), KeyframeTpl<float>(1.0f, 11.0f)};
    curve.Assign(unsorted, unsorted + 4);
    // As given.
    EXPECT_EQ(curve.GetKey(0).time, 2.0f);
    EXPECT_FALSE(AreKeysSorted(curve));
    curve.Evaluate(0.5f);
    curve.Sort();
    EXPECT_EQ(curve.GetCache().time, kInf);
    ASSERT_TRUE(AreKeysSorted(curve));
    const float values[] = {0.0f, 10.0f, 11.0f, 20.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.GetKey(i).value, values[i]);
    curve.Evaluate(0.5f);
    curve.RemoveKeys(curve.GetKeys().begin() + 1, curve.GetKeys().begin() + 3);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetCache().time, kInf);
    EXPECT_EQ(curve.GetKey(1).value, 20.0f);
}

TEST(AnimationCurve, KeysThatAreNoNumbersAreFoundButTheStepMarkerIsNot)
{
    const struct
    {
        KeyframeTpl<float> key;
        const char* problem;
    } floats[] = {
        {KeyframeTpl<float>(0.0f, 1.0f, kInf, kInf), ""},
        {KeyframeTpl<float>(std::nanf(""), 1.0f), "key 1 has a time that is not a finite number"},
        {KeyframeTpl<float>(kInf, 1.0f), "key 1 has a time that is not a finite number"},
        {KeyframeTpl<float>(0.0f, -kInf), "key 1 has a value that is not a finite number"},
        {KeyframeTpl<float>(0.0f, 1.0f, -kInf, 0.0f), "key 1 has an in-slope that is not a finite number"},
        {KeyframeTpl<float>(0.0f, 1.0f, 0.0f, std::nanf("")), "key 1 has an out-slope that is not a finite number"},
    };
    for (const auto& c : floats)
    {
        AnimationCurve curve;
        const KeyframeTpl<float> keys[] = {KeyframeTpl<float>(-1.0f, 0.0f), c.key};
        curve.Assign(keys, keys + 2);
        EXPECT_EQ(FindNonFiniteKey(curve), c.problem);
    }
    // Rotations have no steps: +infinity is no number there either.
    AnimationCurveQuat rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf::identity(), Quaternionf(0, kInf, 0, 0), Quaternionf()));
    EXPECT_EQ(FindNonFiniteKey(rotation), "key 0 has an in-slope that is not a finite number");
    AnimationCurveVec3 vector;
    vector.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(), Vector3f(0, kInf, 0), Vector3f(kInf, 0, 0)));
    EXPECT_EQ(FindNonFiniteKey(vector), "");
}
