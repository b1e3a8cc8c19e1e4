#include "Runtime/Dynamics/PhysicsKit/BulletJoints.h"

#include "Runtime/Utilities/MathUtility.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Anchors closer than this give no direction to hold their distance along.
const float kMinAnchorSeparation = 1e-5f;

float ClampJointAngle(float angle) { return std::max(-kPI, std::min(kPI, angle)); }

// Springs, dampers, forces, speeds and targets of drives and motors reach the library no larger
// than these: a joint asked for more would drive its bodies faster than the solver's products can
// carry in one step, and hand the bodies around them no numbers.
const float kMaxJointStrength = 1e20f;
const float kMaxJointSpeed = 1e8f;
float Strength(float value) { return std::min(value, kMaxJointStrength); }
float Clamped(float value, float limit) { return std::max(-limit, std::min(limit, value)); }
btScalar Square(btScalar value) { return value * value; }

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
// How much farther than the bodies can turn within the step (radians) a stop may lie and still
// take part in it.
const float kStopReachMargin = 0.1f;

// The library measures a turn between two frames by three angles about the frames' axes, taken
// in an order: the turn of its first body in its second's frame is the turn about the first axis
// (fixed in the second body), then about the second, then about the third (fixed in the first
// body). The second angle's sine is the dot product of the first axis of the second frame with the
// third axis of the first; where it reaches ±1 the other two angles have no answer.
struct AngleOrder
{
    RotateOrder order;
    int first, second, third;
    // 1 where the three run round x, y and z as a cycle, -1 the other way round.
    float handedness;
    bool (*angles)(const btMatrix3x3& turn, btVector3& angles);
};
const AngleOrder kAngleOrders[] = {
    {RO_XYZ, 0, 1, 2, 1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerXYZ},
    {RO_ZYX, 2, 1, 0, -1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerZYX},
    {RO_XZY, 0, 2, 1, -1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerXZY},
    {RO_YZX, 1, 2, 0, 1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerYZX},
    {RO_YXZ, 1, 0, 2, -1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerYXZ},
    {RO_ZXY, 2, 0, 1, 1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerZXY},
};
const int kAngleOrderCount = int(sizeof(kAngleOrders) / sizeof(kAngleOrders[0]));
// The joints' own measure by the axis it takes second: the twist first wherever it can be.
int JointAngleOrder(int second) { return second == 1 ? 0 : second == 2 ? 2 : 4; }

// The sine of the order's second angle between the two frames, in the world.
btScalar SecondAngleSine(const AngleOrder& order, const btTransform& frameA, const btTransform& frameB)
{
    return frameB.getBasis().getColumn(order.first).dot(frameA.getBasis().getColumn(order.third));
}

// The turn of frame A against frame B in an order: the three angles by axis, and for each the
// direction in the world along which the first body's angular velocity, less the second's, makes
// it grow at the rate of one radian a second per radian a second.
struct TurnAngles
{
    btVector3 angles;
    btVector3 rates[3];
    // The cosine of the second angle: the first and third rates grow as its inverse.
    btScalar secondCosine;
};

TurnAngles MeasureTurn(const AngleOrder& order, const btTransform& frameA, const btTransform& frameB)
{
    TurnAngles turn;
    const btMatrix3x3& a = frameA.getBasis();
    const btMatrix3x3& b = frameB.getBasis();
    order.angles(a.transpose() * b, turn.angles);
    // The first angle turns about the second frame's first axis, the third about the first frame's
    // third; the second about the line square to both, whose length is the second angle's cosine.
    const btVector3 first = b.getColumn(order.first);
    const btVector3 third = a.getColumn(order.third);
    const btVector3 line = third.cross(first) * order.handedness;
    turn.secondCosine = line.length();
    btVector3 middle;
    if (turn.secondCosine > SIMD_EPSILON)
        middle = line / turn.secondCosine;
    else
    {
        // A quarter turn exactly: any line square to the first axis turns the second angle back.
        btVector3 other;
        btPlaneSpace1(first, middle, other);
    }
    turn.rates[order.second] = middle;
    if (turn.secondCosine > SIMD_EPSILON)
    {
        const btScalar scale = order.handedness / turn.secondCosine;
        turn.rates[order.first] = middle.cross(third) * scale;
        turn.rates[order.third] = first.cross(middle) * scale;
    }
    else
        turn.rates[order.first] = turn.rates[order.third] = btVector3(0, 0, 0);
    return turn;
}

// The turn of a body's frame against its connected frame split as the joints' kit splits it: a
// twist about the body's own x axis, then a swing that carries the connected frame's x axis onto
// the body's along the shortest way. The swing is a turn of up to a half turn about an axis square
// to x, held as its two parts about y and z (the swing's angle times the axis's share). Each
// measure comes with the direction in the world along which the body's angular velocity, less the
// connected body's, makes it grow at one radian a second per radian a second.
struct SwingAndTwist
{
    btScalar twist;
    btVector3 twistRate;
    // The swing's angle and axis, along which the angle grows.
    btScalar swing;
    btVector3 swingAxis;
    btScalar parts[2];
    btVector3 partRates[2];
};

