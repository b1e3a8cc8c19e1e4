// The rows of the six-degree joints' stops and locked angles, and the forecast of the spins the
// bodies end the step with that holds a locked angle on its rate midway through the step.
#include "Runtime/Dynamics/PhysicsKit/BulletJointStops.h"

#include "Runtime/Dynamics/PhysicsKit/BulletJointMath.h"
#include "Runtime/Utilities/MathUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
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
// A held pivot's rows are turned where a push moves it this many times farther one way than
// another (on the library's axes the sweeps share the push between them slowly); and its points
// follow their arcs while each body turns less than this (radians) within the step, where the
// spin its forces give it about the pivot tells where it ends.
const btScalar kPivotLopsided = 10.0f;
const btScalar kPivotArcTurn = 0.15f;
// The share of that ratio left for the rounding of the axes where a cheaper bound already tells
// that the pivot is not lopsided.
const btScalar kPivotDiscMargin = 1e-3f;
}

bool StoppedSixDegreeConstraint::LibraryTurnsFree() const
{
    for (const btRotationalLimitMotor2& motor : m_angularLimits)
    {
        if (!(motor.m_loLimit > motor.m_hiLimit) || motor.m_enableMotor || motor.m_enableSpring)
            return false;
    }
    return true;
}

// The library's getInfo1 without its measure of the angles, which its rows read only where an
// angular axis has a limit, a motor or a spring: a third of a weld's set-up (the kit measures the
// angles it holds itself). The library's own steps, in its own order: the frames in the world, the
// linear axes' offsets and limits, the bodies' shares of a correction, and the rows.
void StoppedSixDegreeConstraint::LibraryLinearInfo1(btConstraintInfo1* info)
{
    m_calculatedTransformA = m_rbA.getCenterOfMassTransform() * m_frameInA;
    m_calculatedTransformB = m_rbB.getCenterOfMassTransform() * m_frameInB;
    calculateLinearInfo();
    const btScalar miA = m_rbA.getInvMass();
    const btScalar miB = m_rbB.getInvMass();
    m_hasStaticBody = (miA < SIMD_EPSILON) || (miB < SIMD_EPSILON);
    const btScalar miS = miA + miB;
    m_factA = miS > btScalar(0) ? miB / miS : btScalar(0.5f);
    m_factB = btScalar(1.0f) - m_factA;
    info->m_numConstraintRows = 0;
    info->nub = 0;
    for (int i = 0; i < 3; ++i)
    {
        info->m_numConstraintRows += LimitRows(m_linearLimits.m_currentLimit[i]) + (m_linearLimits.m_enableMotor[i] ? 1 : 0)
            + (m_linearLimits.m_enableSpring[i] ? 1 : 0);
        // As the library's test leaves a free axis.
        m_angularLimits[i].m_currentLimit = 0;
        m_angularLimits[i].m_currentLimitError = 0.0f;
    }
}

void StoppedSixDegreeConstraint::getInfo1(btConstraintInfo1* info)
{
    if (LibraryTurnsFree())
        LibraryLinearInfo1(info);
    else
        btGeneric6DofSpring2Constraint::getInfo1(info);
    m_BaseRows = info->m_numConstraintRows;
    // The library's rows are laid out by the limits it has just tested: found once for the step.
    FindLibraryLocks();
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
    // the angles held beside it only over four times the scene's sweeps of the solver (its
    // iterations): with fewer, a light axis (a bar's twist) gives way to the heavy ones. One
    // resting on a stop takes two sweeps more, which a limb hanging at its swing limits needs to
    // keep its pivot within a hundredth; beside a free angle, twice the sweeps: with fewer, a held
    // angle there creeps off under a steady load (7 degrees, where twice holds it within 3).
    const bool pressed = std::any_of(m_Rows.begin(), m_Rows.end(), [](const Row& row) { return !row.locked && row.near; });
    const bool freeAngle = m_Stops[3].kind == kFree || m_Stops[4].kind == kFree || m_Stops[5].kind == kFree;
    int sweeps = -1;
    if (m_Impact)
        sweeps = 4 * m_Iterations;
    else if (pressed)
        sweeps = freeAngle ? 2 * m_Iterations : m_Iterations + 2;
    if (LedBodyPull::Leads(m_rbA, m_rbB) && m_Pull.CarriesHeavier(m_rbA.isKinematicObject() ? m_rbB : m_rbA))
        sweeps = std::max(sweeps, LedBodyPull::kLoadedSweeps * m_Iterations);
    setOverrideNumSolverIterations(sweeps);
}

