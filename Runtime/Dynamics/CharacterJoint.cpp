/*
 * Fills a descriptor for the kit's six-degree joint from the stored limits, drive and target
 * speed, and hands it to the base class, which owns the kit joint. Create overlays the whole set
 * on what a live joint already has, while the limit and drive setters store one field and send the
 * whole set again. The target rotation travels apart from the descriptor, because it has to be
 * turned into the joint's frame with m_JointSpaceRotation, which CalculateGlobalHingeSpace leaves
 * behind. Angles are stored in degrees and converted only on the way to the kit.
 */
#include "Runtime/Dynamics/CharacterJoint.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/Matrix3x3.h"

#include <algorithm>
#include <utility>

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::CharacterJoint, CharacterJoint, false, nullptr, nullptr)

namespace Halvo
{
namespace
{
SoftJointLimit LimitOf(float degrees)
{
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}

void LimitAngularMotions(KitD6JointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitD6MotionLimited;
}

// A limit of -200 in the range -180 to 180 becomes -180. A NaN fails the comparison inside
// std::min and so comes out as the high bound.
void ClampLimit(SoftJointLimit& limit, float low, float high) { limit.limit = std::max(low, std::min(high, limit.limit)); }
}

KitJointLimitSoftDesc ConvertSoftLimit(const SoftJointLimit& limit)
{
    KitJointLimitSoftDesc desc;
    // Only the angle changes unit: 70 degrees become about 1.22 radians, while bounce, spring and
    // damper pass through unchanged.
    desc.value = JointDegreesToRadians(limit.limit);
    desc.restitution = limit.bouncyness;
    desc.spring = limit.spring;
    desc.damping = limit.damper;
    return desc;
}

CharacterJoint::CharacterJoint(ObjectCreationMode mode)
    : Joint(mode)
    , m_DrivesEnabled(false)
    , m_TargetRotation(Quaternionf::identity())
    , m_TargetAngularVelocity(0.0f, 0.0f, 0.0f)
    , m_JointSpaceRotation(Quaternionf::identity())
    , m_SwingAxis(0.0f, 1.0f, 0.0f)
    , m_LowTwistLimit(LimitOf(-20.0f))
    , m_HighTwistLimit(LimitOf(70.0f))
    , m_Swing1Limit(LimitOf(40.0f))
    , m_Swing2Limit(LimitOf(0.0f))
{
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
}

template <class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    // The base's fields go first and this class's own sit between the Pre and Post calls. The
    // drive, the target rotation and the target speed are not transferred here.
    Super::Transfer(transfer);
    JointTransferPre(transfer);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    JointTransferPost(transfer);
}

void CharacterJoint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The player reads scenes without the consistency pass; the kit needs the limits in range.
    if ((mode & kDidLoadFromDisk) != 0)
        CheckConsistency();
    Super::AwakeFromLoad(mode);
}

void CharacterJoint::Reset()
{
    Super::Reset();
    // The same numbers as in the constructor; the two places have to change together.
    m_LowTwistLimit = LimitOf(-20.0f);
    m_HighTwistLimit = LimitOf(70.0f);
    m_Swing1Limit = LimitOf(40.0f);
    m_Swing2Limit = LimitOf(0.0f);
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
}

// Clamps each limit by itself. A low twist limit above the high one gets past this and is put in
// order by WriteTwistLimits.
void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ClampLimit(m_LowTwistLimit, -180.0f, 180.0f);
    ClampLimit(m_HighTwistLimit, -180.0f, 180.0f);
    ClampLimit(m_Swing1Limit, 0.0f, 180.0f);
    ClampLimit(m_Swing2Limit, 0.0f, 180.0f);
}

void CharacterJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // An axis of almost no length gives no direction to build a frame from, so the x axis stands
    // in for it; m_Axis itself stays as stored.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
    {
        // Without a Transform the local values serve as world values, and m_JointSpaceRotation
        // keeps what it held.
        anchor = m_Anchor;
        axis = a;
        normal = m_SwingAxis;
        OrthoNormalize(axis, normal);
        return;
    }
    anchor = transform->TransformPoint(m_Anchor);
    axis = transform->TransformDirection(a);
    normal = transform->TransformDirection(m_SwingAxis);
    OrthoNormalize(axis, normal);
    // The basis turns world directions into the joint's frame; multiplying by the inverse of the
    // body's rotation then measures that turn against the body. An unrotated body with axis x and
    // swing axis y gives the identity. The member is mutable because this const method refreshes
    // it for UpdateTargetRotation.
    Matrix3x3f basis;
    basis.SetOrthoNormalBasisInverse(axis, normal, Cross(axis, normal));
    Quaternionf toJoint;
    MatrixToQuaternion(basis, toJoint);
    m_JointSpaceRotation = toJoint * Conjugate(transform->GetRotation());
}

