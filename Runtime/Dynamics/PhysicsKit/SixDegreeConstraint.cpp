// The six-degree joint behind revolute and six-degree joints: its motions and stops from the
// descriptor, and what it does before each step.
#include "Runtime/Dynamics/PhysicsKit/SixDegreeConstraint.h"

#include "Runtime/Dynamics/PhysicsKit/BulletJointDrives.h"
#include "Runtime/Dynamics/PhysicsKit/BulletSleep.h"
#include "Runtime/Utilities/MathUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
float ClampJointAngle(float angle) { return std::max(-kPI, std::min(kPI, angle)); }
}

void SixDegreeConstraint::ApplySettings(const KitJointDesc& desc)
{
    if (desc.type == kKitJointRevolute)
        ApplyRevolute(static_cast<const KitRevoluteJointDesc&>(desc));
    else if (desc.type == kKitJointD6)
        ApplySixDegree(static_cast<const KitD6JointDesc&>(desc));
    m_Constraint->getRigidBodyA().activate();
    m_Constraint->getRigidBodyB().activate();
}

void SixDegreeConstraint::PrepareStep(const KitJointDesc& desc, float dt, int iterations, float erp)
{
    StoppedSixDegreeConstraint& constraint = Constraint();
    constraint.SetStep(dt, iterations, erp);
    KeepDrivenAwake(constraint);
    bool changed;
    if (m_DrivesRoam)
        changed = ChooseDriveOrder();
    else
    {
        // A step late: the step's own set-up measures the turn anyway.
        const bool aside = constraint.LastUnsteady();
        changed = aside != m_DrivesAside;
        m_DrivesAside = aside;
    }
    if (changed)
        ApplyAngularDrives(desc);
    if (desc.type == kKitJointD6)
    {
        LimitDrivePulls();
        DriveTowardsOrientation(static_cast<const KitD6JointDesc&>(desc), dt);
    }
    else if (desc.type == kKitJointRevolute)
        SpringTowardsAngle(static_cast<const KitRevoluteJointDesc&>(desc), dt);
    if (desc.type != kKitJointRevolute)
        return;
    const KitRevoluteJointDesc& revolute = static_cast<const KitRevoluteJointDesc&>(desc);
    if ((revolute.flags & kKitRevoluteMotorEnabled) == 0 || !revolute.motor.freeSpin || m_DrivesAside)
        return;
    // Free spin: the motor drives up to its speed and lets a faster joint run on.
    const float velocity = Velocity();
    const float target = revolute.motor.velTarget;
    const bool outruns = target >= 0.0f ? velocity > target : velocity < target;
    constraint.enableMotor(3, !outruns);
}

float SixDegreeConstraint::Velocity() const
{
    btGeneric6DofSpring2Constraint& constraint = Constraint();
    constraint.calculateTransforms();
    const btVector3 axis = constraint.getCalculatedTransformA().getBasis().getColumn(0);
    const btVector3 relative = constraint.getRigidBodyB().getAngularVelocity() - constraint.getRigidBodyA().getAngularVelocity();
    return relative.dot(axis);
}

// The angular motions and their stops in the kit's measure (twist, first and second swing);
// the library sees the turn of actor 1 against actor 0, whose angles run the other way.
void SixDegreeConstraint::ApplyAngularMotions(const KitD6Motion motions[3], const float low[3], const float high[3], const float lowBounce[3],
    const float highBounce[3])
{
    const KitTurnMeasure measure = KitMeasureTurn(motions, low, high);
    StoppedSixDegreeConstraint& constraint = Constraint();
    const int second = measure.second;
    constraint.SetAngleOrder(JointAngleOrder(second), motions[second] == kKitD6MotionLimited
            ? std::max(std::fabs(measure.low[second]), std::fabs(measure.high[second])) : 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        float lowStop = ClampJointAngle(measure.low[i]);
        float highStop = ClampJointAngle(measure.high[i]);
        // The second angle reads no further than a quarter turn: a stop there holds nothing.
        if (i == second && motions[i] == kKitD6MotionLimited && !measure.swingAndTwist)
        {
            if (highStop >= kPI * 0.5f)
                highStop = kPI;
            if (lowStop <= -kPI * 0.5f)
                lowStop = -kPI;
        }
        if (m_Actor0Side == 1)
            SetMotion(constraint, 3 + i, motions[i], -highStop, -lowStop, highBounce[i], lowBounce[i]);
        else
            SetMotion(constraint, 3 + i, motions[i], lowStop, highStop, lowBounce[i], highBounce[i]);
    }
    constraint.SetSwingAndTwist(measure.swingAndTwist);
    m_DrivesRoam = motions[second] == kKitD6MotionFree || measure.swingAndTwist;
    m_DriveOrder = JointAngleOrder(second);
    m_DrivesAside = false;
    constraint.setRotationOrder(kAngleOrders[m_DriveOrder].order);
}