void StoppedSixDegreeConstraint::getInfo2(btConstraintInfo2* info)
{
    btGeneric6DofSpring2Constraint::getInfo2(info);
    const btScalar dt = info->fps > 0.0f ? 1.0f / info->fps : 0.0f;
    // For a few steps after a body was put somewhere new, the joint's gaps close by moving its
    // bodies; a kinematic body carries what it leads along instead (BulletLedBodies.cpp).
    m_PushRows.clear();
    bool push = false;
    if (m_PushSteps > 0)
    {
        --m_PushSteps;
        push = !m_rbA.isKinematicObject() && !m_rbB.isKinematicObject();
    }
    // The library's locked linear rows, found once for whichever of the uses below the step makes.
    const std::vector<LibraryLock>& locks = LibraryLocks();
    TurnPivotRows(info, locks);
    if (push)
    {
        // The library's locked axes close their gaps by the share it gives them a step (erp).
        for (const LibraryLock& lock : locks)
        {
            btScalar& error = info->m_constraintError[lock.row * info->rowskip];
            m_PushRows.push_back({lock.row, info->erp > 0.0f ? float(error / info->erp) : 0.0f, false});
            error = 0.0f;
        }
    }
    FollowPivotArcs(info, locks, dt);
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
        info->m_lowerLimit[s] = row.locked ? -SIMD_INFINITY : 0.0f;
        info->m_upperLimit[s] = SIMD_INFINITY;
        info->m_constraintError[s] = RowTarget(row, info->erp, info->fps, dt);
        if (!push)
            continue;
        // Held at no turn, or past the stop, the gap closes by moving the bodies instead (off the
        // stop at the bounce still); short of the stop, no other row's push may carry it past.
        m_PushRows.push_back({index, float(-row.gap * info->fps), !row.locked});
        if (row.locked)
            info->m_constraintError[s] = 0.0f;
        else if (row.gap < 0.0f)
            info->m_constraintError[s] = row.bounce;
    }
    if (LedBodyPull::Leads(m_rbA, m_rbB))
        m_Pull.Pull(info, PullJoint(locks), m_PushRows);
    m_LedMotion.HideFrom(info, m_BaseRows + int(m_Rows.size()), m_rbA, m_rbB);
    m_Pull.ForgetContacts();
}

LedBodyPull::Joint StoppedSixDegreeConstraint::PullJoint(const std::vector<LibraryLock>& locks) const
{
    LedBodyPull::Joint joint;
    joint.ledIsA = m_rbB.isKinematicObject();
    joint.led = joint.ledIsA ? &m_rbA : &m_rbB;
    joint.leader = joint.ledIsA ? &m_rbB : &m_rbA;
    joint.ledAnchor = (joint.ledIsA ? m_calculatedTransformA : m_calculatedTransformB).getOrigin();
    joint.leaderAnchor = (joint.ledIsA ? m_calculatedTransformB : m_calculatedTransformA).getOrigin();
    // The leader's velocity at its anchor as the joint's rows have it (with the move a put lends it).
    const int leaderSide = joint.ledIsA ? 1 : 0;
    const btVector3 leaderArm = joint.leaderAnchor - joint.leader->getCenterOfMassPosition();
    joint.leaderVelocity = m_LedMotion.VelocityOf(leaderSide, *joint.leader) + m_LedMotion.SpinOf(leaderSide, *joint.leader).cross(leaderArm);
    joint.pivotLocked = locks.size() == 3;
    for (size_t i = 0; i < locks.size() && i < 3; ++i)
    {
        joint.rows[i] = locks[i].row;
        joint.axes[i] = m_calculatedTransformA.getBasis().getColumn(locks[i].axis);
    }
    joint.step = m_Step;
    return joint;
}

