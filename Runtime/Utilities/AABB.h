#pragma once
#include "Runtime/Utilities/TransformType.h"
#include "Runtime/Utilities/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;
struct Quaternionf;
class MinMaxAABB;

// Axis-aligned box as centre and half sizes: the bounds of meshes, renderers and particles.
// Its eight corners are numbered so that bit 0 selects +x, bit 1 +y and bit 2 +z.
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() : m_Center(), m_Extent() {}
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }

    // Points on a face count as inside.
    bool IsInside(const Vector3f& p) const;
    void GetVertices(Vector3f out[8]) const;
    void FromMinMaxAABB(const MinMaxAABB& box);

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }
};

// Axis-aligned box as its two extreme corners, for growing around points. A new box is empty:
// min is +infinity and max −infinity, so the first point encapsulated becomes both.
class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    constexpr MinMaxAABB() : m_Min(Vector3f::infinityVec), m_Max(-Vector3f::infinity, -Vector3f::infinity, -Vector3f::infinity) {}
    constexpr MinMaxAABB(const Vector3f& inMin, const Vector3f& inMax) : m_Min(inMin), m_Max(inMax) {}

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }

    void Encapsulate(const Vector3f& p)
    {
        m_Min = min(m_Min, p);
        m_Max = max(m_Max, p);
    }
    void Encapsulate(const AABB& box)
    {
        Encapsulate(box.m_Center + box.m_Extent);
        Encapsulate(box.m_Center - box.m_Extent);
    }
    void Expand(float margin)
    {
        Vector3f m(margin, margin, margin);
        m_Min -= m;
        m_Max += m;
    }
    void FromAABB(const AABB& box)
    {
        m_Min = box.m_Center - box.m_Extent;
        m_Max = box.m_Center + box.m_Extent;
    }
};

inline void AABB::FromMinMaxAABB(const MinMaxAABB& box)
{
    m_Center = (box.m_Min + box.m_Max) * 0.5f;
    m_Extent = (box.m_Max - box.m_Min) * 0.5f;
}

bool IsContainedInAABB(const AABB& inner, const AABB& outer);

// Squared distance from p to the box; 0 inside.
float CalculateSqrDistance(const Vector3f& p, const AABB& box);
// The point of the box nearest to p and its squared distance; p itself and 0 inside.
void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance);

// The half sizes of a box with these extents after m's rotation and scale.
Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& m);
Vector3f RotateExtents(const Vector3f& extent, const Matrix4x4f& m);

// In and out may be the same box in every form.
void TransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& out);
// The box in the frame of a transform at this rotation and position.
void InverseTransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& out);
// type is m's TransformType: scaled matrices take the exact route through the corners.
void TransformAABB(const AABB& box, const Matrix4x4f& m, TransformType type, AABB& out);
