// The joints' drives: the library's springs and motors on the axes a kit drive drives, and the
// engine's own spring and damper drives of the six-degree joint's turn, which are
// SixDegreeConstraint's members, kept here beside the drives they share rather than with its
// motions and stops (SixDegreeConstraint.cpp).
#include "Runtime/Dynamics/PhysicsKit/BulletJointDrives.h"

#include "Runtime/Dynamics/PhysicsKit/BulletJointMath.h"
#include "Runtime/Dynamics/PhysicsKit/SixDegreeConstraint.h"

#include <algorithm>
#include <cmath>

namespace
{
// How near its target (radians) an angular drive keeps its bodies awake to.
const float kDriveRestAngle = 1e-4f;

// Drives of the order whose second angle is free keep out of its reach: past this sine of the
// second angle they are measured in the order that lies farthest from its own.
const float kLeaveOrderSine = 0.95f;

btVector3 WithinLength(const btVector3& value, btScalar length)
{
    const btScalar have = value.length();
    return have > length && have > 0.0f ? value * (length / have) : value;
}
}

void ClearDrive(btGeneric6DofSpring2Constraint& constraint, int axis)
{
    constraint.enableSpring(axis, false);
    constraint.enableMotor(axis, false);
}

bool SetDrive(btGeneric6DofSpring2Constraint& constraint, int axis, const KitJointDriveDesc& drive, float position, float velocity)
{
    ClearDrive(constraint, axis);
    if ((drive.driveType & kKitD6DrivePosition) != 0)
    {
        constraint.enableSpring(axis, true);
        constraint.setStiffness(axis, Strength(drive.spring));
        constraint.setDamping(axis, Strength(drive.damping));
        constraint.setEquilibriumPoint(axis, Clamped(position, kKitMaxDistance));
        return true;
    }
    if ((drive.driveType & kKitD6DriveVelocity) != 0)
    {
        constraint.enableMotor(axis, true);
        constraint.setTargetVelocity(axis, -Clamped(velocity, kMaxJointSpeed));
        constraint.setMaxMotorForce(axis, Strength(drive.forceLimit));
    }
    return false;
}

// The six-degree joint's drives

// When every angle is free, drives are measured in the order farthest from its quarter turn
// once the one they are in nears its own. True when the order changed.
bool SixDegreeConstraint::ChooseDriveOrder()
{
    StoppedSixDegreeConstraint& constraint = Constraint();
    const btTransform frameA = constraint.getRigidBodyA().getCenterOfMassTransform() * constraint.getFrameOffsetA();
    const btTransform frameB = constraint.getRigidBodyB().getCenterOfMassTransform() * constraint.getFrameOffsetB();
    if (std::fabs(SecondAngleSine(kAngleOrders[m_DriveOrder], frameA, frameB)) < kLeaveOrderSine)
        return false;
    int best = m_DriveOrder;
    btScalar bestSine = 1.0f;
    for (int i = 0; i < kAngleOrderCount; ++i)
    {
        const btScalar sine = std::fabs(SecondAngleSine(kAngleOrders[i], frameA, frameB));
        if (sine < bestSine)
        {
            best = i;
            bestSine = sine;
        }
    }
    if (best == m_DriveOrder)
        return false;
    m_DriveOrder = best;
    constraint.setRotationOrder(kAngleOrders[best].order);
    return true;
}

void SixDegreeConstraint::ApplyAngularDrives(const KitJointDesc& desc)
{
    if (desc.type == kKitJointRevolute)
        ApplyRevoluteDrives(static_cast<const KitRevoluteJointDesc&>(desc));
    else if (desc.type == kKitJointD6)
        ApplySixDegreeDrives(static_cast<const KitD6JointDesc&>(desc));
}