SwingAndTwist MeasureSwingAndTwist(const btMatrix3x3& connected, const btMatrix3x3& own)
{
    SwingAndTwist turn;
    // The body's frame in the connected frame.
    const btMatrix3x3 relative = connected.transpose() * own;
    btQuaternion q;
    relative.getRotation(q);
    if (q.w() < 0.0f)
        q = -q;
    const btScalar w = q.w();
    const btVector3 v(q.x(), q.y(), q.z());
    const btVector3 x(1, 0, 0);
    turn.twist = 2.0f * std::atan2(v.x(), w);
    // The twist's rate has no bound as the swing nears a half turn, where the twist has no answer.
    const btScalar twistScale = w * w + v.x() * v.x();
    btVector3 twistRate(0, 0, 0);
    if (twistScale > SIMD_EPSILON)
        twistRate = (x * (w * w) + v.cross(x) * w + v * v.x()) / twistScale;

    const btVector3 axis = relative.getColumn(0);
    const btVector3 square = x.cross(axis);
    const btScalar sine = square.length();
    turn.swing = std::atan2(sine, axis.x());
    btVector3 swingAxis;
    if (sine > SIMD_EPSILON)
        swingAxis = square / sine;
    else if (v.y() * v.y() + v.z() * v.z() > SIMD_EPSILON)
        swingAxis = btVector3(0, v.y(), v.z()).normalized();
    else
        swingAxis = btVector3(0, 1, 0);
    // The parts grow with the angle and with the axis's turn about x: their rates scale as the
    // swing over its sine, which at no swing is 1.
    const btScalar phi = turn.swing;
    const btScalar overSine = sine > 1e-3f ? phi / sine : 1.0f + phi * phi / 6.0f;
    const btScalar alongAxis = sine > 1e-3f ? 1.0f - phi * axis.x() / sine : phi * phi / 3.0f;
    for (int i = 0; i < 2; ++i)
    {
        btVector3 unit(0, 0, 0);
        unit[i + 1] = 1.0f;
        turn.parts[i] = phi * swingAxis[i + 1];
        turn.partRates[i] = connected * (swingAxis * (alongAxis * swingAxis[i + 1]) + unit * (overSine * axis.x()) - x * (overSine * axis[i + 1]));
    }
    turn.twistRate = connected * twistRate;
    turn.swingAxis = connected * swingAxis;
    return turn;
}

// The library's six-degree spring constraint, whose own limits hold all the time: short of a
// stop they let the body close only a share of the gap in a step, so it brakes long before it
// gets there, and it bounces by no measure of the stop's bounciness. A limited axis here is free
// to the library and held by rows of the engine's own: one for each stop the body could reach
// within the step, which lets the body close the gap within the step exactly, and turns it round
// at the stop's bounciness times its speed when it would pass the stop within the step; past the
// stop it is pushed back a share at a time. Each stop keeps its own bounciness. For a few steps
// after a body was put somewhere new, the rows that close gaps (locked axes, stops passed) do it
// in the solver's pass of split impulses instead, moving the bodies rather than speeding them.
//
// The angular axes are all free to the library, whose measure of the turn would change with its
// drives' order: the engine's rows hold the locked ones at no turn and the limited ones at their
// stops, on its own measure in the one order the joint's motions give it (KitMeasureTurn). Only a
// body forced most of a quarter turn off the angle measured second takes the first and third out
// of that measure: their rows stand aside until the second angle's row has brought it back.
class StoppedSixDegreeConstraint : public btGeneric6DofSpring2Constraint, public BulletPushRows
{
public:
    StoppedSixDegreeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
        : btGeneric6DofSpring2Constraint(a, b, frameA, frameB)
    {
        setUserConstraintType(kBulletPushRowsType);
        setUserConstraintPtr(static_cast<BulletPushRows*>(this));
        for (int axis = 3; axis < 6; ++axis)
            setLimit(axis, 1.0f, -1.0f);
    }

    // Axes 0 to 2 move along the first frame's axes, as the library measures them: locked by the
    // library, or stopped by the engine. Axes 3 to 5 turn about the frames' axes, on the engine's
    // measure.
    void SetStops(int axis, float low, float high, float lowBounce, float highBounce)
    {
        m_Stops[axis] = {kStopped, low, high, lowBounce, highBounce};
        if (axis < 3)
            setLimit(axis, 1.0f, -1.0f);
    }
    void Lock(int axis)
    {
        m_Stops[axis] = {kLocked, 0.0f, 0.0f, 0.0f, 0.0f};
        if (axis < 3)
            setLimit(axis, 0.0f, 0.0f);
    }
    void Free(int axis)
    {
        m_Stops[axis].kind = kFree;
        if (axis < 3)
            setLimit(axis, 1.0f, -1.0f);
    }

    // The order the angular axes are measured in, and how far off its second angle's stops (or
    // no turn, where it is locked) the first and third still hold.
    void SetAngleOrder(int order, float secondReach)
    {
        m_Order = order;
        m_Measured = kNotMeasured;
        m_SteadyCosine = std::cos(std::max(kSteadySecondAngle, secondReach + kSecondAngleMargin));
    }
    const AngleOrder& Order() const { return kAngleOrders[m_Order]; }
    // Twist and swing measured apart, every angular axis limited.
    void SetSwingAndTwist(bool on)
    {
        m_SwingAndTwist = on;
        m_Measured = kNotMeasured;
    }

    // The turn between the frames where the bodies stand.
    TurnAngles Turn() const
    {
        return MeasureTurn(Order(), m_rbA.getCenterOfMassTransform() * getFrameOffsetA(), m_rbB.getCenterOfMassTransform() * getFrameOffsetB());
    }
    // Whether the bodies stand so far off the second angle's stops that the first and third are
    // not held.
    bool Unsteady(const TurnAngles& turn) const { return turn.secondCosine < m_SteadyCosine; }
    // Whether the bodies stood that far off as the last step set its rows up; measured anew where
    // that step did not measure it.
    bool LastUnsteady() const { return m_Measured == kNotMeasured ? Unsteady(Turn()) : m_Measured == kMeasuredUnsteady; }

