/*
 * Tests the overlap checks between boxes, spheres, rays and view frustums, mostly as tables of
 * named cases run against one box or one set of planes. The frustum tests build on each other:
 * planes are first extracted from an identity matrix, then from a perspective projection, then
 * from projection times view, and the box tests use such planes. Plane normals point inward, so a
 * point is inside when its distance to each plane is zero or more. Many cases sit exactly on a
 * boundary, because the checks differ in whether touching counts.
 */
#include "Runtime/Utilities/FrustumCulling.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/Utilities/MathTestHelpers.h"

#include <cmath>
#include <limits>

using MathTest::Near;

namespace
{
// The second argument is the half-size, so this box runs from -1 to 1 on each axis and is 2 wide.
const AABB kUnitBox(Vector3f::zero, Vector3f::one);

struct BoxBoxCase
{
    const char* name;
    AABB a, b;
    bool intersect;
};

TEST(Intersection, BoxBox)
{
    // Touching is not intersecting: for a shared face the centres are 2 apart, equal to the
    // half-sizes 1 + 1, and the overlap must be strict. That is also why two flat boxes at the
    // same point miss, since a distance of 0 is not below 0.
    const BoxBoxCase cases[] = {
        {"same box", kUnitBox, kUnitBox, true},
        {"overlapping", kUnitBox, AABB(Vector3f(1.5f, 0.5f, -0.5f), Vector3f::one), true},
        {"contained", kUnitBox, AABB(Vector3f(0.1f, 0, 0), Vector3f(0.1f, 0.1f, 0.1f)), true},
        {"sharing a face", kUnitBox, AABB(Vector3f(2, 0, 0), Vector3f::one), false},
        {"sharing an edge", kUnitBox, AABB(Vector3f(2, 2, 0), Vector3f::one), false},
        {"apart", kUnitBox, AABB(Vector3f(0, 0, 5), Vector3f::one), false},
        {"overlap on two axes only", kUnitBox, AABB(Vector3f(0.5f, 0.5f, 3), Vector3f::one), false},
        {"flat boxes at one point", AABB(Vector3f(1, 1, 1), Vector3f::zero), AABB(Vector3f(1, 1, 1), Vector3f::zero), false},
    };
    for (const BoxBoxCase& c : cases)
    {
        // Run in both orders, since the answer must not depend on which box comes first.
        EXPECT_EQ(c.intersect, IntersectAABBAABB(c.a, c.b)) << c.name;
        EXPECT_EQ(c.intersect, IntersectAABBAABB(c.b, c.a)) << c.name;
    }
}

struct BoxSphereCase
{
    const char* name;
    Sphere sphere;
    bool intersect;
};

TEST(Intersection, BoxSphere)
{
    // The nearest box point decides. For a centre at (2, 2, 2) it is the corner (1, 1, 1), about
    // 1.732 away, so radius 1.7 misses and 1.8 hits. Merely growing the box by the radius would
    // wrongly accept 1.7.
    const BoxSphereCase cases[] = {
        {"centre inside", Sphere(Vector3f(0.5f, 0, 0), 0.1f), true},
        {"overlapping a face", Sphere(Vector3f(1.5f, 0, 0), 0.6f), true},
        {"touching a face", Sphere(Vector3f(2, 0, 0), 1.0f), false},
        {"touching a corner", Sphere(Vector3f(2, 2, 1), std::sqrt(2.0f)), false},
        {"near a corner", Sphere(Vector3f(2, 2, 2), 1.7f), false},
        {"around a corner", Sphere(Vector3f(2, 2, 2), 1.8f), true},
    };
    for (const BoxSphereCase& c : cases)
        EXPECT_EQ(c.intersect, IntersectAABBSphere(kUnitBox, c.sphere)) << c.name;
}

struct RayCase
{
    const char* name;
    Ray ray;
    bool hit;
    float t0, t1;
};

TEST(Intersection, RayBoxSlabs)
{
    const Vector3f diagonal = Normalize(Vector3f(1, 1, 1));
    const float root3 = std::sqrt(3.0f);
    // Distances run along the ray to where it enters and leaves the box. From x = -5 the faces at
    // -1 and 1 give 4 and 6. An origin inside gives a negative entry and still hits, but a box
    // wholly behind the origin is a miss. The diagonal ray covers one unit on each axis to the
    // first corner and three to the second, hence root3 and 3 * root3.
    const RayCase cases[] = {
        {"head on", Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4, 6},
        {"from behind along -z", Ray(Vector3f(0.5f, 0.5f, 10), Vector3f(0, 0, -1)), true, 9, 11},
        {"from inside enters behind the origin", Ray(Vector3f::zero, Vector3f(0, 1, 0)), true, -1, 1},
        {"from inside off centre", Ray(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0)), true, -1.5f, 0.5f},
        {"diagonal through the corners", Ray(Vector3f(-2, -2, -2), diagonal), true, root3, 3 * root3},
        {"box behind the origin", Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), false, 0, 0},
        {"passing beside", Ray(Vector3f(-5, 3, 0), Vector3f(1, 0, 0)), false, 0, 0},
        {"parallel outside a slab", Ray(Vector3f(-5, 0, 1.5f), Vector3f(1, 0, 0)), false, 0, 0},
        {"skew miss", Ray(Vector3f(-5, 0, 0), Normalize(Vector3f(1, 1, 0))), false, 0, 0},
    };
    for (const RayCase& c : cases)
    {
        float t0 = 123, t1 = 456;
        EXPECT_EQ(c.hit, IntersectRayAABB(c.ray, kUnitBox, t0, t1)) << c.name;
        if (c.hit)
        {
            EXPECT_NEAR(c.t0, t0, 1e-5f) << c.name;
            EXPECT_NEAR(c.t1, t1, 1e-5f) << c.name;
        }
        else
        {
            EXPECT_EQ(123, t0) << c.name << ": a miss writes nothing";
            EXPECT_EQ(456, t1) << c.name << ": a miss writes nothing";
        }
        // The overload with one distance must agree with the other on hit or miss, return the same
        // entry, and leave its output alone on a miss.
        float entry = 789;
        EXPECT_EQ(c.hit, IntersectRayAABB(c.ray, kUnitBox, entry)) << c.name;
        EXPECT_EQ(c.hit ? t0 : 789.0f, entry) << c.name;
    }
}

