/*
 * Pushes the rigid body of its own game object with four stored vectors, one force and one torque
 * in each of the two spaces. AddToManager and RemoveFromManager bracket the time in which the
 * fixed behaviour manager holds the component, and the pushing itself is done in FixedUpdate.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

IMPLEMENT_CLASS(ConstantForce)

ConstantForce::ConstantForce(ObjectCreationMode mode)
    : Behaviour(mode), m_Force(0.0f, 0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f, 0.0f), m_Torque(0.0f, 0.0f, 0.0f), m_RelativeTorque(0.0f, 0.0f, 0.0f)
{
}

template <class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

// The body is looked up on each call and not kept, so no pointer here can go stale when the body
// is removed between steps.
void ConstantForce::FixedUpdate()
{
    // Without a body (the requirement keeps one there, but stored data may not) nothing is pushed.
    Rigidbody* body = QueryComponent<Rigidbody>();
    if (body == nullptr)
        return;
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void ConstantForce::AddToManager()
{
    // Without a manager the call does nothing.
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddBehaviour(this);
}

void ConstantForce::RemoveFromManager()
{
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(this);
}
