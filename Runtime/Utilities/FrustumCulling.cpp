#include "Runtime/Utilities/FrustumCulling.h"

#include "Runtime/Utilities/Matrix4x4.h"

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[kPlaneFrustumNum])
{
    // Row k of the matrix, read as a plane. A clip-space point is inside when
    // −w ≤ x, y, z ≤ w; each of those six inequalities is one of the rows below.
    auto row = [&m](int k) { return Plane(m.Get(k, 0), m.Get(k, 1), m.Get(k, 2), m.Get(k, 3)); };
    Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](const Plane& a, const Plane& b) { return Plane(a.normal + b.normal, a.distance + b.distance); };
    auto sub = [](const Plane& a, const Plane& b) { return Plane(a.normal - b.normal, a.distance - b.distance); };

    planes[kPlaneFrustumLeft] = add(r3, r0);
    planes[kPlaneFrustumRight] = sub(r3, r0);
    planes[kPlaneFrustumBottom] = add(r3, r1);
    planes[kPlaneFrustumTop] = sub(r3, r1);
    planes[kPlaneFrustumNear] = add(r3, r2);
    planes[kPlaneFrustumFar] = sub(r3, r2);
    for (int i = 0; i < kPlaneFrustumNum; ++i)
        planes[i].Normalize();
}