    void getInfo1(btConstraintInfo1* info) override
    {
        btGeneric6DofSpring2Constraint::getInfo1(info);
        m_BaseRows = info->m_numConstraintRows;
        m_Rows.clear();
        m_Impact = false;
        m_TurnAhead = TurnAhead();
        m_AngularReach = AngularReach();
        for (int axis = 0; axis < 3; ++axis)
        {
            if (m_Stops[axis].kind != kStopped)
                continue;
            AddStopRows(axis, m_calculatedLinearDiff[axis], LinearSpeed(axis), LinearSpeedAhead(axis), btVector3(0, 0, 0));
        }
        const bool angular = m_Stops[3].kind != kFree || m_Stops[4].kind != kFree || m_Stops[5].kind != kFree;
        if (angular && m_SwingAndTwist)
            AddSwingAndTwistRows();
        else if (angular)
        {
            const TurnAngles turn = MeasureTurn(Order(), m_calculatedTransformA, m_calculatedTransformB);
            const bool unsteady = Unsteady(turn);
            m_Measured = unsteady ? kMeasuredUnsteady : kMeasuredSteady;
            const btVector3 relative = m_rbA.getAngularVelocity() - m_rbB.getAngularVelocity();
            for (int i = 0; i < 3; ++i)
            {
                const Stop& stop = m_Stops[3 + i];
                if (stop.kind == kFree || (unsteady && i != Order().second))
                    continue;
                const btVector3& rate = turn.rates[i];
                if (stop.kind == kLocked)
                    m_Rows.push_back({3 + i, 1.0f, turn.angles[i], 0.0f, 0.0f, rate, true, true});
                else
                    AddStopRows(3 + i, turn.angles[i], rate.dot(relative), rate.dot(m_TurnAhead), rate);
            }
            // Bodies that turn against each other too slowly for their rates to move within the
            // step (a hanging chain) keep the rates at the start: foreseen, they come out the same.
            const btScalar fastest = std::max(relative.length(), (relative + m_TurnAhead).length());
            if (0.5f * m_Step * fastest > kMidwayTurn)
                HoldLockedAnglesMidway();
        }
        info->m_numConstraintRows += int(m_Rows.size());
        // A body stopped at full speed passes the stop's push along its chain and shares it with
        // the angles held beside it only over four times the scene's sweeps of the solver: with
        // fewer, a light axis (a bar's twist) gives way to the heavy ones. One resting on a stop
        // takes two sweeps more, which a limb hanging at its swing limits needs to keep its pivot
        // within a hundredth; beside a free angle, twice the sweeps: with fewer, a held angle there
        // creeps off under a steady load (7 degrees, where twice holds it within 3).
        const bool pressed = std::any_of(m_Rows.begin(), m_Rows.end(), [](const Row& row) { return !row.locked && row.near; });
        const bool freeAngle = m_Stops[3].kind == kFree || m_Stops[4].kind == kFree || m_Stops[5].kind == kFree;
        int sweeps = -1;
        if (m_Impact)
            sweeps = 4 * m_Iterations;
        else if (pressed)
            sweeps = freeAngle ? 2 * m_Iterations : m_Iterations + 2;
        setOverrideNumSolverIterations(sweeps);
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        btGeneric6DofSpring2Constraint::getInfo2(info);
        const btScalar dt = info->fps > 0.0f ? 1.0f / info->fps : 0.0f;
        // For a few steps after a body was put somewhere new, the joint's gaps close by moving its
        // bodies, unless a kinematic body leads the other: the led body follows by the speed the
        // joint gives it.
        m_PushRows.clear();
        const bool push = m_PushSteps > 0 && !m_rbA.isKinematicObject() && !m_rbB.isKinematicObject();
        m_PushSteps = std::max(0, m_PushSteps - 1);
        if (push)
        {
            // The library's locked axes close their gaps by the share it gives them a step.
            for (const LibraryLock& lock : LibraryLocks())
            {
                btScalar& error = info->m_constraintError[lock.row * info->rowskip];
                m_PushRows.push_back({lock.row, info->erp > 0.0f ? float(error / info->erp) : 0.0f, false});
                error = 0.0f;
            }
        }
        for (size_t i = 0; i < m_Rows.size(); ++i)
        {
            const Row& row = m_Rows[i];
            const int index = m_BaseRows + int(i);
            const int s = index * info->rowskip;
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
                // The angles grow as the first body turns against the second.
                angularA = angularB = row.rate * -row.side;
            for (int k = 0; k < 3; ++k)
            {
                info->m_J1linearAxis[s + k] = -linear[k];
                info->m_J1angularAxis[s + k] = -angularA[k];
                info->m_J2linearAxis[s + k] = linear[k];
                info->m_J2angularAxis[s + k] = angularB[k];
            }
            info->cfm[s] = 0.0f;
            if (row.locked)
            {
                // Held at no turn: back a share at a time, whichever way it has gone.
                info->m_lowerLimit[s] = -SIMD_INFINITY;
                info->m_upperLimit[s] = SIMD_INFINITY;
                if (push)
                {
                    m_PushRows.push_back({index, float(-row.gap * info->fps), false});
                    info->m_constraintError[s] = 0.0f;
                }
                else
                    info->m_constraintError[s] = -row.gap * info->erp * info->fps;
                continue;
            }
            btScalar target;
            if (row.gap < 0.0f)
            {
                // Past the stop: back a share at a time, or off it at the bounce if that is more.
                if (push)
                {
                    m_PushRows.push_back({index, float(-row.gap * info->fps), true});
                    target = row.bounce;
                }
                else
                    target = std::max(-row.gap * info->erp * info->fps, row.bounce);
            }
            else
            {
                if (row.bounce > 0.0f && row.gap < -row.speed * dt)
                    // It would pass the stop within the step: it turns round there.
                    target = row.bounce;
                else
                    // Short of the stop: it may close the gap, and no more.
                    target = -row.gap * info->fps;
                // Nor may another row's push carry it past.
                if (push)
                    m_PushRows.push_back({index, float(-row.gap * info->fps), true});
            }
            info->m_constraintError[s] = target;
            info->m_lowerLimit[s] = 0.0f;
            info->m_upperLimit[s] = SIMD_INFINITY;
        }
    }

    const std::vector<BulletPushRow>& PushRows() const override { return m_PushRows; }
    void PutElsewhere() { m_PushSteps = kPushSteps; }

