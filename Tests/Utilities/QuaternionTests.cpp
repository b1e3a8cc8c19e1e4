/*
 * Checks quaternion arithmetic, interpolation and the conversions to and from matrices, Euler
 * angles and direction vectors. Matrices from SetAxisAngle serve as the reference for what a
 * rotation should be, and many results are judged by where they send a vector. Exact comparison is
 * used where the arithmetic has no rounding or a value must be passed through unchanged, and a
 * tolerance elsewhere. Since q and -q turn a vector alike, conversions that may return either are
 * compared with SameRotation.
 */
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/Utilities/MathTestHelpers.h"

#include <cmath>

using MathTest::Near;
using MathTest::SameRotation;

namespace
{
const float kTolerance = 1e-5f;
// Components are given as x, y, z, w, so the real part comes last.
const Quaternionf kIdentity(0, 0, 0, 1);

Matrix3x3f AxisAngleMatrix(const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m;
}

// Returns the matrix by value, so that a conversion can stand inside a larger expression.
Matrix3x3f RotationOf(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m;
}

// Shared by the product and matrix round-trip tests. At a half turn w is about zero, so a
// conversion that finds x, y and z by dividing by w breaks down there.
const Quaternionf kRotations[] = {
    kIdentity,
    AxisAngleToQuaternion(Vector3f::xAxis, 0.3f),
    AxisAngleToQuaternion(Vector3f::yAxis, -2.0f),
    AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 1.1f),
    AxisAngleToQuaternion(Normalize(Vector3f(-1, 0.5f, 0.2f)), 3.0f),
    // Half turns (trace −1) about each axis and a slanted one.
    AxisAngleToQuaternion(Vector3f::xAxis, kPI),
    AxisAngleToQuaternion(Vector3f::yAxis, kPI),
    AxisAngleToQuaternion(Vector3f::zAxis, kPI),
    AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), kPI),
};

TEST(Quaternion, HamiltonProduct)
{
    static_assert(sizeof(Quaternionf) == 4 * sizeof(float), "no hidden fields");
    Quaternionf i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_EQ(k, i * j);
    EXPECT_EQ(-k, j * i);
    EXPECT_EQ(i, j * k);
    EXPECT_EQ(Quaternionf(0, 0, 0, -1), i * i);

    Quaternionf q = i;
    // Multiplies on the right, giving i * j = k; the other order would give -k.
    q *= j;
    EXPECT_EQ(i * j, q);
}

TEST(Quaternion, ProductAppliesTheRightOperandFirst)
{
    for (const Quaternionf& a : kRotations)
        for (const Quaternionf& b : kRotations)
        {
            // Three different components, so that a swapped axis or the wrong order shows in the
            // result.
            Vector3f v(0.3f, -1.0f, 2.0f);
            EXPECT_TRUE(Near(a * (b * v), (a * b) * v, kTolerance));
        }
}

TEST(Quaternion, ComponentOperators)
{
    Quaternionf a(1, 2, 3, 4), b(4, 3, 2, 1);
    EXPECT_EQ(Quaternionf(5, 5, 5, 5), a + b);
    EXPECT_EQ(Quaternionf(-3, -1, 1, 3), a - b);
    EXPECT_EQ(Quaternionf(2, 4, 6, 8), 2.0f * a);
    EXPECT_EQ(Quaternionf(2, 4, 6, 8), a * 2.0f);
    // The operators above leave a as it was, so the halving starts from (1, 2, 3, 4).
    a /= 2.0f;
    EXPECT_EQ(Quaternionf(0.5f, 1, 1.5f, 2), a);
}

TEST(Quaternion, RotatingAVectorUsesTheMatrixWithoutNormalising)
{
    // Positive angles follow the cycle x to y to z to x: a quarter turn about z takes x to y, and
    // one about y takes x to -z.
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2) * Vector3f(1, 0, 0), kTolerance));
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2) * Vector3f(1, 0, 0), kTolerance));
    // (0, 0, 1, 1) has length √2; its unnormalised matrix takes x to (−1, 2, 0).
    EXPECT_EQ(Vector3f(-1, 2, 0), Quaternionf(0, 0, 1, 1) * Vector3f(1, 0, 0));
}

