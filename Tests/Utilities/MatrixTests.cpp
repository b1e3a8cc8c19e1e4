/*
 * Checks the 3x3 and 4x4 matrix code against hand-worked numbers, against a second way to the same
 * result, and against properties such as a matrix times its inverse giving identity. The builders
 * at the top turn setter calls into values that can be multiplied in one expression. Rounded
 * results go through Near, exact ones through EXPECT_EQ or BitEqual. Many outputs are filled with
 * a marker value first, which shows whether a call wrote to them. Vectors are columns throughout,
 * so in a product the right operand acts first.
 */
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/Utilities/MathTestHelpers.h"

#include <cmath>
#include <vector>

using MathTest::BitEqual;
using MathTest::Near;

namespace
{
// An absolute limit for each component, suited to values of ordinary size; tests with larger
// rounding errors pass their own.
const float kTolerance = 1e-5f;

// Lets a test write a matrix as it looks on paper. A plain copy of the array would give the
// transpose, since storage runs down the columns.
Matrix4x4f FromRows(const float rows[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

Matrix4x4f TRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    Matrix4x4f m;
    m.SetTRS(t, q, s);
    return m;
}

Matrix4x4f Translation(const Vector3f& t)
{
    Matrix4x4f m;
    m.SetTranslate(t);
    return m;
}

Matrix4x4f Scaling(const Vector3f& s)
{
    Matrix4x4f m;
    m.SetScale(s);
    return m;
}

Matrix4x4f Rotation(const Quaternionf& q)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return m;
}

// A slanted axis with no zero component, so that a swapped or sign-flipped term shows up in the
// result. The angle is in radians.
const Quaternionf kSomeRotation = AxisAngleToQuaternion(Normalize(Vector3f(1, -2, 0.5f)), 0.9f);

// ---- Matrix3x3f

TEST(Matrix3x3, StorageIsColumnMajor)
{
    static_assert(sizeof(Matrix3x3f) == 9 * sizeof(float), "no hidden fields");
    Matrix3x3f m;
    // The three vectors become the columns, so m[0] to m[8] read 1 to 9. They are neither unit
    // length nor perpendicular, and the setter stores them as given.
    m.SetOrthoNormalBasis(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(float(i + 1), m[i]);
    EXPECT_EQ(4.0f, m.Get(0, 1));
    // The product adds up the columns weighted by the vector: 1 * (1, 2, 3) + 2 * (4, 5, 6) + 3 *
    // (7, 8, 9) = (30, 36, 42).
    EXPECT_EQ(Vector3f(1 + 8 + 21, 2 + 10 + 24, 3 + 12 + 27), m.MultiplyVector3(Vector3f(1, 2, 3)));

    // The inverse form stores the vectors as rows, because the inverse of an orthonormal basis is
    // its transpose. Row 0, column 1 is now 2, and transposing brings back 4.
    m.SetOrthoNormalBasisInverse(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(2.0f, m.Get(0, 1));
    EXPECT_EQ(4.0f, m.Get(1, 0));
    m.Transpose();
    EXPECT_EQ(4.0f, m.Get(0, 1));
}

TEST(Matrix3x3, FromAndTo4x4)
{
    float rows[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    Matrix3x3f upper(FromRows(rows));
    EXPECT_EQ(7.0f, upper.Get(1, 2));
    EXPECT_EQ(9.0f, upper.Get(2, 0));
    // Widening fills the new row and column from the identity; the 4, 8 and 12 dropped on the way
    // down do not come back.
    Matrix4x4f widened(upper);
    float expected[4][4] = {{1, 2, 3, 0}, {5, 6, 7, 0}, {9, 10, 11, 0}, {0, 0, 0, 1}};
    EXPECT_TRUE(BitEqual(FromRows(expected), widened));
}

TEST(Matrix3x3, ProductAppliesTheRightOperandFirst)
{
    Matrix3x3f a, b;
    a.SetAxisAngle(Vector3f::zAxis, 0.7f);
    // An uneven scale does not commute with the rotation about z, so a product in the wrong order
    // would give another vector.
    b.SetScale(Vector3f(2, 3, 4));
    Vector3f v(1, -1, 0.5f);
    EXPECT_TRUE(Near(a.MultiplyVector3(b.MultiplyVector3(v)), (a * b).MultiplyVector3(v), kTolerance));
    Matrix3x3f c = a;
    c *= b;
    EXPECT_TRUE(BitEqual(a * b, c));
}

TEST(Matrix3x3, AxisAngleTurnsCounterClockwise)
{
    Matrix3x3f m;
    // A quarter turn about z takes x to y, and one about x takes y to z. A clockwise turn would
    // give the negated axes.
    m.SetAxisAngle(Vector3f::zAxis, kPI / 2);
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), m.MultiplyVector3(Vector3f::xAxis), 1e-6f));
    m.SetAxisAngle(Vector3f::xAxis, kPI / 2);
    EXPECT_TRUE(Near(Vector3f(0, 0, 1), m.MultiplyVector3(Vector3f::yAxis), 1e-6f));
}

TEST(Matrix3x3, FromToRotationOfOppositeVectorsIsAHalfTurn)
{
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    Matrix3x3f expected;
    // Opposite vectors have a zero cross product and so fix no axis. The expected choice is a half
    // turn about y for x to -x and about x for y to -y. Two negated axes keep the determinant at
    // +1.
    expected.SetScale(Vector3f(-1, 1, -1));
    // EXPECT_EQ and not BitEqual, so that -0 passes for 0.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], m[i]) << i;

    m.SetFromToRotation(Vector3f(0, 1, 0), Vector3f(0, -1, 0));
    expected.SetScale(Vector3f(1, -1, -1));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], m[i]) << i;
}

