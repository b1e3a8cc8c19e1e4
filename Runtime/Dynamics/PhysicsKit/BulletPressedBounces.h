#pragma once
// The bounce of a body that a led body presses into what it meets (BulletPressedBounces.cpp).
//
// The law the library keeps, and breaks here: a contact sends a body off at its bounce times the
// speed it came at. A ball that a piece drives into a board (the piece led by a kinematic handle
// its finger moves, through a joint) bounced off the board within the step, back into the piece;
// the joint drove the piece on, which drove the ball back in, and the two rode up over each other
// in a buzz of bounces, the ball reading speeds it did not have. So where a led body presses a body
// into the world or a kinematic body, the body leaves what it meets no faster than its presser
// gives way. A body whose presser is not led (one ball of a falling stack on another, or one that
// hangs on a spring or a joint that locks nothing) bounces as the library bounces it: its presser
// bounces too.
#include <btBulletDynamicsCommon.h>

#include <vector>

class BulletPresses
{
public:
    // The bodies a joint that locks some of their motion leads from a kinematic body, found once a
    // step among the world's constraints.
    void FindLedBodies(btTypedConstraint* const* constraints, int count);
    const std::vector<const btCollisionObject*>& LedBodies() const { return m_Led; }
    // The presses among the manifolds' touching points: a led body pushing a moving one. Nothing
    // where no body is led.
    void Gather(btPersistentManifold* const* manifolds, int count);
    bool Empty() const { return m_Presses.empty(); }
    // How fast the led bodies that press the body into what lies beyond `away` (a unit normal
    // pointing back out of it) move off along it; without any, no limit.
    btScalar GiveWay(const btRigidBody& body, const btVector3& away) const;
    // Whether a joint leads the object from a kinematic body.
    bool Led(const btCollisionObject* object) const;
    // Whether the led body presses the body along `push` into the world or a kinematic body: the
    // body touches one there, or meets one within the step.
    bool Pins(const btCollisionObject& presser, const btRigidBody& body, const btVector3& push) const;

private:
    struct Press
    {
        const btRigidBody* body;
        // The way the presser pushes the body, and its velocity where it touches it.
        btVector3 push, presserVelocity;
        bool operator<(const Press& other) const;
    };

    std::vector<const btCollisionObject*> m_Led;
    std::vector<Press> m_Presses;
    // Where the pressed bodies meet the world or a kinematic body: the normal points back out of
    // what they meet.
    struct Held
    {
        const btRigidBody* body;
        btVector3 away;
        bool operator<(const Held& other) const;
    };
    std::vector<Held> m_Held;
};
