#pragma once
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Plane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

// The signed distance of the box's corner furthest along the plane's normal.
inline float FarthestCornerDistance(const AABB& box, const Plane& p)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    return p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z + p.distance + std::fabs(p.normal.x) * e.x
        + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
}

// False when the box lies wholly behind one of the planes whose bit is set in mask; only
// planes[i] for set bits i are read. outMask is always set to 0.
inline bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask, uint32_t& outMask)
{
    outMask = 0;
    // Culling runs this for every renderer of every camera and projector, nearly always with the
    // six planes of a frustum: those are all measured and tested once, without a branch a plane
    // that the processor would mispredict for boxes that fall out.
    if (mask == (1u << kPlaneFrustumNum) - 1u)
    {
        // A plane whose distance is not a number rejects nothing, as in the loop below.
        float nearest = std::numeric_limits<float>::infinity();
        for (int i = 0; i < kPlaneFrustumNum; ++i)
            nearest = std::min(nearest, FarthestCornerDistance(box, planes[i]));
        return !(nearest < 0.0f);
    }
    for (uint32_t left = mask; left != 0; left &= left - 1u)
    {
        if (FarthestCornerDistance(box, planes[__builtin_ctz(left)]) < 0.0f)
            return false;
    }
    return true;
}