TEST(Intersection, IdentityProjectionGivesTheUnitCube)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(identity, planes);
    // With an identity matrix w is 1, so the clip limits -w and w become -1 and 1. The values are
    // compared exactly, as these normals already have length 1.
    const Plane expected[kPlaneFrustumNum] = {
        Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1),   // x ≥ −1, x ≤ 1
        Plane(0, 1, 0, 1), Plane(0, -1, 0, 1),   // y ≥ −1, y ≤ 1
        Plane(0, 0, 1, 1), Plane(0, 0, -1, 1),   // z ≥ −1, z ≤ 1
    };
    for (int i = 0; i < kPlaneFrustumNum; ++i)
    {
        EXPECT_EQ(expected[i].normal, planes[i].normal) << i;
        EXPECT_EQ(expected[i].distance, planes[i].distance) << i;
    }
}

TEST(Intersection, PerspectivePlanesBoundTheFrustum)
{
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 100);
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(projection, planes);
    // Unit normals make the plane distances real lengths, which the expected near and far values
    // below depend on.
    for (const Plane& p : planes)
        EXPECT_NEAR(1.0f, Magnitude(p.normal), 1e-6f);

    // Camera space: looking down −z, near at z = −1, far at z = −100, 45 degrees each side.
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), planes[kPlaneFrustumNear].normal, 1e-5f));
    // At z = -1 the normal contributes 1 and the distance -1, which sum to 0, so the near plane
    // passes through that point.
    EXPECT_NEAR(-1.0f, planes[kPlaneFrustumNear].distance, 1e-5f);
    EXPECT_TRUE(Near(Vector3f(0, 0, 1), planes[kPlaneFrustumFar].normal, 1e-5f));
    EXPECT_NEAR(100.0f, planes[kPlaneFrustumFar].distance, 1e-3f);
    EXPECT_TRUE(Near(Normalize(Vector3f(1, 0, -1)), planes[kPlaneFrustumLeft].normal, 1e-5f));

    // Each outside point lies beyond exactly one plane. At z = -10 the frustum reaches 10 to each
    // side, so 11 is just outside there and within the other five planes.
    struct
    {
        Vector3f p;
        int outsidePlane;   // −1 when inside every plane
    } points[] = {
        {Vector3f(0, 0, -10), -1},
        {Vector3f(-11, 0, -10), kPlaneFrustumLeft},
        {Vector3f(11, 0, -10), kPlaneFrustumRight},
        {Vector3f(0, -11, -10), kPlaneFrustumBottom},
        {Vector3f(0, 11, -10), kPlaneFrustumTop},
        {Vector3f(0, 0, -0.5f), kPlaneFrustumNear},
        {Vector3f(0, 0, -101), kPlaneFrustumFar},
    };
    for (const auto& point : points)
        for (int i = 0; i < kPlaneFrustumNum; ++i)
            EXPECT_EQ(i != point.outsidePlane, planes[i].GetDistanceToPoint(point.p) >= 0) << MathTest::Show(point.p) << " plane " << i;
}

