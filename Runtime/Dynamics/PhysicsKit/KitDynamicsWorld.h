#pragma once
// The Bullet back end's world (KitDynamicsWorld.cpp): the library's world with the engine's own
// sweeps of fast bodies, its own moving of the bodies by their velocities at the step's end, which
// turns some of them itself (BulletTurns), and the table of simulation islands that hands the
// solver their constraints.
#include "Runtime/Dynamics/PhysicsKit/BulletFreeTurn.h"
#include "Runtime/Dynamics/PhysicsKit/BulletIslandTable.h"
#include "Runtime/Dynamics/PhysicsKit/BulletPressedBounces.h"

#include <btBulletDynamicsCommon.h>

#include <utility>
#include <vector>

class KitContactSolver;
class KitShape;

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
    KitDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, KitContactSolver* solver, btCollisionConfiguration* configuration);

    void solveConstraints(btContactSolverInfo& info) override;
    // The step's sweeps of fast bodies, once its own contacts are found (SweepAhead), in place of
    // the library's, whose contacts ahead of the last step go before this one's are made.
    void createPredictiveContacts(btScalar timeStep) override;
    void calculateSimulationIslands() override;
    // The library's own, without its limit on a moving body's box: it takes a body whose box,
    // swept over the step, spans a million units or more (one faster than 5e7 units a second in
    // a step of 0.02 s, or one that large) out of the simulation for good, without a word. The
    // broadphase the kit uses takes boxes of any finite size.
    void updateAabbs() override;
    void integrateTransforms(btScalar timeStep) override;
    // Before the step's forces (BulletTurns): what the bodies touch and which a joint holds as the
    // step starts, and the gyroscopic term of each the step does not turn free of torque.
    void NoteStepStart(float dt) { m_Turns.NoteStepStart(*this, m_nonStaticRigidBodies, dt); }
    void TurnGyroscopicallyUnlessFree(btRigidBody& body, float dt) const { m_Turns.TurnGyroscopicallyUnlessFree(body, dt); }
    void UpdateAabb(btCollisionObject& object);
    // A swept body's step leaves a contact ahead with the body its sweep met, which the library
    // keeps until the next step begins; a body that leaves the world takes its own with it, so
    // that nothing looks at it after it is gone.
    void removeRigidBody(btRigidBody* body) override;
    void removeCollisionObject(btCollisionObject* object) override;
    // Each body knows how many joints hold it (BulletTurns::NoteHold).
    void addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies = false) override
    {
        btDiscreteDynamicsWorld::addConstraint(constraint, disableCollisionsBetweenLinkedBodies);
        BulletTurns::NoteHold(constraint->getRigidBodyA(), 1);
        BulletTurns::NoteHold(constraint->getRigidBodyB(), 1);
    }
    void removeConstraint(btTypedConstraint* constraint) override
    {
        BulletTurns::NoteHold(constraint->getRigidBodyA(), -1);
        BulletTurns::NoteHold(constraint->getRigidBodyB(), -1);
        btDiscreteDynamicsWorld::removeConstraint(constraint);
    }

