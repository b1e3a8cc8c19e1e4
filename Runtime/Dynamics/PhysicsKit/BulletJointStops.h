#pragma once
// The stops of the Bullet back end's six-degree joints: the library's six-degree spring constraint
// with rows of the engine's own that hold locked angles and stop limited axes (speculative rows
// that let a body close the gap to a stop exactly and bounce off it), the forecast of the spins
// that keeps a locked angle held midway through the step, and the rows that close gaps by split
// impulses after a body was put somewhere new. BulletJointStops.cpp holds the rows.
#include "Runtime/Dynamics/PhysicsKit/BulletLedBodies.h"
#include "Runtime/Dynamics/PhysicsKit/BulletLedBodyPull.h"
#include "Runtime/Dynamics/PhysicsKit/BulletLockRows.h"
#include "Runtime/Dynamics/PhysicsKit/BulletPushRows.h"
#include "Runtime/Dynamics/PhysicsKit/BulletTurnMeasures.h"
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

// The library's six-degree spring constraint, whose own limits hold all the time: short of a
// stop they let the body close only a share of the gap in a step, so it brakes long before it
// gets there, and it bounces by no measure of the stop's bounciness. A limited axis here is free
// to the library and held by rows of the engine's own: one for each stop the body could reach
// within the step (a speculative row), which lets the body close the gap within the step exactly,
// and turns it round at the stop's bounciness times its speed when it would pass the stop within
// the step; past the stop it is pushed back a share at a time (Baumgarte stabilisation, at the
// error reduction rate). Each stop keeps its own bounciness. For a few steps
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

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;

    const std::vector<BulletPushRow>& PushRows() const override { return m_PushRows; }
    bool Welds() const override
    {
        return std::all_of(std::begin(m_Stops), std::end(m_Stops), [](const Stop& stop) { return stop.kind == kLocked; });
    }
    bool LocksAny() const override
    {
        return std::any_of(std::begin(m_Stops), std::end(m_Stops), [](const Stop& stop) { return stop.kind == kLocked; });
    }
    void PutElsewhere() { m_PushSteps = kPushSteps; }
    // Whether the axis (0 to 2 along the first frame's axes, 3 to 5 turning about the frames'
    // axes) is locked.
    bool Locks(int axis) const { return m_Stops[axis].kind == kLocked; }
    // The motion of the bodies the step's rows take as none.
    LedMotion m_LedMotion;
    void SeeContacts(btPersistentManifold* const* manifolds, int count, float bounceSpeed) override
    {
        m_Pull.SeeContacts(manifolds, count, bounceSpeed);
    }

    // The length of the step the stops look ahead over, the solver's sweeps of the scene, and the
    // share of a gap it closes a step (its error reduction, erp).
    void SetStep(float dt, int iterations, float erp)
    {
        m_Step = dt;
        m_Iterations = iterations;
        m_Erp = erp;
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
    // The passes and sweeps over the angular rows that foresee the spins the step ends with.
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
    // As the step's getInfo1 found them, for its getInfo2 and what that calls.
    const std::vector<LibraryLock>& LibraryLocks() const { return m_Locks; }
    void FindLibraryLocks();
    // Whether the library's angular axes give no rows (free, without motor or spring), the kit's
    // own rows holding the angles; then the library's count of rows, and what its rows read, are
    // its linear axes' alone (LibraryLinearInfo1).
    bool LibraryTurnsFree() const;
    void LibraryLinearInfo1(btConstraintInfo1* info);
    // A body a kinematic one leads is pulled no harder than what holds it back lets it be
    // (BulletLedBodyPull.h); the joint as the pull reads it this step.
    LedBodyPull m_Pull;
    LedBodyPull::Joint PullJoint(const std::vector<LibraryLock>& locks) const;
    // The library's rows of a held pivot, solved each on its own, and the speeds that keep the
    // pivot's two points together as the bodies turn them along arcs.
    void TurnPivotRows(btConstraintInfo2* info, const std::vector<LibraryLock>& locks);
    void FollowPivotArcs(btConstraintInfo2* info, const std::vector<LibraryLock>& locks, btScalar dt);

    // Whether the joint holds its anchors together: every linear axis locked.
    bool PivotHeld() const { return m_Stops[0].kind == kLocked && m_Stops[1].kind == kLocked && m_Stops[2].kind == kLocked; }

    // The rows' helpers: defined inline with the rows (BulletJointStops.cpp), their one user, so
    // that setting the rows up, and the forecast's sweeps, make no calls for them.
    inline btScalar LinearSpeed(int axis) const;
    inline void AddSwingAndTwistRows();
    inline void AddStopRows(int axis, btScalar position, btScalar speed, btScalar ahead, const btVector3& rate);
    inline void AddStopRow(int axis, float side, btScalar gap, btScalar speed, btScalar ahead, float bounce, const btVector3& rate);
    inline void HoldLockedAnglesMidway();
    inline btMatrix3x3 InverseInertia(const btRigidBody& body, bool aboutPivot) const;
    inline void PredictSpins(btVector3& spinA, btVector3& spinB);
    // The speed away from its stop (or, locked, along its angle's growth) the row asks for, at the
    // solver's share of a gap, its frame rate and step: the one rule of the rows, which the step's
    // rows and the forecast of its spins both take.
    static inline btScalar RowTarget(const Row& row, btScalar erp, btScalar fps, btScalar dt);
    inline btScalar RowSpeed(const Row& row) const;
    // The frame's axes on the body half way through the step, turned at the speed it has.
    inline btMatrix3x3 MidwayBasis(const btRigidBody& body, const btMatrix3x3& basis) const;
    inline btMatrix3x3 MidwayBasis(const btVector3& spin, const btMatrix3x3& basis) const;
    inline btVector3 TurnAhead() const;
    inline btScalar AngularReach() const;
    inline btScalar LinearSpeedAhead(int axis) const;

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
    std::vector<btVector3> m_PredictAxes;
    std::vector<btScalar> m_PredictMasses;
    std::vector<btScalar> m_PredictSpeeds;
    // Whether a stop is hit this step, the body's speed taking it well past the stop.
    bool m_Impact = false;
    // What the bodies' torques add within the step to how fast the first turns against the second.
    btVector3 m_TurnAhead = btVector3(0, 0, 0);
    btScalar m_AngularReach = 0.0f;
    int m_BaseRows = 0;
    btScalar m_Step = 0.02f;
    int m_Iterations = 6;
    float m_Erp = 0.2f;
};

// The motion of one axis: locked, between its stops, or free.
void SetMotion(StoppedSixDegreeConstraint& constraint, int axis, KitD6Motion motion, float low, float high, float lowBounce, float highBounce);
