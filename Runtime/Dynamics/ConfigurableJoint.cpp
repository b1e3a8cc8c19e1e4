/*
 * Keeps the stored settings of a joint with three linear and three angular axes and carries them
 * into the kit's six-degree descriptor. Limits, drives, motions and projection go through
 * SetAndApply, which resubmits the stored settings as a whole, while drive targets go directly to
 * a simulating kit joint. Axis and anchor changes rework only the frames concerned on a live
 * joint, and a change of configuration space releases the kit joint and builds it again. Create
 * and the rebuild meet in CreateFrom, which starts from the descriptor read back from the live
 * joint, lays the stored settings over it, and then updates that joint or makes a new one.
 */
#include "Runtime/Dynamics/ConfigurableJoint.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

#include <utility>

namespace
{
void InitializeConfigurableJoint() {}
void CleanupConfigurableJoint() {}
}

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::ConfigurableJoint, ConfigurableJoint, false, &InitializeConfigurableJoint, &CleanupConfigurableJoint)

namespace Halvo
{
namespace
{
// Copies the values unconverted; the mode becomes the kit's drive type bit for bit.
KitJointDriveDesc DriveForKit(const JointDrive& drive)
{
    KitJointDriveDesc desc;
    desc.driveType = uint32_t(drive.mode);
    desc.spring = drive.positionSpring;
    desc.damping = drive.positionDamper;
    desc.forceLimit = drive.maximumForce;
    return desc;
}
}

ConfigurableJoint::ConfigurableJoint(ObjectCreationMode mode) : Joint(mode), m_ConfiguredInWorldSpace(false) { ResetValues(); }

// Shared by the constructor and Reset. It covers this class's own fields except
// m_ConfiguredInWorldSpace, which the constructor sets and a Reset leaves as it was.
void ConfigurableJoint::ResetValues()
{
    // With all six motions free, a new joint restrains nothing until a motion is changed.
    m_XMotion = m_YMotion = m_ZMotion = kKitD6MotionFree;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = kKitD6MotionFree;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_TargetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf::identity();
    m_TargetVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

void ConfigurableJoint::Reset()
{
    Super::Reset();
    ResetValues();
}

// The name strings and their order are the stored layout, so renaming or moving an entry affects
// data already saved. The base's fields are transferred around this block by JointTransferPre and
// JointTransferPost.
template <class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    JointTransferPre(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    // The bool just before can leave the stream between alignment boundaries, so it is padded
    // before the base's remaining fields follow.
    transfer.Align();
    JointTransferPost(transfer);
}

// Writes settings and drive targets but no axes, normals or anchors. Callers rely on this: frames
// already in the descriptor survive a change of settings.
void ConfigurableJoint::SetupD6Desc(KitD6JointDesc& desc) const
{
    desc.xMotion = KitD6Motion(m_XMotion);
    desc.yMotion = KitD6Motion(m_YMotion);
    desc.zMotion = KitD6Motion(m_ZMotion);
    // The kit names angles by role: the joint's X axis is the twist, Y the first swing and Z the
    // second. Limits and drives below follow the same mapping.
    desc.swing1Motion = KitD6Motion(m_AngularYMotion);
    desc.swing2Motion = KitD6Motion(m_AngularZMotion);
    desc.twistMotion = KitD6Motion(m_AngularXMotion);
    // A distance: no conversion.
    desc.linearLimit.value = m_LinearLimit.limit;
    desc.linearLimit.restitution = m_LinearLimit.bouncyness;
    desc.linearLimit.spring = m_LinearLimit.spring;
    desc.linearLimit.damping = m_LinearLimit.damper;
    desc.swing1Limit = ConvertSoftLimit(m_AngularYLimit);
    desc.swing2Limit = ConvertSoftLimit(m_AngularZLimit);
    desc.twistLimit.low = ConvertSoftLimit(m_LowAngularXLimit);
    desc.twistLimit.high = ConvertSoftLimit(m_HighAngularXLimit);
    // Keeps low at or below high. Converted limits of 0.7 and -0.3 change places to give -0.3 to
    // 0.7, and whole limits are swapped, so spring, damping and restitution stay with their own
    // value. The stored fields keep the order they were given in.
    if (desc.twistLimit.high.value < desc.twistLimit.low.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
    desc.xDrive = DriveForKit(m_XDrive);
    desc.yDrive = DriveForKit(m_YDrive);
    desc.zDrive = DriveForKit(m_ZDrive);
    desc.swingDrive = DriveForKit(m_AngularYZDrive);
    desc.twistDrive = DriveForKit(m_AngularXDrive);
    desc.slerpDrive = DriveForKit(m_SlerpDrive);
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    // Stored in degrees, handed over in radians: the default 5 becomes about 0.087.
    desc.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Any mode but 0 sets the slerp flag. The swing, twist and slerp drives are all filled in
    // either way, so switching the mode needs no other field to change.
    desc.flags = m_RotationDriveMode != 0 ? kKitD6SlerpDrive : 0;
    // The targets are part of the descriptor too, so a joint built later starts with targets that
    // were set while there was no kit joint.
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    desc.driveOrientation = m_TargetRotation;
    desc.driveLinearVelocity = m_TargetVelocity;
    desc.drivePosition = m_TargetPosition;
}

// Applies the stored settings without working out the frames again, so the joint keeps the
// configuration space it was built with. The result tells SetAndApply's caller-supplied step how
// the attempt went.
bool ConfigurableJoint::ApplyKeepConfigurationSpace()
{
    SetDirty();
    return ApplyStoredSettings<KitD6JointDesc>([this](KitD6JointDesc& desc) { SetupD6Desc(desc); });
}

// The common path of the setters below. The field is passed by reference and the lambda takes no
// value: SetupD6Desc reads the members, so the new value must already be in its field when the
// lambda runs.
template <class T>
void ConfigurableJoint::SetAndApply(T& field, const T& value)
{
    SetDirty();
    StoreUnlessRefused(field, value, [this] { return ApplyKeepConfigurationSpace(); });
}

// A change to one field is judged together with the others, because applying it refills the
// descriptor from every stored setting.
void ConfigurableJoint::SetXMotion(int motion) { SetAndApply(m_XMotion, motion); }
void ConfigurableJoint::SetYMotion(int motion) { SetAndApply(m_YMotion, motion); }
void ConfigurableJoint::SetZMotion(int motion) { SetAndApply(m_ZMotion, motion); }
void ConfigurableJoint::SetAngularXMotion(int motion) { SetAndApply(m_AngularXMotion, motion); }
void ConfigurableJoint::SetAngularYMotion(int motion) { SetAndApply(m_AngularYMotion, motion); }
void ConfigurableJoint::SetAngularZMotion(int motion) { SetAndApply(m_AngularZMotion, motion); }
void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit) { SetAndApply(m_LinearLimit, limit); }
// The low limit may be moved past the high one, for instance while a script changes both in turn,
// since SetupD6Desc orders the pair for the kit.
void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit) { SetAndApply(m_LowAngularXLimit, limit); }
void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& limit) { SetAndApply(m_HighAngularXLimit, limit); }
void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& limit) { SetAndApply(m_AngularYLimit, limit); }
void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& limit) { SetAndApply(m_AngularZLimit, limit); }
void ConfigurableJoint::SetXDrive(const JointDrive& drive) { SetAndApply(m_XDrive, drive); }
void ConfigurableJoint::SetYDrive(const JointDrive& drive) { SetAndApply(m_YDrive, drive); }
void ConfigurableJoint::SetZDrive(const JointDrive& drive) { SetAndApply(m_ZDrive, drive); }
void ConfigurableJoint::SetAngularXDrive(const JointDrive& drive) { SetAndApply(m_AngularXDrive, drive); }
void ConfigurableJoint::SetAngularYZDrive(const JointDrive& drive) { SetAndApply(m_AngularYZDrive, drive); }
void ConfigurableJoint::SetSlerpDrive(const JointDrive& drive) { SetAndApply(m_SlerpDrive, drive); }
void ConfigurableJoint::SetRotationDriveMode(int mode) { SetAndApply(m_RotationDriveMode, mode); }
void ConfigurableJoint::SetProjectionMode(int mode) { SetAndApply(m_ProjectionMode, mode); }
void ConfigurableJoint::SetProjectionDistance(float distance) { SetAndApply(m_ProjectionDistance, distance); }
void ConfigurableJoint::SetProjectionAngle(float angle) { SetAndApply(m_ProjectionAngle, angle); }