    // The length of the step the stops look ahead over, and the solver's sweeps of the scene.
    void SetStep(float dt, int iterations)
    {
        m_Step = dt;
        m_Iterations = iterations;
    }

private:
    enum StopKind
    {
        kFree,
        kLocked,
        kStopped,
    };
    struct Stop
    {
        StopKind kind;
        float low, high;
        float lowBounce, highBounce;
    };
    // A row of the step: a stop the body may reach (its axis, which way away from the stop is: 1
    // off the low stop, -1 off the high one; how far the body is from it, below 0 past it; its
    // speed away from it, and the speed it leaves the stop at), or a locked angle held at no turn
    // (its gap the angle). An angular row turns along its rate.
    struct Row
    {
        int axis;
        float side;
        btScalar gap, speed, bounce;
        btVector3 rate;
        bool locked;
        // Whether the body may reach the stop within the step.
        bool near;
    };

    // The first and third angles hold while the second stays this far from no turn, or this much
    // off its own stops, whichever is farther.
    static constexpr float kSteadySecondAngle = 1.25f;
    static constexpr float kSecondAngleMargin = 0.1f;
    // How far past its widest limit a swing is taken out of the twist's measure and brought back
    // on its own; and the narrowest swing limit (radians) that still makes an ellipse rather than
    // a line.
    static constexpr float kSwingMargin = 0.15f;
    static constexpr float kMinSwingEllipse = 1e-3f;
    // The widest swing (radians) at which the twist's stops are held on its rate half way through
    // the step.
    static constexpr float kMidwaySwing = 2.0f;
    // The share of a locked angle's turn the library's solver takes back in a step, and the
    // passes and sweeps over the angular rows that foresee the spins the step ends with.
    static constexpr float kAngleCorrection = 0.2f;
    static constexpr int kPredictPasses = 4;
    static constexpr int kMidwayRounds = 2;
    // How far a locked angle's rate may move from its start to midway before the spins are
    // foreseen again.
    static constexpr float kMidwayRateChange = 0.05f;
    static constexpr int kPredictSweeps = 30;
    // The least turn (radians) the bodies make against each other half way through the step for
    // the locked angles' rates to be foreseen there.
    static constexpr float kMidwayTurn = 0.02f;
    // The steps after a body of the joint was put somewhere new in which its gaps close by moving
    // the bodies: a gap of a unit closes to a millionth in ten at the split impulses' share.
    static constexpr int kPushSteps = 10;

    // The library's rows of its locked linear axes, by their place among its rows: its angular
    // rows come first, then each linear axis's limit, motor and spring rows in turn.
    struct LibraryLock
    {
        int row;
        int axis;
    };
    static int LimitRows(int limit) { return limit == 4 ? 2 : limit != 0 ? 1 : 0; }
    const std::vector<LibraryLock>& LibraryLocks()
    {
        m_Locks.clear();
        int row = 0;
        for (int i = 0; i < 3; ++i)
        {
            const btRotationalLimitMotor2& motor = m_angularLimits[i];
            row += LimitRows(motor.m_currentLimit) + (motor.m_enableMotor ? 1 : 0) + (motor.m_enableSpring ? 1 : 0);
        }
        for (int i = 0; i < 3; ++i)
        {
            const int limit = m_linearLimits.m_currentLimit[i];
            if (limit == 3)
                m_Locks.push_back({row, i});
            row += LimitRows(limit) + (m_linearLimits.m_enableMotor[i] ? 1 : 0) + (m_linearLimits.m_enableSpring[i] ? 1 : 0);
        }
        return m_Locks;
    }

    // Whether the joint holds its anchors together: every linear axis locked.
    bool PivotHeld() const { return m_Stops[0].kind == kLocked && m_Stops[1].kind == kLocked && m_Stops[2].kind == kLocked; }

    // How fast the second frame moves against the first along the axis.
    btScalar LinearSpeed(int axis) const
    {
        const btVector3 point = m_calculatedTransformB.getOrigin();
        const btVector3 relative = m_rbB.getVelocityInLocalPoint(point - m_rbB.getCenterOfMassPosition())
            - m_rbA.getVelocityInLocalPoint(point - m_rbA.getCenterOfMassPosition());
        return relative.dot(m_calculatedTransformA.getBasis().getColumn(axis));
    }

    // The twist's stops on the twist about the body's own axis; the swing's on its two parts, or
    // on its angle within the ellipse of the swing limits where both are wide enough to have one.
    // A body swung far past its limits, near the half turn where neither twist nor parts mean
    // anything, is brought back along the swing's axis alone. The library's angles are the kit's
    // turned round, and grow along the same directions with its first body's turn.
    void AddSwingAndTwistRows()
    {
        SwingAndTwist turn = MeasureSwingAndTwist(m_calculatedTransformA.getBasis(), m_calculatedTransformB.getBasis());
        // A body swinging fast turns the way its twist grows within the step: the twist's rate
        // taken half way through the step, at the speed the bodies have, carries a fast twist to
        // its stop rather than some degrees past it. Near the half turn of swing, where the
        // twist's rate has no bound, the rate at the start stays.
        const SwingAndTwist midway = MeasureSwingAndTwist(MidwayBasis(m_rbA, m_calculatedTransformA.getBasis()),
            MidwayBasis(m_rbB, m_calculatedTransformB.getBasis()));
        if (turn.swing < kMidwaySwing && midway.swing < kMidwaySwing && !midway.twistRate.isZero())
            turn.twistRate = midway.twistRate;
        const btVector3 relative = m_rbA.getAngularVelocity() - m_rbB.getAngularVelocity();
        const float limits[2] = {m_Stops[4].high, m_Stops[5].high};
        const float widest = std::max(limits[0], limits[1]);
        if (turn.swing > std::min(widest + kSwingMargin, kPI - kSwingMargin * 0.2f) || turn.twistRate.isZero())
        {
            AddStopRow(4, 1.0f, widest - turn.swing, turn.swingAxis.dot(relative), turn.swingAxis.dot(m_TurnAhead), m_Stops[4].lowBounce,
                turn.swingAxis);
            return;
        }
        AddStopRows(3, -turn.twist, turn.twistRate.dot(relative), turn.twistRate.dot(m_TurnAhead), turn.twistRate);
        if (std::min(limits[0], limits[1]) < kMinSwingEllipse || turn.swing < kMinSwingEllipse)
        {
            for (int i = 0; i < 2; ++i)
                AddStopRows(4 + i, -turn.parts[i], turn.partRates[i].dot(relative), turn.partRates[i].dot(m_TurnAhead), turn.partRates[i]);
            return;
        }
        // The ellipse's radius the way the body swings, and the rate the swing nears it at.
        const btScalar shares[2] = {turn.parts[0] / turn.swing, turn.parts[1] / turn.swing};
        const btScalar radius = 1.0f / std::sqrt(Square(shares[0] / limits[0]) + Square(shares[1] / limits[1]));
        const btScalar scale = radius * radius / turn.swing;
        const btVector3 rate = (turn.partRates[0] * (turn.parts[0] / Square(limits[0])) + turn.partRates[1] * (turn.parts[1] / Square(limits[1]))) * scale;
        const float bounce = float(Square(shares[0]) * m_Stops[4].lowBounce + Square(shares[1]) * m_Stops[5].lowBounce);
        AddStopRow(4, 1.0f, radius - turn.swing, rate.dot(relative), rate.dot(m_TurnAhead), bounce, rate);
    }