TEST(Matrix3x3, FromToRotationIsAProperRotationOntoTo)
{
    // Pairing each direction with each covers equal vectors, exact opposites such as (1, 2, 3) and
    // (-1, -2, -3), and nearly parallel ones. The last entry has a dot product of about 0.99995
    // with z, just too far off to count as the same direction.
    const Vector3f directions[] = {Vector3f::xAxis, Vector3f::zAxis, -Vector3f::yAxis, Normalize(Vector3f(1, 2, 3)),
                                   Normalize(Vector3f(-1, -2, -3)), Normalize(Vector3f(3, -1, 0.2f)), Normalize(Vector3f(0, 0.01f, 1))};
    for (const Vector3f& from : directions)
        for (const Vector3f& to : directions)
        {
            Matrix3x3f m;
            m.SetFromToRotation(from, to);
            EXPECT_TRUE(Near(to, m.MultiplyVector3(from), kTolerance)) << MathTest::Show(from) << " to " << MathTest::Show(to);
            // A transpose that undoes the matrix shows that its columns are perpendicular and of
            // unit length.
            Matrix3x3f transposed = m;
            transposed.Transpose();
            EXPECT_TRUE(Near(MathTest::Identity3(), transposed * m, kTolerance));
            // The triple product of the columns is the determinant: +1 for a rotation, -1 for a
            // mirror image, which would pass the transpose check.
            Vector3f c0(m[0], m[1], m[2]), c1(m[3], m[4], m[5]), c2(m[6], m[7], m[8]);
            EXPECT_NEAR(1.0f, Dot(Cross(c0, c1), c2), kTolerance) << "a reflection, not a rotation";
        }
    // Closer than a dot product of 0.999999 counts as the same direction.
    Matrix3x3f same;
    same.SetFromToRotation(Vector3f::yAxis, Vector3f::yAxis);
    EXPECT_TRUE(BitEqual(MathTest::Identity3(), same));
    // The dot product here is about 0.9999995, above the limit, so the result is exactly the
    // identity although the vectors differ a little.
    same.SetFromToRotation(Vector3f::zAxis, Normalize(Vector3f(0, 0.001f, 1)));
    EXPECT_TRUE(BitEqual(MathTest::Identity3(), same));
}

TEST(Matrix3x3, Invert)
{
    // The negative scale gives a determinant of 2 * 0.5 * -3 = -3, so a mirrored matrix has to
    // invert as well.
    Matrix3x3f m(TRS(Vector3f::zero, kSomeRotation, Vector3f(2, 0.5f, -3)));
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(Near(MathTest::Identity3(), m * inverse, kTolerance));

    // A singular matrix is left exactly as it was.
    Matrix3x3f singular;
    singular.SetScale(Vector3f(1, 0, 2));
    Matrix3x3f copy = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(BitEqual(copy, singular));

    Matrix3x3f it;
    it.SetScale(Vector3f(2, 4, 8));
    it.Get(0, 1) = 1.0f;
    ASSERT_TRUE(it.InvertTranspose());
    // In storage order, column by column. The inverse holds -1 / (2 * 4) = -0.125 at row 0, column
    // 1, and the transpose moves it to row 1, column 0, which is index 1.
    float expected[9] = {0.5f, -0.125f, 0, 0, 0.25f, 0, 0, 0, 0.125f};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(expected[i], it[i]) << i;
}

