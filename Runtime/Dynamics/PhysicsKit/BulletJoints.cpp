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

// A drive's force limit as the library's motors take it.
float ForceLimit(float limit) { return std::min(limit, std::numeric_limits<float>::max()); }

// The library's motion of one axis: equal limits lock it, inverted ones free it.
void SetMotion(btGeneric6DofSpring2Constraint& constraint, int axis, KitD6Motion motion, float low, float high)
{
    if (motion == kKitD6MotionLocked)
        constraint.setLimit(axis, 0.0f, 0.0f);
    else if (motion == kKitD6MotionLimited)
        constraint.setLimit(axis, low, high);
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
};
const AngleOrder kAngleOrders[] = {
    {RO_XYZ, 1, 2, 0},
    {RO_ZYX, 1, 0, 2},
    {RO_XZY, 2, 1, 0},
    {RO_YZX, 2, 0, 1},
    {RO_YXZ, 0, 2, 1},
    {RO_ZXY, 0, 1, 2},
};
const int kAngleOrderCount = int(sizeof(kAngleOrders) / sizeof(kAngleOrders[0]));
// The joints' own order, XYZ, gives way to another beyond this sine of its second angle, and
// comes back once the sine is below the second value.
const float kLeaveOrderSine = 0.95f;
const float kReturnToOrderSine = 0.8f;

// The angles of the turn in the order.
btVector3 AnglesInOrder(const btMatrix3x3& turn, RotateOrder order)
{
    btVector3 angles(0, 0, 0);
    switch (order)
    {
        case RO_XYZ:
            btGeneric6DofSpring2Constraint::matrixToEulerXYZ(turn, angles);
            break;
        case RO_XZY:
            btGeneric6DofSpring2Constraint::matrixToEulerXZY(turn, angles);
            break;
        case RO_YXZ:
            btGeneric6DofSpring2Constraint::matrixToEulerYXZ(turn, angles);
            break;
        case RO_YZX:
            btGeneric6DofSpring2Constraint::matrixToEulerYZX(turn, angles);
            break;
        case RO_ZXY:
            btGeneric6DofSpring2Constraint::matrixToEulerZXY(turn, angles);
            break;
        case RO_ZYX:
            btGeneric6DofSpring2Constraint::matrixToEulerZYX(turn, angles);
            break;
    }
    return angles;
}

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
        constraint.setStiffness(axis, drive.spring);
        constraint.setDamping(axis, drive.damping);
        constraint.setEquilibriumPoint(axis, position);
    }
    else if ((drive.driveType & kKitD6DriveVelocity) != 0)
    {
        constraint.enableMotor(axis, true);
        constraint.setTargetVelocity(axis, -velocity);
        constraint.setMaxMotorForce(axis, ForceLimit(drive.forceLimit));
    }
}

