/*
 * Keeps a capsule's radius, total height, axis and centre, and turns them into a kit capsule that
 * lies along its own Y axis. Two paths run side by side: GetGlobalExtents gives the scaled
 * dimensions, and CalculateTransform gives the pose, which includes the turn onto the chosen axis.
 * Create, ScaleChanged and the size setters use the first; the re-posing methods use the second.
 * Sizes are checked by their reach from cap to cap before a shape takes them.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(CapsuleCollider, CapsuleCollider, false, &CapsuleCollider::InitializeClass, nullptr)

namespace
{
// How far a capsule of this radius and cylinder height reaches from cap to cap.
float Span(float radius, float cylinderHeight) { return cylinderHeight + 2.0f * radius; }
}

namespace
{
// The turn that lays the kit's Y-axis capsule along the collider's direction.
Quaternionf DirectionRotation(int direction)
{
    // A quarter turn about X lays Y along Z, and one about Z lays it along X. Which end points
    // forward does not matter, as both caps are alike.
    if (direction == 2)
        return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f);
    if (direction == 0)
        return AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f);
    // A half turn only swaps the caps, so the capsule still lies along Y.
    return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 3.1415927f);
}
}

CapsuleCollider::CapsuleCollider(ObjectCreationMode mode)
    : Collider(mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", kDontAnimate);
    transfer.Transfer(m_Height, "m_Height", kDontAnimate);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

void CapsuleCollider::InitializeClass()
{
    REGISTER_MESSAGE(CapsuleCollider, kTransformChanged, TransformChanged, int);
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    AABB bounds;
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        const Vector3f& extent = bounds.GetExtent();
        // Extents are half sizes: (0.5, 1, 0.3) gives a radius of 0.5 and a total height of 2,
        // caps included.
        SetRadius(std::max(extent.x, extent.z));
        SetHeight(extent.y * 2.0f);
        m_Center = bounds.GetCenter();
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    }
    // Upright before the re-pose, so that a live shape lies the way the collider now says.
    m_Direction = 1;
    SetDirty();
    UpdatePose();
}

void CapsuleCollider::GetGlobalExtents(float& radius, float& cylinderHeight) const
{
    const Vector3f scale = GetWorldScale();
    // Whatever the direction, the height takes the Y scale and the radius the larger of X and Z.
    const float height = std::max(std::fabs(m_Height * scale.y), kMinColliderSize);
    // Height 2 and radius 0.5 under scale (1, 2, 3) give a height of 4, a radius of 1.5 and a
    // cylinder of 4 - 3 = 1. When the caps use up the whole height, the cylinder falls to the
    // minimum and the shape is nearly a sphere. A NaN fails these comparisons and so passes
    // through to the span check instead of turning into the minimum.
    const float r = std::max(std::fabs(scale.x), std::fabs(scale.z)) * m_Radius;
    radius = r < kMinColliderSize ? kMinColliderSize : r;
    const float cylinder = height - 2.0f * r;
    cylinderHeight = cylinder < kMinColliderSize ? kMinColliderSize : cylinder;
}

Matrix4x4f CapsuleCollider::CalculateTransform() const
{
    Matrix4x4f matrix;
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
    {
        // Without a Transform the centre is used as it stands, as if the collider sat at the
        // origin.
        matrix.SetTR(m_Center, DirectionRotation(m_Direction));
        return matrix;
    }
    // The axis turn applies first and the Transform's rotation after it, so the direction is one
    // of the Transform's local axes.
    matrix.SetTR(transform->TransformPoint(m_Center), transform->GetRotation() * DirectionRotation(m_Direction));
    return matrix;
}

void CapsuleCollider::Create()
{
    if (m_Shape != nullptr)
        Cleanup();
    if (!CheckFinite(IsFinite(m_Radius), "a radius") || !CheckFinite(IsFinite(m_Height), "a height")
        || !CheckFinite(IsFinite(m_Center), "a centre"))
        return;
    float radius, height;
    GetGlobalExtents(radius, height);
    if (!CheckSpan(Span(radius, height), "a radius of " + KitNumberText(m_Radius) + " and a height of " + KitNumberText(m_Height)))
        return;
    KitShapeDesc desc = KitShapeDesc::Capsule(radius, height);
    FinalizeCreate(desc, false);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // Both dimensions are worked out before either is handed over, so a refused scale leaves the
    // shape as it was.
    float radius, height;
    GetGlobalExtents(radius, height);
    if (!AcceptsSpan(Span(radius, height), "the scale of " + KitVectorText(GetWorldScale())))
        return;
    m_Shape->SetRadius(radius);
    m_Shape->SetHeight(height);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (!AcceptsCentre(center))
        return;
    SetDirty();
    m_Center = center;
    UpdatePose();
}

void CapsuleCollider::SetRadius(float radius)
{
    // GetGlobalExtents reads the member, so the new radius is stored for the trial and put back if
    // its reach is refused. SetDirty waits until it is accepted.
    const float kept = m_Radius;
    m_Radius = radius;
    float r, h;
    GetGlobalExtents(r, h);
    if (!AcceptsSpan(Span(r, h), "a radius of " + KitNumberText(radius)))
    {
        m_Radius = kept;
        return;
    }
    SetDirty();
    if (m_Shape != nullptr)
        m_Shape->SetRadius(r);
}

void CapsuleCollider::SetHeight(float height)
{
    const float kept = m_Height;
    m_Height = height;
    // The shape takes the cylinder, not the total: at unit scale a height of 3 with radius 0.5
    // hands over 2.
    float r, h;
    GetGlobalExtents(r, h);
    if (!AcceptsSpan(Span(r, h), "a height of " + KitNumberText(height)))
    {
        m_Height = kept;
        return;
    }
    SetDirty();
    if (m_Shape != nullptr)
        m_Shape->SetHeight(h);
}

void CapsuleCollider::SetDirection(int direction)
{
    // The dimensions do not depend on the direction, so a new pose is enough and the shape keeps
    // its size.
    m_Direction = direction;
    SetDirty();
    UpdatePose();
}

bool CapsuleCollider::GetRelativeToParentPositionAndRotation(Transform&, Transform& parentTransform, Matrix4x4f& out)
{
    // The parent's scale is left out because the shape's dimensions are already in world units.
    // The result is written to out even when the check below fails.
    out = parentTransform.GetWorldToLocalMatrixNoScale() * CalculateTransform();
    if (IsFinite(out))
        return true;
    ErrorString("Invalid parameter because it was infinity or nan.");
    return false;
}

void CapsuleCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    // A capsule of its own moves its whole static actor.
    const Matrix4x4f pose = CalculateTransform();
    Quaternionf rotation;
    // The pose is built from a translation and a rotation alone, so its upper 3x3 part converts
    // directly to a quaternion.
    MatrixToQuaternion(Matrix3x3f(pose), rotation);
    KitActor& actor = m_Shape->GetActor();
    actor.SetGlobalPosition(pose.GetPosition());
    actor.SetGlobalOrientationQuat(rotation);
}