// A target that is not finite is dropped before the field changes, so the previous target stays in
// force. Otherwise the value is stored first and sent straight to the kit joint, with no
// descriptor read back. Without a simulating joint it waits in the field until SetupD6Desc next
// hands it over. The other three target setters work the same way.
void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    if (RefusesTarget(IsFinite(position)))
        return;
    m_TargetPosition = position;
    if (KitJoint* joint = SimulatingKitJoint())
        joint->SetDrivePosition(m_TargetPosition);
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (RefusesTarget(IsFinite(rotation)))
        return;
    m_TargetRotation = rotation;
    if (KitJoint* joint = SimulatingKitJoint())
        joint->SetDriveOrientation(m_TargetRotation);
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    if (RefusesTarget(IsFinite(velocity)))
        return;
    m_TargetVelocity = velocity;
    if (KitJoint* joint = SimulatingKitJoint())
        joint->SetDriveLinearVelocity(m_TargetVelocity);
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    if (RefusesTarget(IsFinite(velocity)))
        return;
    m_TargetAngularVelocity = velocity;
    if (KitJoint* joint = SimulatingKitJoint())
        joint->SetDriveAngularVelocity(m_TargetAngularVelocity);
}

// The flag changes how the stored axes are read, so frames made under the old meaning cannot be
// kept and the kit joint is rebuilt.
void ConfigurableJoint::SetConfiguredInWorldSpace(bool worldSpace)
{
    m_ConfiguredInWorldSpace = worldSpace;
    ApplyRebuildConfigurationSpace();
}

