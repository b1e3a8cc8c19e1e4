/*
 * Handles vector operations that need a rotation or a perpendicular basis. The turning functions
 * treat direction and length separately: the direction is rotated about an axis perpendicular to
 * both inputs, then scaled to the new length. Inputs too short or too closely aligned to define
 * such an axis fall back to straight-line movement.
 */
#include "Runtime/Utilities/Vector3.h"

#include "Runtime/Utilities/Matrix3x3.h"

#include <cmath>

namespace
{
// The angle is in radians, and each caller passes a unit axis.
Vector3f RotateAbout(const Vector3f& v, const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyVector3(v);
}
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude)
{
    float currentLength = Magnitude(current);
    float targetLength = Magnitude(target);
    // Without a direction on either side there is no rotation to speak of.
    if (currentLength <= Vector3f::epsilon || targetLength <= Vector3f::epsilon)
        return MoveTowards(current, target, maxMagnitude);

    Vector3f currentDirection = current / currentLength;
    Vector3f targetDirection = target / targetLength;
    float d = Dot(currentDirection, targetDirection);
    // Nearly parallel directions have a cross product too short to normalise reliably. Returning
    // here also keeps a dot product rounded above 1 away from acos.
    if (d > 1.0f - Vector3f::epsilon)
        return MoveTowards(current, target, maxMagnitude);

    Vector3f rotated;
    if (d < -(1.0f - Vector3f::epsilon))
    {
        // Opposite directions: any perpendicular axis will do.
        rotated = RotateAbout(currentDirection, OrthoNormalVectorFast(currentDirection), maxRadians);
    }
    else
    {
        float angle = FloatMin(std::acos(d), maxRadians);
        rotated = RotateAbout(currentDirection, Normalize(Cross(currentDirection, targetDirection)), angle);
    }
    return rotated * ClampedMove(currentLength, targetLength, maxMagnitude);
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float aLength = Magnitude(a);
    float bLength = Magnitude(b);
    if (aLength < 0.00001f || bLength < 0.00001f)
        return Lerp(a, b, t);

    float cosAngle = Dot(a, b) / (aLength * bLength);
    if (cosAngle > 0.99999f)
        return Lerp(a, b, t);

    // Length is blended linearly while the direction turns by the same fraction. Perpendicular
    // inputs of lengths 1 and 3 at t = 0.5 give length 2, turned 45 degrees.
    float length = aLength * (1.0f - t) + bLength * t;
    Vector3f direction = a / aLength;
    if (cosAngle >= -0.99999f)
        direction = RotateAbout(direction, Normalize(Cross(a, b)), t * std::acos(cosAngle));
    else
        direction = RotateAbout(direction, OrthoNormalVectorFast(direction), t * kPI);
    return direction * length;
}

void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    float aLength = Magnitude(a);
    a = aLength > 0.00001f ? a / aLength : Vector3f::xAxis;

    // Removing the projection is only correct once a has unit length, hence the order. With a =
    // (2, 0, 0) and b = (1, 1, 0), b ends as (0, 1, 0).
    b -= a * Dot(a, b);
    float bLength = Magnitude(b);
    b = bLength < 0.00001f ? OrthoNormalVectorFast(a) : b / bLength;
}

void OrthoNormalize(Vector3f& a, Vector3f& b, Vector3f& c)
{
    OrthoNormalize(a, b);

    float alongA = Dot(a, c);
    float alongB = Dot(b, c);
    c = c - a * alongA - b * alongB;
    float cLength = Magnitude(c);
    // If c lies in the plane of a and b nothing is left of it, so their cross product stands in.
    c = cLength > 0.00001f ? c / cLength : Cross(a, b);
}