void SixDegreeConstraint::ApplyRevoluteDrives(const KitRevoluteJointDesc& desc)
{
    StoppedSixDegreeConstraint& constraint = Constraint();
    ClearDrive(constraint, 3);
    if (m_DrivesAside)
        return;
    if ((desc.flags & kKitRevoluteMotorEnabled) != 0)
    {
        constraint.enableMotor(3, true);
        constraint.setTargetVelocity(3, -Clamped(desc.motor.velTarget, kMaxJointSpeed));
        constraint.setMaxMotorForce(3, Strength(desc.motor.maxForce));
    }
}

void SixDegreeConstraint::ApplySixDegreeDrives(const KitD6JointDesc& desc)
{
    StoppedSixDegreeConstraint& constraint = Constraint();
    if (m_DrivesAside)
    {
        for (int axis = 3; axis < 6; ++axis)
        {
            ClearDrive(constraint, axis);
            m_Pulls[axis].limited = false;
        }
        return;
    }
    const bool slerp = (desc.flags & kKitD6SlerpDrive) != 0;
    for (int axis = 3; axis < 6; ++axis)
    {
        const KitJointDriveDesc& drive = slerp ? desc.slerpDrive : axis == 3 ? desc.twistDrive : desc.swingDrive;
        m_Pulls[axis].limited = false;
        // Drives of position turn the bodies by the engine's own spring (DriveTowardsOrientation).
        if ((drive.driveType & kKitD6DrivePosition) != 0)
            ClearDrive(constraint, axis);
        else
            SetDrive(constraint, axis, drive, 0.0f, desc.driveAngularVelocity[axis - 3]);
    }
}

// The angular drives of position are a spring and a damper on the turn that is left between
// the bodies' frames and the target: its angle (no more than a half turn, so the short way
// round) about its own axis, split into the twist about the joint's axis and the swing
// square to it, each pulled by its drive (the slerp drive pulls both). The library's springs
// measure angles that wrap at a half turn against a target that does not, and push a body that
// overshoots on round; and, reckoned with the angle at the step's start, stiff ones swing wider
// each step. Here the damper is reckoned with the speed the bodies will have at the step's end
// (implicitly, as backward Euler takes it), and the spring with the turn as the step starts where
// the step resolves its swing, which keeps an undamped swing's energy as the law does, and ahead
// towards the step's end the stiffer it is beyond that (PullTowards), so that no stiffness or
// damping ever adds to the bodies' motion; and no harder than the drive's force limit. Bodies
// asleep stay asleep.
void SixDegreeConstraint::DriveTowardsOrientation(const KitD6JointDesc& desc, float dt)
{
    if (desc.IsWeld())
        return;
    const bool slerp = (desc.flags & kKitD6SlerpDrive) != 0;
    const bool pinned = desc.xMotion == kKitD6MotionLocked && desc.yMotion == kKitD6MotionLocked && desc.zMotion == kKitD6MotionLocked;
    PullTowards(desc.driveOrientation, slerp ? desc.slerpDrive : desc.twistDrive, slerp ? desc.slerpDrive : desc.swingDrive, slerp, pinned, dt);
}

// A hinge's spring is such a drive on its twist alone, towards its target angle within a half
// turn either way, pulling as hard as it asks.
void SixDegreeConstraint::SpringTowardsAngle(const KitRevoluteJointDesc& desc, float dt)
{
    if ((desc.flags & kKitRevoluteSpringEnabled) == 0)
        return;
    KitJointDriveDesc spring;
    spring.driveType = kKitD6DrivePosition;
    spring.spring = desc.spring.spring;
    spring.damping = desc.spring.damper;
    spring.forceLimit = kMaxJointStrength;
    const float half = 0.5f * KitWrappedAngle(desc.spring.targetValue);
    PullTowards(Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half)), spring, KitJointDriveDesc(), false, true, dt);
}

