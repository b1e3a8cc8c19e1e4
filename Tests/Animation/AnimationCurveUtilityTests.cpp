// The operations that build and reshape curves: tangents, in-between keys, moving keys, cutting
// and looping, rotation continuity and combining component curves.
#include "Runtime/Animation/AnimationCurveUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
typedef KeyframeTpl<float> FloatKey;

AnimationCurve MakeFloatCurve(std::initializer_list<FloatKey> keys)
{
    AnimationCurve curve;
    for (const FloatKey& key : keys)
        curve.AddKey(key);
    return curve;
}

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (const FloatKey& key : curve.GetKeys())
        times.push_back(key.time);
    return times;
}
} // namespace

TEST(CurveEditing, SafeDeltaDivideIsZeroForTimeDifferencesOfATenThousandthOfAMillisecond)
{
    const struct
    {
        float dx;
        float expected;
    } cases[] = {{0.0f, 0.0f}, {0.00001f, 0.0f}, {-0.00001f, 0.0f}, {0.000011f, 2.0f / 0.000011f}, {-0.5f, -4.0f}, {2.0f, 1.0f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(SafeDeltaDivide(2.0f, c.dx), c.expected) << c.dx;
        const Vector3f vector = SafeDeltaDivide(Vector3f(2, 2, 2), c.dx);
        EXPECT_FLOAT_EQ(vector.z, c.expected) << c.dx;
        const Quaternionf rotation = SafeDeltaDivide(Quaternionf(2, 2, 2, 2), c.dx);
        EXPECT_FLOAT_EQ(rotation.w, c.expected) << c.dx;
    }
}

TEST(CurveEditing, SmoothTangentsWeighTheTwoSidesByTheBias)
{
    // Left of key 1 rises 2 per second, right of it falls 1 per second.
    const AnimationCurve base = MakeFloatCurve({FloatKey(0, 0), FloatKey(1, 2), FloatKey(3, 0)});
    const struct
    {
        int key;
        float bias;
        float slope;
    } cases[] = {{1, 0.0f, 0.5f}, {1, 1.0f, 2.0f}, {1, -1.0f, -1.0f}, {1, 0.5f, 1.25f}, {0, 0.0f, 2.0f}, {2, 0.0f, -1.0f}};
    for (const auto& c : cases)
    {
        AnimationCurve curve = base;
        curve.Evaluate(0.5f);
        RecalculateSplineSlope(curve, c.key, c.bias);
        EXPECT_FLOAT_EQ(curve.GetKey(c.key).inSlope, c.slope) << c.key << " " << c.bias;
        EXPECT_FLOAT_EQ(curve.GetKey(c.key).outSlope, c.slope) << c.key << " " << c.bias;
        EXPECT_EQ(curve.GetCache().time, std::numeric_limits<float>::infinity());
    }

    // A neighbour no more than 0.00001 s away counts as flat on its side.
    AnimationCurve close = MakeFloatCurve({FloatKey(0, 0), FloatKey(1, 2), FloatKey(1.000005f, 9)});
    RecalculateSplineSlope(close, 1, 0.0f);
    EXPECT_FLOAT_EQ(close.GetKey(1).inSlope, 1.0f);

    // End keys on a segment of no length are flat instead of dividing by zero.
    AnimationCurve jump;
    const FloatKey keys[] = {FloatKey(1, 0), FloatKey(1, 5), FloatKey(2, 5), FloatKey(2, 7)};
    jump.Assign(keys, keys + 4);
    RecalculateSplineSlope(jump, 0, 0.0f);
    RecalculateSplineSlope(jump, 3, 0.0f);
    EXPECT_EQ(jump.GetKey(0).outSlope, 0.0f);
    EXPECT_EQ(jump.GetKey(3).inSlope, 0.0f);

    // Fewer than two keys: nothing to smooth.
    AnimationCurve one = MakeFloatCurve({FloatKey(0, 1, 3, 3)});
    RecalculateSplineSlope(one, 0, 0.0f);
    EXPECT_EQ(one.GetKey(0).outSlope, 3.0f);
}

TEST(CurveEditing, LoopTangentsTakeTheKeyBeforeTheLastAsTheFirstKeysNeighbour)
{
    // A loop closed by a last key equal to the first.
    AnimationCurve curve = MakeFloatCurve({FloatKey(0, 0), FloatKey(1, 4), FloatKey(2, 2), FloatKey(3, 0)});
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    // Left: (0 - 2) / (0 - 2) = 1; right: (4 - 0) / 1 = 4; averaged.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 2.5f);
    RecalculateSplineSlopeLoop(curve, 3, 0.0f);
    // Left: (0 - 2) / 1 = -2; right from key 1: (4 - 0) / (1 - 3) = -2.
    EXPECT_FLOAT_EQ(curve.GetKey(3).inSlope, -2.0f);
}

TEST(CurveEditing, AddingAKeyWithSmoothTangentsSmoothsItsNeighbours)
{
    AnimationCurve empty;
    EXPECT_EQ(AddKeySmoothTangents(empty, 2.0f, 5.0f), 0);
    ASSERT_EQ(empty.GetKeyCount(), 1);
    EXPECT_EQ(empty.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(empty.GetKey(0).outSlope, 0.0f);

    AnimationCurve curve = MakeFloatCurve({FloatKey(0, 0, 9, 9), FloatKey(2, 2, 9, 9)});
    EXPECT_EQ(AddKeySmoothTangents(curve, 1.0f, 3.0f), 1);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 3.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -1.0f);
    EXPECT_EQ(AddKeySmoothTangents(curve, 1.0f, 7.0f), -1);
    EXPECT_EQ(curve.GetKey(1).value, 3.0f);
}

TEST(CurveEditing, AMovedKeyTooCloseToAnotherKeepsItsOldTime)
{
    const struct
    {
        int index;
        float time;
        int newIndex;
        float storedTime;
    } cases[] = {
        {1, 2.5f, 2, 2.5f},
        {1, 2.000005f, 1, 1.0f},
        {1, 3.000009f, 1, 1.0f},
        {0, 0.999995f, 0, 0.0f},
        // Exactly onto another key's time: kept where it was.
        {2, 0.0f, 2, 2.0f},
        {3, -5.0f, 0, -5.0f},
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve = MakeFloatCurve({FloatKey(0, 0), FloatKey(1, 1), FloatKey(2, 2), FloatKey(3, 3)});
        const int index = MoveCurveKey(curve, c.index, FloatKey(c.time, 42.0f));
        EXPECT_EQ(index, c.newIndex) << c.index << " to " << c.time;
        ASSERT_GE(index, 0);
        EXPECT_EQ(curve.GetKey(index).time, c.storedTime) << c.index << " to " << c.time;
        EXPECT_EQ(curve.GetKey(index).value, 42.0f);
        EXPECT_EQ(curve.GetKeyCount(), 4);
    }
    // A key alone has no other key to come near.
    AnimationCurve alone = MakeFloatCurve({FloatKey(0, 0)});
    EXPECT_EQ(MoveCurveKey(alone, 0, FloatKey(7.0f, 1.0f)), 0);
    EXPECT_EQ(alone.GetKey(0).time, 7.0f);
}

TEST(CurveEditing, InBetweenKeysFollowTheSegmentAndHoldTheEndsOutsideIt)
{
    const FloatKey lhs(0.0f, 0.0f, 0.0f, 0.0f);
    const FloatKey rhs(2.0f, 2.0f, 0.0f, 0.0f);
    const FloatKey half = CalculateInbetweenKey(lhs, rhs, 1.0f);
    EXPECT_FLOAT_EQ(half.value, 1.0f);
    // The S is steepest at its middle: 1.5 times its average rise of 1 per second.
    EXPECT_FLOAT_EQ(half.inSlope, 1.5f);
    EXPECT_FLOAT_EQ(half.outSlope, 1.5f);
    const FloatKey before = CalculateInbetweenKey(lhs, rhs, -1.0f);
    EXPECT_EQ(before.time, -1.0f);
    EXPECT_EQ(before.value, 0.0f);
    EXPECT_EQ(before.outSlope, 0.0f);
    const FloatKey after = CalculateInbetweenKey(FloatKey(0, 0, 3, 3), FloatKey(2, 2, 3, 3), 2.1f);
    EXPECT_EQ(after.value, 2.0f);
    EXPECT_EQ(after.inSlope, 0.0f);

    // A segment no longer than 1.7453293e-07 s: the slope is the fixed steep one.
    for (float dx : {1.7453293e-07f, 1e-7f})
    {
        const Vector3f steep = CalculateInbetweenKey(KeyframeTpl<Vector3f>(0.0f, Vector3f()),
            KeyframeTpl<Vector3f>(dx, Vector3f(1, 1, 1)), dx * 0.5f).outSlope;
        EXPECT_EQ(steep, Vector3f(5729578.0f, 5729578.0f, 5729578.0f)) << dx;
    }
    // A segment of no length: the left key, flat, where its length would divide.
    const FloatKey none = CalculateInbetweenKey(FloatKey(1, 3, 8, 8), FloatKey(1, 5, 8, 8), 1.0f);
    EXPECT_EQ(none.value, 3.0f);
    EXPECT_EQ(none.inSlope, 0.0f);
    EXPECT_EQ(none.outSlope, 0.0f);
}

TEST(CurveEditing, CuttingAtFramesReproducesTheCurveBetweenThemFromTimeZero)
{
    const AnimationCurve base = MakeFloatCurve({FloatKey(0, 0), FloatKey(1, 10, 4, 4), FloatKey(2, 0)});
    AnimationCurve curve = base;
    curve.SetPostInfinity(kWrapRepeat);
    ClipAnimationCurve(curve, 15, 45, 30.0f);
    EXPECT_EQ(Times(curve), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // The middle key is the old one, unchanged but for its time; the ends are in-between keys.
    EXPECT_EQ(curve.GetKey(1).value, 10.0f);
    EXPECT_EQ(curve.GetKey(1).outSlope, 4.0f);
    EXPECT_NEAR(curve.GetKey(0).value, base.EvaluateWithoutCache(0.5f), 1e-5f);
    EXPECT_NEAR(curve.GetKey(2).value, base.EvaluateWithoutCache(1.5f), 1e-5f);
    for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.95f})
        EXPECT_NEAR(curve.Evaluate(t), base.Evaluate(t + 0.5f), 1e-4f) << t;
    EXPECT_EQ(curve.GetPostInfinity(), kWrapRepeat);

    // Cuts on key frames take the keys themselves.
    AnimationCurve onKeys = base;
    ClipAnimationCurve(onKeys, 30, 60, 30.0f);
    EXPECT_EQ(Times(onKeys), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(onKeys.GetKey(0).value, 10.0f);

    // Frames outside the keys are brought onto them.
    AnimationCurve wide = base;
    ClipAnimationCurve(wide, -100, 1000, 30.0f);
    EXPECT_EQ(Times(wide), (std::vector<float>{0.0f, 1.0f, 2.0f}));

    const struct
    {
        const char* what;
        int start;
        int end;
    } emptied[] = {{"both past the last key", 70, 90}, {"both before the first", -20, -10}, {"one frame", 30, 30}};
    for (const auto& c : emptied)
    {
        AnimationCurve cut = base;
        ClipAnimationCurve(cut, c.start, c.end, 30.0f);
        EXPECT_EQ(cut.GetKeyCount(), 0) << c.what;
    }
    AnimationCurve one = MakeFloatCurve({FloatKey(0.5f, 1)});
    ClipAnimationCurve(one, 0, 100, 30.0f);
    EXPECT_EQ(one.GetKeyCount(), 0);
}

TEST(CurveEditing, ALoopingFrameCopiesTheFirstKeyAndSmoothsBothEnds)
{
    AnimationCurve curve = MakeFloatCurve({FloatKey(0, 1, 5, 5), FloatKey(1, 3), FloatKey(2, 2)});
    AddLoopingFrame(curve, 90, 30.0f);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(3).time, 3.0f);
    EXPECT_EQ(curve.GetKey(3).value, 1.0f);
    // FloatKey 0 between the key before the last (2 at 2 s) and key 1: ((1 - 2) / -2 + 2) / 2.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 1.25f);
    // The last key between key 2 and key 1: ((1 - 2) / 1 + (3 - 1) / (1 - 3)) / 2.
    EXPECT_FLOAT_EQ(curve.GetKey(3).inSlope, -1.0f);

    // A taken frame adds nothing but still smooths the ends; a lone key is left alone.
    AnimationCurve taken = MakeFloatCurve({FloatKey(0, 1), FloatKey(1, 3), FloatKey(3, 2)});
    AddLoopingFrame(taken, 90, 30.0f);
    EXPECT_EQ(taken.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(taken.GetKey(2).inSlope, -0.5f);
    AnimationCurve lone = MakeFloatCurve({FloatKey(0, 1)});
    AddLoopingFrame(lone, 90, 30.0f);
    EXPECT_EQ(lone.GetKeyCount(), 1);
}

TEST(CurveEditing, RotationContinuityStartsFromTheLastKey)
{
    const Quaternionf a(0, 0, 0, 1);
    const Quaternionf b(0, 0.6f, 0, 0.8f);
    const Quaternionf turned(0, 0.96f, 0, -0.28f);
    // Continuous inside, but the ends disagree: the whole curve is negated.
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0, a));
    curve.AddKey(KeyframeTpl<Quaternionf>(1, b));
    curve.AddKey(KeyframeTpl<Quaternionf>(2, turned));
    EnsureQuaternionContinuity(curve);
    EXPECT_TRUE(curve.GetKey(0).value == -a);
    EXPECT_TRUE(curve.GetKey(1).value == -b);
    EXPECT_TRUE(curve.GetKey(2).value == -turned);
    // And every key has its smooth tangent: the middle one averages both sides.
    const Quaternionf middle = curve.GetKey(1).inSlope;
    const Quaternionf expected = ((-b - -a) + (-turned - -b)) * 0.5f;
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(middle[k], expected[k]) << k;

    // The loop frame is compared with the key before it only.
    AnimationCurveQuat loop;
    loop.AddKey(KeyframeTpl<Quaternionf>(0, a));
    loop.AddKey(KeyframeTpl<Quaternionf>(1, b));
    loop.AddKey(KeyframeTpl<Quaternionf>(2, -a));
    EnsureQuaternionContinuityLoopFrame(loop);
    EXPECT_TRUE(loop.GetKey(2).value == a);
    EXPECT_TRUE(loop.GetKey(0).value == a);
}

