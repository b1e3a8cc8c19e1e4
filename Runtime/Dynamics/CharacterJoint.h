#pragma once
// A ball-and-socket joint for ragdoll limbs on the kit's six-degree joint: the body's point stays
// on the connected body's (or the world's), its twist about the axis and its two swings about the
// swing axis and the third direction are limited. It carries a rotation drive whose spring,
// damper and force, target rotation and target speed reach the kit while its drives stay off.
// Limits and drive setters act on a live kit joint at once, active or not, and never build one.
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Utilities/Quaternion.h"

struct KitD6JointDesc;
struct KitJointLimitSoftDesc;

namespace Halvo
{
class CharacterJoint : public Joint
{
    REGISTER_DERIVED_CLASS(CharacterJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Starts with the values Reset gives, no target speed and a drive mode of 0.
    explicit CharacterJoint(ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The base's anchor and axis, twist limits of -20 to 70 degrees, swing limits of 40 and 0
    // degrees and a drive of spring 50, damper 5 and force 20; the rest is kept.
    void Reset() override;
    // Twist limits into -180 to 180 degrees, swing limits into 0 to 180.
    void CheckConsistency() override;

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    virtual void SetSwingAxis(const Vector3f& axis);
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    // Stored as given, unless wrong whatever the others hold (not finite, a bounce outside 0 to
    // 1); a limit outside the kit's ranges leaves the kit joint with what it had until another
    // set brings the stored ones back within them.
    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);

    // The rotation the drive turns towards, in the world. Kept only while a kit joint exists:
    // every new kit joint takes the body's rotation in its place.
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    void SetRotationDrive(const JointDrive& drive);

    // The twist axis and the swing axis, made perpendicular, as the frames' axis and normal; the
    // anchor does not enter the normal.
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;

private:
    // Every stored setting into the descriptor: linear motions locked, angular ones limited by
    // the stored limits, the slerp flag, the drives and the target speed.
    void WriteSettings(KitD6JointDesc& desc) const;
    void WriteTwistLimits(KitD6JointDesc& desc) const;
    void WriteDrives(KitD6JointDesc& desc) const;
    template <class T>
    void SetAndApply(T& field, const T& value);
    void RefreshFrames(int flags);
    // The kit's drive orientation for the stored target rotation.
    void UpdateTargetRotation();

    // The drives' type as the kit takes it: never switched on.
    bool m_DrivesEnabled;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetAngularVelocity;
    // The world-to-joint-frame turn against the body's own rotation, as the frames were last
    // computed.
    mutable Quaternionf m_JointSpaceRotation;
    Vector3f m_SwingAxis;
    JointDrive m_RotationDrive;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};

// The kit's soft limit: the angle in radians, bounce, spring and damper as they are.
KitJointLimitSoftDesc ConvertSoftLimit(const SoftJointLimit& limit);
}
