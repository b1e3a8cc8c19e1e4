#pragma once
#include "Runtime/Dynamics/Collider.h"

// A sphere collision shape: a centre and a radius in the local space of its Transform, the
// radius scaled by the largest axis of the Transform's world scale.
class SphereCollider : public Collider
{
    REGISTER_DERIVED_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SphereCollider(ObjectCreationMode mode);

    // Registers the class's message handlers.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // From the game object's local bounds: their centre and largest extent; else radius 0.5.
    void Reset() override;
    void Create() override;
    void ScaleChanged() override;
    bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out) override;
    void FetchPoseFromTransform() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    // The radius in world units, never below 0.00001.
    float GetScaledRadius() const;

private:
    float m_Radius;
    Vector3f m_Center;
};
