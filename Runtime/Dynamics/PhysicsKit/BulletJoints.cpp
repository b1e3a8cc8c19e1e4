#include "Runtime/Dynamics/PhysicsKit/BulletJoints.h"

#include "Runtime/Utilities/MathUtility.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The library's angles about its second axis reach no further than a quarter turn.
const float kMaxSecondAxisAngle = 1.5f;
// Anchors closer than this give no direction to hold their distance along.
const float kMinAnchorSeparation = 1e-5f;
// A drive's target orientation of a smaller squared length is taken as no turn.
const float kMinOrientationLength2 = 1e-12f;

float ClampJointAngle(float angle) { return std::max(-kPI, std::min(kPI, angle)); }

// Springs, dampers, forces, speeds and targets of drives and motors reach the library no larger
// than these: a joint asked for more would drive its bodies faster than the solver's products can
// carry in one step, and hand the bodies around them no numbers.
const float kMaxJointStrength = 1e20f;
const float kMaxJointSpeed = 1e8f;
float Strength(float value) { return std::min(value, kMaxJointStrength); }
float Clamped(float value, float limit) { return std::max(-limit, std::min(limit, value)); }

// A body's speed towards a stop below this (units or radians a second) rests on it rather than
// bouncing off it.
const float kMinBounceSpeed = 1e-3f;
// How much nearer than its speed takes it within the step (radians or units) a stop must lie to
// take part in the step: forces may speed the body up within it, and a stop the body rests on
// carries its load.
const float kStopLookAhead = 0.05f;
// How far past a stop (radians or units) its speed would take a body within the step for the stop
// to be hit rather than rested on.
const float kImpactDepth = 0.01f;

// The library's six-degree spring constraint, whose own limits hold all the time: short of a
// stop they let the body close only a share of the gap in a step, so it brakes long before it
// gets there, and it bounces by no measure of the stop's bounciness. A limited axis here is free
// to the library and held by rows of the engine's own: one for each stop the body can reach
// within the step, which lets it close the gap exactly, and turns it round at the stop's
// bounciness times its speed when it would pass the stop within the step; past the stop it is
// pushed back a share at a time. Each stop keeps its own bounciness.
class StoppedSixDegreeConstraint : public btGeneric6DofSpring2Constraint
{
public:
    StoppedSixDegreeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
        : btGeneric6DofSpring2Constraint(a, b, frameA, frameB)
    {
    }

    // Axes 0 to 2 move along, 3 to 5 turn about the frame's axes, measured as the library does.
    void SetStops(int axis, float low, float high, float lowBounce, float highBounce)
    {
        m_Stops[axis] = {true, low, high, lowBounce, highBounce};
        setLimit(axis, 1.0f, -1.0f);
    }
    void ClearStops(int axis) { m_Stops[axis].on = false; }