TEST(Quaternion, NormalizeSafeDividesFromEpsilonUp)
{
    // A zero quaternion has no direction to keep, so the identity stands in for it. The next
    // input, 0.000009 long, is still below the limit of 0.00001 and is treated alike.
    EXPECT_EQ(kIdentity, NormalizeSafe(Quaternionf(0, 0, 0, 0)));
    EXPECT_EQ(kIdentity, NormalizeSafe(Quaternionf(0, 0.000009f, 0, 0)));
    // Exactly epsilon long is long enough for a quaternion.
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), NormalizeSafe(Quaternionf(0, 0.00001f, 0, 0)));
    // The length is 4, so each 2 becomes 0.5; below, (0, 3, 0, 4) has length 5 and gives 0.6 and
    // 0.8.
    EXPECT_TRUE(Near(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), NormalizeSafe(Quaternionf(2, 2, 2, 2)), kTolerance));
    EXPECT_TRUE(Near(Quaternionf(0, 0.6f, 0, 0.8f), Normalize(Quaternionf(0, 3, 0, 4)), kTolerance));
}

TEST(Quaternion, LerpTakesTheShorterArcAndNormalises)
{
    Quaternionf q = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2);
    // Midway between two unit quaternions a normalised straight blend lies exactly on the arc, so
    // 45 degrees can be expected here. At other weights its angle drifts from the true fraction,
    // which is why the check at 0.3 looks at the length alone.
    Quaternionf half = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 4);
    EXPECT_TRUE(Near(half, Lerp(kIdentity, q, 0.5f), kTolerance));
    // −q is the same rotation: the blend must not swing the long way round.
    EXPECT_TRUE(Near(half, Lerp(kIdentity, -q, 0.5f), kTolerance));
    // Without the sign flip, the two ends would cancel to zero at the halfway point and leave
    // nothing to normalise.
    EXPECT_EQ(kIdentity, Lerp(kIdentity, -kIdentity, 0.5f));
    EXPECT_NEAR(1.0f, Magnitude(Lerp(kIdentity, q, 0.3f)), kTolerance);
}

TEST(Quaternion, SlerpFollowsTheArc)
{
    Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(1, -2, 0.5f)), 2.5f);
    const float ts[] = {0.0f, 0.2f, 0.5f, 0.9f, 1.0f};
    for (float t : ts)
    {
        // Slerp turns at a steady rate, so at t the angle is 2.5 * t about the same axis, for
        // example 0.5 at t = 0.2. The dot product of the ends is cos(1.25), about 0.32, well
        // inside the range where the arc is used.
        Quaternionf expected = AxisAngleToQuaternion(Normalize(Vector3f(1, -2, 0.5f)), 2.5f * t);
        EXPECT_TRUE(Near(expected, Slerp(kIdentity, q, t), kTolerance)) << t;
        EXPECT_TRUE(Near(expected, Slerp(kIdentity, -q, t), kTolerance)) << t;
    }
}

TEST(Quaternion, SlerpBlendsLinearlyFromDotProduct095)
{
    // Dot products exactly 0.95 and just below it, built so that the float dot is exact.
    Quaternionf atThreshold(std::sqrt(1.0f - 0.95f * 0.95f), 0, 0, 0.95f);
    // Against the identity the dot product is simply w, and that makes the threshold hit exact.
    ASSERT_EQ(0.95f, Dot(kIdentity, atThreshold));
    // Exact equality: at 0.95 itself Slerp must already give the same result as Lerp.
    EXPECT_EQ(Lerp(kIdentity, atThreshold, 0.25f), Slerp(kIdentity, atThreshold, 0.25f));

    const float below = 0.9499f;
    // x is chosen so that x² + w² = 1, which keeps the quaternion at unit length.
    Quaternionf belowThreshold(std::sqrt(1.0f - below * below), 0, 0, below);
    float angle = std::acos(below);
    // The arc formula written out for t = 0.25: the weights are sin(0.75 * angle) and sin(0.25 *
    // angle), both over sin(angle), with an angle of about 0.318.
    Quaternionf arc = (std::sin(0.75f * angle) * kIdentity + std::sin(0.25f * angle) * belowThreshold) * (1.0f / std::sin(angle));
    EXPECT_TRUE(Near(arc, Slerp(kIdentity, belowThreshold, 0.25f), 1e-6f));
    // Near the threshold both methods almost agree. If they agreed within this tolerance, the
    // check above could not tell which one ran.
    EXPECT_FALSE(Near(arc, Lerp(kIdentity, belowThreshold, 0.25f), 1e-5f)) << "the two paths must be distinguishable here";
}