// A joint that holds its pivot (every linear axis locked) has the library's three rows along the
// first frame's axes. Where a body that turns easily hangs far from the pivot (a ball on a rod), a
// push along one of them turns the body along the others, and the solver's sweeps close the gap
// along the rod only slowly; the error reduction then closed it with speed the bodies did not
// have: a ball hung by a hinge on an arm of 2, let go level, gained thirty times its swing's
// energy and stood 4 off its pivot. Along the directions in which a push at the pivot moves it
// along itself alone (the axes of the pivot's effective mass: along the rod and across it), each
// row is solved on its own, as the library's own hinge takes its rows.
void StoppedSixDegreeConstraint::TurnPivotRows(btConstraintInfo2* info, const std::vector<LibraryLock>& locks)
{
    if (locks.size() != 3)
        return;
    // How fast the pivot's two points move apart per unit of push along each pair of axes.
    btMatrix3x3 give(0, 0, 0, 0, 0, 0, 0, 0, 0);
    const btRigidBody* bodies[2] = {&m_rbA, &m_rbB};
    const btVector3 points[2] = {m_calculatedTransformA.getOrigin(), m_calculatedTransformB.getOrigin()};
    for (int b = 0; b < 2; ++b)
    {
        const btRigidBody& body = *bodies[b];
        if (body.getInvMass() == 0.0f)
            continue;
        const btVector3 arm = points[b] - body.getCenterOfMassPosition();
        // Held at its centre (a piece on its handle), a push there turns the body not at all.
        if (arm.length2() <= SIMD_EPSILON)
        {
            for (int i = 0; i < 3; ++i)
                give[i][i] += body.getInvMass();
            continue;
        }
        // The turn a push along each axis gives the body, and the spin that turn takes.
        btVector3 turns[3], spins[3];
        for (int i = 0; i < 3; ++i)
        {
            btVector3 axis(0, 0, 0);
            axis[i] = 1.0f;
            turns[i] = arm.cross(axis);
            spins[i] = body.getInvInertiaTensorWorld() * turns[i];
        }
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                give[i][j] += (i == j ? body.getInvMass() : 0.0f) + turns[i].dot(spins[j]);
        }
    }
    // Every axis's give lies within its disc about the diagonal (the sum of its row's other
    // entries): where even the discs' ends lie less than ten times apart, with room for the
    // axes' own rounding, the rows stay as they are without the axes being found.
    btScalar low = SIMD_INFINITY, high = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const btScalar reach = std::fabs(give[i][(i + 1) % 3]) + std::fabs(give[i][(i + 2) % 3]);
        low = std::min(low, give[i][i] - reach);
        high = std::max(high, give[i][i] + reach);
    }
    if (low > 0.0f && high < kPivotLopsided * low * (1.0f - kPivotDiscMargin))
        return;
    btMatrix3x3 ways;
    give.diagonalize(ways, 1e-9f, 16);
    const btScalar least = std::min(give[0][0], std::min(give[1][1], give[2][2]));
    const btScalar most = std::max(give[0][0], std::max(give[1][1], give[2][2]));
    if (!(most > kPivotLopsided * least))
        return;
    BulletLockRow rows[3];
    btVector3 axes[3];
    for (int i = 0; i < 3; ++i)
    {
        rows[i] = BulletLockRow::Read(info, locks[i].row);
        axes[i] = m_calculatedTransformA.getBasis().getColumn(locks[i].axis);
    }
    for (int w = 0; w < 3; ++w)
        BulletLockRow::Along(rows, axes, ways.getColumn(w)).Write(info, locks[w].row);
}

