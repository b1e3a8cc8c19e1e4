#pragma once
// The Bullet back end's world (KitDynamicsWorld.cpp): the library's world with the engine's own
// moving of the bodies by their velocities at the step's end, and the table of simulation islands
// that hands the solver their constraints; and the gyroscopic term of a body's spin, which the
// step takes before the solve.
#include "Runtime/Dynamics/PhysicsKit/KitContactSolver.h"

#include <btBulletDynamicsCommon.h>

#include <utility>
#include <vector>

// The library's world, its constraints handed to the solver island by island through a table
// made in one pass. The library's own step looks for each island's first constraint, and counts
// them, by scanning the sorted constraints from the start: a cost that grows with the islands
// times the constraints, which a thousand chains of jointed links make the bulk of a step.
//
// An island's answer is its own, whatever else the world holds: the library gathers small islands
// into batches for the solver, and what the solver decides for a group (the direct solve, doubled
// sweeps for a deep contact, a joint's own count of sweeps) would be decided for the whole batch,
// so that boxes pushed about far away sent a welded pair back to the sweeps, where it sank and
// toppled. An island that may be solved exactly is solved on its own; the others share batches
// as the library's do, but only with islands that get the same sweeps, which solve alike together
// or apart. Within an island, contacts and constraints reach the solver in an order of their own,
// not in one the rest of the world shuffles.
class KitDynamicsWorld : public btDiscreteDynamicsWorld
{
public:
    KitDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, KitContactSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Solver(solver)
    {
    }

    void solveConstraints(btContactSolverInfo& info) override;
    // The library's own, without its limit on a moving body's box: it takes a body whose box,
    // swept over the step, spans a million units or more (one faster than 5e7 units a second in
    // a step of 0.02 s, or one that large) out of the simulation for good, without a word. The
    // broadphase the kit uses takes boxes of any finite size.
    void updateAabbs() override;
    void integrateTransforms(btScalar timeStep) override;
    void UpdateAabb(btCollisionObject& object);
    // A swept body's step leaves a contact ahead with the body its sweep met, which the library
    // keeps until the next step begins; a body that leaves the world takes its own with it, so
    // that nothing looks at it after it is gone.
    void removeRigidBody(btRigidBody* body) override;
    void removeCollisionObject(btCollisionObject* object) override;

private:
    void ForgetContactsAhead(const btCollisionObject& object);

    static int IslandOf(const btTypedConstraint* constraint)
    {
        const btCollisionObject& a = constraint->getRigidBodyA();
        return a.getIslandTag() >= 0 ? a.getIslandTag() : constraint->getRigidBodyB().getIslandTag();
    }

    struct ByIsland
    {
        bool operator()(const btTypedConstraint* a, const btTypedConstraint* b) const { return IslandOf(a) < IslandOf(b); }
    };

    class IslandSolver;

    KitContactSolver* m_Solver;

    // Per island, where its constraints start in the sorted list and how many there are, and
    // where the next one goes as they are placed.
    std::vector<std::pair<int, int>> m_IslandRanges;
    std::vector<int> m_IslandFill;
    // The bodies a step turns itself, and their turn and spin at its start: those turning faster
    // than the library turns a body in a step, by their whole spin unless they touch something;
    // and rods (SlenderRod), with the axis of their length and their moment about it over the
    // others'.
    struct Turn
    {
        btRigidBody* body;
        btQuaternion start;
        btVector3 spin;
        int axis;
        btScalar ratio;
        bool fast, touching;
    };
    std::vector<Turn> m_Turns;
};

// Whether the body is a rod that turns freely: two of its principal moments equal and the third,
// about its length, below a tenth of theirs (a pole, a stick, a thin capsule), and no joint holding
// it; the axis of its length in its own frame, and its moment about it over the others'. Free of
// torque such a body turns about its angular momentum while it spins about its length, and the
// step turns it so, its gyroscopic term and all: turned about the sum of its spins, as the library
// turns a body, a rod lying on the ground, spun about the vertical and rolling about its length
// from a touch of friction (which its small moment about its length lets turn it fast), tipped an
// end into the ground and was thrown up a unit; the library's gyroscopic term, taken in the body's
// frame where the step starts, tips the spin as the rod rolls too. The library's own rods keep
// their spin about their length small only because it takes a capsule's or a rod's moment about
// its length from the box around it, five times too large. A joint foresees its body's turn as
// the library makes it, and keeps it so.
bool SlenderRod(const btRigidBody& body, int& axis, btScalar& ratio);

// The change of spin the body's own turning makes within the step (the gyroscopic term), for a
// body that is no rod: a rod's is taken whole as the step turns it.
void TurnGyroscopically(btRigidBody& body, float dt);