TEST(Matrix3x3, LookRotationBuildsTheBasisOrFailsUntouched)
{
    Matrix3x3f m;
    // The lengths 5 and 2 must not matter: only the directions go into the basis.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 2, 0), m));
    EXPECT_TRUE(Near(MathTest::Identity3(), m, 1e-6f));
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 1, 0), m));
    // right = up × forward
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), m.MultiplyVector3(Vector3f::xAxis), 1e-6f));

    const Matrix3x3f untouched = MathTest::Filled3(3.0f);
    struct
    {
        // Each pair leaves the basis undefined: up along or against forward, a forward that is too
        // short, or an up of zero length.
        Vector3f forward, up;
    } failures[] = {
        {Vector3f(0, 3, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, -1, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 0.000009f), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 1), Vector3f::zero},
    };
    for (const auto& f : failures)
    {
        // Reset for each case, so that a write in one cannot hide a write in the next.
        m = untouched;
        EXPECT_FALSE(LookRotationToMatrix(f.forward, f.up, m)) << MathTest::Show(f.forward);
        EXPECT_TRUE(BitEqual(untouched, m));
    }
}

TEST(Matrix3x3, MatrixToEulerReportsGimbalLock)
{
    Vector3f euler;
    Matrix3x3f m;
    // The pitch lies within a quarter turn and the other two angles between 0 and 2π, so they come
    // back as they went in.
    QuaternionToMatrix(EulerToQuaternion(Vector3f(0.4f, 2.0f, 1.0f)), m);
    EXPECT_TRUE(MatrixToEuler(m, euler));
    EXPECT_TRUE(Near(Vector3f(0.4f, 2.0f, 1.0f), euler, kTolerance));

    // Pitched straight down or up: only the sum of y and z is known, and z is reported 0.
    const float pitches[] = {kPI / 2, -kPI / 2};
    for (float pitch : pitches)
    {
        Quaternionf q = EulerToQuaternion(Vector3f(pitch, 0.5f, 0.3f));
        QuaternionToMatrix(q, m);
        EXPECT_FALSE(MatrixToEuler(m, euler));
        EXPECT_EQ(0.0f, euler.z);
        // The pitch of -π/2 is reported wrapped, as 3π/2. y is compared with itself and so not
        // checked here; the rebuilt matrix below covers it.
        EXPECT_TRUE(Near(Vector3f(pitch > 0 ? kPI / 2 : 3 * kPI / 2, euler.y, 0), euler, 1e-6f));
        Matrix3x3f rebuilt;
        // Several sets of angles describe the same rotation at this pitch, so compare the matrices
        // and not the angles.
        QuaternionToMatrix(EulerToQuaternion(euler), rebuilt);
        EXPECT_TRUE(Near(m, rebuilt, 1e-3f));
    }

    m.SetIdentity();
    // A NaN element has to end in false and not pass for a valid pitch.
    m.Get(1, 2) = std::nanf("");
    EXPECT_FALSE(MatrixToEuler(m, euler));
}

struct WrapCase
{
    float angle;
    float expected;
};

// Angles just below 0 are kept as they are; from −0.0001 on they wrap once by 2π.
TEST(Matrix3x3, MatrixToEulerWrapsNegativeAnglesPastATolerance)
{
    // -0.00005 lies above the limit and stays negative, while -0.0002 is past it and becomes about
    // 6.28299.
    const WrapCase cases[] = {
        {0.0f, 0.0f},
        {-0.00005f, -0.00005f},
        {-0.0002f, kTwoPI - 0.0002f},
        {-1.0f, kTwoPI - 1.0f},
        {3.0f, 3.0f},
    };
    for (const WrapCase& c : cases)
    {
        Matrix3x3f m;
        Vector3f euler;
        m.SetAxisAngle(Vector3f::zAxis, c.angle);
        ASSERT_TRUE(MatrixToEuler(m, euler));
        EXPECT_NEAR(c.expected, euler.z, 1e-6f) << c.angle;
        // x comes from asin, so only pitches within a quarter turn come back as given.
        if (std::fabs(c.angle) < kPI / 2)
        {
            m.SetAxisAngle(Vector3f::xAxis, c.angle);
            ASSERT_TRUE(MatrixToEuler(m, euler));
            EXPECT_NEAR(c.expected, euler.x, 1e-6f) << c.angle;
        }
    }
}