void ConfigurableJoint::ApplyRebuildConfigurationSpace()
{
    SetDirty();
    KitD6JointDesc live;
    // Must come before the release, which takes away the joint being read. The copy gives
    // CreateFrom settings to fall back on if the stored ones are held back.
    const bool hadLive = ReadBackKitJoint(live);
    ReleaseKitJoint();
    CreateFrom(live, hadLive);
}

// Gives the anchor, main axis and secondary axis in world space. The configuration flag affects
// the axes only: the anchor goes through the Transform in either case. Without a Transform the
// stored values are used as world values.
void ConfigurableJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // A zero or nearly zero axis has no direction to normalize, so the X axis stands in. The
    // threshold is compared with the squared length.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Transform* transform = QueryComponent<Transform>();
    anchor = transform != nullptr ? transform->TransformPoint(m_Anchor) : m_Anchor;
    if (m_ConfiguredInWorldSpace || transform == nullptr)
    {
        axis = a;
        normal = m_SecondaryAxis;
    }
    else
    {
        axis = transform->TransformDirection(a);
        normal = transform->TransformDirection(m_SecondaryAxis);
    }
    // The secondary axis need not be exactly perpendicular as stored: an axis of (2, 0, 0) with a
    // secondary of (1, 1, 0) becomes (1, 0, 0) and (0, 1, 0).
    OrthoNormalize(axis, normal);
}

// For a joint configured in world space, exchanges the two actors' sides of the frame parts named
// in the flags. It must run exactly once on newly computed parts, since a second swap would undo
// the first, and the flags keep it off parts that were read back and are already in place.
void ConfigurableJoint::PlaceFramesWithActors(KitD6JointDesc& desc, int flags) const
{
    if (!m_ConfiguredInWorldSpace)
        return;
    if (flags & kSetupAxis)
    {
        std::swap(desc.localAxis[0], desc.localAxis[1]);
        std::swap(desc.localNormal[0], desc.localNormal[1]);
    }
    if (flags & kSetupAnchor)
        std::swap(desc.localAnchor[0], desc.localAnchor[1]);
}

// Reworks part of a live joint's frames: the descriptor is read back, the flagged part computed,
// its sides placed and the result loaded, in that order, as computing after the swap would
// overwrite it. Without an active component or a kit joint only the stored field has changed, and
// a later Create uses it.
void ConfigurableJoint::RefreshFrames(int flags)
{
    KitD6JointDesc desc;
    if (!IsActive() || !ReadBackKitJoint(desc))
        return;
    SetupAxes(desc, flags);
    PlaceFramesWithActors(desc, flags);
    LoadIntoKitJoint(desc);
}

void ConfigurableJoint::SetAxis(const Vector3f& axis)
{
    SetDirty();
    // Stored before the refresh, which is given flags only and works from the fields.
    m_Axis = axis;
    RefreshFrames(kSetupAxis);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    SetDirty();
    m_SecondaryAxis = axis;
    RefreshFrames(kSetupAxis);
}

void ConfigurableJoint::SetAnchor(const Vector3f& anchor)
{
    SetDirty();
    m_Anchor = anchor;
    // Leaves the axes as they were read back; only the anchors are computed again.
    RefreshFrames(kSetupAnchor);
}

// Reading back first lets a call on an existing joint update it in place. With no kit joint,
// hasLive is false and the descriptor holds its defaults.
void ConfigurableJoint::Create()
{
    KitD6JointDesc live;
    const bool hasLive = ReadBackKitJoint(live);
    CreateFrom(live, hasLive);
}

void ConfigurableJoint::CreateFrom(const KitD6JointDesc& live, bool hasLive)
{
    if (GetDynamicsScene() == nullptr)
        return;
    // Starting from the live descriptor keeps whatever SetupD6Desc does not write, above all the
    // frames.
    KitD6JointDesc desc = live;
    SetupD6Desc(desc);
    // Stored values that do not agree leave the kit joint, or the one made in its place, with the
    // settings it went on with.
    if (HoldsBackSettings(desc, hasLive))
        desc = live;
    // Frames read back from a live kit joint already sit with their actors.
    if (FinalizeCreateImpl(desc, m_ConfiguredInWorldSpace))
        PlaceFramesWithActors(desc, kSetupAxis | kSetupAnchor);
    // Null here after ApplyRebuildConfigurationSpace or on a first creation; both go directly to
    // making a kit joint.
    if (m_Joint != nullptr)
    {
        LoadIntoKitJoint(desc);
        // Loading settings is enough for a joint that still holds. A broken one is released and
        // replaced by a new joint made from the same descriptor.
        if (m_Joint->GetState() != kKitJointBroken)
            return;
        ReleaseKitJoint();
    }
    CreateOrUpdateKitJoint(desc);
}
}

IMPLEMENT_OBJECT_SERIALIZE(Halvo::ConfigurableJoint)