// The library's rows hold the pivot's speed, while the bodies turn its two points along arcs about
// their centres: held to their speeds alone, the points part by the bend of the arcs over the
// step, which the error reduction then closes, taking as much from the bodies' motion (the
// library's hinge loses up to a fifth of a pendulum's swing to it, and stands its pivot 0.015 off
// at 6 radians a second). Each row asks for the speed that undoes that bend, the points turned
// at the spins the bodies will end the step with, as their forces turn them about the pivot.
void StoppedSixDegreeConstraint::FollowPivotArcs(btConstraintInfo2* info, const std::vector<LibraryLock>& locks, btScalar dt)
{
    if (locks.size() != 3 || !(dt > 0.0f))
        return;
    const btRigidBody* bodies[2] = {&m_rbA, &m_rbB};
    const btVector3 points[2] = {m_calculatedTransformA.getOrigin(), m_calculatedTransformB.getOrigin()};
    btVector3 bends[2];
    bool bent = false;
    for (int b = 0; b < 2; ++b)
    {
        const btRigidBody& body = *bodies[b];
        bends[b].setZero();
        const btVector3 arm = points[b] - body.getCenterOfMassPosition();
        // A point at the body's centre follows no arc as the body turns.
        if (arm.length2() <= SIMD_EPSILON || !(body.getAngularVelocity().length() * dt < kPivotArcTurn))
            continue;
        btVector3 spin = body.getAngularVelocity();
        if (body.getInvMass() > 0.0f)
            spin += InverseInertia(body, true) * (body.getTotalTorque() - arm.cross(body.getTotalForce())) * dt;
        // The point's way over the step, turned whole, beyond the straight way its speed takes.
        const btVector3 turn = spin * dt;
        const btScalar angle = turn.length();
        if (!(angle < kPivotArcTurn))
            continue;
        bends[b] = angle > SIMD_EPSILON ? quatRotate(btQuaternion(turn / angle, angle), arm) - arm - turn.cross(arm) : btVector3(0, 0, 0);
        bent = bent || angle > SIMD_EPSILON;
    }
    if (!bent)
        return;
    for (const LibraryLock& lock : locks)
    {
        const int s = lock.row * info->rowskip;
        const btVector3 linear1(info->m_J1linearAxis[s], info->m_J1linearAxis[s + 1], info->m_J1linearAxis[s + 2]);
        const btVector3 linear2(info->m_J2linearAxis[s], info->m_J2linearAxis[s + 1], info->m_J2linearAxis[s + 2]);
        info->m_constraintError[s] -= (linear1.dot(bends[0]) + linear2.dot(bends[1])) / dt;
    }
}

void StoppedSixDegreeConstraint::FindLibraryLocks()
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
}

// How fast the second frame moves against the first along the axis.
inline btScalar StoppedSixDegreeConstraint::LinearSpeed(int axis) const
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
inline void StoppedSixDegreeConstraint::AddSwingAndTwistRows()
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

inline void StoppedSixDegreeConstraint::AddStopRows(int axis, btScalar position, btScalar speed, btScalar ahead, const btVector3& rate)
{
    const Stop& stop = m_Stops[axis];
    AddStopRow(axis, 1.0f, position - stop.low, speed, ahead, stop.lowBounce, rate);
    AddStopRow(axis, -1.0f, stop.high - position, -speed, -ahead, stop.highBounce, rate);
}

