/*
 * Supplies the three-float vector and its inline arithmetic, products, normalising and stepping
 * helpers, with the rotation-based operations declared at the end. Most helpers build on Dot and
 * Magnitude. The normalising variants differ in how they treat a vector with no usable length, so
 * the choice among them matters. Values are passed by const reference and results returned by
 * value, except in the compound operators and OrthoNormalize, which write to their operands.
 */
#pragma once
#include "Runtime/Utilities/MathUtility.h"

#include <cmath>
#include <limits>

// Three-component float vector: positions, directions, scales and extents.
struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    // Depends on x, y and z lying one after another in memory; i must be 0 to 2 and is not
    // checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    // Exact component comparison, so values that differ only by rounding are unequal and NaN never
    // matches.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    // Declared without values because Vector3f is incomplete until its closing brace; the inline
    // definitions follow the struct.
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
    static constexpr float infinity = std::numeric_limits<float>::infinity();
    // Below this length a vector counts as zero.
    static constexpr float epsilon = 0.00001f;
};

inline constexpr Vector3f Vector3f::zero = Vector3f(0.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::one = Vector3f(1.0f, 1.0f, 1.0f);
inline constexpr Vector3f Vector3f::xAxis = Vector3f(1.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::yAxis = Vector3f(0.0f, 1.0f, 0.0f);
inline constexpr Vector3f Vector3f::zAxis = Vector3f(0.0f, 0.0f, 1.0f);
inline constexpr Vector3f Vector3f::infinityVec = Vector3f(Vector3f::infinity, Vector3f::infinity, Vector3f::infinity);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator*(float s, const Vector3f& v) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }

// Perpendicular to both operands, with xAxis and yAxis giving zAxis; swapping them flips the sign.
// Parallel operands give zero, so check before normalising the result.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// On a tie the first operand's component wins.
inline Vector3f min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(FloatMin(a.x, b.x), FloatMin(a.y, b.y), FloatMin(a.z, b.z));
}
inline Vector3f max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(FloatMax(a.x, b.x), FloatMax(a.y, b.y), FloatMax(a.z, b.z));
}

// t is not clamped: callers extrapolate on purpose.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a * (1.0f - t) + b * t; }

// No check: a zero vector gives non-numbers.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }

// Gives the zero vector for lengths up to epsilon, and also for a NaN length because the
// comparison is then false. Callers must therefore expect a result that is not of unit length.
inline Vector3f NormalizeSafe(const Vector3f& v)
{
    float mag = Magnitude(v);
    return mag > Vector3f::epsilon ? v / mag : Vector3f::zero;
}

// Multiplies by FastInvSqrt of the squared length, with no check here for a zero vector.
inline Vector3f NormalizeFast(const Vector3f& v) { return v * FastInvSqrt(SqrMagnitude(v)); }

// Moves in a straight line by at most maxDelta. From the origin towards (10, 0, 0), a maxDelta of
// 3 gives (3, 0, 0) and one of 12 gives the target itself.
inline Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDelta)
{
    Vector3f delta = target - current;
    float sqrDistance = SqrMagnitude(delta);
    float distance = std::sqrt(sqrDistance);
    // Returning target exactly prevents overshoot and lets callers test for arrival with ==. The
    // distance test also keeps the division below away from zero.
    if (sqrDistance <= maxDelta * maxDelta || distance <= 0.00001f)
        return target;
    return current + delta / distance * maxDelta;
}

// Scalar step from `from` towards `to` of at most maxDelta.
inline float ClampedMove(float from, float to, float maxDelta)
{
    // Both branches limit a positive distance, and the sign is put back by adding or subtracting.
    // From 5 to 2 with maxDelta 1, delta is -3 and the result is 5 - 1 = 4.
    float delta = to - from;
    if (delta > 0.0f)
        return from + FloatMin(delta, maxDelta);
    return from - FloatMin(-delta, maxDelta);
}

// A unit vector perpendicular to the unit vector n.
inline Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // Build from the two largest components so the square root never sees a tiny value.
    if (std::fabs(n.z) > 0.70710677f)
    {
        // The y and z terms cancel in the dot product with n, which makes the result
        // perpendicular: (0, 0, 1) gives (0, -1, 0).
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    // Here |n.z| is at most about 0.7071, so for a unit n the sum under the root is at least about
    // 0.5.
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

// Angle and length have separate limits, the first in radians and the second in units of length.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude);
// t is not clamped, so values outside 0 to 1 extrapolate both the angle and the length.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);
// Works in place and a has priority: it keeps its direction while b is bent to be perpendicular. A
// near-zero a becomes xAxis.
void OrthoNormalize(Vector3f& a, Vector3f& b);
// Earlier arguments have priority, so c is adjusted the most.
void OrthoNormalize(Vector3f& a, Vector3f& b, Vector3f& c);
