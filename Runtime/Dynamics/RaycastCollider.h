#pragma once
#include "Runtime/Dynamics/Collider.h"

class Matrix4x4f;

// A collision shape that is a short ray: a segment hanging straight down from its centre, in the
// local space of its Transform, as long as its length under the Transform's Y scale. The physics
// kit holds it as a capsule flagged as a ray, of almost no radius (0.05 for a trigger, fixed when
// the shape is made), turned upside down so that its own +y runs along the Transform's -Y.
class RaycastCollider : public Collider
{
    REGISTER_DERIVED_CLASS(RaycastCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit RaycastCollider(ObjectCreationMode mode);

    // Registers the class's message handlers.
    static void InitializeClass();

    // From the game object's local bounds: their centre and Y extent; else the origin and 1.
    void Reset() override;
    void Create() override;
    void ScaleChanged() override;
    bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out) override;
    void FetchPoseFromTransform() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetLength() const { return m_Length; }
    // A live ray takes the new length and still hangs from its centre.
    void SetLength(float length);

    // The length in world units, never below 0.00001.
    float GetGlobalLength() const;
    // The kit capsule's pose in the world: half the length below the centre, upside down.
    Matrix4x4f CalculateTransform() const;

private:
    Vector3f m_Center;
    float m_Length;
};
