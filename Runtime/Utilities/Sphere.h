#pragma once
#include "Runtime/Utilities/Vector3.h"

// Sphere as centre and radius, for overlap tests against boxes.
struct Sphere
{
    Vector3f center;
    float radius;

    constexpr Sphere() : center(), radius(0.0f) {}
    constexpr Sphere(const Vector3f& inCenter, float inRadius) : center(inCenter), radius(inRadius) {}
};
