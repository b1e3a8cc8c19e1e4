/*
 * Builds the weld from a six-way descriptor with all motions locked and leaves actors, frames and
 * break limits to the shared steps of Joint.
 */
#include "Runtime/Dynamics/FixedJoint.h"

#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::FixedJoint, FixedJoint, false, nullptr, nullptr)

namespace Halvo
{
namespace
{
// Nothing moves against anything: all six motions locked.
KitD6JointDesc WeldDesc()
{
    KitD6JointDesc desc;
    desc.xMotion = desc.yMotion = desc.zMotion = kKitD6MotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitD6MotionLocked;
    return desc;
}
}

// Neither the anchor nor the axis is stored: the weld holds whatever pose the bodies have.
template <class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    JointTransferConnectedBody(transfer);
    JointTransferPost(transfer);
}

void FixedJoint::SetAxis(const Vector3f& axis)
{
    SetDirty();
    m_Axis = axis;
    KitD6JointDesc desc = WeldDesc();
    // The fresh descriptor is only a container: UpdateFrames fills it from the live kit joint
    // before it changes the axis part, and does nothing on an inactive joint.
    UpdateFrames(desc, kSetupAxis);
}

void FixedJoint::SetAnchor(const Vector3f& anchor)
{
    SetDirty();
    m_Anchor = anchor;
    KitD6JointDesc desc = WeldDesc();
    UpdateFrames(desc, kSetupAnchor);
}

void FixedJoint::Create()
{
    if (GetDynamicsScene() == nullptr)
        return;
    KitD6JointDesc desc = WeldDesc();
    // A live weld's actors and frames are read back first, so FinalizeCreateImpl keeps the pose
    // already held unless an actor has changed.
    if (m_Joint != nullptr && m_Joint->GetState() == kKitJointSimulating)
        m_Joint->SaveToDesc(desc);
    FinalizeCreateImpl(desc, false);
    CreateOrUpdateKitJoint(desc);
}
}

IMPLEMENT_OBJECT_SERIALIZE(Halvo::FixedJoint)
