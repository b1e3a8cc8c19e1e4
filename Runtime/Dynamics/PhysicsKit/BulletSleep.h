#pragma once
// When a slow body falls asleep (BulletSleep.cpp): the library's rule, that a body slower than its
// sleep speeds for the sleep time sleeps, put off for a body that is gathering speed.
#include <btBulletDynamicsCommon.h>

class btGeneric6DofSpring2Constraint;

// A body's motion over the last steps, which tells whether it is gathering speed. The library lets a
// body sleep once it has moved slower than its sleep speeds for a while, however it moves: a box
// let go on a slope it slides down slowly, a beam on a hinge a little off balance, a box tipping
// off an edge from where it nearly balanced, each starts from rest and is slow for longer than that,
// and slept where it started, for good. Such a body gathers speed step after step under a force
// nothing balances; a body coming to rest does not, nor does one jittering in a pile, whose motion
// rises one step and falls the next.
class BulletSleep
{
public:
    // After each step: a body that the library's rule would now put to sleep, but whose motion (its
    // speed and spin, each over its sleep speed) rose at each of the last ten steps, and by a
    // fiftieth of its sleep speeds in all, is woken again and counts its slow time afresh.
    void AfterStep(btRigidBody& body);

private:
    // The steps whose rises are looked at.
    static constexpr int kSteps = 10;

    // The motion after each of the last steps, squared.
    btScalar m_Motion[kSteps + 1];
    // How many steps the body has been slow, as the library counts them, and has waited to sleep.
    int m_SlowSteps = 0;
    int m_WaitingSteps = 0;
};

// Before each step: a joint whose motor turns or moves its bodies at half its speed or more keeps
// them awake, however slowly it drives them: a platform a motor turns below the sleep spin gathers
// no speed, and slept with its motor on. A motor held still, at a stop or under a load it cannot
// move, drives nothing and lets them sleep.
void KeepDrivenAwake(btGeneric6DofSpring2Constraint& joint);