    void getInfo1(btConstraintInfo1* info) override
    {
        btGeneric6DofSpring2Constraint::getInfo1(info);
        m_BaseRows = info->m_numConstraintRows;
        m_Rows.clear();
        m_Impact = false;
        for (int axis = 0; axis < 6; ++axis)
        {
            const Stop& stop = m_Stops[axis];
            if (!stop.on)
                continue;
            const btScalar position = axis < 3 ? m_calculatedLinearDiff[axis] : m_calculatedAxisAngleDiff[axis - 3];
            const btScalar speed = AxisSpeed(axis);
            AddStopRow(axis, 1.0f, position - stop.low, speed, stop.lowBounce);
            AddStopRow(axis, -1.0f, stop.high - position, -speed, stop.highBounce);
        }
        info->m_numConstraintRows += int(m_Rows.size());
        // A body stopped at full speed passes the stop's push along its chain only over twice the
        // scene's sweeps of the solver; one resting on a stop settles with one sweep more.
        setOverrideNumSolverIterations(m_Impact ? 2 * m_Iterations : m_Rows.empty() ? -1 : m_Iterations + 1);
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        btGeneric6DofSpring2Constraint::getInfo2(info);
        const btScalar dt = info->fps > 0.0f ? 1.0f / info->fps : 0.0f;
        for (size_t i = 0; i < m_Rows.size(); ++i)
        {
            const Row& row = m_Rows[i];
            const int s = (m_BaseRows + int(i)) * info->rowskip;
            btVector3 linear(0, 0, 0), angularA, angularB;
            if (row.axis < 3)
            {
                // Along the first frame's axis, at the second frame's origin as both bodies carry it.
                linear = m_calculatedTransformA.getBasis().getColumn(row.axis) * row.side;
                const btVector3 point = m_calculatedTransformB.getOrigin();
                angularA = (point - m_rbA.getCenterOfMassPosition()).cross(linear);
                angularB = (point - m_rbB.getCenterOfMassPosition()).cross(linear);
            }
            else
                // The library's angles grow as the first body turns against the second.
                angularA = angularB = m_calculatedAxis[row.axis - 3] * -row.side;
            for (int k = 0; k < 3; ++k)
            {
                info->m_J1linearAxis[s + k] = -linear[k];
                info->m_J1angularAxis[s + k] = -angularA[k];
                info->m_J2linearAxis[s + k] = linear[k];
                info->m_J2angularAxis[s + k] = angularB[k];
            }
            btScalar target;
            if (row.gap < 0.0f)
                // Past the stop: back a share at a time, or off it at the bounce if that is more.
                target = std::max(-row.gap * info->erp * info->fps, row.bounce);
            else if (row.bounce > 0.0f && row.gap < -row.speed * dt)
                // It would pass the stop within the step: it turns round there.
                target = row.bounce;
            else
                // Short of the stop: it may close the gap, and no more.
                target = -row.gap * info->fps;
            info->m_constraintError[s] = target;
            info->cfm[s] = 0.0f;
            info->m_lowerLimit[s] = 0.0f;
            info->m_upperLimit[s] = SIMD_INFINITY;
        }
    }

private:
    struct Stop
    {
        bool on;
        float low, high;
        float lowBounce, highBounce;
    };
    // A stop the body may reach in the step: its axis, which way away from the stop is (1 off the
    // low stop, -1 off the high one), how far the body is from it (below 0 past it), its speed
    // away from it, and the speed it leaves the stop at.
    struct Row
    {
        int axis;
        float side;
        btScalar gap, speed, bounce;
    };

    // How fast the second frame moves against the first along the axis, or how fast the angle about
    // it grows.
    btScalar AxisSpeed(int axis) const
    {
        if (axis >= 3)
            return (m_rbA.getAngularVelocity() - m_rbB.getAngularVelocity()).dot(m_calculatedAxis[axis - 3]);
        const btVector3 point = m_calculatedTransformB.getOrigin();
        const btVector3 relative = m_rbB.getVelocityInLocalPoint(point - m_rbB.getCenterOfMassPosition())
            - m_rbA.getVelocityInLocalPoint(point - m_rbA.getCenterOfMassPosition());
        return relative.dot(m_calculatedTransformA.getBasis().getColumn(axis));
    }

    void AddStopRow(int axis, float side, btScalar gap, btScalar speed, float bounce)
    {
        // A stop farther than the body can get in a step, with room for what its forces add,
        // holds nothing this step.
        if (gap > 2.0f * std::max(btScalar(0), -speed) * m_Step + kStopLookAhead)
            return;
        const btScalar bounceSpeed = -speed > kMinBounceSpeed ? -speed * bounce : btScalar(0);
        m_Rows.push_back({axis, side, gap, speed, bounceSpeed});
        m_Impact = m_Impact || gap + speed * m_Step < -kImpactDepth;
    }

public:
    // The length of the step the stops look ahead over, and the solver's sweeps of the scene.
    void SetStep(float dt, int iterations)
    {
        m_Step = dt;
        m_Iterations = iterations;
    }

private:
    Stop m_Stops[6] = {};
    std::vector<Row> m_Rows;
    // Whether a stop is hit this step, the body's speed taking it well past the stop.
    bool m_Impact = false;
    int m_BaseRows = 0;
    btScalar m_Step = 0.02f;
    int m_Iterations = 6;
};

