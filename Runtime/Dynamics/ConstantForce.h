#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/Vector3.h"

// Pushes its game object's rigid body with fixed forces and torques in every fixed step, as a
// script would from its FixedUpdate.
class ConstantForce : public Behaviour
{
    REGISTER_DERIVED_CLASS(ConstantForce, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ConstantForce(ObjectCreationMode mode);

    void Reset() override;
    void FixedUpdate() override;
    // Enabled on an active game object, it is one of the fixed behaviours.
    void AddToManager() override;
    void RemoveFromManager() override;

    // World-space and body-space forces, world-space and body-space torques.
    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }

private:
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
};
