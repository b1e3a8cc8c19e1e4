#pragma once
// When a slow body falls asleep (BulletSleep.cpp): the library's rule, that a body slower than its
// sleep speeds for the sleep time sleeps, kept to a body at rest where it would stay.
#include <btBulletDynamicsCommon.h>

class btGeneric6DofSpring2Constraint;

// A body's motion over the last steps, which tells whether it is at rest where it would stay. The
// library lets a body sleep once it has moved slower than its sleep speeds for a while, however it
// moves: a box let go on a slope it slides down slowly, a beam on a hinge a little off balance, a
// box tipping off an edge from where it nearly balanced, each starts from rest and is slow for
// longer than that, and slept where it started, for good; a pendulum let go a few degrees off
// hanging, or a beam swung up to the far side, is slow about its turning point for as long, and
// slept there, 68 degrees up. Such a body's motion changes steadily under a force nothing
// balances: it gathers speed, or swings through a turn. A body jittering in a pile moves one way
// one step and back the next.
class BulletSleep
{
public:
    // After each step: a body that the library's rule would now put to sleep, but whose motion (its
    // velocity and spin, each over its sleep speed) changes by a fiftieth of its sleep speeds or
    // more, and so (Rising or Steady), is woken again and counts its slow time afresh.
    void AfterStep(btRigidBody& body);

private:
    // Whether the motion rose at each of the last half's steps: a pile's jitter rises one step and
    // falls the next.
    bool Rising() const;
    // Whether the motion over the whole slow time follows a smooth curve (a parabola in each part,
    // which follows a swing through its turn and its fastest alike) far closer than it moves along
    // it, and does not die away along it: a pile's jitter, and the creep of a tower the sweeps hold
    // loosely, scatter about theirs; a ball rolling out under its drag comes to rest.
    bool Steady() const;
    // The steps of each half of the slow time looked at.
    static constexpr int kHalf = 10;

    // The motion after each of the last steps: velocity and spin, each over its sleep speed.
    btVector3 m_Speeds[2 * kHalf];
    btVector3 m_Spins[2 * kHalf];
    // How many steps the body has been slow, as the library counts them, and has waited to sleep.
    int m_SlowSteps = 0;
    int m_WaitingSteps = 0;
};

// Before each step: a joint whose motor turns or moves its bodies at half its speed or more keeps
// them awake, however slowly it drives them: a platform a motor turns below the sleep spin gathers
// no speed, and slept with its motor on. A motor held still, at a stop or under a load it cannot
// move, drives nothing and lets them sleep.
void KeepDrivenAwake(btGeneric6DofSpring2Constraint& joint);
