/*
 * Checks the vector types and their free functions, mainly through tables of inputs and expected
 * results. Results that come out exactly are compared with EXPECT_EQ, and those that pass through
 * roots or angles mostly with Near and a tolerance. Several tests pin down what happens to
 * degenerate input: zero length, parallel or opposite directions, and ties. Some results depend on
 * one another, since the axis chosen by OrthoNormalVectorFast decides where opposite vectors turn
 * in RotateTowards and Slerp.
 */
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tests/Utilities/MathTestHelpers.h"

#include <cmath>

using MathTest::Near;

namespace
{
const float kTolerance = 1e-6f;
// Sine and cosine of 45 degrees, for the cases that stop halfway through a right angle.
const float kSqrtHalf = 0.70710678f;

TEST(Vector, TypesArePlainFloatsInFieldOrder)
{
    static_assert(sizeof(Vector2f) == 2 * sizeof(float), "no hidden fields");
    static_assert(sizeof(Vector3f) == 3 * sizeof(float), "no hidden fields");
    static_assert(sizeof(Vector4f) == 4 * sizeof(float), "no hidden fields");
    Vector3f v(1.0f, 2.0f, 3.0f);
    // Together with the size checks, this shows that the components lie one after another from x
    // on, which is what access through a pointer or an index needs.
    EXPECT_EQ(&v.x, v.GetPtr());
    EXPECT_EQ(3.0f, v[2]);
    Vector4f w(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(4.0f, w[3]);
}

TEST(Vector, Constants)
{
    EXPECT_EQ(Vector3f(0, 0, 0), Vector3f::zero);
    EXPECT_EQ(Vector3f(1, 1, 1), Vector3f::one);
    EXPECT_EQ(Vector3f(1, 0, 0), Vector3f::xAxis);
    EXPECT_EQ(Vector3f(0, 1, 0), Vector3f::yAxis);
    EXPECT_EQ(Vector3f(0, 0, 1), Vector3f::zAxis);
    EXPECT_TRUE(std::isinf(Vector3f::infinity) && Vector3f::infinity > 0);
    EXPECT_EQ(Vector3f(Vector3f::infinity, Vector3f::infinity, Vector3f::infinity), Vector3f::infinityVec);
    // The cases for NormalizeSafe write this threshold out as a number, so a change here must be
    // made there too.
    EXPECT_EQ(0.00001f, Vector3f::epsilon);
    EXPECT_EQ(Vector2f(1, 0), Vector2f::xAxis);
    EXPECT_EQ(Vector2f(0, 1), Vector2f::yAxis);
    EXPECT_EQ(Vector2f(Vector2f::infinity, Vector2f::infinity), Vector2f::infinityVec);
    EXPECT_EQ(0.00001f, Vector2f::epsilon);
}

struct CrossCase
{
    Vector3f a, b, expected;
};

TEST(Vector, CrossFollowsTheRightHandRule)
{
    // Swapping the operands flips the sign, as the fourth row shows. The last row works out as
    // (3*7 - 4*6, 4*5 - 2*7, 2*6 - 3*5) = (-3, 6, -3).
    const CrossCase cases[] = {
        {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis},
        {Vector3f::yAxis, Vector3f::zAxis, Vector3f::xAxis},
        {Vector3f::zAxis, Vector3f::xAxis, Vector3f::yAxis},
        {Vector3f::yAxis, Vector3f::xAxis, -Vector3f::zAxis},
        {Vector3f(2, 3, 4), Vector3f(5, 6, 7), Vector3f(-3, 6, -3)},
    };
    for (const CrossCase& c : cases)
        EXPECT_EQ(c.expected, Cross(c.a, c.b));
}

TEST(Vector, MinMaxAbsPerComponentAndTiesKeepTheFirstOperand)
{
    Vector3f a(1, -5, 3), b(2, -6, -3);
    EXPECT_EQ(Vector3f(1, -6, -3), min(a, b));
    EXPECT_EQ(Vector3f(2, -5, 3), max(a, b));
    EXPECT_EQ(Vector3f(1, 5, 3), Abs(a));

    // Zero and minus zero compare equal, so only the sign bit tells which operand came back.
    Vector3f plusZero(0.0f, 0.0f, 0.0f), minusZero(-0.0f, -0.0f, -0.0f);
    EXPECT_FALSE(std::signbit(min(plusZero, minusZero).x));
    EXPECT_TRUE(std::signbit(min(minusZero, plusZero).y));
    EXPECT_FALSE(std::signbit(max(plusZero, minusZero).z));
    EXPECT_TRUE(std::signbit(max(minusZero, plusZero).x));
}

TEST(Vector, LerpDoesNotClamp)
{
    Vector3f a(0, 10, -2), b(4, 20, 2);
    EXPECT_EQ(a, Lerp(a, b, 0.0f));
    EXPECT_EQ(b, Lerp(a, b, 1.0f));
    EXPECT_EQ(Vector3f(2, 15, 0), Lerp(a, b, 0.5f));
    // The factor is used as given: at 2 the x component is 0 + 4 * 2 = 8, twice as far as b. At -1
    // the result lies on the other side of a.
    EXPECT_EQ(Vector3f(8, 30, 6), Lerp(a, b, 2.0f));
    EXPECT_EQ(Vector3f(-4, 0, -6), Lerp(a, b, -1.0f));
}

TEST(Vector, DivideInPlace)
{
    Vector3f v(2, 4, 8);
    v /= 4.0f;
    EXPECT_EQ(Vector3f(0.5f, 1, 2), v);
    Vector2f w(3, 6);
    w /= 3.0f;
    EXPECT_EQ(Vector2f(1, 2), w);
}

TEST(Vector, NormalizeHasNoCheckForZero)
{
    EXPECT_TRUE(Near(Vector3f(0.6f, 0, 0.8f), Normalize(Vector3f(3, 0, 4)), kTolerance));
    // Dividing zero by a zero length gives NaN. Callers that may pass a zero vector need
    // NormalizeSafe or NormalizeFast instead.
    Vector3f zero = Normalize(Vector3f::zero);
    EXPECT_TRUE(std::isnan(zero.x));
    Vector2f v = Normalize(Vector2f(0, -2));
    EXPECT_EQ(Vector2f(0, -1), v);
}

struct NormalizeSafeCase
{
    Vector3f in, expected;
};

// Lengths just below, at and just above the threshold show on which side the limit itself falls:
// 0.00001 gives zero, while 0.00002 gives a full unit vector.
TEST(Vector, NormalizeSafeGivesZeroUpToAndIncludingEpsilon)
{
    const NormalizeSafeCase cases[] = {
        {Vector3f(3, 0, 4), Vector3f(0.6f, 0, 0.8f)},
        {Vector3f::zero, Vector3f::zero},
        // Exactly epsilon long still counts as zero.
        {Vector3f(0.00001f, 0, 0), Vector3f::zero},
        {Vector3f(0, -0.000009f, 0), Vector3f::zero},
        {Vector3f(0, 0, 0.00002f), Vector3f::zAxis},
    };
    for (const NormalizeSafeCase& c : cases)
        EXPECT_TRUE(Near(c.expected, NormalizeSafe(c.in), kTolerance)) << MathTest::Show(c.in);
}

TEST(Vector, FastInvSqrtAndNormalizeFastKeepZeroAtZero)
{
    // The true value would be infinite, and infinity times a zero component is NaN. Returning 0
    // lets a zero vector stay zero.
    EXPECT_EQ(0.0f, FastInvSqrt(0.0f));
    EXPECT_FLOAT_EQ(0.5f, FastInvSqrt(4.0f));
    EXPECT_FLOAT_EQ(2.0f, FastInvSqrt(0.25f));
    EXPECT_EQ(Vector3f::zero, NormalizeFast(Vector3f::zero));
    EXPECT_TRUE(Near(Vector3f(0, 0.6f, -0.8f), NormalizeFast(Vector3f(0, 3, -4)), kTolerance));
}

struct MoveTowardsCase
{
    Vector3f current, target;
    float maxDelta;
    Vector3f expected;
};

TEST(Vector, MoveTowards)
{
    // The step is measured along the line between the points, not per component. From (1,1,1) to
    // (1,4,5) the distance is 5, so a step of 2.5 covers half of it and gives (1, 2.5, 3). A step
    // longer than the distance stops at the target.
    const MoveTowardsCase cases[] = {
        {Vector3f::zero, Vector3f(10, 0, 0), 3.0f, Vector3f(3, 0, 0)},
        // A step of exactly the distance arrives.
        {Vector3f::zero, Vector3f(10, 0, 0), 10.0f, Vector3f(10, 0, 0)},
        {Vector3f::zero, Vector3f(0, 6, 8), 20.0f, Vector3f(0, 6, 8)},
        {Vector3f(1, 1, 1), Vector3f(1, 4, 5), 2.5f, Vector3f(1, 2.5f, 3)},
        // Closer than 0.00001 snaps to the target even with no step allowed.
        {Vector3f::zero, Vector3f(0.00001f, 0, 0), 0.0f, Vector3f(0.00001f, 0, 0)},
        {Vector3f::zero, Vector3f(1, 0, 0), 0.0f, Vector3f::zero},
    };
    for (const MoveTowardsCase& c : cases)
        EXPECT_TRUE(Near(c.expected, MoveTowards(c.current, c.target, c.maxDelta), kTolerance));
}

struct ClampedMoveCase
{
    float from, to, maxDelta, expected;
};

TEST(Vector, ClampedMoveStepsAtMostMaxDeltaEitherWay)
{
    // The step is given as a positive size, and the direction follows from the two values: 10
    // towards 0 by 3 gives 7. A step that is too long ends on the target, so 5 towards 0 by 10
    // gives 0 and not -5.
    const ClampedMoveCase cases[] = {
        {0, 10, 3, 3}, {10, 0, 3, 7}, {0, 2, 3, 2}, {5, 0, 10, 0}, {-1, -4, 1, -2}, {2, 2, 1, 2},
    };
    for (const ClampedMoveCase& c : cases)
        EXPECT_EQ(c.expected, ClampedMove(c.from, c.to, c.maxDelta)) << c.from << " -> " << c.to;
}

TEST(Vector, OrthoNormalVectorFastIsUnitAndPerpendicular)
{
    // These fix which of the many perpendiculars is returned. If the x axis gave -y instead, the
    // opposite cases of RotateTowards and Slerp would turn to +z.
    EXPECT_EQ(Vector3f(0, -1, 0), OrthoNormalVectorFast(Vector3f::zAxis));
    EXPECT_EQ(Vector3f(0, 1, 0), OrthoNormalVectorFast(Vector3f::xAxis));
    EXPECT_EQ(Vector3f(-1, 0, 0), OrthoNormalVectorFast(Vector3f::yAxis));
    // All of these have unit length, which the function is given throughout this test.
    const Vector3f normals[] = {
        Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 0.5f, 0.1f)), Normalize(Vector3f(0, -1, 1)),
        Normalize(Vector3f(0.7f, 0.7f, 0.71f)), Vector3f(0, 0, -1),
    };
    for (const Vector3f& n : normals)
    {
        Vector3f o = OrthoNormalVectorFast(n);
        EXPECT_NEAR(0.0f, Dot(n, o), kTolerance) << MathTest::Show(n);
        EXPECT_NEAR(1.0f, Magnitude(o), kTolerance) << MathTest::Show(n);
    }
}