// Every stop the bodies could reach within the step takes part in it (a speculative row): the
// forces on a light axis can carry its body farther within the step than its speed at the start
// says, and a stop left out would let it pass. One the body nears within the step, at the speed it
// has or the one its forces give it by the step's end, with room for what the joint itself adds,
// is solved with more sweeps.
inline void StoppedSixDegreeConstraint::AddStopRow(int axis, float side, btScalar gap, btScalar speed, btScalar ahead, float bounce, const btVector3& rate)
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
inline void StoppedSixDegreeConstraint::HoldLockedAnglesMidway()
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
inline btMatrix3x3 StoppedSixDegreeConstraint::InverseInertia(const btRigidBody& body, bool aboutPivot) const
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
// locked rows, and the stops the bodies would pass, solved together (projected Gauss-Seidel
// sweeps, each row by its effective mass).
inline void StoppedSixDegreeConstraint::PredictSpins(btVector3& spinA, btVector3& spinB)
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
        // Each row's axis, effective mass and asked speed stay through the sweeps.
        std::vector<btVector3>& axes = m_PredictAxes;
        std::vector<btScalar>& masses = m_PredictMasses;
        std::vector<btScalar>& asked = m_PredictSpeeds;
        axes.resize(rows.size());
        masses.resize(rows.size());
        asked.resize(rows.size());
        for (size_t k = 0; k < rows.size(); ++k)
        {
            const Row& row = m_Rows[rows[k]];
            axes[k] = row.rate * row.side;
            masses[k] = axes[k].dot(inverse * axes[k]);
            asked[k] = RowSpeed(row);
        }
        const btVector3 freeRelative = freeA - freeB;
        for (int sweep = 0; sweep < kPredictSweeps; ++sweep)
        {
            for (size_t k = 0; k < rows.size(); ++k)
            {
                const Row& row = m_Rows[rows[k]];
                const btVector3& axis = axes[k];
                const btScalar mass = masses[k];
                if (!(mass > SIMD_EPSILON))
                    continue;
                const btScalar speed = axis.dot(freeRelative + inverse * impulse);
                btScalar next = impulses[k] + (asked[k] - speed) / mass;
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

// Held at no turn, or past the stop: back a share at a time (at the error reduction rate),
// whichever way it has gone, or off the stop at the bounce if that is more. Short of the stop:
// turned round at the bounce where it would pass the stop within the step, and otherwise free to
// close the gap, and no more.
inline btScalar StoppedSixDegreeConstraint::RowTarget(const Row& row, btScalar erp, btScalar fps, btScalar dt)
{
    if (row.locked)
        return -row.gap * erp * fps;
    if (row.gap < 0.0f)
        return std::max(-row.gap * erp * fps, row.bounce);
    if (row.bounce > 0.0f && row.gap < -row.speed * dt)
        return row.bounce;
    return -row.gap * fps;
}

// What an angular row asks as the step sets it.
inline btScalar StoppedSixDegreeConstraint::RowSpeed(const Row& row) const
{
    return RowTarget(row, m_Erp, m_Step > 0.0f ? 1.0f / m_Step : 0.0f, m_Step);
}

inline btMatrix3x3 StoppedSixDegreeConstraint::MidwayBasis(const btRigidBody& body, const btMatrix3x3& basis) const
{
    return MidwayBasis(body.getAngularVelocity(), basis);
}

inline btMatrix3x3 StoppedSixDegreeConstraint::MidwayBasis(const btVector3& spin, const btMatrix3x3& basis) const
{
    const btVector3 turn = spin * (0.5f * m_Step);
    const btScalar angle = turn.length();
    if (!(angle > SIMD_EPSILON))
        return basis;
    return btMatrix3x3(btQuaternion(turn / angle, angle)) * basis;
}

// What the forces and torques on the bodies add within the step to how fast the first turns
// against the second, and the second moves against the first along the axis.
inline btVector3 StoppedSixDegreeConstraint::TurnAhead() const
{
    return (m_rbA.getInvInertiaTensorWorld() * m_rbA.getTotalTorque() - m_rbB.getInvInertiaTensorWorld() * m_rbB.getTotalTorque())
        * m_Step;
}
// The fastest the first body can turn against the second within the step (radians a second).
inline btScalar StoppedSixDegreeConstraint::AngularReach() const
{
    auto lightest = [](const btRigidBody& body) {
        const btVector3& inverse = body.getInvInertiaDiagLocal();
        return std::max(inverse.x(), std::max(inverse.y(), inverse.z()));
    };
    return (m_rbA.getAngularVelocity() - m_rbB.getAngularVelocity()).length()
        + (m_rbA.getTotalTorque().length() * lightest(m_rbA) + m_rbB.getTotalTorque().length() * lightest(m_rbB)) * m_Step;
}
inline btScalar StoppedSixDegreeConstraint::LinearSpeedAhead(int axis) const
{
    const btVector3 change = m_rbB.getTotalForce() * m_rbB.getInvMass() - m_rbA.getTotalForce() * m_rbA.getInvMass();
    return change.dot(m_calculatedTransformA.getBasis().getColumn(axis)) * m_Step;
}

void SetMotion(StoppedSixDegreeConstraint& constraint, int axis, KitD6Motion motion, float low, float high, float lowBounce, float highBounce)
{
    if (motion == kKitD6MotionLocked)
        constraint.Lock(axis);
    else if (motion == kKitD6MotionLimited)
        constraint.SetStops(axis, low, high, lowBounce, highBounce);
    else
        constraint.Free(axis);
}