// The motion of one axis: equal limits lock it, a limited one has stops, inverted limits free it.
void SetMotion(StoppedSixDegreeConstraint& constraint, int axis, KitD6Motion motion, float low, float high, float lowBounce, float highBounce)
{
    constraint.ClearStops(axis);
    if (motion == kKitD6MotionLocked)
        constraint.setLimit(axis, 0.0f, 0.0f);
    else if (motion == kKitD6MotionLimited)
        constraint.SetStops(axis, low, high, lowBounce, highBounce);
    else
        constraint.setLimit(axis, 1.0f, -1.0f);
}

// The library measures a turn between the frames by three angles taken in an order; the second
// one's sine is one element of the turn's matrix (the row's axis of the first frame against the
// column's axis of the second), and where it reaches ±1 the order measures nothing: its axes of
// the other two angles have no direction, and the solver would get no numbers. Orders by the axis
// they measure second.
struct AngleOrder
{
    RotateOrder order;
    int second;
    int row, column;
    // The angles of a turn in the order.
    bool (*angles)(const btMatrix3x3& turn, btVector3& angles);
};
const AngleOrder kAngleOrders[] = {
    {RO_XYZ, 1, 2, 0, &btGeneric6DofSpring2Constraint::matrixToEulerXYZ},
    {RO_ZYX, 1, 0, 2, &btGeneric6DofSpring2Constraint::matrixToEulerZYX},
    {RO_XZY, 2, 1, 0, &btGeneric6DofSpring2Constraint::matrixToEulerXZY},
    {RO_YZX, 2, 0, 1, &btGeneric6DofSpring2Constraint::matrixToEulerYZX},
    {RO_YXZ, 0, 2, 1, &btGeneric6DofSpring2Constraint::matrixToEulerYXZ},
    {RO_ZXY, 0, 1, 2, &btGeneric6DofSpring2Constraint::matrixToEulerZXY},
};
const int kAngleOrderCount = int(sizeof(kAngleOrders) / sizeof(kAngleOrders[0]));
// The joints' own order, XYZ, gives way to another beyond this sine of its second angle, and
// comes back once the sine is below the second value.
const float kLeaveOrderSine = 0.95f;
const float kReturnToOrderSine = 0.8f;

void ClearDrive(btGeneric6DofSpring2Constraint& constraint, int axis)
{
    constraint.enableSpring(axis, false);
    constraint.enableMotor(axis, false);
}

// A drive of position pulls the axis towards its target; a drive of velocity turns it at its
// target speed. The library's motors turn the other way round from its measures of position.
void SetDrive(btGeneric6DofSpring2Constraint& constraint, int axis, const KitJointDriveDesc& drive, float position, float velocity)
{
    ClearDrive(constraint, axis);
    if ((drive.driveType & kKitD6DrivePosition) != 0)
    {
        constraint.enableSpring(axis, true);
        constraint.setStiffness(axis, Strength(drive.spring));
        constraint.setDamping(axis, Strength(drive.damping));
        constraint.setEquilibriumPoint(axis, Clamped(position, kKitMaxDistance));
    }
    else if ((drive.driveType & kKitD6DriveVelocity) != 0)
    {
        constraint.enableMotor(axis, true);
        constraint.setTargetVelocity(axis, -Clamped(velocity, kMaxJointSpeed));
        constraint.setMaxMotorForce(axis, Strength(drive.forceLimit));
    }
}

