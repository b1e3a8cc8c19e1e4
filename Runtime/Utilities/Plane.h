#pragma once
#include "Runtime/Utilities/Vector3.h"

// Plane as normal and distance; a point p is in front of it (inside a frustum) when
// Dot(normal, p) + distance ≥ 0.
struct Plane
{
    Vector3f normal;
    float distance;

    constexpr Plane() : normal(), distance(0.0f) {}
    constexpr Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}
    constexpr Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }

    // Scales the plane so its normal has unit length; no check for a zero normal.
    void Normalize()
    {
        float invLength = 1.0f / Magnitude(normal);
        normal *= invLength;
        distance *= invLength;
    }
};
