/*
 * Stores the band, spring and damper of a distance joint and writes them into a kit descriptor
 * whenever the joint is made or changed. Create and the value setters share WriteSettings, so both
 * give the kit the same picture of the fields. The anchor and axis setters take another way: they
 * store the vector and have the base set up the frames.
 */
#include "Runtime/Dynamics/SpringJoint.h"

#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <utility>

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::SpringJoint, SpringJoint, false, nullptr, nullptr)

namespace Halvo
{
SpringJoint::SpringJoint(ObjectCreationMode mode) : Joint(mode) { ResetValues(); }

void SpringJoint::ResetValues()
{
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::Reset()
{
    Super::Reset();
    ResetValues();
}

// The axis is not stored: after loading it is the constructor's.
template <class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    JointTransferPreNoAxis(transfer);
    // The order of these calls is the order of the transfer, and it differs from that of the
    // members: spring and damper come before the distances.
    transfer.Transfer(m_Spring, "m_Spring", kDontAnimate);
    transfer.Transfer(m_Damper, "m_Damper", kDontAnimate);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kDontAnimate);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kDontAnimate);
    JointTransferPost(transfer);
}

void SpringJoint::WriteSettings(KitDistanceJointDesc& desc) const
{
    // The smaller first; a distance that is no number reaches the kit as it is, to be refused.
    desc.minDistance = m_MinDistance;
    desc.maxDistance = m_MaxDistance;
    // Only the descriptor is swapped, so the getters still answer what was set: a minimum of 3 and
    // a maximum of 1 reach the kit as 1 and 3. A comparison with NaN is false, which leaves such a
    // pair unswapped.
    if (desc.minDistance > desc.maxDistance)
        std::swap(desc.minDistance, desc.maxDistance);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
}

bool SpringJoint::UpdateKitJoint()
{
    // The callback overwrites just the fields WriteSettings knows; the rest of the descriptor
    // stays as it was handed in.
    return ApplyStoredSettings<KitDistanceJointDesc>([this](KitDistanceJointDesc& desc) { WriteSettings(desc); });
}

void SpringJoint::SetSpring(float spring)
{
    SetDirty();
    // UpdateKitJoint takes no argument and reads the members, so the new value has to be in its
    // field by the time the callback runs.
    StoreUnlessRefused(m_Spring, spring, [this] { return UpdateKitJoint(); });
}

void SpringJoint::SetDamper(float damper)
{
    SetDirty();
    StoreUnlessRefused(m_Damper, damper, [this] { return UpdateKitJoint(); });
}

void SpringJoint::SetMinDistance(float distance)
{
    SetDirty();
    StoreUnlessRefused(m_MinDistance, distance, [this] { return UpdateKitJoint(); });
}

void SpringJoint::SetMaxDistance(float distance)
{
    SetDirty();
    StoreUnlessRefused(m_MaxDistance, distance, [this] { return UpdateKitJoint(); });
}

void SpringJoint::SetAxis(const Vector3f& axis)
{
    SetDirty();
    // The vector is stored before UpdateFrames, which is given only an empty descriptor and the
    // part that changed.
    m_Axis = axis;
    KitDistanceJointDesc desc;
    UpdateFrames(desc, kSetupAxis);
}

void SpringJoint::SetAnchor(const Vector3f& anchor)
{
    SetDirty();
    m_Anchor = anchor;
    KitDistanceJointDesc desc;
    UpdateFrames(desc, kSetupAnchor);
}

void SpringJoint::Create()
{
    if (GetDynamicsScene() == nullptr)
        return;
    KitDistanceJointDesc desc;
    // Reading back comes before WriteSettings, so that the stored values win over those read from
    // a former joint.
    ReadBackKitJoint(desc);
    // The spring's target distance keeps what the descriptor holds.
    WriteSettings(desc);
    // The flags are added to those already in the descriptor; both limits and the spring are
    // switched on whatever the values are, even for a minimum of 0.
    desc.flags |= kKitDistanceMaxEnabled | kKitDistanceMinEnabled | kKitDistanceSpringEnabled;
    FinalizeCreateImpl(desc, false);
    CreateOrUpdateKitJoint(desc);
}
}

IMPLEMENT_OBJECT_SERIALIZE(Halvo::SpringJoint)