TEST(Vector, OrthoNormalizeTwo)
{
    // a only changes its length and b gives up its part along a: (1,1,0) less (1,0,0) leaves
    // (0,1,0).
    Vector3f a(2, 0, 0), b(1, 1, 0);
    OrthoNormalize(a, b);
    EXPECT_EQ(Vector3f::xAxis, a);
    EXPECT_EQ(Vector3f::yAxis, b);

    // A zero a becomes the x axis; a b along a is replaced by a perpendicular.
    a = Vector3f::zero;
    b = Vector3f(5, 0, 0);
    OrthoNormalize(a, b);
    EXPECT_EQ(Vector3f::xAxis, a);
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f::xAxis), b);

    a = Vector3f(1, 2, 3);
    b = Vector3f(-2, 0.5f, 4);
    OrthoNormalize(a, b);
    EXPECT_NEAR(1.0f, Magnitude(a), kTolerance);
    EXPECT_NEAR(1.0f, Magnitude(b), kTolerance);
    EXPECT_NEAR(0.0f, Dot(a, b), kTolerance);
}

TEST(Vector, OrthoNormalizeThree)
{
    // Each vector loses its parts along the earlier ones: b becomes (2,0,0) and c becomes (0,0,3)
    // before scaling. c stays on its own side, for here the cross product of a and b would be -z.
    Vector3f a(0, 3, 0), b(2, 2, 0), c(1, 2, 3);
    OrthoNormalize(a, b, c);
    EXPECT_EQ(Vector3f::yAxis, a);
    EXPECT_EQ(Vector3f::xAxis, b);
    EXPECT_TRUE(Near(Vector3f::zAxis, c, kTolerance));

    // A c in the plane of a and b becomes their cross product.
    a = Vector3f::xAxis;
    b = Vector3f::yAxis;
    c = Vector3f(1, 1, 0);
    OrthoNormalize(a, b, c);
    EXPECT_EQ(Vector3f::zAxis, c);
}

