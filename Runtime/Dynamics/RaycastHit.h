#pragma once
// Where a ray cast met a collider, as the physics manager and colliders answer ray casts.
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

class Collider;

struct RaycastHit
{
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    // The face of a triangle mesh, and the barycentric place on it; 0 for other shapes.
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    Collider* collider = nullptr;
};
