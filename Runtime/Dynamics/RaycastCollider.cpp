/*
 * Keeps a kit shape in step with a stored centre and length and the object's Transform. Create
 * builds the shape; later edits change the fields first and then push height and pose to it, since
 * both are computed from the fields. GetGlobalLength supplies each height. CalculateTransform
 * supplies the pose, either written to the shape's own actor or re-expressed in a parent's space.
 */
#include "Runtime/Dynamics/RaycastCollider.h"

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

IMPLEMENT_OBJECT_CLASS_FULL(RaycastCollider, RaycastCollider, false, &RaycastCollider::InitializeClass, nullptr)

namespace
{
// A ray's radius, far below anything it meets; a trigger ray is thick enough to be crossed.
const float kRayRadius = 0.00001f;
const float kTriggerRayRadius = 0.05f;
}

RaycastCollider::RaycastCollider(ObjectCreationMode mode) : Collider(mode), m_Center(0.0f, 0.0f, 0.0f), m_Length(1.0f) {}

template <class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", kDontAnimate);
    transfer.Transfer(m_Length, "m_Length", kDontAnimate);
}

IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

void RaycastCollider::InitializeClass()
{
    REGISTER_MESSAGE(RaycastCollider, kTransformChanged, TransformChanged, int);
}

void RaycastCollider::Reset()
{
    Super::Reset();
    AABB bounds;
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    const bool fits = gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds);
    SetDirty();
    m_Length = fits ? bounds.GetExtent().y : 1.0f;
    if (m_Shape != nullptr)
        m_Shape->SetHeight(GetGlobalLength());
    m_Center = fits ? bounds.GetCenter() : Vector3f(0.0f, 0.0f, 0.0f);
    SetDirty();
    // Comes last because the pose depends on both the new length and the new centre.
    UpdatePose();
}

float RaycastCollider::GetGlobalLength() const
{
    // A mirrored Y scale still gives a positive height: length 2 under scale -3 gives 6. A zero
    // length or scale is raised to the minimum.
    const float length = std::fabs(m_Length * GetWorldScale().y);
    return length < kMinColliderSize ? kMinColliderSize : length;
}

Matrix4x4f RaycastCollider::CalculateTransform() const
{
    // With centre 0 and length 2 the middle is at y -1. An unrotated Transform at the origin with
    // Y scale 3 takes it to -3, and the global length of 6 then spans 0 down to -6.
    const Vector3f middle(m_Center.x, m_Center.y - m_Length * 0.5f, m_Center.z);
    // Multiplied on the right below, so the flip happens in local space before the Transform's
    // rotation.
    const Quaternionf upsideDown = AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 3.1415927f);
    Matrix4x4f matrix;
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        matrix.SetTR(middle, upsideDown);
    else
        matrix.SetTR(transform->TransformPoint(middle), transform->GetRotation() * upsideDown);
    return matrix;
}

void RaycastCollider::Create()
{
    if (m_Shape != nullptr)
        Cleanup();
    // A non-finite value ends here, after the old shape was cleaned up and before a new one is
    // made.
    if (!CheckFinite(IsFinite(m_Length), "a length") || !CheckFinite(IsFinite(m_Center), "a centre"))
        return;
    KitShapeDesc desc = KitShapeDesc::Capsule(m_IsTrigger ? kTriggerRayRadius : kRayRadius, GetGlobalLength());
    desc.capsuleFlags |= kKitCapsuleRay;
    FinalizeCreate(desc, false);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->SetHeight(GetGlobalLength());
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    SetDirty();
    UpdatePose();
}

void RaycastCollider::SetLength(float length)
{
    m_Length = length;
    SetDirty();
    // Without a shape the length is just stored, for Create to read.
    if (m_Shape == nullptr)
        return;
    m_Shape->SetHeight(GetGlobalLength());
    // The capsule is centred half the length below the centre: it moves with the length.
    UpdatePose();
}

bool RaycastCollider::GetRelativeToParentPositionAndRotation(Transform&, Transform& parentTransform, Matrix4x4f& out)
{
    // The parent's scale is left out because the capsule's height is already in world units. On
    // failure `out` still holds the non-finite result, so callers must check the return value.
    out = parentTransform.GetWorldToLocalMatrixNoScale() * CalculateTransform();
    if (IsFinite(out))
        return true;
    ErrorString("Invalid parameter because it was infinity or nan.");
    return false;
}

void RaycastCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    // A ray of its own moves its whole static actor.
    const Matrix4x4f pose = CalculateTransform();
    Quaternionf rotation;
    MatrixToQuaternion(Matrix3x3f(pose), rotation);
    KitActor& actor = m_Shape->GetActor();
    actor.SetGlobalPosition(pose.GetPosition());
    actor.SetGlobalOrientationQuat(rotation);
}