// ---- Matrix4x4f

TEST(Matrix4x4, StorageIsColumnMajorWithTranslationAt12)
{
    static_assert(sizeof(Matrix4x4f) == 16 * sizeof(float), "no hidden fields");
    // The index is column * 4 + row, so the translation in column 3 starts at 12 and its z, in row
    // 2, is at 14.
    Matrix4x4f m = Translation(Vector3f(5, 6, 7));
    EXPECT_EQ(5.0f, m[12]);
    EXPECT_EQ(6.0f, m[13]);
    EXPECT_EQ(7.0f, m[14]);
    EXPECT_EQ(7.0f, m.Get(2, 3));
    EXPECT_EQ(Vector3f(5, 6, 7), m.GetPosition());
    m.SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), m.GetPosition());
    m[8] = 4;
    m[9] = 5;
    m[10] = 6;
    EXPECT_EQ(Vector3f(4, 5, 6), m.GetAxisZ());
    // BitEqual also demands that the zeros be +0, so a scale of one gives the identity bit for
    // bit.
    EXPECT_TRUE(BitEqual(Scaling(Vector3f::one), MathTest::Identity4()));
}

TEST(Matrix4x4, TransposeSwapsRowsAndColumns)
{
    float rows[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    float columns[4][4] = {{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}};
    Matrix4x4f m = FromRows(rows);
    m.Transpose();
    EXPECT_TRUE(BitEqual(FromRows(columns), m));
}

TEST(Matrix4x4, ProductAppliesTheRightOperandFirst)
{
    Matrix4x4f t = Translation(Vector3f(1, 2, 3));
    Matrix4x4f s = Scaling(Vector3f(2, 3, 4));
    // Scaling (1, 1, 1) first gives (2, 3, 4), and adding the translation gives (3, 5, 7). The
    // other order adds first, (2, 3, 4), and then scales to (4, 9, 16).
    EXPECT_EQ(Vector3f(3, 5, 7), (t * s).MultiplyPoint3(Vector3f::one));
    EXPECT_EQ(Vector3f(4, 9, 16), (s * t).MultiplyPoint3(Vector3f::one));

    // A general product against the textbook sum over whole-number entries (exact in floats).
    float ra[4][4] = {{1, 2, -3, 4}, {0, 5, 6, -7}, {8, -9, 1, 2}, {3, 0, -2, 1}};
    float rb[4][4] = {{2, 0, 1, -1}, {3, -4, 0, 5}, {-6, 7, 8, 0}, {1, 2, -3, 4}};
    Matrix4x4f a = FromRows(ra), b = FromRows(rb);
    Matrix4x4f product = a * b;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // For row 0, column 0 the sum is 1 * 2 + 2 * 3 + -3 * -6 + 4 * 1 = 30.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += ra[r][k] * rb[k][c];
            EXPECT_EQ(sum, product.Get(r, c)) << r << "," << c;
        }
    Matrix4x4f inPlace = a;
    inPlace *= b;
    EXPECT_TRUE(BitEqual(product, inPlace));
    // this·this must read the operands before writing.
    Matrix4x4f squared = a;
    squared *= squared;
    EXPECT_TRUE(BitEqual(a * a, squared));
}