TEST(CurveEditing, CombiningWritesOneComponentAndAddsKeysOnlyWhereNoneIsNear)
{
    // An empty target takes the source's keys in the component, zero elsewhere.
    AnimationCurveVec3 target;
    CombineCurve(MakeFloatCurve({FloatKey(0, 1, 2, 3), FloatKey(1, 4)}), 1, target);
    ASSERT_EQ(target.GetKeyCount(), 2);
    EXPECT_EQ(target.GetKey(0).value, Vector3f(0, 1, 0));
    EXPECT_EQ(target.GetKey(0).inSlope, Vector3f(0, 2, 0));
    EXPECT_EQ(target.GetKey(0).outSlope, Vector3f(0, 3, 0));

    // Source keys within 0.002 s of a target key land on it; the others add keys.
    CombineCurve(MakeFloatCurve({FloatKey(0.0015f, 7), FloatKey(0.5f, 8), FloatKey(0.9985f, 9)}), 0, target);
    EXPECT_EQ(target.GetKeyCount(), 3);
    EXPECT_EQ(target.GetKey(1).time, 0.5f);
    // The new key keeps the target's shape in the other components.
    EXPECT_NEAR(target.GetKey(1).value.y, MakeFloatCurve({FloatKey(0, 1, 2, 3), FloatKey(1, 4)}).EvaluateWithoutCache(0.5f), 1e-5f);
    // Target keys near a source key take its numbers; the others take the source in between.
    EXPECT_EQ(target.GetKey(0).value.x, 7.0f);
    EXPECT_EQ(target.GetKey(1).value.x, 8.0f);
    EXPECT_EQ(target.GetKey(2).value.x, 9.0f);

    // Outside the source's keys the target's keys take its nearest end, flat; a source key before
    // the target's first adds a flat copy of that first key.
    AnimationCurveQuat rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, 1), Quaternionf(1, 1, 1, 1), Quaternionf(1, 1, 1, 1)));
    rotation.AddKey(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(0, 0, 0, 1)));
    CombineCurve(MakeFloatCurve({FloatKey(0.0f, 3, 5, 5), FloatKey(1.5f, 6, 5, 5)}), 2, rotation);
    ASSERT_EQ(rotation.GetKeyCount(), 4);
    EXPECT_EQ(rotation.GetKey(0).time, 0.0f);
    EXPECT_EQ(rotation.GetKey(0).value.w, 1.0f);
    EXPECT_EQ(rotation.GetKey(0).outSlope.w, 0.0f);
    EXPECT_EQ(rotation.GetKey(0).value.z, 3.0f);
    EXPECT_EQ(rotation.GetKey(3).time, 2.0f);
    EXPECT_EQ(rotation.GetKey(3).value.z, 6.0f);
    EXPECT_EQ(rotation.GetKey(3).outSlope.z, 0.0f);

    // A target of one key is copied to every source time.
    AnimationCurveVec3 single;
    single.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    CombineCurve(MakeFloatCurve({FloatKey(0.0f, 5), FloatKey(1.0f, 6), FloatKey(2.0f, 7)}), 2, single);
    ASSERT_EQ(single.GetKeyCount(), 3);
    EXPECT_EQ(single.GetKey(2).value, Vector3f(1, 2, 7));
}