TEST(Intersection, ViewProjectionPlanesAreInWorldSpace)
{
    Matrix4x4f projection, view;
    projection.SetPerspective(60, 1.5f, 0.3f, 50);
    Quaternionf turn = AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2);
    Vector3f eye(10, 2, 3);
    view.SetTRInverse(eye, turn);
    Plane planes[kPlaneFrustumNum];
    // The view matrix takes world points to camera space, so planes taken from the product can be
    // tested against world boxes directly.
    ExtractProjectionPlanes(projection * view, planes);

    // The camera's −z, turned a quarter about y, is world −x.
    const AABB ahead(eye + Vector3f(-10, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB behind(eye + Vector3f(10, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    uint32_t outMask;
    EXPECT_TRUE(IntersectAABBFrustum(ahead, planes, 0x3F, outMask));
    EXPECT_FALSE(IntersectAABBFrustum(behind, planes, 0x3F, outMask));
}

struct FrustumCase
{
    const char* name;
    AABB box;
    uint32_t mask;
    bool visible;
};

TEST(Intersection, BoxFrustumHonoursThePlaneMask)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(identity, planes);
    const Vector3f half(0.5f, 0.5f, 0.5f);
    // Bit i of the mask turns on plane i, so 0x5 tests planes 0 and 2, left and bottom. Touching
    // counts as visible here, unlike between two boxes: a centre at 1.5 gives 1 - 1.5 + 0.5 = 0,
    // while 1.6 gives -0.1 and is rejected.
    const FrustumCase cases[] = {
        {"inside", AABB(Vector3f::zero, half), 0x3F, true},
        {"straddling the right plane", AABB(Vector3f(1.2f, 0, 0), half), 0x3F, true},
        {"touching the right plane from outside", AABB(Vector3f(1.5f, 0, 0), half), 0x3F, true},
        {"beyond the right plane", AABB(Vector3f(1.6f, 0, 0), half), 0x3F, false},
        {"beyond the far plane", AABB(Vector3f(0, 0, 3), half), 0x3F, false},
        {"mask 0 tests nothing", AABB(Vector3f(0, 0, 30), half), 0, true},
        {"0b101 skips the right plane", AABB(Vector3f(5, 0, 0), half), 0x5, true},
        {"0b101 tests the bottom plane", AABB(Vector3f(0, -5, 0), half), 0x5, false},
        {"0b101 tests the left plane", AABB(Vector3f(-5, 0, 0), half), 0x5, false},
        {"0b101 skips the top plane", AABB(Vector3f(0, 5, 0), half), 0x5, true},
        {"far plane alone", AABB(Vector3f(0, 0, 3), half), 0x20, false},
        {"beyond the left plane", AABB(Vector3f(-1.6f, 0, 0), half), 0x3F, false},
        {"beyond the top plane", AABB(Vector3f(0, 1.6f, 0), half), 0x3F, false},
        {"beyond the near plane", AABB(Vector3f(0, 0, -3), half), 0x3F, false},
        {"beyond two planes", AABB(Vector3f(2, 2, 0), half), 0x3F, false},
    };
    for (const FrustumCase& c : cases)
    {
        // Starts with a junk value to prove that the mask is written. Zero is expected for
        // rejected boxes and for those straddling a plane alike.
        uint32_t outMask = 0xDEAD;
        EXPECT_EQ(c.visible, IntersectAABBFrustum(c.box, planes, c.mask, outMask)) << c.name;
        EXPECT_EQ(0u, outMask) << c.name;
    }

    // A plane whose distance is not a number rejects nothing, whichever planes are tested; the
    // others still do.
    planes[kPlaneFrustumLeft].distance = std::numeric_limits<float>::quiet_NaN();
    uint32_t outMask = 0;
    // 0x1F leaves out plane 5, the far one. The box at -5 lies beyond the left plane alone, so it
    // now passes, while the one at 5 is still rejected by the right plane. Comparisons with NaN
    // are false, so the rejection has to ask whether the distance is below the limit.
    for (uint32_t mask : {0x3Fu, 0x1Fu})
    {
        EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(-5, 0, 0), half), planes, mask, outMask)) << mask;
        EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(5, 0, 0), half), planes, mask, outMask)) << mask;
    }
}
}