TEST(Matrix4x4, TRSScalesFirstThenRotatesThenTranslates)
{
    Vector3f t(1, -2, 3), s(2, 0.5f, -1);
    Matrix4x4f trs = TRS(t, kSomeRotation, s);
    // The reference is multiplied out from three separate matrices, so an error in the combined
    // setter cannot cancel itself.
    EXPECT_TRUE(Near(Translation(t) * Rotation(kSomeRotation) * Scaling(s), trs, kTolerance));
    Matrix4x4f tr;
    tr.SetTR(t, kSomeRotation);
    EXPECT_TRUE(Near(Translation(t) * Rotation(kSomeRotation), tr, kTolerance));
    EXPECT_EQ(0.0f, trs.Get(3, 0));
    EXPECT_EQ(1.0f, trs.Get(3, 3));

    Matrix4x4f inverse;
    // Takes the same position and rotation as SetTR, not values inverted beforehand.
    inverse.SetTRInverse(t, kSomeRotation);
    EXPECT_TRUE(Near(MathTest::Identity4(), inverse * tr, kTolerance));
    Vector3f p(0.5f, 7, -2);
    // The point picks up the translation and the vector does not, so each needs its own way back.
    EXPECT_TRUE(Near(p, tr.InverseMultiplyPoint3Affine(tr.MultiplyPoint3(p)), kTolerance));
    EXPECT_TRUE(Near(p, tr.InverseMultiplyVector3Affine(tr.MultiplyVector3(p)), kTolerance));
}

TEST(Matrix4x4, ScaleAndTranslateInPlaceMultiplyOnTheRight)
{
    // The bottom row is not 0, 0, 0, 1, so it has to be updated too: translating by (2, -3, 4)
    // makes its last entry 3 * 2 + 0 * -3 + -2 * 4 + 1 = -1.
    float rows[4][4] = {{1, 2, -3, 4}, {0, 5, 6, -7}, {8, -9, 1, 2}, {3, 0, -2, 1}};
    Matrix4x4f m = FromRows(rows);
    Matrix4x4f scaled = m;
    scaled.Scale(Vector3f(2, -3, 4));
    // Whole numbers: exact, up to the sign of zeros.
    EXPECT_TRUE(Near(m * Scaling(Vector3f(2, -3, 4)), scaled, 0.0f));
    Matrix4x4f translated = m;
    translated.Translate(Vector3f(2, -3, 4));
    EXPECT_TRUE(Near(m * Translation(Vector3f(2, -3, 4)), translated, 0.0f));
}

TEST(Matrix4x4, OrthoNormalBasisInverseWritesRows)
{
    // The nines show up wherever the setter skips an element, above all in the last row and
    // column.
    Matrix4x4f m = MathTest::Filled4(9.0f);
    m.SetOrthoNormalBasisInverse(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    float expected[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}};
    EXPECT_TRUE(BitEqual(FromRows(expected), m));
}

TEST(Matrix4x4, PerspectiveMapsNearAndFarToMinusOneAndOne)
{
    Matrix4x4f p = MathTest::Filled4(5.0f);
    p.SetPerspective(90.0f, 2.0f, 1.0f, 11.0f);
    // For 90 degrees, aspect 2, near 1 and far 11: cot(45°) = 1 for y and 1 / 2 for x, then -(11 +
    // 1) / (11 - 1) = -1.2 and -2 * 11 * 1 / (11 - 1) = -2.2.
    float expected[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.2f, -2.2f}, {0, 0, -1, 0}};
    EXPECT_TRUE(Near(FromRows(expected), p, 1e-6f));

    Vector3f out;
    // The view looks down -z. At z = -1 the result is (1.2 - 2.2) / 1 = -1, and at z = -11 it is
    // (13.2 - 2.2) / 11 = 1.
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), out));
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), out, 1e-6f));
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -11), out));
    EXPECT_TRUE(Near(Vector3f(0, 0, 1), out, 1e-6f));
    // The top-right edge of the 90-degree frustum.
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(8, 4, -4), out));
    // x is 8 * 0.5 / 4 = 1 and y is 4 / 4 = 1. z is compared with itself, as only the edge matters
    // here.
    EXPECT_TRUE(Near(Vector3f(1, 1, out.z), out, 1e-6f));
}

TEST(Matrix4x4, OrthoMapsTheBoxToTheUnitCube)
{
    Matrix4x4f o;
    o.SetOrtho(-2, 6, -1, 1, 0.5f, 10.5f);
    // Near and far are distances along -z, so the near plane at 0.5 is z = -0.5 and maps to -1.
    EXPECT_TRUE(Near(Vector3f(-1, -1, -1), o.MultiplyPoint3(Vector3f(-2, -1, -0.5f)), 1e-6f));
    EXPECT_TRUE(Near(Vector3f(1, 1, 1), o.MultiplyPoint3(Vector3f(6, 1, -10.5f)), 1e-6f));
    EXPECT_EQ(0.0f, o.Get(3, 2));
    EXPECT_EQ(1.0f, o.Get(3, 3));
}

