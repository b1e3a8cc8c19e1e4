/*
 * Keeps a box's centre and full edge lengths, and turns them into a kit shape in world units.
 * GetGlobalExtents is the one place where size and world scale become half extents, and Create,
 * ScaleChanged and SetSize all feed the shape from it. New values are checked before they are
 * stored or passed on.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

IMPLEMENT_OBJECT_CLASS_FULL(BoxCollider, BoxCollider, false, &BoxCollider::InitializeClass, nullptr)

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// How far across a box of these half extents is along its widest axis.
float Span(const Vector3f& halfExtents)
{
    return 2.0f * std::max(std::fabs(halfExtents.x), std::max(std::fabs(halfExtents.y), std::fabs(halfExtents.z)));
}
}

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
        // The extents start from the current size, so a transfer that leaves them alone gives the
        // same size back: 2 becomes 1 and then 2 again.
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
        // The setter resizes a live shape, while the centre is stored directly and reaches it
        // through UpdatePose below.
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
    // The absolute value keeps a mirrored axis positive: size 2 under scale -3 gives 3.
    return Vector3f(std::fabs(scale.x * m_Size.x * 0.5f), std::fabs(scale.y * m_Size.y * 0.5f), std::fabs(scale.z * m_Size.z * 0.5f));
}

void BoxCollider::Create()
{
    if (m_Shape != nullptr)
        Cleanup();
    // The old shape is already gone, so a failed check leaves the collider without one.
    if (!CheckFinite(IsFinite(m_Size), "a size") || !CheckFinite(IsFinite(m_Center), "a centre")
        || !CheckSpan(Span(GetGlobalExtents()), "a size of " + KitVectorText(m_Size)))
        return;
    KitShapeDesc desc = KitShapeDesc::Box(GetGlobalExtents());
    FinalizeCreate(desc, false);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr && AcceptsSpan(Span(GetGlobalExtents()), "the scale of " + KitVectorText(GetWorldScale())))
        m_Shape->SetDimensions(GetGlobalExtents());
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (!AcceptsCentre(center))
        return;
    SetDirty();
    m_Center = center;
    UpdatePose();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    const Vector3f scale = GetWorldScale();
    const float span = Span(Vector3f(scale.x * size.x, scale.y * size.y, scale.z * size.z) * 0.5f);
    // Infinity stands in for a size that is not finite, because std::max can drop a NaN: at unit
    // scale (1, NaN, 1) would give a span of 1. A refused size leaves m_Size untouched.
    if (!AcceptsSpan(IsFinite(size) ? span : kInfinity, "a size of " + KitVectorText(size)))
        return;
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