void SixDegreeConstraint::ApplyRevolute(const KitRevoluteJointDesc& desc)
{
    StoppedSixDegreeConstraint& constraint = Constraint();
    for (int axis = 0; axis < 3; ++axis)
        constraint.Lock(axis);
    const bool limited = (desc.flags & kKitRevoluteLimitEnabled) != 0;
    const KitD6Motion motions[3] = {limited ? kKitD6MotionLimited : kKitD6MotionFree, kKitD6MotionLocked, kKitD6MotionLocked};
    const float low[3] = {desc.limit.low.value, 0.0f, 0.0f};
    const float high[3] = {desc.limit.high.value, 0.0f, 0.0f};
    const float lowBounce[3] = {desc.limit.low.restitution, 0.0f, 0.0f};
    const float highBounce[3] = {desc.limit.high.restitution, 0.0f, 0.0f};
    ApplyAngularMotions(motions, low, high, lowBounce, highBounce);
    ApplyRevoluteDrives(desc);
}

void SixDegreeConstraint::ApplySixDegree(const KitD6JointDesc& desc)
{
    StoppedSixDegreeConstraint& constraint = Constraint();
    const float linear = desc.linearLimit.value;
    const KitD6Motion linearMotions[3] = {desc.xMotion, desc.yMotion, desc.zMotion};
    for (int axis = 0; axis < 3; ++axis)
    {
        SetMotion(constraint, axis, linearMotions[axis], -linear, linear, desc.linearLimit.restitution, desc.linearLimit.restitution);
    }
    const KitD6Motion motions[3] = {desc.twistMotion, desc.swing1Motion, desc.swing2Motion};
    const float low[3] = {desc.twistLimit.low.value, -desc.swing1Limit.value, -desc.swing2Limit.value};
    const float high[3] = {desc.twistLimit.high.value, desc.swing1Limit.value, desc.swing2Limit.value};
    const float lowBounce[3] = {desc.twistLimit.low.restitution, desc.swing1Limit.restitution, desc.swing2Limit.restitution};
    const float highBounce[3] = {desc.twistLimit.high.restitution, desc.swing1Limit.restitution, desc.swing2Limit.restitution};
    ApplyAngularMotions(motions, low, high, lowBounce, highBounce);

    const KitJointDriveDesc* linearDrives[3] = {&desc.xDrive, &desc.yDrive, &desc.zDrive};
    for (int axis = 0; axis < 3; ++axis)
    {
        const bool position = SetDrive(constraint, axis, *linearDrives[axis], desc.drivePosition[axis], desc.driveLinearVelocity[axis]);
        SetPull(axis, position, *linearDrives[axis], desc.drivePosition[axis]);
    }
    ApplySixDegreeDrives(desc);
}

namespace
{
// How near its centre of mass (units) a joint's held point must lie for the body to have no lever
// there to swing by.
const btScalar kCentredAnchor = 1e-4f;
}

bool SixDegreeConstraint::Carries(const btRigidBody& body) const
{
    const StoppedSixDegreeConstraint& constraint = Constraint();
    if (constraint.Welds())
        return true;
    // A point held at the body's centre moves the body with it and turns it not at all: there is
    // nothing to swing by. Held anywhere else, or not held, the body swings.
    const btTransform& offset = &constraint.getRigidBodyA() == &body ? constraint.getFrameOffsetA() : constraint.getFrameOffsetB();
    return constraint.Locks(0) && constraint.Locks(1) && constraint.Locks(2) && !(offset.getOrigin().length2() > kCentredAnchor * kCentredAnchor);
}

bool SixDegreeConstraint::Carry(const btRigidBody& body, const btTransform& motion, btTransform& pose) const
{
    if (!Carries(body))
        return false;
    const btTransform& from = body.getCenterOfMassTransform();
    if (Constraint().Welds())
    {
        pose = motion * from;
        return true;
    }
    pose.setBasis(from.getBasis());
    pose.setOrigin(motion(from.getOrigin()));
    return true;
}