// The six-degree spring constraint of revolute and six-degree joints: the library's first body is
// kit actor 1, unless the joint welds, whose constraint stays as it always was.
class SixDegreeConstraint : public BulletJointConstraint
{
public:
    SixDegreeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB, int actor0Side)
        : BulletJointConstraint(new StoppedSixDegreeConstraint(a, b, frameA, frameB), actor0Side)
    {
    }

    StoppedSixDegreeConstraint& Constraint() const { return static_cast<StoppedSixDegreeConstraint&>(*m_Constraint); }

    void SetFrames(const btTransform& frameA, const btTransform& frameB) override { Constraint().setFrames(frameA, frameB); }
    void GetFrames(btTransform& frameA, btTransform& frameB) const override
    {
        frameA = Constraint().getFrameOffsetA();
        frameB = Constraint().getFrameOffsetB();
    }

    void ApplySettings(const KitJointDesc& desc) override
    {
        if (desc.type == kKitJointRevolute)
            ApplyRevolute(static_cast<const KitRevoluteJointDesc&>(desc));
        else if (desc.type == kKitJointD6)
            ApplySixDegree(static_cast<const KitD6JointDesc&>(desc));
        m_Constraint->getRigidBodyA().activate();
        m_Constraint->getRigidBodyB().activate();
    }

    void PrepareStep(const KitJointDesc& desc, float dt, int iterations) override
    {
        Constraint().SetStep(dt, iterations);
        if (ChooseAngleOrder() && desc.type == kKitJointD6)
        {
            // The drives' target angles are measured in the order too.
            ApplySixDegree(static_cast<const KitD6JointDesc&>(desc));
        }
        if (desc.type != kKitJointRevolute)
            return;
        const KitRevoluteJointDesc& revolute = static_cast<const KitRevoluteJointDesc&>(desc);
        if ((revolute.flags & kKitRevoluteMotorEnabled) == 0 || !revolute.motor.freeSpin)
            return;
        // Free spin: the motor drives up to its speed and lets a faster joint run on.
        const float velocity = Velocity();
        const float target = revolute.motor.velTarget;
        const bool outruns = target >= 0.0f ? velocity > target : velocity < target;
        Constraint().enableMotor(3, !outruns);
    }

    float Angle() const override
    {
        Constraint().calculateTransforms();
        return -Constraint().getAngle(0);
    }

    float Velocity() const override
    {
        btGeneric6DofSpring2Constraint& constraint = Constraint();
        constraint.calculateTransforms();
        const btVector3 axis = constraint.getCalculatedTransformA().getBasis().getColumn(0);
        const btVector3 relative = constraint.getRigidBodyB().getAngularVelocity() - constraint.getRigidBodyA().getAngularVelocity();
        return relative.dot(axis);
    }

