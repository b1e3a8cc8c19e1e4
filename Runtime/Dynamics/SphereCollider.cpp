/*
 * Turns a stored radius and centre into a kit sphere and keeps the live one in step with them.
 * Creation, Reset, a scale change and the radius setter each work the world radius out afresh from
 * the stored one, so the field has to be written before the shape is told. The centre is not part
 * of the shape description made here: it goes through the base's pose helpers. A refused setter
 * leaves field and shape as they were, while a refused creation leaves no shape.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(SphereCollider, SphereCollider, false, &SphereCollider::InitializeClass, nullptr)

SphereCollider::SphereCollider(ObjectCreationMode mode) : Collider(mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f) {}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Straight after the one-byte trigger flag: this layout was never aligned.
    transfer.Transfer(m_Radius, "m_Radius", kDontAnimate);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::InitializeClass()
{
    REGISTER_MESSAGE(SphereCollider, kTransformChanged, TransformChanged, int);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode) { Super::AwakeFromLoad(mode); }

void SphereCollider::Reset()
{
    Super::Reset();
    AABB bounds;
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    const bool fits = gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds);
    const Vector3f& extent = bounds.GetExtent();
    SetDirty();
    m_Radius = fits ? std::max(extent.x, std::max(extent.y, extent.z)) : 0.5f;
    // GetScaledRadius reads m_Radius, so this has to follow the assignment above.
    if (m_Shape != nullptr)
        m_Shape->SetRadius(GetScaledRadius());
    m_Center = fits ? bounds.GetCenter() : Vector3f(0.0f, 0.0f, 0.0f);
    SetDirty();
    UpdatePose();
}

float SphereCollider::GetScaledRadius() const
{
    // Absolute values make a mirrored axis count by its size: a radius of 0.5 under a scale of (1,
    // -3, 2) gives 3 * 0.5 = 1.5.
    const Vector3f scale = GetWorldScale();
    const float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    const float radius = std::fabs(largest * m_Radius);
    return radius < kMinColliderSize ? kMinColliderSize : radius;
}

void SphereCollider::Create()
{
    // The old shape goes first, so stored values refused below leave the collider without a shape,
    // not with an outdated one.
    if (m_Shape != nullptr)
        Cleanup();
    if (!CheckFinite(IsFinite(m_Radius), "a radius") || !CheckFinite(IsFinite(m_Center), "a centre")
        || !CheckSpan(2.0f * GetScaledRadius(), "a radius of " + KitNumberText(m_Radius)))
        return;
    KitShapeDesc desc = KitShapeDesc::Sphere(GetScaledRadius());
    FinalizeCreate(desc, false);
}

void SphereCollider::ScaleChanged()
{
    // A refused scale leaves the live shape at the radius it had; the stored radius is not
    // touched.
    if (m_Shape != nullptr && AcceptsSpan(2.0f * GetScaledRadius(), "the scale of " + KitVectorText(GetWorldScale())))
        m_Shape->SetRadius(GetScaledRadius());
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (!AcceptsCentre(center))
        return;
    SetDirty();
    m_Center = center;
    UpdatePose();
}

void SphereCollider::SetRadius(float radius)
{
    // The candidate is measured at the present scale before it is stored: a radius of 2 with a
    // largest axis of 3 is checked as a span of 12.
    const Vector3f scale = GetWorldScale();
    const float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    if (!AcceptsSpan(2.0f * std::fabs(largest * radius), "a radius of " + KitNumberText(radius)))
        return;
    m_Radius = radius;
    SetDirty();
    if (m_Shape != nullptr)
        m_Shape->SetRadius(GetScaledRadius());
}

bool SphereCollider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out)
{
    return GetRelativeToParentPositionAndRotationUtility(transform, parentTransform, m_Center, out);
}

void SphereCollider::FetchPoseFromTransform() { FetchPoseFromTransformUtility(m_Center); }