    void AddStopRows(int axis, btScalar position, btScalar speed, btScalar ahead, const btVector3& rate)
    {
        const Stop& stop = m_Stops[axis];
        AddStopRow(axis, 1.0f, position - stop.low, speed, ahead, stop.lowBounce, rate);
        AddStopRow(axis, -1.0f, stop.high - position, -speed, -ahead, stop.highBounce, rate);
    }

    // Every stop the bodies could reach within the step takes part in it: the forces on a light
    // axis can carry its body farther within the step than its speed at the start says, and a
    // stop left out would let it pass. One the body nears within the step, at the speed it has or
    // the one its forces give it by the step's end, with room for what the joint itself adds, is
    // solved with more sweeps.
    void AddStopRow(int axis, float side, btScalar gap, btScalar speed, btScalar ahead, float bounce, const btVector3& rate)
    {
        const btScalar closing = std::max(btScalar(0), -std::min(speed, speed + ahead));
        const bool near = gap <= 2.0f * closing * m_Step + kStopLookAhead;
        const btScalar bounceSpeed = -speed > kMinBounceSpeed ? -speed * bounce : btScalar(0);
        // An angular stop farther than the bodies can turn within the step, at their relative
        // spin and what their torques add to it about their lightest axes (a torque on a bar's
        // heavy axis comes onto its light one as it turns end on), never acts in it.
        if (axis >= 3 && gap > 2.0f * m_AngularReach * rate.length() * m_Step + kStopLookAhead + kStopReachMargin)
            return;
        m_Rows.push_back({axis, side, gap, speed, bounceSpeed, rate, false, near});
        // A hit: the speed the body comes on at would carry it past the stop within the step.
        m_Impact = m_Impact || (near && closing * m_Step - std::max(gap, btScalar(0)) > kImpactDepth);
    }

    // A locked angle beside a free one turns its rate within the step as the free one spins: held
    // on its rate at the start, the body slips off it by the step's turn times the speed the other
    // angles gain within the step, some degrees a step at 30 radians a second. Its rate half way
    // through the step, at the spins the bodies will end it with, carries the angle through the
    // step unchanged. Those spins come from the bodies' torques and the angular rows alone; where
    // the joint holds its pivot, the bodies turn about it. Far off the second angle's stops, where
    // the rates have no bound, the rate at the start stays.
    void HoldLockedAnglesMidway()
    {
        if (std::none_of(m_Rows.begin(), m_Rows.end(), [](const Row& row) { return row.locked && row.axis >= 3; }))
            return;
        // The spins hang on the rates the rows hold, and the rates on the spins: where the step's
        // turn brings a light axis under the bodies' torque (a bar turned end on to the push), the
        // spins foreseen on the rates at the start fall short of the ones the midway rates give,
        // and the angle slips some degrees. Where the rates turn that far, the spins are foreseen
        // again on the midway rates.
        for (int round = 0; round < kMidwayRounds; ++round)
        {
            btVector3 spinA, spinB;
            PredictSpins(spinA, spinB);
            btTransform midwayA = m_calculatedTransformA, midwayB = m_calculatedTransformB;
            midwayA.setBasis(MidwayBasis(spinA, m_calculatedTransformA.getBasis()));
            midwayB.setBasis(MidwayBasis(spinB, m_calculatedTransformB.getBasis()));
            const TurnAngles midway = MeasureTurn(Order(), midwayA, midwayB);
            if (Unsteady(midway))
                return;
            btScalar turned = 0.0f;
            for (Row& row : m_Rows)
            {
                if (!row.locked || row.axis < 3)
                    continue;
                const btVector3& rate = midway.rates[row.axis - 3];
                turned = std::max(turned, (rate - row.rate).length2());
                row.rate = rate;
            }
            if (turned < kMidwayRateChange * kMidwayRateChange)
                return;
        }
    }