private:
    void ForgetContactsAhead(const btCollisionObject& object);

    // A fast body is swept by the kit, not by the library: a body with a swept-sphere radius (one
    // sphere, box or capsule, however it lies in the body, the radius of the largest ball inside
    // it) whose step carries it
    // farther than a fifth of that radius, against the world and kinematic bodies, or farther
    // than the radius, against moving bodies too. Its own shape is swept, unturned, over the
    // step's motion, against what it may touch and is not held from already, and it stops at the
    // first thing it meets; where two are met at once, the world's before a moving body, and of
    // either the one that joined the world first, so that its answer is its own and not the order
    // in which the broadphase's tree of the whole world lists them.
    //
    // Before the solve, the step's unconstrained motion is swept: where it meets something, a
    // contact ahead (the library's predictive contact) lets the body close the gap and no more,
    // so that it ends the step against what it met, pushing it if it moves. The library gives such
    // a contact no bounce, and the body, arrived slowly, left it with a share of its bounce that
    // turned on where in the step it arrived; so the kit gives it none in the solve either, but
    // after the step sends the body off at the bounce of its materials times the speed it came at,
    // as the step's own contacts send off a body that they catch, from where it met a still
    // surface (the step's own contact, which takes the body first within touching distance, has
    // carried it off by then).
    //
    // After the solve, the motion the step gives the body is swept again, and the body stops
    // where it meets something the solve did not hold it from (its speed kept, so that the next
    // step's contact bounces it at the speed it came at): one struck by a fast one, or a piece
    // that its handle leads, stops at what it would have passed through.
    struct SweepHit
    {
        btCollisionObject* object;
        btScalar fraction;
        btVector3 normal;
        int part, index;
    };
    // A struck body is swept over a motion too small to sweep otherwise, against moving bodies.
    bool Sweep(btRigidBody& body, const btTransform& from, const btVector3& to, bool fromSolve, SweepHit& hit, bool struck = false);
    // Whether a contact ahead met the body, neither of the two led by a kinematic body.
    bool Struck(const btRigidBody& body) const;
    void SweepAhead(btScalar timeStep);
    void SweepSolvedMotion(btScalar timeStep);
    void StopSweptBodies();
    // A body the sweep stopped where a led body now stands touching it keeps no more speed into
    // the still surfaces it touches there, that the led body presses it into, than the next step
    // moves it by: none beyond closing the gap, or from one it touches, its bounce held to what the
    // presser gives way, as the next step's contact would send it off.
    void HoldPressedStops(btScalar timeStep);
    // The moving bodies a swept body's contact ahead struck at the step's end.
    std::vector<btRigidBody*> m_Struck;
    std::vector<std::pair<btVector3, btVector3>> m_StopPresses;
    // The still surfaces the body touches where it stands, or stands within a fifth of its ball
    // of: the normal pointing back out of each, the gap, and the two materials' bounce.
    struct Surface
    {
        btVector3 away;
        btScalar gap, bounce;
    };
    void StillSurfacesTouching(btRigidBody& body);
    std::vector<Surface> m_Surfaces;
    // Whether the body touches a still surface that a push along `push` drives it into.
    bool Pinned(btRigidBody& body, const btVector3& push);
    // A led body the solve moved (its joint closing a gap by moving it, in the pass of split
    // impulses) is swept over that move from where it stood, and stops where it meets something:
    // the pass sweeps nothing, and a piece let go by the ball it pressed, closing the gap to its
    // handle, was moved a quarter of a unit into the board beside it.
    void NoteLedStarts();
    void StopLedMoves();
    void BounceOffContactsAhead();
    // The moving bodies that press the body into what it met along the normal (pointing back out
    // of it), directly or through one another, and that the solve left slower than the speed along
    // it: what rests on it as a column falls onto the ground.
    void GatherLoad(btRigidBody& body, const btVector3& normal, btScalar speed);
    // Moves the body's centre along the normal by so much.
    static void MoveAlong(btRigidBody& body, const btVector3& normal, btScalar by);
    // Whether the step's contacts with anything but the pusher face the normal (from the body to
    // the pusher), holding the body from going on along the push.
    bool HeldAgainst(const btCollisionObject& body, const btCollisionObject& pusher, const btVector3& normal);
    // Whether the step's contacts touch the body to nothing but what it met.
    bool TouchesOnly(const btCollisionObject& body, const btCollisionObject& met);
    // Whether the other is a ball that touches the ball under it, within the reach, along the
    // normal.
    static bool BallsTouch(const btRigidBody& under, const btRigidBody& other, const btVector3& normal, btScalar reach);
    // Whether the step's own contacts hold the body from the other: they touch, and the motion
    // goes into none of their points by more than the graze.
    bool HeldBy(btCollisionObject& body, btCollisionObject& other, const btVector3& motion, btScalar graze);
    const btManifoldArray& ContactsBetween(btCollisionObject& body, btCollisionObject& other);
    // Whether the step's own contacts between the two pushed the body from the other in the
    // solve, along the normal (pointing from the other to the body).
    bool PushedBy(btCollisionObject& body, btCollisionObject& other, const btVector3& normal);

    // A contact ahead and the speed along its normal at which the body leaves it if the step
    // brings the body against it: the bounce of the two materials times the speed it came at.
    struct ContactAhead
    {
        btPersistentManifold* manifold;
        // The two materials' bounce, and the speed it gives.
        btScalar restitution, bounce;
    };
    std::vector<ContactAhead> m_ContactsAhead;
    std::vector<btRigidBody*> m_Load;
    // Where each moving body's centre began the step, and the velocity its forces give it there,
    // kept in steps where something may bounce off a contact ahead.
    struct StepStart
    {
        const btRigidBody* body;
        btVector3 origin, velocity;
    };
    std::vector<StepStart> m_StepStarts;
    const StepStart* StepStartOf(const btRigidBody& body) const;
    // The swept bodies that the solved motion takes into something: where they began the step,
    // and the share of the step's motion that brings them against it.
    struct SweptStop
    {
        btRigidBody* body;
        btVector3 start;
        btScalar fraction;
    };
    std::vector<SweptStop> m_SweptStops;
    // The swept bodies the solve drives into a moving body their contact ahead met, or into one the
    // sweep stops that they touch (a ball a piece presses into a board): where each began the
    // step, and the body it presses. Each stops at that body where the step leaves it, not where
    // the solve would have had it go.
    struct Pusher
    {
        btRigidBody* body;
        const btRigidBody* pushed;
        btTransform start;
    };
    std::vector<Pusher> m_Pushers;
    void FindPushers();
    std::vector<std::pair<btRigidBody*, btVector3>> m_LedStarts;
    std::vector<btCollisionObject*> m_SweepCandidates;
    // The bodies that may be swept, each with what the broadphase pairs it with.
    using SweptPair = std::pair<btCollisionObject*, btCollisionObject*>;
    std::vector<SweptPair> m_SweptPairs;
    btManifoldArray m_SweepManifolds;

    class IslandSolver;

    KitContactSolver* m_Solver;
    // The step's led bodies and what they press.
    BulletPresses m_Presses;

    // Where each island's constraints lie in the sorted list.
    BulletIslandTable m_Islands;
    // The bodies the step turns itself.
    BulletTurns m_Turns;
};

// The bounce the two shapes' materials give a contact between them.
float CombinedBounce(const KitShape& a, const KitShape& b);
