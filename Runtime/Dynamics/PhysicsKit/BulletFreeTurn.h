#pragma once
// How a body turns in a step (BulletFreeTurn.cpp): the whole turn of a body free of torque, about
// its angular momentum, the gyroscopic term of a body that the library turns, and which bodies a
// step turns itself.
#include "Runtime/Dynamics/PhysicsKit/BulletFreeTurnParts.h"

#include <btBulletDynamicsCommon.h>

#include <vector>

// Whether a step turns the body free of torque (TurnFree), in flight or touching something. Only a
// body that can turn about every axis (no moment beyond the kit's, none held by its angular factor)
// tumbles; in flight, every such body but one whose three moments are equal (a ball, a cube, which
// the library's turn about its spin turns exactly, with no gyroscopic term); touching something,
// only a rod: two moments equal and the third, about its length, below a tenth of theirs (a pole,
// a stick, a thin capsule). A touch of friction rolls a rod about its length, fast for its small
// moment there; turned about the sum of its spins, as the library turns a body, a rod lying on the
// ground and spun about the vertical tipped an end into the ground each step and was thrown up a
// unit, and the library's gyroscopic term, taken in the body's frame where the step starts, tipped
// the spin as the rod rolled too. A stouter body touching something keeps the library's turn and
// the gyroscopic term, whose damping keeps a box spun upright on the ground standing as often as
// the library's does. (The library's own rods keep their spin about their length small only
// because it takes a capsule's or a rod's moment about its length from the box around it, five
// times too large.)
bool TurnsFreeOfTorque(const btRigidBody& body, bool inFlight);

// A body free of torque turns about its angular momentum, which stays where it is in the world,
// while the momentum turns within the body, the two keeping its energy and the momentum's length:
// exactly so for a body with two equal moments (a rod, a plank whose two large moments are equal, a
// cube), and for any other up to a small oscillation of its energy that the steps' size sets
// and never lets grow. Given the body's rotation at the step's start, the inverses of its
// principal moments, its spin in the world after the solve and the time it turns for, gives its
// rotation at the end and its spin in the world then.
void TurnFree(const btQuaternion& start, const btVector3& inverseMoments, const btVector3& spin, btScalar time, btQuaternion& rotation,
    btVector3& spinAfter);

// The change of spin the body's own turning makes within the step (the gyroscopic term), for a body
// the library turns: a free turn takes it whole, as it takes a rod's unless a joint holds the rod
// (freeRods false).
void TurnGyroscopically(btRigidBody& body, float dt, bool freeRods);

// The bodies a world's step turns itself, and their turns. Before the step's forces it notes what
// each body touches as the step starts; a body held by no joint and carried on no wheel that can
// turn about every axis is then turned free of torque (TurnFree) while it is in flight, having
// touched nothing for a fifth of a second at least or since it joined the world touching nothing,
// and a rod even while it touches something; the others keep the library's turn (a joint foresees
// its body's turn as the library makes it), but a body turning faster than the library turns one in
// a step is turned by its whole spin while it touches nothing.
class BulletTurns
{
public:
    // A joint that holds the body joins the world (change 1) or leaves it (-1), or a wheel that
    // carries it is made or goes: each body counts what holds it in its second user index. A body
    // carried on wheels touches the ground through them, though its shapes touch nothing.
    static void NoteHold(btRigidBody& body, int change);
    void NoteStepStart(btDiscreteDynamicsWorld& world, const btAlignedObjectArray<btRigidBody*>& bodies, float dt);
    // The gyroscopic term (TurnGyroscopically) of a body the step does not turn free: in flight, the
    // free turn takes it whole.
    void TurnGyroscopicallyUnlessFree(btRigidBody& body, float dt) const
    {
        if (m_Candidates.empty() || (StartMarks(body) & kInFlight) == 0)
            TurnGyroscopically(body, dt, !Held(body));
    }
    // Around the library's integration: the bodies the step turns itself, with their rotation and
    // spin at its start, then their turns.
    void BeforeIntegration(btDiscreteDynamicsWorld& world, const btAlignedObjectArray<btRigidBody*>& bodies, btScalar dt);
    void AfterIntegration(btScalar dt);

private:
    // Of the bodies that may be turned free: what each touched, and whether it was in flight, as the
    // step started, and what it touches as the step ends, by its place in the world.
    enum
    {
        kTouching = 1,
        kCandidate = 2,
        kInFlight = 4,
    };
    static bool Held(const btRigidBody& body) { return body.getUserIndex2() > 0; }
    static void MarkTouching(btDiscreteDynamicsWorld& world, std::vector<char>& marks);
    static void Mark(std::vector<char>& marks, const btCollisionObject& object, char mark);
    // Whether the object's box, grown by the distance at which contacts count, meets the box of
    // another it could touch.
    static bool MeetsAnother(btDiscreteDynamicsWorld& world, btCollisionObject& object);
    char StartMarks(const btCollisionObject& object) const;
    bool TurnsFree(const btRigidBody& body) const;

    std::vector<char> m_StartMarks, m_Marks;
    std::vector<btRigidBody*> m_Candidates;
    struct Turn
    {
        btRigidBody* body;
        btQuaternion start;
        btVector3 spin;
        bool free, fast, touching;
    };
    std::vector<Turn> m_Turns;
};
