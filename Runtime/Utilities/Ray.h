#pragma once
#include "Runtime/Utilities/Vector3.h"

// Half-line from an origin along a unit direction, for picking and ray casts.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    constexpr Ray() : origin(), direction() {}
    constexpr Ray(const Vector3f& inOrigin, const Vector3f& inDirection) : origin(inOrigin), direction(inDirection) {}
};
