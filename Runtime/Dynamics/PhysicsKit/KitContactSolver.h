#pragma once
// The Bullet back end's contact solver (KitContactSolver.cpp): the library's sequential impulses
// (projected Gauss-Seidel sweeps over the rows of contacts and joints), with the kit's friction, a
// split-impulse pass for position correction that the joints take part in, and a direct solve of
// the groups the sweeps cannot hold.
#include "Runtime/Dynamics/PhysicsKit/BulletPressedBounces.h"

#include <BulletDynamics/MLCPSolvers/btDantzigSolver.h>
#include <btBulletDynamicsCommon.h>

#include <utility>
#include <vector>

// The kit's friction on the library's solver. The library gives every contact one coefficient
// and no memory of rest; the kit holds a contact at rest with the static coefficients until it
// slides and lets it slide with the dynamic ones against its slide alone, gives an anisotropic
// material a second pair along its direction, and rules the two directions' impulses as a box
// (the friction pyramid) or, for a body that asks for it, as a cone. Before the library sets the
// contacts up, each point gets its two friction directions; after, each direction's row gets its
// coefficient; after each of the solver's sweeps (its Gauss-Seidel iterations), a cone point's two
// impulses are brought back inside the cone.
class KitContactSolver : public btSequentialImpulseConstraintSolver
{
public:
    // Whether the group about to be solved is one island alone, held by its joints in a way the
    // direct solve may hold better (DirectlySolvable); a group of several islands is always swept,
    // so that no island's answer turns on what it was solved beside.
    void AllowDirectSolve(bool allow) { m_DirectAllowed = allow; }
    // Whether the constraints hold their bodies as the direct solve is for: by welds only, one of
    // them between two moving bodies, or by one joint between moving bodies ten times apart in
    // mass or more (beside any holding a body to the world).
    static bool DirectlySolvable(btTypedConstraint* const* constraints, int count);
    // The led bodies of the step, whose presses hold bounces (BulletPressedBounces.h).
    void UsePresses(BulletPresses* presses) { m_Presses = presses; }

protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
        int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
        btIDebugDraw* debugDrawer) override;
    // A group of bodies with a contact deeper than the library closes by speed (a light body
    // pressed into the ground by a heavy one, or dragged at a wall by a heavy one jointed to it)
    // is swept twice as often (twice the iterations): the library's sweeps share a push between
    // bodies of very different masses too slowly, and left the light one in what it touches.
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    // The library's pass of split impulses, which closes deep contacts' gaps by moving the bodies
    // (position correction), takes the joints' rows that close gaps that way too (BulletPushRows);
    // with them, every contact takes part, so that no joint's push moves a body into what it
    // touches: a contact may close no more than its distance and push no deeper.
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
        int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
        btIDebugDraw* debugDrawer) override;

private:
    struct PointFriction
    {
        btScalar coefficients[2];
        bool cone;
    };
    struct ConeRows
    {
        int rows[2];
    };

    // Holds each contact's bounce off the world or a kinematic body to what the led bodies that
    // press its body into it give way (BulletPressedBounces.h), for the solver's set-up, which reads
    // it; the bounces as they were go back after, since the points last from step to step.
    void HoldPressedBounces(btPersistentManifold** manifolds, int count);
    // And a led body's bounce off a body it presses into the world or a kinematic body, to none:
    // its leader holds it there, as a hand holds a mallet on a puck pinned at a board.
    void HoldPinningBounces(btPersistentManifold& manifold, const btRigidBody& body0, const btRigidBody& body1);
    std::vector<std::pair<btManifoldPoint*, btScalar>> m_HeldBounces;
    // After the sweeps, the contacts that hold a body a led body presses into the world or a
    // kinematic body are solved once more, after the presser's friction, which the library solves
    // after every contact and which left the body going into what it touches.
    void HoldPressedBodiesOut();
    BulletPresses* m_Presses = nullptr;
    // Puts a point on a capsule across the normal from its axis, and keeps it there for the steps
    // after.
    static void PlaceOnCapsuleAxes(btPersistentManifold& manifold, btManifoldPoint& point);
    // Chooses the point's friction directions and their coefficients; false when the point joins
    // no two actors' solid shapes, and keeps the library's own friction.
    static bool PreparePoint(const btPersistentManifold& manifold, btManifoldPoint& point, PointFriction& friction);
    // Sets the row's impulse and passes the change on to its two bodies.
    void SetRowImpulse(btSolverConstraint& row, btScalar impulse);
    void ProjectOntoCone(const ConeRows& cone);
    // Whether a contact row closes its gap by moving the bodies: one deeper than the library
    // closes by speed (a row with a split impulse).
    bool HasDeepContact() const;
    // Finds the joints' push rows among the rows the library set up and gives them their speeds.
    void PrepareJointPushes(const btContactSolverInfo& info);
    // Whether the group is an island the direct solve is allowed for, held as DirectlySolvable
    // says by the constraints that gave rows, and of a few dozen rows at most. The sweeps share a
    // push between bodies of very different masses too slowly: a heavy box welded onto a light one
    // sank through the weld and rocked on, a crate bent a welded table's legs, a 100 kg box hanging
    // from a 1 kg rod pinned to the world stood 0.7 below it. A weld makes its bodies one, which a direct solve holds
    // exactly. Among joints that let moving bodies turn, the direct solve is left to one: a light
    // link between two that a heavy pull stiffens turns back faster than a step can follow, and
    // solved exactly it whips (three 1 kg links holding a swinging 1000 kg box gained 150 kJ).
    bool NeedsDirectSolve() const;
    // The group's rows solved together by the library's direct solver of mixed complementarity
    // problems (Dantzig's), in place of the sweeps; false, leaving the rows as they were, where
    // it finds no answer.
    bool SolveDirectly();
    // One sweep's push along the row towards the push speed its right-hand side asks (a
    // Gauss-Seidel step of the split impulse, by the row's effective mass); returns the change in
    // impulse. A joint's row keeps the turn it gives its bodies apart.
    btScalar Push(btSolverConstraint& row, btScalar rhs, bool joint, btScalar low, btScalar high);

    // The points the kit sets the friction of, in the order the manifolds hold them.
    std::vector<std::pair<btManifoldPoint*, PointFriction>> m_Points;
    std::vector<ConeRows> m_Cones;
    // The joints' push rows among the library's rows of constraints, and each contact row's push
    // right-hand side for a step with such rows.
    struct JointPush
    {
        int index;
        btScalar low, high;
    };
    std::vector<JointPush> m_JointPushes;
    std::vector<btScalar> m_ContactPushes;
    // The turn the joints' push rows gave each of the solver's bodies.
    std::vector<btVector3> m_JointTurns;
    // Whether the group being solved has a deep contact, and whether it may be solved directly.
    bool m_Deep = false;
    bool m_DirectAllowed = false;
    // The direct solve's rows and system, kept to spare the step their memory.
    struct DirectEffect
    {
        btVector3 linear[2], angular[2];
    };
    std::vector<btSolverConstraint*> m_DirectRows;
    std::vector<DirectEffect> m_DirectEffects;
    btMatrixXf m_DirectMatrix;
    btVectorXf m_DirectRight, m_DirectImpulses, m_DirectLow, m_DirectHigh;
    btAlignedObjectArray<int> m_DirectDependencies;
    btDantzigSolver m_Direct;
};
