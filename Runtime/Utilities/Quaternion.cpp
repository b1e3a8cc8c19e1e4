/*
 * Blends rotations and converts them between quaternions, matrices, Euler angles, and axis with
 * angle. Reading Euler angles and building the from-to and look rotations go through a Matrix3x3f
 * and the matrix conversions here, so they share one sign convention. The blends and matrix
 * writers take unit quaternions as given, while quaternions read from a matrix are normalised.
 */
#include "Runtime/Utilities/Quaternion.h"

#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <cmath>

Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // q and −q are the same rotation: blend towards whichever is nearer.
    Quaternionf target = Dot(q1, q2) < 0.0f ? -q2 : q2;
    // A straight blend of unit quaternions falls inside the unit sphere, so it is stretched back
    // to length 1.
    return Normalize(q1 + t * (target - q1));
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float d = Dot(q1, q2);
    Quaternionf target = q2;
    if (d < 0.0f)
    {
        // The angle must be measured to the flipped target, so d changes sign with it.
        d = -d;
        target = -q2;
    }
    // Close rotations make sin(angle) tiny; the normalised linear blend is both stable
    // and indistinguishable there.
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        float sinAngle = std::sin(angle);
        // Dividing these weights by sinAngle keeps unit length without a normalise: for d = 0.7071
        // and t = 0.5, angle is 0.785 and both weights become 0.3827 / 0.7071 = 0.541.
        Quaternionf result = std::sin((1.0f - t) * angle) * q1 + std::sin(t * angle) * target;
        result /= sinAngle;
        return result;
    }
    return Lerp(q1, target, t);
}

namespace
{
// Fills only the upper 3x3 part and needs a unit q. A quarter turn about z, (0, 0, 0.7071,
// 0.7071), gives zz = wz = 1, so the first column becomes (0, 1, 0): x turns into y.
template <class Matrix>
void WriteRotation(const Quaternionf& q, Matrix& m)
{
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m.Get(0, 0) = 1.0f - (yy + zz); m.Get(0, 1) = xy - wz;          m.Get(0, 2) = xz + wy;
    m.Get(1, 0) = xy + wz;          m.Get(1, 1) = 1.0f - (xx + zz); m.Get(1, 2) = yz - wx;
    m.Get(2, 0) = xz - wy;          m.Get(2, 1) = yz + wx;          m.Get(2, 2) = 1.0f - (xx + yy);
}
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    WriteRotation(q, m);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    WriteRotation(q, m);
    // WriteRotation leaves the last row and column untouched; these values make the matrix a
    // rotation without translation.
    m.Get(3, 0) = 0.0f; m.Get(3, 1) = 0.0f; m.Get(3, 2) = 0.0f; m.Get(3, 3) = 1.0f;
    m.Get(0, 3) = 0.0f; m.Get(1, 3) = 0.0f; m.Get(2, 3) = 0.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation the trace is 4w² − 1, so a positive one means |w| > 0.5 and s is well above
    // 0. The identity has trace 3: s = 2 and w = 1.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Start from the largest diagonal element so that s stays well away from 0.
        const int kNext[3] = {1, 2, 0};
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(i, i) < m.Get(2, 2))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];
        // s is twice |q[i]|. A half turn about x has the diagonal (1, −1, −1), so i = 0, s = 2,
        // q.x = 1 and w = 0.
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    q = Normalize(q);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float hx = euler.x * 0.5f, hy = euler.y * 0.5f, hz = euler.z * 0.5f;
    Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    return qy * qx * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity();
    return FromToQuaternion(from / fromLength, to / toLength);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, q);
    return true;
}

Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float angle)
{
    const float length = Magnitude(axis);
    if (length <= 0.000001f)
        return Quaternionf::identity();
    // Dividing by length here normalises the axis in the same step.
    const float s = std::sin(angle * 0.5f) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle)
{
    // A normalised w may round just past 1, where acos has no answer.
    *angle = 2.0f * std::acos(std::fmin(std::fmax(q.w, -1.0f), 1.0f));
    if (std::fabs(*angle) < 0.000001f)
    {
        *axis = Vector3f::xAxis;
        return;
    }
    *axis = Vector3f(q.x, q.y, q.z) / std::sqrt(1.0f - q.w * q.w);
}
