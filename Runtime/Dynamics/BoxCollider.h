#pragma once
#include "Runtime/Dynamics/Collider.h"

// A box collision shape: a centre and full edge lengths in the local space of its Transform,
// scaled by the Transform's world scale.
class BoxCollider : public Collider
{
    REGISTER_DERIVED_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BoxCollider(ObjectCreationMode mode);

    // Registers the class's message handlers.
    static void InitializeClass();

    // From the game object's local bounds: their centre and twice their extent; else a unit box.
    void Reset() override;
    void Create() override;
    void ScaleChanged() override;
    bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out) override;
    void FetchPoseFromTransform() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    // Half extents in world units; an axis scaled to nothing has no extent.
    Vector3f GetGlobalExtents() const;

private:
    Vector3f m_Center;
    Vector3f m_Size;
};
