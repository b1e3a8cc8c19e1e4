/*
 * Answers containment and distance queries on axis-aligned boxes, and builds the axis-aligned box
 * around a turned, moved or scaled one. Queries work per axis on the minimum and maximum corners
 * derived from centre and half sizes. Transforms without scale carry the centre and the half sizes
 * separately, while scaled matrices go through the eight corners. Each transform writes its output
 * last, after its final read of the input box.
 */
#include "Runtime/Utilities/AABB.h"

#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"

#include <cmath>

bool AABB::IsInside(const Vector3f& p) const
{
    Vector3f lo = GetMin();
    Vector3f hi = GetMax();
    // A NaN coordinate fails its comparisons, so such a point counts as outside.
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

void AABB::GetVertices(Vector3f out[8]) const
{
    // Corner 5 has bits 0 and 2 set, giving +x, -y, +z.
    for (int i = 0; i < 8; ++i)
    {
        out[i] = Vector3f(
            i & 1 ? m_Center.x + m_Extent.x : m_Center.x - m_Extent.x,
            i & 2 ? m_Center.y + m_Extent.y : m_Center.y - m_Extent.y,
            i & 4 ? m_Center.z + m_Extent.z : m_Center.z - m_Extent.z);
    }
}

bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    // Equal faces pass, so a box contains itself.
    return innerMin.x >= outerMin.x && innerMin.y >= outerMin.y && innerMin.z >= outerMin.z
        && innerMax.x <= outerMax.x && innerMax.y <= outerMax.y && innerMax.z <= outerMax.z;
}

void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    // Clamped per axis against the faces, so a coordinate already inside its slab is
    // returned exactly as given.
    Vector3f lo = box.GetMin();
    Vector3f hi = box.GetMax();
    Vector3f point = p;
    float sqrDistance = 0.0f;
    // For a box from -1 to 1 on each axis, p (3, 0, -2) gives the point (1, 0, -1) and squared
    // distance 4 + 1 = 5.
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < lo[i])
        {
            sqrDistance += Sqr(p[i] - lo[i]);
            point[i] = lo[i];
        }
        else if (p[i] > hi[i])
        {
            sqrDistance += Sqr(p[i] - hi[i]);
            point[i] = hi[i];
        }
    }
    outPoint = point;
    outSqrDistance = sqrDistance;
}

float CalculateSqrDistance(const Vector3f& p, const AABB& box)
{
    Vector3f point;
    float sqrDistance;
    CalculateClosestPoint(p, box, point, sqrDistance);
    return sqrDistance;
}

namespace
{
template <class Matrix>
Vector3f RotateExtentsImpl(const Vector3f& extent, const Matrix& m)
{
    Vector3f out;
    // The absolute values pick, for each output axis, the corner reaching farthest along it: a
    // quarter turn about z takes (1, 2, 3) to (2, 1, 3). Column 3 of a 4x4 matrix is not read, so
    // translation cannot change the sizes.
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(m.Get(i, 0) * extent.x) + std::fabs(m.Get(i, 1) * extent.y) + std::fabs(m.Get(i, 2) * extent.z);
    return out;
}
}

Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& m)
{
    return RotateExtentsImpl(extent, m);
}

Vector3f RotateExtents(const Vector3f& extent, const Matrix4x4f& m)
{
    return RotateExtentsImpl(extent, m);
}

void TransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    Vector3f extent = RotateExtents(box.m_Extent, m);
    Vector3f center = m.MultiplyVector3(box.m_Center) + position;
    out.SetCenterAndExtent(center, extent);
}

void InverseTransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(Conjugate(rotation), m);
    Vector3f extent = RotateExtents(box.m_Extent, m);
    // The move is undone before the turn, the reverse of TransformAABB's order. The conjugate is
    // the inverse rotation only for a unit quaternion.
    Vector3f center = m.MultiplyVector3(box.m_Center - position);
    out.SetCenterAndExtent(center, extent);
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, TransformType type, AABB& out)
{
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        Vector3f extent = RotateExtents(box.m_Extent, m);
        Vector3f center = m.MultiplyPoint3(box.m_Center);
        out.SetCenterAndExtent(center, extent);
        return;
    }

    Vector3f corners[8];
    box.GetVertices(corners);
    MinMaxAABB bounds;
    for (const Vector3f& corner : corners)
        bounds.Encapsulate(m.MultiplyPoint3(corner));
    out.FromMinMaxAABB(bounds);
}