// The twist drive pulls the turn about the joint's axis, the swing drive the turn square to it
// (the slerp drive, given as both, the whole turn), each only as a drive of position. Pinned:
// the joint holds the bodies' anchors together.
void SixDegreeConstraint::PullTowards(const Quaternionf& given, const KitJointDriveDesc& twistDrive, const KitJointDriveDesc& swingDrive, bool slerp,
    bool pinned, float dt)
{
    const bool twist = (twistDrive.driveType & kKitD6DrivePosition) != 0;
    const bool swing = (swingDrive.driveType & kKitD6DrivePosition) != 0;
    if ((!twist && !swing) || dt <= 0.0f)
        return;
    StoppedSixDegreeConstraint& constraint = Constraint();
    btRigidBody& a = constraint.getRigidBodyA();
    btRigidBody& b = constraint.getRigidBodyB();
    const bool movesA = !a.isStaticOrKinematicObject() && a.isActive();
    const bool movesB = !b.isStaticOrKinematicObject() && b.isActive();
    if (!movesA && !movesB)
        return;
    constraint.calculateTransforms();
    const btMatrix3x3& frameA = constraint.getCalculatedTransformA().getBasis();
    const btMatrix3x3& frameB = constraint.getCalculatedTransformB().getBasis();
    // The target is the library's second frame in its first, as given: only its direction
    // counts, however long or short (taken over its largest part, so that its square neither
    // overflows nor vanishes), and one of no length is no turn.
    const float largest = std::max(std::max(std::fabs(given.x), std::fabs(given.y)), std::max(std::fabs(given.z), std::fabs(given.w)));
    btQuaternion target = btQuaternion::getIdentity();
    if (largest > 0.0f && std::isfinite(largest))
    {
        target = btQuaternion(given.x / largest, given.y / largest, given.z / largest, given.w / largest);
        target.normalize();
    }
    // What is left to turn, in the second frame: the bodies stand at the target with it
    // turned back.
    btQuaternion left;
    (btMatrix3x3(target).transpose() * frameA.transpose() * frameB).getRotation(left);
    if (left.w() < 0.0f)
        left = -left;
    const btVector3 v(left.x(), left.y(), left.z());
    const btScalar sine = v.length();
    const btScalar angle = 2.0f * std::atan2(sine, left.w());
    const btVector3 localTurn = sine > SIMD_EPSILON ? v * (angle / sine) : v * 2.0f;
    // Springs and dampers along the second frame's axes, in the world.
    double stiffness[3], damping[3];
    for (int i = 0; i < 3; ++i)
    {
        const KitJointDriveDesc& drive = i == 0 ? twistDrive : swingDrive;
        const bool on = i == 0 ? twist : swing;
        stiffness[i] = on ? Strength(drive.spring) : 0.0;
        damping[i] = on ? Strength(drive.damping) : 0.0;
    }
    const double h = dt;
    double spring[3][3], give[3][3], spin[3];
    const btVector3 worldTurn = frameB * localTurn;
    const btVector3 relative = b.getAngularVelocity() - a.getAngularVelocity();
    const btMatrix3x3 inverseInertia = (movesA ? a.getInvInertiaTensorWorld() : btMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0))
        + (movesB ? b.getInvInertiaTensorWorld() : btMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0));
    // How far ahead the spring reckons the turn: from where the step starts (a share of 0, which
    // keeps an undamped swing's energy, as the law does) for a spring the step resolves, that is
    // while (ωh)² = h² k / I about each sprung axis stays within 2; stiffer, the more the stiffer,
    // up to the step's end (as backward Euler reckons it), which settles a stiff spring in a
    // step: always more than the 1/2 - 2 / (ωh)² that keeps it steady.
    double stepped = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        const btVector3 axis = frameB.getColumn(i);
        stepped = std::max(stepped, h * h * stiffness[i] * double(axis.dot(inverseInertia * axis)));
    }
    const double ahead = stepped > 2.0 ? 1.0 - 2.0 / stepped : 0.0;
    for (int r = 0; r < 3; ++r)
    {
        spin[r] = relative[r];
        for (int c = 0; c < 3; ++c)
        {
            // h k (as spring) and a h^2 k + h c (as give), summed over the axes.
            spring[r][c] = 0.0;
            give[r][c] = 0.0;
            for (int i = 0; i < 3; ++i)
            {
                const double axis = double(frameB[r][i]) * double(frameB[c][i]);
                spring[r][c] += h * stiffness[i] * axis;
                give[r][c] += (ahead * h * h * stiffness[i] + h * damping[i]) * axis;
            }
        }
    }
    // The impulse p on the second body: p = -hK turn - (a h^2 K + h C)(spin + I^-1 p), the
    // spring reckoned with the turn a share a of the step ahead and the damper with the speed at
    // the step's end.
    double matrix[3][3], rhs[3];
    for (int r = 0; r < 3; ++r)
    {
        rhs[r] = 0.0;
        for (int c = 0; c < 3; ++c)
        {
            rhs[r] -= spring[r][c] * double(worldTurn[c]) + give[r][c] * spin[c];
            double sum = r == c ? 1.0 : 0.0;
            for (int k = 0; k < 3; ++k)
                sum += give[r][k] * double(inverseInertia[k][c]);
            matrix[r][c] = sum;
        }
    }
    double impulse[3];
    if (!Solve3(matrix, rhs, impulse))
        return;
    // No harder than the force limits: the twist's alone, the swing's on its two axes together.
    const btVector3 free = frameB.transpose() * btVector3(btScalar(impulse[0]), btScalar(impulse[1]), btScalar(impulse[2]));
    btVector3 local = free;
    float limit;
    if (slerp)
    {
        limit = Strength(twistDrive.forceLimit);
        local = WithinLength(local, limit * dt);
    }
    else
    {
        limit = std::min(twist ? Strength(twistDrive.forceLimit) : kMaxJointStrength, swing ? Strength(swingDrive.forceLimit) : kMaxJointStrength);
        local[0] = Clamped(local[0], Strength(twistDrive.forceLimit) * dt);
        const btVector3 swung = WithinLength(btVector3(0, local[1], local[2]), Strength(swingDrive.forceLimit) * dt);
        local[1] = swung[1];
        local[2] = swung[2];
    }
    // A drive its limit holds back pulls evenly, and a spring and damper on a narrow band
    // about the target would take it through again and again at the speed it came with: held
    // back, it closes on the target no faster than its limit can stop it there.
    const btVector3 driven(twist ? localTurn[0] : 0.0f, swing ? localTurn[1] : 0.0f, swing ? localTurn[2] : 0.0f);
    const btScalar away = driven.length();
    const bool heldBack = (local - free).length2() > free.length2() * 1e-6f;
    if (heldBack && away > kDriveRestAngle && limit > 0.0f)
    {
        const btVector3 direction = frameB * (driven / away);
        const btScalar inertia = TurningInertia(direction, movesA, movesB, pinned);
        if (inertia > 0.0f)
        {
            const btScalar closing = -relative.dot(direction);
            const btScalar stopping = std::sqrt(2.0f * limit / inertia * away);
            const btScalar push = Clamped((std::min(stopping, away / dt) - closing) * inertia, limit * dt);
            local = frameB.transpose() * (direction * -push);
        }
    }
    const btVector3 torque = frameB * local / dt;
    if (!(torque.length2() > 0.0f) || !std::isfinite(torque.length2()))
        return;
    if (movesB)
        b.applyTorque(torque);
    if (movesA)
        a.applyTorque(-torque);
    // Bodies a drive turns slowly towards a target still some way off would fall asleep on
    // the way: they stay awake until they are there.
    if (away > kDriveRestAngle)
    {
        if (movesA)
            a.activate();
        if (movesB)
            b.activate();
    }
}