private:
    // Whether the angle about the axis stays within a quarter turn, so that the library may
    // measure it second: a locked one, or one limited that near.
    static bool StaysNear(KitD6Motion motion, float low, float high)
    {
        return motion == kKitD6MotionLocked || (motion == kKitD6MotionLimited && std::fabs(low) <= kMaxSecondAxisAngle && std::fabs(high) <= kMaxSecondAxisAngle);
    }

    // The joint's own order while its second angle stays clear of a quarter turn; past that, the
    // order among those that measure an angle held near second (any, if none is) whose second
    // angle lies farthest from it. True when the order changed.
    bool ChooseAngleOrder()
    {
        btGeneric6DofSpring2Constraint& constraint = Constraint();
        const btMatrix3x3& bodyA = constraint.getRigidBodyA().getCenterOfMassTransform().getBasis();
        const btMatrix3x3& bodyB = constraint.getRigidBodyB().getCenterOfMassTransform().getBasis();
        const btMatrix3x3& frameA = constraint.getFrameOffsetA().getBasis();
        const btMatrix3x3& frameB = constraint.getFrameOffsetB().getBasis();
        // Only the two frame axes an order's sine needs, every joint every step.
        auto sine = [&](const AngleOrder& order) {
            return std::fabs((bodyA * frameA.getColumn(order.row)).dot(bodyB * frameB.getColumn(order.column)));
        };
        const float current = sine(kAngleOrders[m_Order]);
        if (current < kLeaveOrderSine && (m_Order == 0 || sine(kAngleOrders[0]) >= kReturnToOrderSine))
            return false;
        const bool anyNear = m_NearAxes[0] || m_NearAxes[1] || m_NearAxes[2];
        int best = m_Order;
        float bestSine = current;
        for (int i = 0; i < kAngleOrderCount; ++i)
        {
            const float candidate = sine(kAngleOrders[i]);
            // Back to the joint's own order as soon as it serves again.
            if (i == 0 && candidate < kReturnToOrderSine)
            {
                best = 0;
                break;
            }
            if ((!anyNear || m_NearAxes[kAngleOrders[i].second]) && candidate < bestSine)
            {
                best = i;
                bestSine = candidate;
            }
        }
        if (best == m_Order)
            return false;
        m_Order = best;
        constraint.setRotationOrder(kAngleOrders[best].order);
        return true;
    }

    void ApplyRevolute(const KitRevoluteJointDesc& desc)
    {
        StoppedSixDegreeConstraint& constraint = Constraint();
        for (int axis = 0; axis < 6; ++axis)
        {
            if (axis != 3)
                constraint.setLimit(axis, 0.0f, 0.0f);
        }
        const bool limited = (desc.flags & kKitRevoluteLimitEnabled) != 0;
        m_NearAxes[0] = StaysNear(limited ? kKitD6MotionLimited : kKitD6MotionFree, desc.limit.low.value, desc.limit.high.value);
        m_NearAxes[1] = m_NearAxes[2] = true;
        // The library measures the angle the other way round: the kit's high stop is its low one.
        SetMotion(constraint, 3, limited ? kKitD6MotionLimited : kKitD6MotionFree, -ClampJointAngle(desc.limit.high.value),
            -ClampJointAngle(desc.limit.low.value), desc.limit.high.restitution, desc.limit.low.restitution);
        ClearDrive(constraint, 3);
        if ((desc.flags & kKitRevoluteMotorEnabled) != 0)
        {
            constraint.enableMotor(3, true);
            constraint.setTargetVelocity(3, -Clamped(desc.motor.velTarget, kMaxJointSpeed));
            constraint.setMaxMotorForce(3, Strength(desc.motor.maxForce));
        }
        if ((desc.flags & kKitRevoluteSpringEnabled) != 0)
        {
            constraint.enableSpring(3, true);
            constraint.setStiffness(3, Strength(desc.spring.spring));
            constraint.setDamping(3, Strength(desc.spring.damper));
            constraint.setEquilibriumPoint(3, -Clamped(desc.spring.targetValue, kKitMaxDistance));
        }
    }

    void ApplySixDegree(const KitD6JointDesc& desc)
    {
        StoppedSixDegreeConstraint& constraint = Constraint();
        const float linear = desc.linearLimit.value;
        const KitD6Motion linearMotions[3] = {desc.xMotion, desc.yMotion, desc.zMotion};
        for (int axis = 0; axis < 3; ++axis)
        {
            SetMotion(constraint, axis, linearMotions[axis], -linear, linear, desc.linearLimit.restitution, desc.linearLimit.restitution);
        }
        m_NearAxes[0] = StaysNear(desc.twistMotion, desc.twistLimit.low.value, desc.twistLimit.high.value);
        m_NearAxes[1] = StaysNear(desc.swing1Motion, desc.swing1Limit.value, desc.swing1Limit.value);
        m_NearAxes[2] = StaysNear(desc.swing2Motion, desc.swing2Limit.value, desc.swing2Limit.value);
        SetMotion(constraint, 3, desc.twistMotion, -ClampJointAngle(desc.twistLimit.high.value), -ClampJointAngle(desc.twistLimit.low.value),
            desc.twistLimit.high.restitution, desc.twistLimit.low.restitution);
        const float swing1 = std::min(desc.swing1Limit.value, kMaxSecondAxisAngle);
        SetMotion(constraint, 4, desc.swing1Motion, -swing1, swing1, desc.swing1Limit.restitution, desc.swing1Limit.restitution);
        const float swing2 = ClampJointAngle(desc.swing2Limit.value);
        SetMotion(constraint, 5, desc.swing2Motion, -swing2, swing2, desc.swing2Limit.restitution, desc.swing2Limit.restitution);

        const KitJointDriveDesc* linearDrives[3] = {&desc.xDrive, &desc.yDrive, &desc.zDrive};
        for (int axis = 0; axis < 3; ++axis)
            SetDrive(constraint, axis, *linearDrives[axis], desc.drivePosition[axis], desc.driveLinearVelocity[axis]);
        // The target goes as given, not normalised: only one of about no length, which the
        // library would divide by, is taken as no turn.
        btQuaternion orientation(desc.driveOrientation.x, desc.driveOrientation.y, desc.driveOrientation.z, desc.driveOrientation.w);
        if (!(orientation.length2() >= kMinOrientationLength2))
            orientation = btQuaternion::getIdentity();
        btVector3 angles(0, 0, 0);
        kAngleOrders[m_Order].angles(btMatrix3x3(orientation), angles);
        const bool slerp = (desc.flags & kKitD6SlerpDrive) != 0;
        for (int axis = 3; axis < 6; ++axis)
        {
            const KitJointDriveDesc& drive = slerp ? desc.slerpDrive : axis == 3 ? desc.twistDrive : desc.swingDrive;
            SetDrive(constraint, axis, drive, angles[axis - 3], desc.driveAngularVelocity[axis - 3]);
        }
    }

    // The index of the order the constraint measures its angles in, and which angles are held near.
    int m_Order = 0;
    bool m_NearAxes[3] = {true, true, true};
};