    // The body's inverse inertia in the world, about the joint's pivot where the joint holds it.
    btMatrix3x3 InverseInertia(const btRigidBody& body, bool aboutPivot) const
    {
        if (body.getInvMass() == 0.0f)
            return btMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
        if (!aboutPivot)
            return body.getInvInertiaTensorWorld();
        const btVector3 d = m_calculatedTransformB.getOrigin() - body.getCenterOfMassPosition();
        const btScalar mass = 1.0f / body.getInvMass();
        const btScalar length = d.length2();
        btMatrix3x3 inertia = body.getInvInertiaTensorWorld().inverse();
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                inertia[r][c] += mass * ((r == c ? length : 0.0f) - d[r] * d[c]);
        }
        return inertia.inverse();
    }

    // The spins the bodies end the step with as their torques and the angular rows leave them: the
    // locked rows, and the stops the bodies would pass, solved together.
    void PredictSpins(btVector3& spinA, btVector3& spinB)
    {
        const bool aboutPivot = PivotHeld();
        const btMatrix3x3 inverseA = InverseInertia(m_rbA, aboutPivot), inverseB = InverseInertia(m_rbB, aboutPivot);
        const btVector3 pivot = m_calculatedTransformB.getOrigin();
        const btVector3 torqueA = m_rbA.getTotalTorque() + (aboutPivot ? (m_rbA.getCenterOfMassPosition() - pivot).cross(m_rbA.getTotalForce()) : btVector3(0, 0, 0));
        const btVector3 torqueB = m_rbB.getTotalTorque() + (aboutPivot ? (m_rbB.getCenterOfMassPosition() - pivot).cross(m_rbB.getTotalForce()) : btVector3(0, 0, 0));
        const btVector3 freeA = m_rbA.getAngularVelocity() + inverseA * torqueA * m_Step;
        const btVector3 freeB = m_rbB.getAngularVelocity() + inverseB * torqueB * m_Step;
        const btMatrix3x3 inverse = inverseA + inverseB;
        // The rows taking part, and the impulse each passes: a row joins when the spins would
        // break it, and the rows in are then solved afresh.
        std::vector<size_t>& rows = m_PredictRows;
        std::vector<btScalar>& impulses = m_PredictImpulses;
        rows.clear();
        btVector3 impulse(0, 0, 0);
        for (int pass = 0; pass < kPredictPasses; ++pass)
        {
            const btVector3 relative = freeA - freeB + inverse * impulse;
            bool joined = false;
            for (size_t i = 0; i < m_Rows.size(); ++i)
            {
                const Row& row = m_Rows[i];
                if (row.axis < 3 || std::find(rows.begin(), rows.end(), i) != rows.end())
                    continue;
                if (row.locked || row.side * row.rate.dot(relative) < RowSpeed(row))
                {
                    rows.push_back(i);
                    joined = true;
                }
            }
            if (!joined)
                break;
            impulses.assign(rows.size(), 0.0f);
            impulse.setZero();
            for (int sweep = 0; sweep < kPredictSweeps; ++sweep)
            {
                for (size_t k = 0; k < rows.size(); ++k)
                {
                    const Row& row = m_Rows[rows[k]];
                    const btVector3 axis = row.rate * row.side;
                    const btScalar mass = axis.dot(inverse * axis);
                    if (!(mass > SIMD_EPSILON))
                        continue;
                    const btScalar speed = axis.dot(freeA - freeB + inverse * impulse);
                    btScalar next = impulses[k] + (RowSpeed(row) - speed) / mass;
                    if (!row.locked)
                        next = std::max(btScalar(0), next);
                    impulse += axis * (next - impulses[k]);
                    impulses[k] = next;
                }
            }
        }
        spinA = freeA + inverseA * impulse;
        spinB = freeB - inverseB * impulse;
    }

    // The speed away from its stop (or, locked, along its angle's growth) the row asks of an
    // angular row, as the step sets it.
    btScalar RowSpeed(const Row& row) const
    {
        const btScalar fps = m_Step > 0.0f ? 1.0f / m_Step : 0.0f;
        if (row.locked)
            return -row.gap * kAngleCorrection * fps;
        if (row.gap < 0.0f)
            return std::max(-row.gap * kAngleCorrection * fps, row.bounce);
        if (row.bounce > 0.0f && row.gap < -row.speed * m_Step)
            return row.bounce;
        return -row.gap * fps;
    }

    // The frame's axes on the body half way through the step, turned at the speed it has.
    btMatrix3x3 MidwayBasis(const btRigidBody& body, const btMatrix3x3& basis) const { return MidwayBasis(body.getAngularVelocity(), basis); }
    btMatrix3x3 MidwayBasis(const btVector3& spin, const btMatrix3x3& basis) const
    {
        const btVector3 turn = spin * (0.5f * m_Step);
        const btScalar angle = turn.length();
        if (!(angle > SIMD_EPSILON))
            return basis;
        return btMatrix3x3(btQuaternion(turn / angle, angle)) * basis;
    }

    // What the forces and torques on the bodies add within the step to how fast the first turns
    // against the second, and the second moves against the first along the axis.
    btVector3 TurnAhead() const
    {
        return (m_rbA.getInvInertiaTensorWorld() * m_rbA.getTotalTorque() - m_rbB.getInvInertiaTensorWorld() * m_rbB.getTotalTorque())
            * m_Step;
    }
    // The fastest the first body can turn against the second within the step (radians a second).
    btScalar AngularReach() const
    {
        auto lightest = [](const btRigidBody& body) {
            const btVector3& inverse = body.getInvInertiaDiagLocal();
            return std::max(inverse.x(), std::max(inverse.y(), inverse.z()));
        };
        return (m_rbA.getAngularVelocity() - m_rbB.getAngularVelocity()).length()
            + (m_rbA.getTotalTorque().length() * lightest(m_rbA) + m_rbB.getTotalTorque().length() * lightest(m_rbB)) * m_Step;
    }
    btScalar LinearSpeedAhead(int axis) const
    {
        const btVector3 change = m_rbB.getTotalForce() * m_rbB.getInvMass() - m_rbA.getTotalForce() * m_rbA.getInvMass();
        return change.dot(m_calculatedTransformA.getBasis().getColumn(axis)) * m_Step;
    }

    Stop m_Stops[6] = {};
    int m_Order = 0;
    bool m_SwingAndTwist = false;
    btScalar m_SteadyCosine = std::cos(kSteadySecondAngle);
    std::vector<Row> m_Rows;
    std::vector<LibraryLock> m_Locks;
    enum Measured
    {
        kNotMeasured,
        kMeasuredSteady,
        kMeasuredUnsteady,
    };
    Measured m_Measured = kNotMeasured;
    std::vector<BulletPushRow> m_PushRows;
    // The steps left in which the joint's gaps close by moving its bodies.
    int m_PushSteps = 0;
    // The rows the spins are foreseen with and their impulses, kept to spare the step their memory.
    std::vector<size_t> m_PredictRows;
    std::vector<btScalar> m_PredictImpulses;
    // Whether a stop is hit this step, the body's speed taking it well past the stop.
    bool m_Impact = false;
    // What the bodies' torques add within the step to how fast the first turns against the second.
    btVector3 m_TurnAhead = btVector3(0, 0, 0);
    btScalar m_AngularReach = 0.0f;
    int m_BaseRows = 0;
    btScalar m_Step = 0.02f;
    int m_Iterations = 6;
};