void CharacterJoint::WriteTwistLimits(KitD6JointDesc& desc) const
{
    desc.twistLimit.low = ConvertSoftLimit(m_LowTwistLimit);
    desc.twistLimit.high = ConvertSoftLimit(m_HighTwistLimit);
    // Whole limits trade places, so bounce, spring and damper stay with their angle: a stored low
    // of 30 and high of -10 degrees reach the kit as -10 and 30. The stored fields keep their
    // order.
    if (desc.twistLimit.low.value > desc.twistLimit.high.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
}

// The drives keep their type off; their strength reaches the kit all the same.
void CharacterJoint::WriteDrives(KitD6JointDesc& desc) const
{
    for (KitJointDriveDesc* drive : {&desc.swingDrive, &desc.twistDrive, &desc.slerpDrive})
    {
        drive->driveType = m_DrivesEnabled ? 1u : 0u;
        drive->spring = m_RotationDrive.positionSpring;
        drive->damping = m_RotationDrive.positionDamper;
        drive->forceLimit = m_RotationDrive.maximumForce;
    }
}

// Leaves the drive orientation out, since UpdateTargetRotation sends that to the finished joint.
void CharacterJoint::WriteSettings(KitD6JointDesc& desc) const
{
    desc.xMotion = desc.yMotion = desc.zMotion = kKitD6MotionLocked;
    WriteTwistLimits(desc);
    desc.swing1Limit = ConvertSoftLimit(m_Swing1Limit);
    desc.swing2Limit = ConvertSoftLimit(m_Swing2Limit);
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    LimitAngularMotions(desc);
    desc.flags = kKitD6SlerpDrive;
    WriteDrives(desc);
}

// Every stored setting goes to the kit joint, so that one held back comes with the set that makes
// it agree.
template <class T>
void CharacterJoint::SetAndApply(T& field, const T& value)
{
    SetDirty();
    // WriteSettings reads the members and not the argument, so the new value reaches the kit only
    // if the field already holds it when the callback runs.
    StoreUnlessRefused(field, value, [this] { return ApplyStoredSettings<KitD6JointDesc>([this](KitD6JointDesc& desc) { WriteSettings(desc); }); });
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit) { SetAndApply(m_LowTwistLimit, limit); }
void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit) { SetAndApply(m_HighTwistLimit, limit); }
void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit) { SetAndApply(m_Swing1Limit, limit); }
void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit) { SetAndApply(m_Swing2Limit, limit); }
void CharacterJoint::SetRotationDrive(const JointDrive& drive) { SetAndApply(m_RotationDrive, drive); }

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    SetDirty();
    // Without a kit joint the rotation is dropped, not kept for later, as Create sets a new target
    // anyway.
    if (m_Joint == nullptr || RefusesTarget(IsFinite(rotation)))
        return;
    m_TargetRotation = NormalizeSafe(rotation);
    UpdateTargetRotation();
}

void CharacterJoint::UpdateTargetRotation()
{
    // Takes the inverse of the target and expresses it in the joint's frame by turning it with c
    // and back. With c the identity, a target of 90 degrees about y is sent as -90 degrees about
    // y. The result is tested for finiteness again because c enters it too.
    const Quaternionf& c = m_JointSpaceRotation;
    const Quaternionf orientation = c * Conjugate(m_TargetRotation) * Conjugate(c);
    if (KitJoint* joint = KitJointForTarget(IsFinite(orientation)))
        joint->SetDriveOrientation(orientation);
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    SetDirty();
    if (RefusesTarget(IsFinite(velocity)))
        return;
    // Unlike the target rotation this is kept without a kit joint, and WriteSettings passes it on
    // when one is made.
    m_TargetAngularVelocity = velocity;
    if (KitJoint* joint = SimulatingKitJoint())
        joint->SetDriveAngularVelocity(m_TargetAngularVelocity);
}

void CharacterJoint::RefreshFrames(int flags)
{
    // With the settings the kit joint has: its angular motions stay limited.
    KitD6JointDesc desc;
    UpdateFrames(desc, flags);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    SetDirty();
    m_SwingAxis = axis;
    RefreshFrames(kSetupAxis);
}

void CharacterJoint::SetAxis(const Vector3f& axis)
{
    SetDirty();
    m_Axis = axis;
    RefreshFrames(kSetupAxis);
}

void CharacterJoint::SetAnchor(const Vector3f& anchor)
{
    SetDirty();
    m_Anchor = anchor;
    RefreshFrames(kSetupAnchor);
}

void CharacterJoint::Create()
{
    if (GetDynamicsScene() == nullptr)
        return;
    KitD6JointDesc live;
    const bool hasLive = ReadBackKitJoint(live);
    // Starting from the live joint's values keeps everything WriteSettings does not touch; without
    // a live joint these are the descriptor's defaults.
    KitD6JointDesc desc = live;
    WriteSettings(desc);
    // Stored values that do not agree leave the kit joint, or the one made in its place, with the
    // settings it went on with.
    if (HoldsBackSettings(desc, hasLive))
        desc = live;
    FinalizeCreateImpl(desc, false);
    CreateOrUpdateKitJoint(desc);
    // Every new or renewed kit joint drives towards the body's rotation of the moment.
    if (Transform* transform = QueryComponent<Transform>())
        SetTargetRotation(transform->GetRotation());
}
}

IMPLEMENT_OBJECT_SERIALIZE(Halvo::CharacterJoint)
