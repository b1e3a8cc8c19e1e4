/*
 * Keeps the limits, spring and motor of the hinge in degrees and brings them to the kit in radians
 * by two routes. A setter checks the converted value when a kit joint is live, stores it and
 * passes on just that part. Create reads the live descriptor back, writes the stored settings over
 * it and lets the shared steps of Joint settle actors and frames. The log lines about angles
 * beyond a half turn are worked out from the stored fields, so they come after storing.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>
#include <utility>

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::HingeJoint, HingeJoint, false, nullptr, nullptr)

namespace Halvo
{
namespace
{
KitMotorDesc MotorForKit(const JointMotor& motor)
{
    KitMotorDesc desc;
    // Only the speed is an angle and needs converting, 90 degrees a second becoming about 1.571
    // radians a second; the force passes through as it is.
    desc.velTarget = JointDegreesToRadians(motor.targetVelocity);
    desc.maxForce = motor.force;
    desc.freeSpin = motor.freeSpin != 0;
    return desc;
}

KitSpringDesc SpringForKit(const JointSpring& spring)
{
    KitSpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = JointDegreesToRadians(spring.targetPosition);
    return desc;
}
}

// Bounce and hardness belong to their stop and move with it in the swap: a min of 90 and a max of
// -45 give a low stop of about -0.785 with the max's bounce and hardness, and a high stop of about
// 1.571 with the min's.
KitJointLimitPairDesc ToKitLimitPair(const JointLimits& limits)
{
    KitJointLimitPairDesc pair;
    pair.low.value = JointDegreesToRadians(limits.min);
    pair.low.restitution = limits.minBounce;
    pair.low.hardness = limits.minHardness;
    pair.high.value = JointDegreesToRadians(limits.max);
    pair.high.restitution = limits.maxBounce;
    pair.high.hardness = limits.maxHardness;
    if (pair.high.value < pair.low.value)
        std::swap(pair.low, pair.high);
    return pair;
}

HingeJoint::HingeJoint(ObjectCreationMode mode) : Joint(mode), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false) {}

// The stored order is spring, motor, limits, which is not the order the members are declared in;
// keep it when fields are rearranged. Each switch is followed by an Align before the settings it
// belongs to.
template <class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    JointTransferPre(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    JointTransferPost(transfer);
}

void HingeJoint::SetUseFlag(bool& stored, bool use, uint32_t flag)
{
    SetDirty();
    stored = use;
    if (KitJoint* joint = SimulatingKitJoint())
    {
        // The current flags are read from the kit and one bit is set or cleared, so the other two
        // switches survive.
        const uint32_t flags = joint->GetFlags();
        joint->SetFlags(use ? flags | flag : flags & ~flag);
    }
}

void HingeJoint::SetUseLimits(bool use)
{
    SetUseFlag(m_UseLimits, use, kKitRevoluteLimitEnabled);
    ReportHeldStops();
}

void HingeJoint::SetUseMotor(bool use) { SetUseFlag(m_UseMotor, use, kKitRevoluteMotorEnabled); }

void HingeJoint::SetUseSpring(bool use)
{
    SetUseFlag(m_UseSpring, use, kKitRevoluteSpringEnabled);
    ReportHeldSpringTarget();
}

// Each setter hands the kit only what its rules take: a refused value changes nothing, with a line
// naming the joint.
void HingeJoint::SetLimits(const JointLimits& limits)
{
    SetDirty();
    KitJoint* joint = SimulatingKitJoint();
    const KitJointLimitPairDesc pair = ToKitLimitPair(limits);
    std::string why;
    // The check comes before the store, so a refused value leaves both the field and the kit joint
    // as they were. Without a live joint the value is stored unchecked, and CreateOrUpdateKitJoint
    // judges it when Create runs.
    if (joint != nullptr && !pair.IsValid(&why))
        return ReportKeptSettings(why);
    m_Limits = limits;
    if (joint == nullptr)
        return;
    ReportHeldStops();
    joint->SetLimits(pair);
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    SetDirty();
    KitJoint* joint = SimulatingKitJoint();
    const KitMotorDesc desc = MotorForKit(motor);
    std::string why;
    if (joint != nullptr && !desc.IsValid(&why))
        return ReportKeptSettings(why);
    m_Motor = motor;
    if (joint != nullptr)
        joint->SetMotor(desc);
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    SetDirty();
    KitJoint* joint = SimulatingKitJoint();
    const KitSpringDesc desc = SpringForKit(spring);
    std::string why;
    if (joint != nullptr && !desc.IsValid(&why))
        return ReportKeptSettings(why);
    m_Spring = spring;
    if (joint == nullptr)
        return;
    ReportHeldSpringTarget();
    joint->SetSpring(desc);
}

namespace
{
// Exactly 180 or -180 is still within reach and gives no line.
bool BeyondHalfTurn(float degrees) { return std::fabs(degrees) > 180.0f; }
}

void HingeJoint::ReportHeldStops()
{
    if (!m_UseLimits || SimulatingKitJoint() == nullptr || !ToKitLimitPair(m_Limits).IsValid())
        return;
    const float low = std::min(m_Limits.min, m_Limits.max);
    const float high = std::max(m_Limits.min, m_Limits.max);
    if (!BeyondHalfTurn(low) && !BeyondHalfTurn(high))
        return;
    // Limits of -200 and 90, for example, are reported as held at -180 and 90.
    ReportHeldOtherwise("holds its limits at " + KitNumberText(std::max(-180.0f, low)) + " and " + KitNumberText(std::min(180.0f, high))
        + " degrees, not " + KitNumberText(low) + " and " + KitNumberText(high) + ": its angle reads no farther than a half turn either way");
}

void HingeJoint::ReportHeldSpringTarget()
{
    if (!m_UseSpring || SimulatingKitJoint() == nullptr || !BeyondHalfTurn(m_Spring.targetPosition) || !SpringForKit(m_Spring).IsValid())
        return;
    // The target is wrapped, not clamped as the limits are: 270 degrees is reported as -90, the
    // same direction reached from the other side.
    const float target = JointRadiansToDegrees(KitWrappedAngle(JointDegreesToRadians(m_Spring.targetPosition)));
    ReportHeldOtherwise("pulls its spring towards " + KitNumberText(target) + " degrees, the same angle as " + KitNumberText(m_Spring.targetPosition)
        + ": its angle reads no farther than a half turn either way");
}

float HingeJoint::GetAngle() const { return m_Joint != nullptr ? JointRadiansToDegrees(m_Joint->GetAngle()) : 0.0f; }

float HingeJoint::GetVelocity() const { return m_Joint != nullptr ? JointRadiansToDegrees(m_Joint->GetVelocity()) : 0.0f; }

void HingeJoint::SetAxis(const Vector3f& axis)
{
    SetDirty();
    m_Axis = axis;
    KitRevoluteJointDesc desc;
    UpdateFrames(desc, kSetupAxis);
}

void HingeJoint::SetAnchor(const Vector3f& anchor)
{
    SetDirty();
    m_Anchor = anchor;
    KitRevoluteJointDesc desc;
    UpdateFrames(desc, kSetupAnchor);
}

void HingeJoint::WriteSettings(KitRevoluteJointDesc& desc) const
{
    desc.limit = ToKitLimitPair(m_Limits);
    desc.motor = MotorForKit(m_Motor);
    desc.spring = SpringForKit(m_Spring);
    // What the kit joint had is replaced, not merged.
    desc.flags = (m_UseMotor ? kKitRevoluteMotorEnabled : 0) | (m_UseLimits ? kKitRevoluteLimitEnabled : 0)
        | (m_UseSpring ? kKitRevoluteSpringEnabled : 0);
}

void HingeJoint::Create()
{
    if (GetDynamicsScene() == nullptr)
        return;
    KitRevoluteJointDesc desc;
    // When no kit joint is simulating, the descriptor keeps its defaults. Otherwise it brings the
    // actors and frames along, which FinalizeCreateImpl needs to tell whether anything changed.
    ReadBackKitJoint(desc);
    WriteSettings(desc);
    FinalizeCreateImpl(desc, false);
    CreateOrUpdateKitJoint(desc);
    // Both reports stay silent without a simulating joint, so they have to follow its creation.
    ReportHeldStops();
    ReportHeldSpringTarget();
}
}

IMPLEMENT_OBJECT_SERIALIZE(Halvo::HingeJoint)