// The blend of an infinite slope is no number: an in-between key on a stepped segment holds the
// step's value, flat, so combining a stepped component with another keeps the curve finite.
TEST(CurveEditing, InBetweenKeysOnSteppedSegmentsHoldTheStep)
{
    const float step = std::numeric_limits<float>::infinity();
    const KeyframeTpl<Vector3f> lhs(0.0f, Vector3f(1, 1, 1), Vector3f(), Vector3f(step, 0, 0));
    const KeyframeTpl<Vector3f> rhs(2.0f, Vector3f(5, 5, 5), Vector3f(0, 0, step), Vector3f());
    const KeyframeTpl<Vector3f> key = CalculateInbetweenKey(lhs, rhs, 0.5f);
    EXPECT_EQ(key.value.x, 5.0f);
    EXPECT_EQ(key.value.z, 1.0f);
    EXPECT_GT(key.value.y, 1.0f);
    EXPECT_LT(key.value.y, 5.0f);
    EXPECT_EQ(key.inSlope.x, 0.0f);
    EXPECT_EQ(key.outSlope.z, 0.0f);
    EXPECT_GT(key.outSlope.y, 0.0f);

    AnimationCurveVec3 position;
    AnimationCurve x;
    x.AddKey(FloatKey(0.0f, 0.0f, 0.0f, step));
    x.AddKey(FloatKey(2.0f, 4.0f));
    CombineCurve(x, 0, position);
    CombineCurve(MakeFloatCurve({FloatKey(0.0f, 1.0f), FloatKey(1.0f, 2.0f), FloatKey(2.0f, 3.0f)}), 1, position);
    ASSERT_EQ(position.GetKeyCount(), 3);
    EXPECT_TRUE(FindNonFiniteKey(position).empty()) << FindNonFiniteKey(position);
    EXPECT_EQ(position.Evaluate(0.5f).x, 4.0f);
    EXPECT_EQ(position.Evaluate(1.5f).x, 4.0f);
}