// Holds the distance between two anchors within a band: one row along the line between them for
// each end of the band the anchors reach or are about to, pulling them together at the far end
// and pushing them apart at the near one.
class DistanceConstraint : public btTypedConstraint
{
public:
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_FrameA(frameA), m_FrameB(frameB), m_Direction(1, 0, 0)
    {
    }

    void Configure(const KitDistanceJointDesc& desc)
    {
        SetBand((desc.flags & kKitDistanceMinEnabled) != 0 ? std::min(desc.minDistance, desc.maxDistance) : -1.0f,
            (desc.flags & kKitDistanceMaxEnabled) != 0 ? std::max(desc.minDistance, desc.maxDistance) : -1.0f);
    }

    void SetBand(float minDistance, float maxDistance)
    {
        m_Min = minDistance;
        m_Max = maxDistance;
    }

    void SetFrames(const btTransform& frameA, const btTransform& frameB)
    {
        m_FrameA = frameA;
        m_FrameB = frameB;
    }
    const btTransform& FrameA() const { return m_FrameA; }
    const btTransform& FrameB() const { return m_FrameB; }

    // The anchors in the world.
    btVector3 AnchorA() const { return m_rbA.getCenterOfMassTransform() * m_FrameA.getOrigin(); }
    btVector3 AnchorB() const { return m_rbB.getCenterOfMassTransform() * m_FrameB.getOrigin(); }

    void getInfo1(btConstraintInfo1* info) override
    {
        const btVector3 separation = AnchorA() - AnchorB();
        m_Distance = separation.length();
        if (m_Distance > kMinAnchorSeparation)
            m_Direction = separation / m_Distance;
        // Each end holds all the time: short of it, its row only keeps the anchors from passing it
        // within the step. No distance lies below 0.
        m_AtMax = m_Max >= 0.0f;
        m_AtMin = m_Min > 0.0f;
        info->m_numConstraintRows = (m_AtMax ? 1 : 0) + (m_AtMin ? 1 : 0);
        info->nub = 0;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        const btVector3 armA = AnchorA() - m_rbA.getCenterOfMassPosition();
        const btVector3 armB = AnchorB() - m_rbB.getCenterOfMassPosition();
        int row = 0;
        const bool ends[2] = {m_AtMax, m_AtMin};
        for (int end = 0; end < 2; ++end)
        {
            if (!ends[end])
                continue;
            const int s = row * info->rowskip;
            for (int i = 0; i < 3; ++i)
            {
                info->m_J1linearAxis[s + i] = m_Direction[i];
                info->m_J2linearAxis[s + i] = -m_Direction[i];
            }
            const btVector3 angularA = armA.cross(m_Direction);
            const btVector3 angularB = -armB.cross(m_Direction);
            for (int i = 0; i < 3; ++i)
            {
                info->m_J1angularAxis[s + i] = angularA[i];
                info->m_J2angularAxis[s + i] = angularB[i];
            }
            // Past the end the error is closed a part at a time; short of it, the anchors may
            // close the whole gap within the step.
            const btScalar gap = (end == 0 ? m_Max : m_Min) - m_Distance;
            const bool beyond = end == 0 ? gap < 0.0f : gap > 0.0f;
            info->m_constraintError[s] = info->fps * (beyond ? info->erp : btScalar(1.0f)) * gap;
            info->m_lowerLimit[s] = end == 0 ? -SIMD_INFINITY : btScalar(0.0f);
            info->m_upperLimit[s] = end == 0 ? btScalar(0.0f) : SIMD_INFINITY;
            ++row;
        }
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    btTransform m_FrameA, m_FrameB;
    btScalar m_Min = -1.0f, m_Max = -1.0f;
    btScalar m_Distance = 0.0f;
    btVector3 m_Direction;
    bool m_AtMax = false, m_AtMin = false;
};

class DistanceJointConstraint : public BulletJointConstraint
{
public:
    DistanceJointConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
        : BulletJointConstraint(new DistanceConstraint(a, b, frameA, frameB), 0)
    {
    }