// The six-degree spring constraint of revolute and six-degree joints: the library's first body is
// kit actor 1, unless the joint welds, whose constraint stays as it always was.
class SixDegreeConstraint : public BulletJointConstraint
{
public:
    SixDegreeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB, int actor0Side)
        : BulletJointConstraint(new btGeneric6DofSpring2Constraint(a, b, frameA, frameB), actor0Side)
    {
    }

    btGeneric6DofSpring2Constraint& Constraint() const { return static_cast<btGeneric6DofSpring2Constraint&>(*m_Constraint); }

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

    void PrepareStep(const KitJointDesc& desc) override
    {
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
        const btMatrix3x3 a = constraint.getRigidBodyA().getCenterOfMassTransform().getBasis() * constraint.getFrameOffsetA().getBasis();
        const btMatrix3x3 b = constraint.getRigidBodyB().getCenterOfMassTransform().getBasis() * constraint.getFrameOffsetB().getBasis();
        auto sine = [&a, &b](const AngleOrder& order) { return std::fabs(a.getColumn(order.row).dot(b.getColumn(order.column))); };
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
        btGeneric6DofSpring2Constraint& constraint = Constraint();
        for (int axis = 0; axis < 6; ++axis)
        {
            if (axis != 3)
                constraint.setLimit(axis, 0.0f, 0.0f);
        }
        const bool limited = (desc.flags & kKitRevoluteLimitEnabled) != 0;
        m_NearAxes[0] = StaysNear(limited ? kKitD6MotionLimited : kKitD6MotionFree, desc.limit.low.value, desc.limit.high.value);
        m_NearAxes[1] = m_NearAxes[2] = true;
        if (limited)
        {
            constraint.setLimit(3, -ClampJointAngle(desc.limit.high.value), -ClampJointAngle(desc.limit.low.value));
            constraint.setBounce(3, std::max(desc.limit.low.restitution, desc.limit.high.restitution));
        }
        else
            constraint.setLimit(3, 1.0f, -1.0f);
        ClearDrive(constraint, 3);
        if ((desc.flags & kKitRevoluteMotorEnabled) != 0)
        {
            constraint.enableMotor(3, true);
            constraint.setTargetVelocity(3, -desc.motor.velTarget);
            constraint.setMaxMotorForce(3, desc.motor.maxForce);
        }
        if ((desc.flags & kKitRevoluteSpringEnabled) != 0)
        {
            constraint.enableSpring(3, true);
            constraint.setStiffness(3, desc.spring.spring);
            constraint.setDamping(3, desc.spring.damper);
            constraint.setEquilibriumPoint(3, -desc.spring.targetValue);
        }
    }

    void ApplySixDegree(const KitD6JointDesc& desc)
    {
        btGeneric6DofSpring2Constraint& constraint = Constraint();
        const float linear = desc.linearLimit.value;
        const KitD6Motion linearMotions[3] = {desc.xMotion, desc.yMotion, desc.zMotion};
        for (int axis = 0; axis < 3; ++axis)
        {
            SetMotion(constraint, axis, linearMotions[axis], -linear, linear);
            constraint.setBounce(axis, desc.linearLimit.restitution);
        }
        m_NearAxes[0] = StaysNear(desc.twistMotion, desc.twistLimit.low.value, desc.twistLimit.high.value);
        m_NearAxes[1] = StaysNear(desc.swing1Motion, desc.swing1Limit.value, desc.swing1Limit.value);
        m_NearAxes[2] = StaysNear(desc.swing2Motion, desc.swing2Limit.value, desc.swing2Limit.value);
        SetMotion(constraint, 3, desc.twistMotion, -ClampJointAngle(desc.twistLimit.high.value), -ClampJointAngle(desc.twistLimit.low.value));
        constraint.setBounce(3, std::max(desc.twistLimit.low.restitution, desc.twistLimit.high.restitution));
        const float swing1 = std::min(desc.swing1Limit.value, kMaxSecondAxisAngle);
        SetMotion(constraint, 4, desc.swing1Motion, -swing1, swing1);
        constraint.setBounce(4, desc.swing1Limit.restitution);
        const float swing2 = ClampJointAngle(desc.swing2Limit.value);
        SetMotion(constraint, 5, desc.swing2Motion, -swing2, swing2);
        constraint.setBounce(5, desc.swing2Limit.restitution);

        const KitJointDriveDesc* linearDrives[3] = {&desc.xDrive, &desc.yDrive, &desc.zDrive};
        for (int axis = 0; axis < 3; ++axis)
            SetDrive(constraint, axis, *linearDrives[axis], desc.drivePosition[axis], desc.driveLinearVelocity[axis]);
        // The target goes as given, not normalised: only one of about no length, which the
        // library would divide by, is taken as no turn.
        btQuaternion orientation(desc.driveOrientation.x, desc.driveOrientation.y, desc.driveOrientation.z, desc.driveOrientation.w);
        if (!(orientation.length2() >= kMinOrientationLength2))
            orientation = btQuaternion::getIdentity();
        const btVector3 angles = AnglesInOrder(btMatrix3x3(orientation), kAngleOrders[m_Order].order);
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
    void PrepareStep(const KitJointDesc& desc) override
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
        const btVector3 force = direction * -(distance.spring.spring * (length - distance.spring.targetValue) + distance.spring.damper * speed);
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
