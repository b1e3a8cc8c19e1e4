#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/JointSettings.h"

class Matrix4x4f;

// A tire's force against its slip, handed to the physics kit as it stands: the slip and force
// factor at the curve's extremum and where it reaches its asymptote, and the stiffness factor the
// curve is multiplied by. Lies in memory as scripts hold it.
struct WheelFrictionCurve
{
    DECLARE_SERIALIZE(WheelFrictionCurve)

    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;
};

// Where a wheel stands on the ground: the world point and normal, the rolling and the sideways
// direction there, the suspension's force, the two slips, and the collider stood on.
struct WheelHit
{
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f forwardDir = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f sidewaysDir = Vector3f(0.0f, 0.0f, 0.0f);
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

// A vehicle wheel on the physics kit's wheel shape: a centre, radius and suspension travel in the
// local space of its Transform (the sizes under its Y scale), a suspension spring, a mass and two
// friction curves. Scripts drive it with a motor torque, a brake torque and a steer angle, which
// the wheel keeps and hands to every shape it makes, and read its spin and its ground. Every
// change wakes the vehicle's body. A wheel never is a trigger and rolls on the kit's frictionless
// material: its tire forces come from its curves alone.
class WheelCollider : public Collider
{
    REGISTER_DERIVED_CLASS(WheelCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit WheelCollider(ObjectCreationMode mode);

    // Registers the class's message handlers.
    static void InitializeClass();

    // From the game object's local bounds (their centre, and their Y extent as the radius and a
    // tenth of it as the travel); else the origin, 1 and 0.1. Spring (1, 0, 0), mass 1, both
    // curves (1, 20000, 2, 10000, 1).
    void Reset() override;
    void Create() override;
    void ScaleChanged() override;
    bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out) override;
    void FetchPoseFromTransform() override;
    // Re-poses and refits the shape as every collider does, and wakes the body whatever changed.
    void TransformChanged(int mask);

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetMass() const { return m_Mass; }
    // Stored as at least 0.00001.
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);

    // What drives the wheel, kept by the wheel whether or not it has a shape. A torque that is not
    // finite, or a negative brake torque, is refused with a line naming the wheel.
    float GetMotorTorque() const { return m_MotorTorque; }
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const { return m_BrakeTorque; }
    void SetBrakeTorque(float torque);
    // Degrees; positive turns the wheel's rolling direction towards its Transform's +X.
    float GetSteerAngle() const { return m_SteerAngle; }
    void SetSteerAngle(float degrees);

    // The wheel's spin in revolutions a minute; 0 without a shape.
    float GetRpm() const;
    bool IsGrounded() const;
    // False without a shape or without ground, the record left as it was; true with it filled.
    bool GetGroundHit(WheelHit& hit) const;

    // The radius and the travel in world units (under the Y scale), never below 0.00001.
    float GetGlobalRadius() const;
    float GetGlobalSuspensionDistance() const;

private:
    // The first stored value the physics kit would refuse, named with the value; empty when none.
    std::string RefusedValue() const;
    // Stores the value in the field, unless the wheel's values were all ones the kit takes and this
    // one is not: then a line names the wheel and the value, and the field keeps what it had.
    template <class T>
    bool Takes(T& field, const T& value);
    void WakeBody();

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius;
    float m_SuspensionDistance;
    float m_Mass;
    float m_MotorTorque;
    float m_BrakeTorque;
    float m_SteerAngle;
};

template <class TransferFunction>
void WheelFrictionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(extremumSlip, "extremumSlip", kDontAnimate);
    transfer.Transfer(extremumValue, "extremumValue", kDontAnimate);
    transfer.Transfer(asymptoteSlip, "asymptoteSlip", kDontAnimate);
    transfer.Transfer(asymptoteValue, "asymptoteValue", kDontAnimate);
    transfer.Transfer(stiffnessFactor, "stiffnessFactor", kDontAnimate);
}