// The motion of one axis: locked, between its stops, or free.
void SetMotion(StoppedSixDegreeConstraint& constraint, int axis, KitD6Motion motion, float low, float high, float lowBounce, float highBounce)
{
    if (motion == kKitD6MotionLocked)
        constraint.Lock(axis);
    else if (motion == kKitD6MotionLimited)
        constraint.SetStops(axis, low, high, lowBounce, highBounce);
    else
        constraint.Free(axis);
}

// How near its target (radians) an angular drive keeps its bodies awake to.
const float kDriveRestAngle = 1e-4f;

// Drives of the order whose second angle is free keep out of its reach: past this sine of the
// second angle they are measured in the order that lies farthest from its own.
const float kLeaveOrderSine = 0.95f;

void ClearDrive(btGeneric6DofSpring2Constraint& constraint, int axis)
{
    constraint.enableSpring(axis, false);
    constraint.enableMotor(axis, false);
}

// A drive of position pulls the axis towards its target; a drive of velocity turns it at its
// target speed. The library's motors turn the other way round from its measures of position.
// True for a drive of position.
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

// The six-degree spring constraint of revolute and six-degree joints: the library's first body is
// kit actor 1, unless the joint welds, whose constraint stays as it always was. Its angular
// drives, the library's springs and motors, are measured in the library's order: the joint's own,
// in which they stand aside while the bodies are too far off its second angle for the first and
// third to mean anything; or, when every angle is free, the order farthest from its quarter turn.
class SixDegreeConstraint : public BulletJointConstraint
{
public:
    SixDegreeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB, int actor0Side)
        : BulletJointConstraint(new StoppedSixDegreeConstraint(a, b, frameA, frameB), actor0Side)
    {
    }

    StoppedSixDegreeConstraint& Constraint() const { return static_cast<StoppedSixDegreeConstraint&>(*m_Constraint); }

    void BodyPutElsewhere() override { Constraint().PutElsewhere(); }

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
        StoppedSixDegreeConstraint& constraint = Constraint();
        constraint.SetStep(dt, iterations);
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

    float Angle() const override { return -Constraint().Turn().angles[0]; }

    float Velocity() const override
    {
        btGeneric6DofSpring2Constraint& constraint = Constraint();
        constraint.calculateTransforms();
        const btVector3 axis = constraint.getCalculatedTransformA().getBasis().getColumn(0);
        const btVector3 relative = constraint.getRigidBodyB().getAngularVelocity() - constraint.getRigidBodyA().getAngularVelocity();
        return relative.dot(axis);
    }