TEST(Quaternion, AxisAngle)
{
    Quaternionf q = AxisAngleToQuaternion(Vector3f::yAxis, kPI);
    // The quaternion holds the half angle: sin(π/2) = 1 goes to y and cos(π/2) to w. kPI is
    // rounded, so w is only nearly 0 and needs a tolerance.
    EXPECT_TRUE(Near(Quaternionf(0, 1, 0, 0), q, 1e-7f));
    EXPECT_EQ(kIdentity, AxisAngleToQuaternion(Vector3f::xAxis, 0.0f));
}

TEST(Quaternion, ToMatrixMatchesAxisAngleMatrix)
{
    const Vector3f axes[] = {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 1, -1))};
    const float angles[] = {0.0f, 0.5f, -1.3f, kPI, 4.0f};
    for (const Vector3f& axis : axes)
        for (float angle : angles)
            EXPECT_TRUE(Near(AxisAngleMatrix(axis, angle), RotationOf(AxisAngleToQuaternion(axis, angle)), kTolerance));
}

TEST(Quaternion, ToMatrix4x4HasNoTranslationAndAnAffineBottomRow)
{
    Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 1)), 1.0f);
    // The matrix is filled beforehand, so a cell the conversion forgot to write would keep its old
    // value and fail below.
    Matrix4x4f m = MathTest::Filled4(7.0f);
    QuaternionToMatrix(q, m);
    Matrix3x3f expected = RotationOf(q);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(expected.Get(r, c), m.Get(r, c));
    for (int i = 0; i < 3; ++i)
    {
        // The last column holds the translation and the bottom row must be 0, 0, 0, 1.
        EXPECT_EQ(0.0f, m.Get(i, 3));
        EXPECT_EQ(0.0f, m.Get(3, i));
    }
    EXPECT_EQ(1.0f, m.Get(3, 3));
}

struct HalfTurnCase
{
    Matrix3x3f m;
    Quaternionf expected;
};

TEST(Quaternion, MatrixToQuaternionPicksTheLargestDiagonalForHalfTurns)
{
    // A half turn keeps its axis and negates the other two, so these scales are rotations. The
    // trace is -1 in each case, and the one positive diagonal entry names the axis.
    Matrix3x3f aboutX, aboutY, aboutZ;
    aboutX.SetScale(Vector3f(1, -1, -1));
    aboutY.SetScale(Vector3f(-1, 1, -1));
    aboutZ.SetScale(Vector3f(-1, -1, 1));
    const HalfTurnCase cases[] = {
        {aboutX, Quaternionf(1, 0, 0, 0)},
        {aboutY, Quaternionf(0, 1, 0, 0)},
        {aboutZ, Quaternionf(0, 0, 1, 0)},
    };
    for (const HalfTurnCase& c : cases)
    {
        Quaternionf q;
        MatrixToQuaternion(c.m, q);
        EXPECT_EQ(c.expected, q);
    }
}

TEST(Quaternion, MatrixToQuaternionInvertsToMatrix)
{
    for (const Quaternionf& expected : kRotations)
    {
        Quaternionf q;
        MatrixToQuaternion(RotationOf(expected), q);
        // The matrix does not record the sign of the quaternion, so either sign is accepted.
        EXPECT_TRUE(SameRotation(expected, q, kTolerance));
    }
}

TEST(Quaternion, EulerOrderIsZThenXThenY)
{
    // The second case pitches x by a quarter turn, where y and z turn about the same line. Several
    // sets of angles then describe one rotation, but going from angles to a quaternion is still
    // well defined.
    const Vector3f eulers[] = {Vector3f(0.3f, 1.2f, 2.5f), Vector3f(kPI / 2, kPI / 2, 0), Vector3f(-1, 0.2f, 4)};
    for (const Vector3f& e : eulers)
    {
        // The rightmost factor acts first, hence Z is written last and Y first.
        Matrix3x3f expected = AxisAngleMatrix(Vector3f::yAxis, e.y) * AxisAngleMatrix(Vector3f::xAxis, e.x) * AxisAngleMatrix(Vector3f::zAxis, e.z);
        EXPECT_TRUE(Near(expected, RotationOf(EulerToQuaternion(e)), kTolerance)) << MathTest::Show(e);
    }
}