// How hard the bodies are to turn against each other about the direction (their effective
// inertia about it): each about its centre of mass, or about the joint's anchor where the joint
// holds them there.
btScalar SixDegreeConstraint::TurningInertia(const btVector3& direction, bool movesA, bool movesB, bool pinned) const
{
    StoppedSixDegreeConstraint& constraint = Constraint();
    const btVector3 anchor = constraint.getCalculatedTransformB().getOrigin();
    btScalar ease = 0.0f;
    const btRigidBody* bodies[2] = {&constraint.getRigidBodyA(), &constraint.getRigidBodyB()};
    const bool moves[2] = {movesA, movesB};
    for (int i = 0; i < 2; ++i)
    {
        if (!moves[i])
            continue;
        const btRigidBody& body = *bodies[i];
        const btScalar inverse = (body.getInvInertiaTensorWorld() * direction).dot(direction);
        if (!(inverse > 0.0f))
            continue;
        btScalar inertia = 1.0f / inverse;
        if (pinned && body.getInvMass() > 0.0f)
        {
            const btVector3 arm = body.getCenterOfMassPosition() - anchor;
            inertia += (arm.length2() - Square(arm.dot(direction))) / body.getInvMass();
        }
        ease += 1.0f / inertia;
    }
    return ease > 0.0f ? 1.0f / ease : 0.0f;
}

