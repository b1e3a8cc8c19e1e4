#pragma once
// The Bullet back end's world (KitDynamicsWorld.cpp): the library's world with the engine's own
// moving of the bodies by their velocities at the step's end, and the table of simulation islands
// that hands the solver their constraints; and the gyroscopic term of a body's spin, which the
// step takes before the solve.
#include <btBulletDynamicsCommon.h>

#include <utility>
#include <vector>

// The library's world, its constraints handed to the solver island by island through a table
// made in one pass. The library's own step looks for each island's first constraint, and counts
// them, by scanning the sorted constraints from the start: a cost that grows with the islands
// times the constraints, which a thousand chains of jointed links make the bulk of a step. The
// islands, their order, the constraints' order and the batches the solver is given are the
// library's own.
class KitDynamicsWorld : public btDiscreteDynamicsWorld
{
public:
    KitDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration)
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

    // Per island, where its constraints start in the sorted list and how many there are.
    std::vector<std::pair<int, int>> m_IslandRanges;
    // The bodies a step turns by their whole spin, and their turn and spin at its start.
    struct FastTurn
    {
        btRigidBody* body;
        btQuaternion start;
        btVector3 spin;
    };
    std::vector<FastTurn> m_FastTurns;
};

// The change of spin the body's own turning makes within the step (the gyroscopic term).
void TurnGyroscopically(btRigidBody& body, float dt);
