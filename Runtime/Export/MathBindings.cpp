/*
 * Most functions here adapt a script math call to one engine routine: they turn degrees into
 * radians, clamp an interpolation factor, normalize a quaternion or reorder arguments, then hand
 * back the routine's answer. Results leave by value or through pointers that are dereferenced
 * unchecked, so callers must pass valid ones. Real decisions are made in the look rotation, which
 * has fallbacks, and in the power-of-two search, which is plain bit arithmetic. No state is kept
 * between calls.
 */
#include "Runtime/Export/MathBindings.h"

#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PerlinNoise.h"

#include <algorithm>

namespace
{
// Factors outside the range stick to the nearer end: 1.5 becomes 1 and -0.2 becomes 0. A NaN fails
// both comparisons and comes out as NaN.
float ClampToUnitInterval(float t)
{
    return std::min(std::max(t, 0.0f), 1.0f);
}
}

Vector3f Vector3_CUSTOM_Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    return Slerp(a, b, ClampToUnitInterval(t));
}

Vector3f Vector3_CUSTOM_RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude)
{
    return RotateTowards(current, target, maxRadians, maxMagnitude);
}

void Vector3_CUSTOM_Internal_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    // The vectors go in by reference, so the caller's own values are the output.
    OrthoNormalize(*normal, *tangent);
}

void Vector3_CUSTOM_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize(*normal, *tangent, *binormal);
}

Quaternionf Quaternion_CUSTOM_AngleAxis(float angleInDegrees, const Vector3f& axis)
{
    // Degrees become radians as a fraction of a full turn: 90 / 360 * 2 * 3.1415927 is about
    // 1.5708.
    return AxisAngleToQuaternionSafe(axis, angleInDegrees / 360.0f * 2.0f * 3.1415927f);
}

Quaternionf Quaternion_CUSTOM_AxisAngle(const Vector3f& axis, float angleInRadians)
{
    return AxisAngleToQuaternionSafe(axis, angleInRadians);
}

Quaternionf Quaternion_CUSTOM_FromToRotation(const Vector3f& from, const Vector3f& to)
{
    return FromToQuaternionSafe(from, to);
}

Quaternionf Quaternion_CUSTOM_LookRotation(const Vector3f& forward, const Vector3f& up)
{
    Quaternionf rotation = Quaternionf::identity();
    if (LookRotationToQuaternion(forward, up, rotation))
        return rotation;
    // Along the up vector there is still a direction to turn the forward axis onto.
    const float length = Magnitude(forward);
    // The length test guards the division below; only a forward at or under epsilon falls through
    // to the log line and the identity.
    if (length > Vector3f::epsilon)
        return FromToQuaternion(Vector3f::zAxis, forward / length);
    {
        // A log line may wait on the console: this call runs without the collector-safe switch.
        CollectorSafeRegion region;
        DebugStringToFile("Look rotation viewing vector is zero", 0, __FILE__, __LINE__, kLogLog);
    }
    return Quaternionf::identity();
}

Quaternionf Quaternion_CUSTOM_Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    return Slerp(a, b, ClampToUnitInterval(t));
}

Quaternionf Quaternion_CUSTOM_Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    return Lerp(a, b, ClampToUnitInterval(t));
}

Quaternionf Quaternion_CUSTOM_Inverse(const Quaternionf& q)
{
    return Conjugate(q);
}

Vector3f Quaternion_CUSTOM_Internal_ToEulerRad(const Quaternionf& q)
{
    // Scripts can pass a quaternion of any length, so it is normalized before the angles are read
    // from it.
    return QuaternionToEuler(NormalizeSafe(q));
}

Quaternionf Quaternion_CUSTOM_Internal_FromEulerRad(const Vector3f& euler)
{
    return EulerToQuaternion(euler);
}

void Quaternion_CUSTOM_Internal_ToAxisAngleRad(const Quaternionf& q, Vector3f* axis, float* angle)
{
    QuaternionToAxisAngle(NormalizeSafe(q), axis, angle);
}

Matrix4x4f Matrix4x4_CUSTOM_Inverse(const Matrix4x4f& m)
{
    // Starting from a copy of m is what gives the failure case a defined result, since the success
    // flag is dropped here.
    Matrix4x4f result = m;
    InvertMatrix4x4_Full(m, result);
    return result;
}

bool Matrix4x4_CUSTOM_Invert(const Matrix4x4f& m, Matrix4x4f* result)
{
    return InvertMatrix4x4_Full(m, *result);
}

Matrix4x4f Matrix4x4_CUSTOM_Transpose(const Matrix4x4f& m)
{
    Matrix4x4f result = m;
    result.Transpose();
    return result;
}

bool Matrix4x4_Get_Custom_PropIsIdentity(const Matrix4x4f& self)
{
    return self.IsIdentity(0.00001f);
}

Matrix4x4f Matrix4x4_CUSTOM_TRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f result;
    result.SetTRS(position, rotation, scale);
    return result;
}

Matrix4x4f Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetOrtho(left, right, bottom, top, zNear, zFar);
    return result;
}

Matrix4x4f Matrix4x4_CUSTOM_Perspective(float fieldOfView, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetPerspective(fieldOfView, aspect, zNear, zFar);
    return result;
}

bool Bounds_CUSTOM_Internal_Contains(const AABB& box, const Vector3f& point)
{
    return box.IsInside(point);
}

float Bounds_CUSTOM_Internal_SqrDistance(const AABB& box, const Vector3f& point)
{
    return CalculateSqrDistance(point, box);
}

bool Bounds_CUSTOM_Internal_IntersectRay(const Ray& ray, const AABB& box, float* distance)
{
    return IntersectRayAABB(ray, box, *distance);
}

// Smears the highest set bit of value - 1 downwards, so adding one gives the first power of two
// not below value. For 5, 4 fills to 7 and above is 8, below is 4; the distances 1 and 3 pick 4.
// For 6 both distances are 2 and 8 wins. Subtracting one first keeps exact powers: 8 stays 8. Zero
// wraps round and gives 0.
int ClosestPowerOfTwo(uint32_t value)
{
    uint32_t above = value - 1;
    above |= above >> 16;
    above |= above >> 8;
    above |= above >> 4;
    above |= above >> 2;
    above |= above >> 1;
    ++above;
    const uint32_t below = above >> 1;
    return int(value - below < above - value ? below : above);
}

int Mathf_CUSTOM_ClosestPowerOfTwo(int value)
{
    // A negative number becomes a large unsigned one: -5 rounds up past 32 bits, above wraps to 0,
    // and the result is 0.
    return ClosestPowerOfTwo(uint32_t(value));
}

float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    // Shifts and scales the noise so that -0.69 maps to 0 and 0.793 to 1; plain 0 gives about
    // 0.465. Nothing clamps the result.
    return (PerlinNoise::Noise(x, y) + 0.69f) / 1.483f;
}