// The library's springs pull as hard as their stretch asks: a drive of position pulls no
// harder than its force limit. Where its spring and damper, as the axis stands and moves,
// would pull harder, the spring lets go for the step and the drive pulls with its limit
// instead, a force along the axis or a torque about it.
void SixDegreeConstraint::LimitDrivePulls()
{
    bool any = false;
    for (int axis = 0; axis < 6; ++axis)
        any = any || m_Pulls[axis].limited;
    if (!any)
        return;
    StoppedSixDegreeConstraint& constraint = Constraint();
    constraint.calculateTransforms();
    btRigidBody& a = constraint.getRigidBodyA();
    btRigidBody& b = constraint.getRigidBodyB();
    const btVector3 point = constraint.getCalculatedTransformB().getOrigin();
    const btVector3 armA = point - a.getCenterOfMassPosition();
    const btVector3 armB = point - b.getCenterOfMassPosition();
    for (int axis = 0; axis < 6; ++axis)
    {
        const Pull& pull = m_Pulls[axis];
        if (!pull.limited)
            continue;
        // The library's positions grow as the second body moves along the first's axes, and
        // its angles as the first body turns against the second.
        const bool linear = axis < 3;
        const btVector3 direction = linear ? constraint.getCalculatedTransformA().getBasis().getColumn(axis) : constraint.getAxis(axis - 3);
        const btScalar position = linear ? constraint.getRelativePivotPosition(axis) : constraint.getAngle(axis - 3);
        const btScalar speed = linear ? (b.getVelocityInLocalPoint(armB) - a.getVelocityInLocalPoint(armA)).dot(direction)
                                      : (a.getAngularVelocity() - b.getAngularVelocity()).dot(direction);
        const btScalar wanted = -(pull.stiffness * (position - pull.target) + pull.damping * speed);
        const bool limited = std::fabs(wanted) > pull.force;
        constraint.enableSpring(axis, !limited);
        if (!limited)
            continue;
        const btVector3 push = direction * (wanted > 0.0f ? pull.force : -pull.force);
        btRigidBody& moved = linear ? b : a;
        btRigidBody& other = linear ? a : b;
        if (!moved.isStaticOrKinematicObject())
        {
            if (linear)
                moved.applyForce(push, armB);
            else
                moved.applyTorque(push);
        }
        if (!other.isStaticOrKinematicObject())
        {
            if (linear)
                other.applyForce(-push, armA);
            else
                other.applyTorque(-push);
        }
    }
}

void SixDegreeConstraint::SetPull(int axis, bool position, const KitJointDriveDesc& drive, float target)
{
    const float force = Strength(drive.forceLimit);
    m_Pulls[axis] = {position && force < kMaxJointStrength, Clamped(target, kKitMaxDistance), Strength(drive.spring), Strength(drive.damping), force};
}