struct RotateTowardsCase
{
    const char* name;
    Vector3f current, target;
    float maxRadians, maxMagnitude;
    Vector3f expected;
};

// Direction and length move separately, each under its own limit. In the first row the right angle
// is cut to 45 degrees and the length grows from 1 by 0.5 towards 2, giving 1.5 at 45 degrees.
// Where an end is zero or the directions agree there is nothing to turn, so the vector moves in a
// straight line by at most maxMagnitude.
TEST(Vector, RotateTowards)
{
    const RotateTowardsCase cases[] = {
        {"limited turn and length", Vector3f(1, 0, 0), Vector3f(0, 2, 0), kPI / 4, 0.5f, Vector3f(1.5f * kSqrtHalf, 1.5f * kSqrtHalf, 0)},
        {"reaches the target", Vector3f(1, 0, 0), Vector3f(0, 2, 0), kPI, 10.0f, Vector3f(0, 2, 0)},
        {"shrinks", Vector3f(0, 0, 4), Vector3f(0, 1, 0), kPI / 2, 1.0f, Vector3f(0, 3, 0)},
        {"zero current moves", Vector3f::zero, Vector3f(0, 3, 0), 0.1f, 1.0f, Vector3f(0, 1, 0)},
        {"zero target moves", Vector3f(0, 3, 0), Vector3f::zero, 0.1f, 1.0f, Vector3f(0, 2, 0)},
        {"same direction moves", Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.1f, 1.0f, Vector3f(2, 0, 0)},
        // Opposite: turns about OrthoNormalVectorFast((1,0,0)) = +y, which takes +x to −z.
        {"opposite", Vector3f(1, 0, 0), Vector3f(-1, 0, 0), kPI / 2, 1.0f, Vector3f(0, 0, -1)},
    };
    for (const RotateTowardsCase& c : cases)
        EXPECT_TRUE(Near(c.expected, RotateTowards(c.current, c.target, c.maxRadians, c.maxMagnitude), 1e-5f)) << c.name;
}

struct SlerpCase
{
    const char* name;
    Vector3f a, b;
    float t;
    Vector3f expected;
};

// The angle and the length are both blended by t: halfway between length 1 along x and length 2
// along y is length 1.5 at 45 degrees. A plain Lerp would give (0.5, 1, 0) there.
TEST(Vector, Slerp)
{
    const SlerpCase cases[] = {
        {"halfway turns and blends length", Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f, Vector3f(1.5f * kSqrtHalf, 1.5f * kSqrtHalf, 0)},
        {"start", Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.0f, Vector3f(1, 0, 0)},
        {"end", Vector3f(1, 0, 0), Vector3f(0, 2, 0), 1.0f, Vector3f(0, 2, 0)},
        {"parallel falls back to Lerp", Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f, Vector3f(2, 0, 0)},
        {"zero falls back to Lerp", Vector3f::zero, Vector3f(0, 4, 0), 0.25f, Vector3f(0, 1, 0)},
        // Opposite: half of π about +y takes +x to −z.
        {"opposite", Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f, Vector3f(0, 0, -1)},
    };
    for (const SlerpCase& c : cases)
        EXPECT_TRUE(Near(c.expected, Slerp(c.a, c.b, c.t), 1e-5f)) << c.name;
}
}
