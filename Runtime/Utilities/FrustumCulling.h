#pragma once
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Plane.h"

#include <cmath>
#include <cstdint>

class Matrix4x4f;

enum
{
    kPlaneFrustumLeft,
    kPlaneFrustumRight,
    kPlaneFrustumBottom,
    kPlaneFrustumTop,
    kPlaneFrustumNear,
    kPlaneFrustumFar,
    kPlaneFrustumNum,
};

// The six planes of the frustum of m, facing inwards and of unit normal, in the order
// above: world space for a view-projection matrix, camera space for a projection matrix.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[kPlaneFrustumNum]);

// False when the box lies wholly behind one of the planes whose bit is set in mask; only
// planes[i] for set bits i are read. outMask is always set to 0.
inline bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask, uint32_t& outMask)
{
    outMask = 0;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    // Visits the set bits only: culling runs this for every renderer of every camera and
    // projector, mostly with six bits set.
    for (uint32_t left = mask; left != 0; left &= left - 1u)
    {
        const Plane& p = planes[__builtin_ctz(left)];
        // Signed distance of the box's corner furthest along the normal.
        float distance = p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z + p.distance
            + std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
        if (distance < 0.0f)
            return false;
    }
    return true;
}