private:
    // The angular motions and their stops in the kit's measure (twist, first and second swing);
    // the library sees the turn of actor 1 against actor 0, whose angles run the other way.
    void ApplyAngularMotions(const KitD6Motion motions[3], const float low[3], const float high[3], const float lowBounce[3],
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

    // When every angle is free, drives are measured in the order farthest from its quarter turn
    // once the one they are in nears its own. True when the order changed.
    bool ChooseDriveOrder()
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

    void ApplyAngularDrives(const KitJointDesc& desc)
    {
        if (desc.type == kKitJointRevolute)
            ApplyRevoluteDrives(static_cast<const KitRevoluteJointDesc&>(desc));
        else if (desc.type == kKitJointD6)
            ApplySixDegreeDrives(static_cast<const KitD6JointDesc&>(desc));
    }

    void ApplyRevolute(const KitRevoluteJointDesc& desc)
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

    void ApplyRevoluteDrives(const KitRevoluteJointDesc& desc)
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

    void ApplySixDegree(const KitD6JointDesc& desc)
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

    void ApplySixDegreeDrives(const KitD6JointDesc& desc)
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
    // each step. Here the pull is reckoned with the turn and speed the bodies will have at the
    // step's end, so that no stiffness or damping ever adds to the bodies' motion, and no harder
    // than the drive's force limit. Bodies asleep stay asleep.
    void DriveTowardsOrientation(const KitD6JointDesc& desc, float dt)
    {
        if (desc.IsWeld())
            return;
        const bool slerp = (desc.flags & kKitD6SlerpDrive) != 0;
        const bool pinned = desc.xMotion == kKitD6MotionLocked && desc.yMotion == kKitD6MotionLocked && desc.zMotion == kKitD6MotionLocked;
        PullTowards(desc.driveOrientation, slerp ? desc.slerpDrive : desc.twistDrive, slerp ? desc.slerpDrive : desc.swingDrive, slerp, pinned, dt);
    }

    // A hinge's spring is such a drive on its twist alone, towards its target angle within a half
    // turn either way, pulling as hard as it asks.
    void SpringTowardsAngle(const KitRevoluteJointDesc& desc, float dt)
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
    void PullTowards(const Quaternionf& given, const KitJointDriveDesc& twistDrive, const KitJointDriveDesc& swingDrive, bool slerp, bool pinned,
        float dt)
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
        for (int r = 0; r < 3; ++r)
        {
            spin[r] = relative[r];
            for (int c = 0; c < 3; ++c)
            {
                // h k (as spring) and h^2 k + h c (as give), summed over the axes.
                spring[r][c] = 0.0;
                give[r][c] = 0.0;
                for (int i = 0; i < 3; ++i)
                {
                    const double axis = double(frameB[r][i]) * double(frameB[c][i]);
                    spring[r][c] += h * stiffness[i] * axis;
                    give[r][c] += (h * h * stiffness[i] + h * damping[i]) * axis;
                }
            }
        }
        // The impulse p on the second body: p = -hK turn - (h^2 K + h C)(spin + I^-1 p).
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

    // How hard the bodies are to turn against each other about the direction: each about its
    // centre of mass, or about the joint's anchor where the joint holds them there.
    btScalar TurningInertia(const btVector3& direction, bool movesA, bool movesB, bool pinned) const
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

    static btVector3 WithinLength(const btVector3& value, btScalar length)
    {
        const btScalar have = value.length();
        return have > length && have > 0.0f ? value * (length / have) : value;
    }

    static double Determinant3(const double m[3][3])
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }

    // Cramer's rule; false where the matrix has no inverse or the answer no numbers.
    static bool Solve3(const double m[3][3], const double rhs[3], double out[3])
    {
        const double det = Determinant3(m);
        if (!(std::fabs(det) > 0.0) || !std::isfinite(det))
            return false;
        for (int col = 0; col < 3; ++col)
        {
            double t[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    t[r][c] = c == col ? rhs[r] : m[r][c];
            out[col] = Determinant3(t) / det;
            if (!std::isfinite(out[col]))
                return false;
        }
        return true;
    }

    // The library's springs pull as hard as their stretch asks: a drive of position pulls no
    // harder than its force limit. Where its spring and damper, as the axis stands and moves,
    // would pull harder, the spring lets go for the step and the drive pulls with its limit
    // instead, a force along the axis or a torque about it.
    void LimitDrivePulls()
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

    // A drive of position on an axis with a force limit the library's spring would outpull: where
    // it pulls, how hard its spring and damper are, and its limit.
    struct Pull
    {
        bool limited;
        float target;
        float stiffness, damping;
        float force;
    };
    void SetPull(int axis, bool position, const KitJointDriveDesc& drive, float target)
    {
        const float force = Strength(drive.forceLimit);
        m_Pulls[axis] = {position && force < kMaxJointStrength, Clamped(target, kKitMaxDistance), Strength(drive.spring), Strength(drive.damping), force};
    }

    Pull m_Pulls[6] = {};
    // The order the library measures the drives in, whether it follows the bodies (every angle
    // free), and whether the drives stand aside while the bodies are out of the joint's measure.
    int m_DriveOrder = 0;
    bool m_DrivesRoam = false;
    bool m_DrivesAside = false;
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

    // The spring pulls the anchors towards its target distance along the line between them, with
    // the distance and speed they have. A spring or damper too strong for the step against the
    // bodies' masses would fling them apart: that much of its pull is taken with the distance and
    // speed the anchors will have at the end of the step instead, the bodies' gravity and forces
    // taken into the step with it. However stiff the spring and its damper, the anchors settle on
    // the distance the spring carries their load at, and never swing past their target farther
    // than they came from; a spring the step follows well bobs as it always has.
    void PrepareStep(const KitJointDesc& desc, float dt, int) override
    {
        const KitDistanceJointDesc& distance = static_cast<const KitDistanceJointDesc&>(desc);
        if ((distance.flags & kKitDistanceSpringEnabled) == 0 || (distance.spring.spring == 0.0f && distance.spring.damper == 0.0f) || dt <= 0.0f)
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
        const btVector3 armA = anchorA - a.getCenterOfMassPosition();
        const btVector3 armB = anchorB - b.getCenterOfMassPosition();
        // How much a unit of impulse along the line changes the anchors' speed apart.
        const btVector3 turnA = armA.cross(direction);
        const btVector3 turnB = armB.cross(direction);
        const btScalar give = a.getInvMass() + b.getInvMass() + (a.getInvInertiaTensorWorld() * turnA).dot(turnA)
            + (b.getInvInertiaTensorWorld() * turnB).dot(turnB);
        if (!(give > SIMD_EPSILON))
            return;
        const btScalar speed = (a.getVelocityInLocalPoint(armA) - b.getVelocityInLocalPoint(armB)).dot(direction);
        const btScalar pull = (Acceleration(a) - Acceleration(b)).dot(direction);
        const btScalar stretch = length - Clamped(distance.spring.targetValue, kKitMaxDistance);
        const btScalar k = Strength(distance.spring.spring);
        const btScalar c = Strength(distance.spring.damper);
        // How much of the pull is taken at the step's end: none while the step follows the spring
        // and the damper closely, nearly all of it for ones far too strong to follow.
        const btScalar springAhead = Ahead(dt * dt * k * give);
        const btScalar damperAhead = Ahead(dt * c * give);
        const btScalar hold = springAhead * dt * k + damperAhead * c;
        const btVector3 force = direction
            * ((-(k * stretch + c * (1.0f - damperAhead) * speed) - hold * (speed + dt * pull)) / (1.0f + hold * dt * give));
        if (!a.isStaticOrKinematicObject())
            a.applyForce(force, armA);
        if (!b.isStaticOrKinematicObject())
            b.applyForce(-force, armB);
    }

private:
    // The share of a spring's or damper's pull taken at the step's end, for its strength against
    // the step (what it alone would change the speed by over the step, per unit of speed).
    static btScalar Ahead(btScalar strength) { return strength > 1.0f ? 1.0f - 1.0f / strength : 0.0f; }

    // What the body's gravity and the forces on it so far do to its speed in a second.
    static btVector3 Acceleration(const btRigidBody& body)
    {
        if (body.isStaticOrKinematicObject())
            return btVector3(0, 0, 0);
        return body.getGravity() + body.getTotalForce() * body.getInvMass();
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
