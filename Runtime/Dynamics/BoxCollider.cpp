#include "Runtime/Dynamics/BoxCollider.h"

#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(BoxCollider, BoxCollider, false, &BoxCollider::InitializeClass, nullptr)

BoxCollider::BoxCollider(ObjectCreationMode mode) : Collider(mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f) {}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    if (transfer.IsCurrentVersion())
        transfer.Transfer(m_Size, "m_Size", kDontAnimate);
    else
    {
        // The first layout kept half extents.
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::InitializeClass()
{
    REGISTER_MESSAGE(BoxCollider, kTransformChanged, TransformChanged, int);
}

void BoxCollider::Reset()
{
    Super::Reset();
    AABB bounds;
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        SetSize(bounds.GetExtent() * 2.0f);
        m_Center = bounds.GetCenter();
    }
    else
    {
        SetSize(Vector3f(1.0f, 1.0f, 1.0f));
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    }
    SetDirty();
    UpdatePose();
}

Vector3f BoxCollider::GetGlobalExtents() const
{
    const Vector3f scale = GetWorldScale();
    return Vector3f(std::fabs(scale.x * m_Size.x * 0.5f), std::fabs(scale.y * m_Size.y * 0.5f), std::fabs(scale.z * m_Size.z * 0.5f));
}

void BoxCollider::Create()
{
    if (m_Shape != nullptr)
        Cleanup();
    if (!CheckFinite(IsFinite(m_Size), "a size") || !CheckFinite(IsFinite(m_Center), "a centre"))
        return;
    KitShapeDesc desc = KitShapeDesc::Box(GetGlobalExtents());
    FinalizeCreate(desc, false);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->SetDimensions(GetGlobalExtents());
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    SetDirty();
    m_Center = center;
    UpdatePose();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    SetDirty();
    m_Size = size;
    if (m_Shape != nullptr)
        m_Shape->SetDimensions(GetGlobalExtents());
}

bool BoxCollider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out)
{
    return GetRelativeToParentPositionAndRotationUtility(transform, parentTransform, m_Center, out);
}

void BoxCollider::FetchPoseFromTransform() { FetchPoseFromTransformUtility(m_Center); }
