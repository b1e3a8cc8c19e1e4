#pragma once
#include "Runtime/Dynamics/Collider.h"

class Matrix4x4f;

// A capsule collision shape along one local axis of its Transform: a centre, a radius scaled by
// the larger of the X and Z scales, and a total height scaled by the Y scale.
class CapsuleCollider : public Collider
{
    REGISTER_DERIVED_CLASS(CapsuleCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit CapsuleCollider(ObjectCreationMode mode);

    // Registers the class's message handlers.
    static void InitializeClass();

    // From the game object's local bounds: their centre, the larger of their X and Z extents and
    // twice their Y extent, along Y; else radius 0.5 and height 1.
    void Reset() override;
    void Create() override;
    void ScaleChanged() override;
    bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out) override;
    void FetchPoseFromTransform() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    // A live shape takes the new radius only; its height waits for the next scale change.
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    // A live shape takes the new height only.
    void SetHeight(float height);
    // 0 along X, 2 along Z, anything else along Y.
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);

    // The radius and the cylinder height between the caps' centres, in world units, each at
    // least 0.00001.
    void GetGlobalExtents(float& radius, float& cylinderHeight) const;
    // The kit capsule's pose in the world: it lies along its own Y axis.
    Matrix4x4f CalculateTransform() const;

private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};
