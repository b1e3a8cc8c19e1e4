#include "Runtime/Utilities/Intersection.h"

#include <cmath>

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    Vector3f distance = Abs(b.m_Center - a.m_Center);
    Vector3f reach = a.m_Extent + b.m_Extent;
    return distance.x < reach.x && distance.y < reach.y && distance.z < reach.z;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistance(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& t0, float& t1)
{
    Vector3f d = box.m_Center - ray.origin;
    float tNear = -Vector3f::infinity;
    float tFar = Vector3f::infinity;
    for (int i = 0; i < 3; ++i)
    {
        // A zero direction component gives infinite slab distances, which the min and max
        // below handle without a special case.
        float inv = 1.0f / ray.direction[i];
        float a = inv * (d[i] + box.m_Extent[i]);
        float b = inv * (d[i] - box.m_Extent[i]);
        float enter = b <= a ? b : a;
        float exit = b <= a ? a : b;
        tNear = FloatMax(tNear, enter);
        tFar = FloatMin(tFar, exit);
    }
    // tNear only grows and tFar only shrinks, so one check after the three slabs answers
    // the same as a check after each.
    if (tFar < tNear || tFar < 0.0f)
        return false;
    t0 = tNear;
    t1 = tFar;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& t0)
{
    float t1;
    return IntersectRayAABB(ray, box, t0, t1);
}