struct PerspectivePointCase
{
    float w;
    bool ok;
};

TEST(Matrix4x4, PerspectiveMultiplyPoint3FailsNearWZero)
{
    // The point is zero, so w is just the matrix's last element. The limit applies to its
    // magnitude: 1e-7 fails with either sign, while 2e-7 and -0.5 pass.
    const PerspectivePointCase cases[] = {
        {0.0f, false}, {0.0000001f, false}, {-0.0000001f, false}, {0.0000002f, true}, {-0.5f, true},
    };
    for (const PerspectivePointCase& c : cases)
    {
        Matrix4x4f m = MathTest::Identity4();
        m.Get(3, 3) = c.w;
        // The nines prove that a failing call writes zero to the output and does not leave it
        // alone.
        Vector3f out(9, 9, 9);
        EXPECT_EQ(c.ok, m.PerspectiveMultiplyPoint3(Vector3f::zero, out)) << c.w;
        if (!c.ok)
        {
            EXPECT_EQ(Vector3f::zero, out);
        }
    }
    Matrix4x4f m = MathTest::Identity4();
    m.Get(3, 3) = 2.0f;
    Vector3f out;
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(2, 4, 6), out));
    EXPECT_EQ(Vector3f(1, 2, 3), out);
}

TEST(Matrix4x4, TransformPointsOverArrays)
{
    Matrix4x4f m = TRS(Vector3f(1, 2, 3), kSomeRotation, Vector3f(2, 2, 2));
    std::vector<Vector3f> in;
    for (int i = 0; i < 7; ++i)
        in.push_back(Vector3f(i * 0.5f, -i, i * i));
    std::vector<Vector3f> points(in.size()), vectors(in.size());
    TransformPoints3x4(m, in.data(), points.data(), (int)in.size());
    // The 3x3 form leaves out the translation, so it has to match MultiplyVector3 where the 3x4
    // form matches MultiplyPoint3.
    TransformPoints3x3(m, in.data(), vectors.data(), (int)in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_EQ(m.MultiplyPoint3(in[i]), points[i]);
        EXPECT_EQ(m.MultiplyVector3(in[i]), vectors[i]);
    }

    // In place.
    std::vector<Vector3f> same = in;
    // With the same array for input and output, each point has to be read whole before its result
    // is stored.
    TransformPoints3x4(m, same.data(), same.data(), (int)same.size());
    EXPECT_EQ(points, same);

    const int counts[] = {0, -1, -100};
    for (int count : counts)
    {
        Vector3f untouched(4, 4, 4);
        TransformPoints3x4(m, in.data(), &untouched, count);
        TransformPoints3x3(m, in.data(), &untouched, count);
        EXPECT_EQ(Vector3f(4, 4, 4), untouched) << count;
    }
}

TEST(Matrix4x4, IsIdentityIsStrictInEpsilon)
{
    EXPECT_TRUE(MathTest::Identity4().IsIdentity(0.0001f));
    for (int i = 0; i < 16; ++i)
    {
        Matrix4x4f m = MathTest::Identity4();
        // Half the epsilon still passes; the next step brings the error to 0.00015 and fails.
        // Running over sixteen indexes covers the diagonal and the zeros.
        m[i] += 0.00005f;
        EXPECT_TRUE(m.IsIdentity(0.0001f)) << i;
        m[i] += 0.0001f;
        EXPECT_FALSE(m.IsIdentity(0.0001f)) << i;
    }
    Matrix4x4f m = MathTest::Identity4();
    // 1.5 - 1 is exactly 0.5 in floats, so this error equals epsilon and must fail.
    m[5] = 1.5f;
    EXPECT_FALSE(m.IsIdentity(0.5f));
}

std::vector<Matrix4x4f> InvertibleMatrices()
{
    std::vector<Matrix4x4f> matrices;
    matrices.push_back(MathTest::Identity4());
    matrices.push_back(TRS(Vector3f(1, -2, 3), kSomeRotation, Vector3f(2, 0.5f, -1)));
    Matrix4x4f p;
    // A perspective matrix has the bottom row 0, 0, -1, 0, which an inverse made for affine
    // matrices could not handle.
    p.SetPerspective(60, 1.5f, 0.3f, 1000);
    matrices.push_back(p);
    matrices.push_back(p * TRS(Vector3f(4, 5, -6), kSomeRotation, Vector3f::one));
    // Zeros on the diagonal: only pivoting gets through.
    float permutation[4][4] = {{0, 1, 0, 0}, {0, 0, 0, 2}, {3, 0, 0, 0}, {0, 0, 4, 0}};
    matrices.push_back(FromRows(permutation));
    float general[4][4] = {{2, -1, 0, 3}, {1, 4, -2, 0}, {0, 1, 5, -1}, {3, 0, 1, 2}};
    matrices.push_back(FromRows(general));
    return matrices;
}

