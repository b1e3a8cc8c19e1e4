#pragma once
// Lets the rigid body of its game object turn about one axis against its connected body, or the
// world, on the kit's revolute joint: a spring that pulls it towards a target angle, a motor that
// turns it at a target speed and limits on its angle, each switched on or off. Angles are degrees
// here and radians in the kit. Setters act on a live kit joint at once, active or not, and never
// build one.
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/JointSettings.h"

struct KitRevoluteJointDesc;
struct KitJointLimitPairDesc;

namespace Halvo
{
class HingeJoint : public Joint
{
    REGISTER_DERIVED_CLASS(HingeJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit HingeJoint(ObjectCreationMode mode);

    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }
    // Each switches its own flag of a live kit joint, the others kept as the kit has them.
    void SetUseLimits(bool use);
    void SetUseMotor(bool use);
    void SetUseSpring(bool use);

    // As set, in degrees: limits whose min lies above their max reach the kit swapped.
    const JointLimits& GetLimits() const { return m_Limits; }
    const JointMotor& GetMotor() const { return m_Motor; }
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetLimits(const JointLimits& limits);
    void SetMotor(const JointMotor& motor);
    void SetSpring(const JointSpring& spring);

    // The angle in degrees and the speed in degrees a second the kit joint turns at; 0 without one.
    float GetAngle() const;
    float GetVelocity() const;

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;

private:
    void SetUseFlag(bool& stored, bool use, uint32_t flag);
    // The limits, motor, spring and switches as the kit takes them.
    void WriteSettings(KitRevoluteJointDesc& desc) const;
    // Lines naming the joint when its limits or its spring's target, switched on, lie beyond the
    // half turn either way the hinge's angle reads within, where the physics holds them.
    void ReportHeldStops();
    void ReportHeldSpringTarget();

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
};

// The kit's pair of stops for limits in degrees: both angles in radians, low never above high
// (the stops swap whole when they come the other way).
KitJointLimitPairDesc ToKitLimitPair(const JointLimits& limits);
}
