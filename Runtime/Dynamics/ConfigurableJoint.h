#pragma once
// Every setting of the kit's six-degree joint: for each linear and angular motion whether it is
// locked, limited or free, soft limits, drives of position and velocity with their targets,
// projection, and whether the axes are given in the world. Angular X is the twist about the axis,
// angular Y and Z the swings about the secondary axis (made perpendicular) and the third
// direction. Changes of motions, limits and drives keep the live kit joint and its frames; the
// world-space switch always makes a new one.
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Utilities/Quaternion.h"

struct KitD6JointDesc;

namespace Halvo
{
class ConfigurableJoint : public Joint
{
    REGISTER_DERIVED_CLASS(ConfigurableJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Starts with the values Reset gives, its axes in the body's own space.
    explicit ConfigurableJoint(ObjectCreationMode mode);

    // The base's anchor and axis, every motion free, limits and drives at 0, a projection of 0.1
    // and 5 degrees, no targets and the secondary axis along y. The world-space switch is kept.
    void Reset() override;

    // Motions: 0 locked, 1 limited, 2 free.
    int GetXMotion() const { return m_XMotion; }
    int GetYMotion() const { return m_YMotion; }
    int GetZMotion() const { return m_ZMotion; }
    int GetAngularXMotion() const { return m_AngularXMotion; }
    int GetAngularYMotion() const { return m_AngularYMotion; }
    int GetAngularZMotion() const { return m_AngularZMotion; }
    void SetXMotion(int motion);
    void SetYMotion(int motion);
    void SetZMotion(int motion);
    void SetAngularXMotion(int motion);
    void SetAngularYMotion(int motion);
    void SetAngularZMotion(int motion);

    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetLinearLimit(const SoftJointLimit& limit);
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    void SetAngularYLimit(const SoftJointLimit& limit);
    void SetAngularZLimit(const SoftJointLimit& limit);

    const JointDrive& GetXDrive() const { return m_XDrive; }
    const JointDrive& GetYDrive() const { return m_YDrive; }
    const JointDrive& GetZDrive() const { return m_ZDrive; }
    const JointDrive& GetAngularXDrive() const { return m_AngularXDrive; }
    const JointDrive& GetAngularYZDrive() const { return m_AngularYZDrive; }
    const JointDrive& GetSlerpDrive() const { return m_SlerpDrive; }
    void SetXDrive(const JointDrive& drive);
    void SetYDrive(const JointDrive& drive);
    void SetZDrive(const JointDrive& drive);
    void SetAngularXDrive(const JointDrive& drive);
    void SetAngularYZDrive(const JointDrive& drive);
    void SetSlerpDrive(const JointDrive& drive);

    // Where the drives drive to, passed to the kit as they are.
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetPosition(const Vector3f& position);
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetVelocity(const Vector3f& velocity);
    void SetTargetAngularVelocity(const Vector3f& velocity);

    // 0 drives the angles with the twist and swing drives, anything else with the slerp drive.
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetRotationDriveMode(int mode);
    int GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(int mode);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    // In degrees.
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float angle);

    // The axes as world directions (and the own body as the kit's actor 1) rather than in the
    // body's space. Changing it makes a new kit joint, active or not.
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    void SetConfiguredInWorldSpace(bool worldSpace);

    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    virtual void SetSecondaryAxis(const Vector3f& axis);

    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;

private:
    void ResetValues();
    // Every setting of the joint into the descriptor, its frames and actors left as they are.
    void SetupD6Desc(KitD6JointDesc& desc) const;
    // The live kit joint with the stored settings, its frames and actors kept; false where it
    // refused a value wrong on its own (settings that only disagree are held back).
    bool ApplyKeepConfigurationSpace();
    // A new kit joint, with frames set up afresh.
    void ApplyRebuildConfigurationSpace();
    // Create, from what the kit joint had (a default descriptor when `hasLive` is false).
    void CreateFrom(const KitD6JointDesc& live, bool hasLive);
    // Part of the frames of a live kit joint set up afresh, each frame with its own actor.
    void RefreshFrames(int flags);
    // In world-space mode the own body is the kit's actor 1: the parts of the frames SetupAxes
    // just wrote (own body first) change places.
    void PlaceFramesWithActors(KitD6JointDesc& desc, int flags) const;
    template <class T>
    void SetAndApply(T& field, const T& value);

    int m_XMotion, m_YMotion, m_ZMotion;
    int m_AngularXMotion, m_AngularYMotion, m_AngularZMotion;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_SlerpDrive;
    int m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    int m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis;
};
}