TEST(Matrix4x4, FullInverse)
{
    // The returned vector lives until the loop ends, so m stays valid in the body.
    for (const Matrix4x4f& m : InvertibleMatrices())
    {
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_Full(m, inverse)) << MathTest::Show(m);
        // Multiplying from both sides checks that the result is a left and a right inverse, within
        // a limit wide enough for the rounding.
        EXPECT_TRUE(Near(MathTest::Identity4(), m * inverse, 1e-4f)) << MathTest::Show(m);
        EXPECT_TRUE(Near(MathTest::Identity4(), inverse * m, 1e-4f)) << MathTest::Show(m);

        Matrix4x4f same = m;
        ASSERT_TRUE(InvertMatrix4x4_Full(same, same));
        EXPECT_TRUE(BitEqual(inverse, same)) << "in and out may be the same matrix";
    }
}

TEST(Matrix4x4, FullInverseOfASingularMatrixLeavesOutAlone)
{
    // The singular cases are a column of zeros, a second row that is twice the first, and a matrix
    // of zeros.
    float zeroColumn[4][4] = {{1, 2, 0, 4}, {5, 6, 0, 8}, {9, 1, 0, 2}, {3, 4, 0, 6}};
    float dependentRows[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 1, 0}};
    const Matrix4x4f singular[] = {FromRows(zeroColumn), FromRows(dependentRows), MathTest::Filled4(0.0f)};
    for (const Matrix4x4f& m : singular)
    {
        const Matrix4x4f sentinel = MathTest::Filled4(42.0f);
        Matrix4x4f out = sentinel;
        EXPECT_FALSE(InvertMatrix4x4_Full(m, out)) << MathTest::Show(m);
        EXPECT_TRUE(BitEqual(sentinel, out));
        // With one matrix as both input and output, a failure must leave the input whole, so the
        // output cannot serve as scratch space.
        Matrix4x4f same = m;
        EXPECT_FALSE(InvertMatrix4x4_Full(same, same));
        EXPECT_TRUE(BitEqual(m, same));
    }
}

TEST(Matrix4x4, General3DInverse)
{
    Matrix4x4f m = TRS(Vector3f(1, -2, 3), kSomeRotation, Vector3f(2, 0.5f, -1));
    // Filled with threes so that the exact bottom row 0, 0, 0, 1 below can only come from the
    // call.
    Matrix4x4f inverse = MathTest::Filled4(3.0f);
    ASSERT_TRUE(InvertMatrix4x4_General3D(m, inverse));
    EXPECT_TRUE(Near(MathTest::Identity4(), m * inverse, kTolerance));
    EXPECT_EQ(0.0f, inverse.Get(3, 0));
    EXPECT_EQ(0.0f, inverse.Get(3, 1));
    EXPECT_EQ(0.0f, inverse.Get(3, 2));
    EXPECT_EQ(1.0f, inverse.Get(3, 3));
    Matrix4x4f full;
    ASSERT_TRUE(InvertMatrix4x4_Full(m, full));
    EXPECT_TRUE(Near(full, inverse, kTolerance));

    // Small but not too small: det² = 1.6e-25 inverts, 9e-26 does not.
    Matrix4x4f tiny = Scaling(Vector3f(4e-13f, 1, 1));
    EXPECT_TRUE(InvertMatrix4x4_General3D(tiny, inverse));
    tiny = Scaling(Vector3f(3e-13f, 1, 1));
    inverse = MathTest::Filled4(3.0f);
    EXPECT_FALSE(InvertMatrix4x4_General3D(tiny, inverse));
    // Unlike the full inverse, which leaves the output alone, this one clears it to zeros when it
    // fails.
    EXPECT_TRUE(BitEqual(MathTest::Filled4(0.0f), inverse));
}
}