    DistanceConstraint& Constraint() const { return static_cast<DistanceConstraint&>(*m_Constraint); }

    void SetFrames(const btTransform& frameA, const btTransform& frameB) override { Constraint().SetFrames(frameA, frameB); }
    void GetFrames(btTransform& frameA, btTransform& frameB) const override
    {
        frameA = Constraint().FrameA();
        frameB = Constraint().FrameB();
    }

    void ApplySettings(const KitJointDesc& desc) override
    {
        if (desc.type != kKitJointDistance)
            return;
        Constraint().Configure(static_cast<const KitDistanceJointDesc&>(desc));
        m_Constraint->getRigidBodyA().activate();
        m_Constraint->getRigidBodyB().activate();
    }

    // The spring pulls the anchors towards its target distance along the line between them.
    void PrepareStep(const KitJointDesc& desc, float, int) override
    {
        const KitDistanceJointDesc& distance = static_cast<const KitDistanceJointDesc&>(desc);
        if ((distance.flags & kKitDistanceSpringEnabled) == 0 || (distance.spring.spring == 0.0f && distance.spring.damper == 0.0f))
            return;
        DistanceConstraint& constraint = Constraint();
        btRigidBody& a = constraint.getRigidBodyA();
        btRigidBody& b = constraint.getRigidBodyB();
        const btVector3 anchorA = constraint.AnchorA();
        const btVector3 anchorB = constraint.AnchorB();
        const btVector3 separation = anchorA - anchorB;
        const btScalar length = separation.length();
        if (length <= kMinAnchorSeparation || (!a.isActive() && !b.isActive()))
            return;
        const btVector3 direction = separation / length;
        const btScalar speed = (a.getVelocityInLocalPoint(anchorA - a.getCenterOfMassPosition())
                                   - b.getVelocityInLocalPoint(anchorB - b.getCenterOfMassPosition()))
                                   .dot(direction);
        const btVector3 force = direction
            * -(Strength(distance.spring.spring) * (length - Clamped(distance.spring.targetValue, kKitMaxDistance)) + Strength(distance.spring.damper) * speed);
        if (!a.isStaticOrKinematicObject())
            a.applyForce(force, anchorA - a.getCenterOfMassPosition());
        if (!b.isStaticOrKinematicObject())
            b.applyForce(-force, anchorB - b.getCenterOfMassPosition());
    }
};
} // namespace

btTypedConstraint* NewBulletDistanceBand(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB, float minDistance,
    float maxDistance)
{
    DistanceConstraint* constraint = new DistanceConstraint(a, b, frameA, frameB);
    constraint->SetBand(minDistance, maxDistance);
    return constraint;
}

std::unique_ptr<BulletJointConstraint> BulletJointConstraint::Make(const KitJointDesc& desc, btRigidBody* bodies[2], const btTransform frames[2])
{
    switch (desc.type)
    {
        case kKitJointDistance:
            return std::unique_ptr<BulletJointConstraint>(new DistanceJointConstraint(*bodies[0], *bodies[1], frames[0], frames[1]));
        case kKitJointRevolute:
            return std::unique_ptr<BulletJointConstraint>(new SixDegreeConstraint(*bodies[1], *bodies[0], frames[1], frames[0], 1));
        case kKitJointD6:
        {
            if (static_cast<const KitD6JointDesc&>(desc).IsWeld())
                return std::unique_ptr<BulletJointConstraint>(new SixDegreeConstraint(*bodies[0], *bodies[1], frames[0], frames[1], 0));
            return std::unique_ptr<BulletJointConstraint>(new SixDegreeConstraint(*bodies[1], *bodies[0], frames[1], frames[0], 1));
        }
    }
    return nullptr;
}
