/*
 * Builds, combines and inverts 3x3 matrices and converts between rotations and directions,
 * axis-angle or Euler angles. The Set functions overwrite all nine elements and return the matrix
 * for chaining. Vectors are columns multiplied from the right, so the columns of a rotation are
 * the images of the x, y and z axes. Inputs described as unit or orthonormal are used as given,
 * without being normalised here.
 */
#include "Runtime/Utilities/Matrix3x3.h"

#include "Runtime/Utilities/Matrix4x4.h"

#include <cmath>

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    return SetScale(Vector3f::one);
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    m_Data[0] = scale.x; m_Data[3] = 0.0f;    m_Data[6] = 0.0f;
    m_Data[1] = 0.0f;    m_Data[4] = scale.y; m_Data[7] = 0.0f;
    m_Data[2] = 0.0f;    m_Data[5] = 0.0f;    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    // Rodrigues' formula. For the axis (0, 0, 1) and a quarter turn, c = 0 and s = 1, so element
    // (1, 0) is 1 and (0, 1) is -1: x turns onto y.
    float c = std::cos(angle);
    float s = std::sin(angle);
    float C = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + x * x * C;  Get(0, 1) = x * y * C - s * z; Get(0, 2) = x * z * C + s * y;
    Get(1, 0) = x * y * C + s * z; Get(1, 1) = c + y * y * C;  Get(1, 2) = y * z * C - s * x;
    Get(2, 0) = x * z * C - s * y; Get(2, 1) = y * z * C + s * x; Get(2, 2) = c + z * z * C;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetOrthoNormalBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    Get(0, 0) = inX.x; Get(0, 1) = inY.x; Get(0, 2) = inZ.x;
    Get(1, 0) = inX.y; Get(1, 1) = inY.y; Get(1, 2) = inZ.y;
    Get(2, 0) = inX.z; Get(2, 1) = inY.z; Get(2, 2) = inZ.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetOrthoNormalBasisInverse(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    // The vectors become rows instead of columns. This transpose is the inverse only while the
    // three are orthonormal.
    Get(0, 0) = inX.x; Get(1, 0) = inY.x; Get(2, 0) = inZ.x;
    Get(0, 1) = inX.y; Get(1, 1) = inY.y; Get(2, 1) = inZ.y;
    Get(0, 2) = inX.z; Get(1, 2) = inY.z; Get(2, 2) = inZ.z;
    return *this;
}

// Möller and Hughes, "Efficiently building a matrix to rotate one vector to another":
// no trigonometry, and a stable branch for (nearly) opposite vectors. The thresholds are
// compared in double precision as in the published method.
Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const double kEpsilon = 0.000001;
    Vector3f v = Cross(from, to);
    float e = Dot(from, to);

    // Nearly equal directions leave v close to zero, and the division by Dot(v, v) below would
    // break down.
    if (e > 1.0 - kEpsilon)
        return SetIdentity();

    if (e < -1.0 + kEpsilon)
    {
        // Opposite directions: a half turn about any axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // The first choice is from × (1, 0, 0), which vanishes when from lies along x; from × (0,
        // 1, 0) then takes over. With from = (1, 0, 0), left is (0, 0, 1), up is (0, 1, 0) and the
        // result is diag(-1, 1, -1).
        if ((double)Dot(left, left) < kEpsilon)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        Vector3f up = Cross(left, from);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                Get(i, j) = up[i] * up[j] - from[i] * from[j] - left[i] * left[j];
        return *this;
    }

    // For unit vectors e is the cosine and Dot(v, v) is 1 - e², so h equals 1 / (1 + e) without
    // any trigonometry.
    float h = (1.0f - e) / Dot(v, v);
    float hvx = h * v.x;
    float hvz = h * v.z;
    float hvxy = hvx * v.y;
    float hvxz = hvx * v.z;
    float hvyz = hvz * v.y;
    Get(0, 0) = e + hvx * v.x; Get(0, 1) = hvxy - v.z;         Get(0, 2) = hvxz + v.y;
    Get(1, 0) = hvxy + v.z;    Get(1, 1) = e + h * v.y * v.y;  Get(1, 2) = hvyz - v.x;
    Get(2, 0) = hvxz - v.y;    Get(2, 1) = hvyz + v.x;         Get(2, 2) = e + hvz * v.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    float t;
    t = m_Data[1]; m_Data[1] = m_Data[3]; m_Data[3] = t;
    t = m_Data[2]; m_Data[2] = m_Data[6]; m_Data[6] = t;
    t = m_Data[5]; m_Data[5] = m_Data[7]; m_Data[7] = t;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            r.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
    return r;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& b)
{
    *this = *this * b;
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    // The inverse is computed in a 4x4 copy and taken over only on success, which keeps this
    // matrix intact on failure.
    if (!InvertMatrix4x4_Full(m, m))
        return false;
    *this = Matrix3x3f(m);
    return true;
}

bool Matrix3x3f::InvertTranspose()
{
    bool inverted = Invert();
    Transpose();
    return inverted;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m)
{
    Vector3f z = forward;
    float mag = Magnitude(z);
    if (mag < Vector3f::epsilon)
        return false;
    z /= mag;

    // Only the direction of up matters, apart from its length counting in the epsilon test: a very
    // short up fails like a parallel one.
    Vector3f x = Cross(up, z);
    mag = Magnitude(x);
    if (mag < Vector3f::epsilon)
        return false;
    x /= mag;

    Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) >= 0.000001f)
        return false;

    m.SetOrthoNormalBasis(x, y, z);
    return true;
}

namespace
{
// Brings an angle that came out of asin or atan2 (−π..π) into 0..2π.
float MakePositive(float angle)
{
    // The small tolerance keeps a rounding error just below zero from jumping to nearly 2π, so a
    // result may lie slightly under 0. An angle of -π/2 becomes 3π/2.
    if (angle < -0.0001f)
        return angle + kTwoPI;
    if (angle > 6.2830853f)
        return angle - kTwoPI;
    return angle;
}
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    const float kHalfPI = kPI * 0.5f;
    bool unique;
    // Written as "not below" so that a non-number lands in the locked branch too.
    if (!(m.Get(1, 2) < 0.999f))
    {
        // Element (1, 2) is -sin(x). Near ±1 the y and z turns share one axis and only their
        // combination can be recovered, so z is set to 0 and y takes it all: y + z here, y - z in
        // the branch below. The limit of 0.999 snaps x to a quarter turn from about 87.4 degrees
        // on.
        euler = Vector3f(-kHalfPI, std::atan2(-m.Get(0, 1), m.Get(0, 0)), 0.0f);
        unique = false;
    }
    else if (m.Get(1, 2) <= -0.999f)
    {
        euler = Vector3f(kHalfPI, std::atan2(m.Get(0, 1), m.Get(0, 0)), 0.0f);
        unique = false;
    }
    else
    {
        // Each atan2 pair carries the same factor cos(x), which is positive in this branch and so
        // cancels out.
        euler = Vector3f(std::asin(-m.Get(1, 2)), std::atan2(m.Get(0, 2), m.Get(2, 2)), std::atan2(m.Get(1, 0), m.Get(1, 1)));
        unique = true;
    }
    euler = Vector3f(MakePositive(euler.x), MakePositive(euler.y), MakePositive(euler.z));
    return unique;
}
