#include "Runtime/Dynamics/PhysicsKit/KitMassProperties.h"

#include "Runtime/Dynamics/PhysicsKit/KitMeshes.h"

#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/MathUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
// A convex mesh weighs as the box around its points: close for the boxy hulls games use, and
// never a mass of nothing for a flat one, whose box the kit's skin thickens.
Vector3f ConvexHalfExtents(const KitShapeDesc& shape)
{
    const KitMesh& mesh = *shape.convexMesh;
    const Vector3f half = (mesh.GetBoundsMax() - mesh.GetBoundsMin()) * 0.5f;
    const float skin = 0.01f;
    return Vector3f(std::max(half.x, skin), std::max(half.y, skin), std::max(half.z, skin));
}

Vector3f ConvexCentre(const KitShapeDesc& shape)
{
    const KitMesh& mesh = *shape.convexMesh;
    return shape.localPose.Transform((mesh.GetBoundsMin() + mesh.GetBoundsMax()) * 0.5f);
}

// Moments of the shape about its own centre and axes, for the mass m.
Vector3f ShapeMoments(const KitShapeDesc& shape, float m)
{
    switch (shape.type)
    {
        case kKitShapeConvex:
        {
            const Vector3f e = ConvexHalfExtents(shape);
            return Vector3f(e.y * e.y + e.z * e.z, e.x * e.x + e.z * e.z, e.x * e.x + e.y * e.y) * (m / 3.0f);
        }
        case kKitShapeBox:
        {
            const Vector3f& e = shape.dimensions;
            return Vector3f(e.y * e.y + e.z * e.z, e.x * e.x + e.z * e.z, e.x * e.x + e.y * e.y) * (m / 3.0f);
        }
        case kKitShapeSphere:
        {
            const float i = 0.4f * m * shape.radius * shape.radius;
            return Vector3f(i, i, i);
        }
        case kKitShapeCapsule:
        {
            // A cylinder along y with a hemisphere on each end, the mass shared by volume.
            const float r = shape.radius, h = shape.height;
            const float cylinder = kPI * r * r * h, caps = 4.0f / 3.0f * kPI * r * r * r;
            const float total = cylinder + caps;
            const float mc = m * cylinder / total, ms = m * caps / total;
            const float axial = mc * r * r * 0.5f + ms * 0.4f * r * r;
            const float side = mc * (h * h / 12.0f + r * r * 0.25f) + ms * (0.4f * r * r + h * h * 0.25f + 0.375f * h * r);
            return Vector3f(side, axial, side);
        }
        case kKitShapeMesh:
        case kKitShapeWheel:
            break;
    }
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// Eigen decomposition of a symmetric matrix by Jacobi rotations: a becomes diagonal, v holds
// the eigenvectors in its columns.
void Jacobi(float a[3][3], float v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1.0f : 0.0f;
    for (int sweep = 0; sweep < 32; ++sweep)
    {
        const float off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off < 1e-20f)
            return;
        for (int p = 0; p < 2; ++p)
        {
            for (int q = p + 1; q < 3; ++q)
            {
                if (std::fabs(a[p][q]) < 1e-20f)
                    continue;
                const float theta = (a[q][q] - a[p][p]) / (2.0f * a[p][q]);
                const float t = (theta >= 0.0f ? 1.0f : -1.0f) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
                const float c = 1.0f / std::sqrt(t * t + 1.0f), s = t * c;
                for (int k = 0; k < 3; ++k)
                {
                    const float akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const float apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const float vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
}
}

float KitShapeVolume(const KitShapeDesc& shape)
{
    switch (shape.type)
    {
        case kKitShapeBox: return 8.0f * shape.dimensions.x * shape.dimensions.y * shape.dimensions.z;
        case kKitShapeSphere: return 4.0f / 3.0f * kPI * shape.radius * shape.radius * shape.radius;
        case kKitShapeCapsule:
            // A ray is a line: it weighs nothing, and lends a body no spin it could not hold.
            if ((shape.capsuleFlags & kKitCapsuleRay) != 0)
                return 0.0f;
            return kPI * shape.radius * shape.radius * shape.height + 4.0f / 3.0f * kPI * shape.radius * shape.radius * shape.radius;
        case kKitShapeConvex:
        {
            const Vector3f e = ConvexHalfExtents(shape);
            return 8.0f * e.x * e.y * e.z;
        }
        default:
            // A triangle mesh is a surface and a wheel only looks for the ground: they weigh nothing.
            return 0.0f;
    }
}

void KitMassProperties::AddShape(const KitShapeDesc& shape, float density)
{
    const float m = density * KitShapeVolume(shape);
    if (!(m > 0.0f))
        return;
    const Vector3f moments = ShapeMoments(shape, m);
    Matrix3x3f r;
    QuaternionToMatrix(NormalizeSafe(shape.localPose.rotation), r);
    // The shape's tensor turned into the actor's frame: R·I·Rᵀ.
    float shapeInertia[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            shapeInertia[i][j] = r.Get(i, 0) * moments.x * r.Get(j, 0) + r.Get(i, 1) * moments.y * r.Get(j, 1) + r.Get(i, 2) * moments.z * r.Get(j, 2);

    // Everything moves to the new common centre by the parallel axis rule.
    const float newMass = mass + m;
    const Vector3f shapeCentre = shape.type == kKitShapeConvex ? ConvexCentre(shape) : shape.localPose.position;
    const Vector3f newCentre = (centre * mass + shapeCentre * m) / newMass;
    const Vector3f d0 = centre - newCentre, d1 = shapeCentre - newCentre;
    const float* p0 = &d0.x;
    const float* p1 = &d1.x;
    const float s0 = Dot(d0, d0), s1 = Dot(d1, d1);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            const float e = i == j ? 1.0f : 0.0f;
            inertia[i][j] += mass * (s0 * e - p0[i] * p0[j]) + shapeInertia[i][j] + m * (s1 * e - p1[i] * p1[j]);
        }
    }
    mass = newMass;
    centre = newCentre;
}

void KitMassProperties::ScaleToMass(float newMass)
{
    if (!(mass > 0.0f))
        return;
    const float s = newMass / mass;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inertia[i][j] *= s;
    mass = newMass;
}

void KitMassProperties::GetPrincipal(KitPose& massLocalPose, Vector3f& diagonal) const
{
    float a[3][3], v[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = inertia[i][j];
    Jacobi(a, v);
    diagonal = Vector3f(a[0][0], a[1][1], a[2][2]);
    Matrix3x3f axes;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axes.Get(i, j) = v[i][j];
    // A reflection is no rotation: turn the third axis round.
    const Vector3f x(v[0][0], v[1][0], v[2][0]), y(v[0][1], v[1][1], v[2][1]), z(v[0][2], v[1][2], v[2][2]);
    if (Dot(Cross(x, y), z) < 0.0f)
    {
        for (int i = 0; i < 3; ++i)
            axes.Get(i, 2) = -axes.Get(i, 2);
    }
    Quaternionf q;
    MatrixToQuaternion(axes, q);
    massLocalPose = KitPose(centre, NormalizeSafe(q));
}
