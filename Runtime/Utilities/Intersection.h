#pragma once
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Sphere.h"

// Boxes that only touch do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// A sphere that only touches the box does not intersect it.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);

// Slab test. On a hit t0 and t1 are the entry and exit distances along the ray (t0 is
// negative when the origin lies inside the box); on a miss nothing is written.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& t0, float& t1);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& t0);