TEST(Quaternion, QuaternionToEuler)
{
    EXPECT_EQ(Vector3f(0, 0, 0), QuaternionToEuler(kIdentity));
    // A turn of -90 degrees is reported as 270, the same turn moved into the positive range.
    Vector3f minus90AboutZ = QuaternionToEuler(AxisAngleToQuaternion(Vector3f::zAxis, -kPI / 2));
    EXPECT_TRUE(Near(Vector3f(0, 0, 3 * kPI / 2), minus90AboutZ, kTolerance));

    // Angles come back in 0..2π; x only from asin's range.
    const Vector3f roundTrips[] = {Vector3f(0.3f, 1.2f, 2.5f), Vector3f(5.5f, 4.0f, 0.2f), Vector3f(0, 3.0f, 6.0f), Vector3f(1.5f, 6.2f, 0.01f)};
    // x stays within a quarter turn of zero, 5.5 being about -0.78, because other values would
    // come back as a different triple. 1.5 is close to the quarter turn, where asin is sensitive
    // to rounding, hence the looser tolerance.
    for (const Vector3f& e : roundTrips)
        EXPECT_TRUE(Near(e, QuaternionToEuler(EulerToQuaternion(e)), 1e-4f)) << MathTest::Show(e);
}

TEST(Quaternion, FromToRotation)
{
    // Pairing each direction with each one includes equal and opposite ones. For opposite ones the
    // cross product is zero and gives no axis; any perpendicular axis will do, so the test checks
    // only the length and where from ends up.
    const Vector3f directions[] = {Vector3f::xAxis, -Vector3f::xAxis, Vector3f::yAxis, -Vector3f::zAxis, Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-1, -2, -3)), Normalize(Vector3f(0.1f, -1, 0))};
    for (const Vector3f& from : directions)
        for (const Vector3f& to : directions)
        {
            Quaternionf q = FromToQuaternion(from, to);
            EXPECT_NEAR(1.0f, Magnitude(q), kTolerance);
            EXPECT_TRUE(Near(to, q * from, kTolerance)) << MathTest::Show(from) << " to " << MathTest::Show(to);
        }
}

TEST(Quaternion, FromToRotationSafe)
{
    EXPECT_EQ(kIdentity, FromToQuaternionSafe(Vector3f::zero, Vector3f::xAxis));
    // Either vector being too short to normalise is enough for the identity.
    EXPECT_EQ(kIdentity, FromToQuaternionSafe(Vector3f::xAxis, Vector3f(0, 0.000009f, 0)));
    // Lengths 2 and 3 must not matter, only the directions x and z.
    Quaternionf q = FromToQuaternionSafe(Vector3f(2, 0, 0), Vector3f(0, 0, 3));
    EXPECT_TRUE(Near(Vector3f(0, 0, 1), q * Vector3f(1, 0, 0), kTolerance));
}

TEST(Quaternion, LookRotation)
{
    // Starts with unrelated values, so success has to write the result.
    Quaternionf q(9, 9, 9, 9);
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f::zAxis, Vector3f::yAxis, q));
    EXPECT_TRUE(SameRotation(kIdentity, q, kTolerance));

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(3, 0, 0), Vector3f(0, 5, 0), q));
    // The result takes z to the forward direction and y to the up direction; the lengths 3 and 5
    // drop out.
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), q * Vector3f::zAxis, kTolerance));
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), q * Vector3f::yAxis, kTolerance));

    // Up is only a hint: it leans the result but need not be perpendicular.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, -1), Vector3f(0, 1, 1), q));
    // Up (0, 1, 1) loses its part along forward, which leaves (0, 1, 0).
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), q * Vector3f::zAxis, kTolerance));
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), q * Vector3f::yAxis, kTolerance));

    // Forward parallel to up, or of zero length, fixes no sideways axis. The call then returns
    // false and leaves q alone, so a caller keeps its previous rotation.
    const Quaternionf untouched(1, 2, 3, 4);
    q = untouched;
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 2, 0), Vector3f::yAxis, q));
    EXPECT_EQ(untouched, q);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zero, Vector3f::yAxis, q));
    EXPECT_EQ(untouched, q);
}
}
