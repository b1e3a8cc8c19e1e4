// Bodies a kinematic body leads through joints, as a hand leads what it holds: a script that puts
// the leader somewhere new moves it there over the next step, and what it leads is carried along
// with it, as one body with it for that step, at the speed of the move. Through the joint alone,
// a body anchored off its centre would be swung round its anchor by the jump and go on flailing,
// faster the farther the leader went: a jump is no push that a body could answer to. The carry is
// taken back at the next step unless the leader moves on, so that what it leads stops with it;
// the joint still holds the body to the leader against everything else, as its own rows do, but a
// body something holds back gives way to it, as a hand gives way (GiveWayToWhatHoldsBack).
#include "Runtime/Dynamics/PhysicsKit/BulletActor.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJointStops.h"
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>

namespace
{
// The part of a carry a body moving at the velocity still has: as much of the carry as its
// velocity goes along it, none of it when it stands still or goes the other way.
btVector3 StillCarried(const btVector3& velocity, const btVector3& carried)
{
    const btScalar length2 = carried.length2();
    if (length2 <= 0.0f)
        return carried;
    return carried * btMax(btScalar(0), btMin(btScalar(1), velocity.dot(carried) / length2));
}
}

void BulletScene::CarryLedBodies(float dt)
{
    if (dt <= 0.0f)
        return;
    std::vector<LedCarry>& carries = m_Carries;
    carries.clear();
    for (BulletJoint* joint : m_BulletJoints)
    {
        btRigidBody* leader = nullptr;
        btRigidBody* led = nullptr;
        if (!joint->LeaderAndLed(leader, led))
            continue;
        BulletActor* ledActor = static_cast<BulletActor*>(ActorOf(led));
        BulletActor* leaderActor = static_cast<BulletActor*>(ActorOf(leader));
        if (ledActor == nullptr || leaderActor == nullptr)
            continue;
        // A leader standing still leaves what it leads alone, but for taking back its last carry.
        const bool moved = leaderActor->PutSinceStep();
        if (!moved && ledActor->m_CarriedVelocity.isZero() && ledActor->m_CarriedSpin.isZero())
            continue;
        auto known = std::find_if(carries.begin(), carries.end(), [ledActor](const LedCarry& c) { return c.actor == ledActor; });
        if (known == carries.end())
            known = carries.insert(carries.end(), {ledActor, btVector3(0, 0, 0), btVector3(0, 0, 0)});
        // A body two leaders hold goes with the first that moved.
        if (!moved || !known->velocity.isZero() || !known->spin.isZero())
            continue;
        // Put somewhere new itself, as a script puts both a hand and what it holds, the body is
        // there already: the leader's move is no motion it makes, and its joints take it as a
        // jump, from where it was put.
        if (ledActor->PutSinceStep())
        {
            leader->setInterpolationWorldTransform(leader->getWorldTransform());
            continue;
        }
        // Held back from where the joint holds it (a piece pressing the ball into a board), the
        // body is no part of the hand: the joint pulls it on, no harder than a hand can, with the
        // contacts that hold it back (BulletJointStops.cpp).
        if (joint->LedGap() > kLedGiveWayGap)
            continue;
        // The leader's move over the step, as the library reckons its velocity: from where it stood
        // at the last step to where it was put.
        const btTransform& to = leader->getWorldTransform();
        const btTransform& was = leader->getInterpolationWorldTransform();
        if (to.getBasis() == was.getBasis())
            known->velocity = (to.getOrigin() - was.getOrigin()) / dt;
        else
        {
            const btTransform& from = led->getWorldTransform();
            btTransformUtil::calculateVelocity(from, to * was.inverse() * from, dt, known->velocity, known->spin);
        }
        known->velocity *= led->getLinearFactor();
        known->spin *= led->getAngularFactor();
    }
    // What the last step carried goes, but from a body no leader holds any more: let go, it keeps
    // the motion it had.
    for (BulletActor* actor : m_Carried)
    {
        if (std::none_of(carries.begin(), carries.end(), [actor](const LedCarry& c) { return c.actor == actor; }))
            actor->m_CarriedVelocity = actor->m_CarriedSpin = btVector3(0, 0, 0);
    }
    m_Carried.clear();
    for (const LedCarry& carry : carries)
    {
        BulletActor& actor = *carry.actor;
        btRigidBody& body = actor.GetRigidBody();
        // Of the last step's carry, the body still has what nothing took from it: held back by what
        // it pressed, it kept none of it, and taking the carry back would send it backwards.
        const btVector3 velocity = carry.velocity - StillCarried(body.getLinearVelocity(), actor.m_CarriedVelocity);
        const btVector3 spin = carry.spin - StillCarried(body.getAngularVelocity(), actor.m_CarriedSpin);
        if (!velocity.isZero() || !spin.isZero())
        {
            body.setLinearVelocity(body.getLinearVelocity() + velocity);
            body.setAngularVelocity(body.getAngularVelocity() + spin);
            body.activate();
        }
        actor.m_CarriedVelocity = carry.velocity;
        actor.m_CarriedSpin = carry.spin;
        if (!carry.velocity.isZero() || !carry.spin.isZero())
            m_Carried.push_back(&actor);
    }
}

// A hand that moves cannot drive what it holds through what holds it back (a piece pressing the
// ball into a board): the library's locked axes would ask the body to keep with its leader at any
// cost, fighting the contacts that hold it, which then fling the ball it presses or let the piece
// into it. While the leader moves, and while the body stands off its place after, the joint pulls
// the led body along the way the leader went with no more than the push that would bring the body
// alone to the speed that closes its share of the gap, and no faster than the leader moves; the
// carry gives it the leader's speed, which a contact may take from it within the step. Across that
// way the joint holds the body as firmly as ever, so that what holds the body back cannot push it
// off its line either (a piece pressing the ball would rise over it); and a leader standing still
// holds the body in its place firmly, and walks it back there once something knocked it off. The
// three locked axes' rows are the same rows taken along other axes.
void StoppedSixDegreeConstraint::GiveWayToWhatHoldsBack(btConstraintInfo2* info)
{
    const btScalar speed = m_LeaderVelocity.length();
    const btVector3 apart = m_calculatedTransformB.getOrigin() - m_calculatedTransformA.getOrigin();
    const btScalar gap = apart.length();
    const std::vector<LibraryLock>& locks = LibraryLocks();
    const bool held = gap > kLedGiveWayGap, moving = speed > 0.0f;
    if (!held)
        m_LeaderTopSpeed = 0.0f;
    if (moving && speed >= m_LeaderTopSpeed)
        m_LeaderWay = m_LeaderVelocity / speed;
    // Knocked off its place while its leader has not moved since, the body goes back the way
    // the knock took it.
    else if (held && m_LeaderTopSpeed <= 0.0f)
        m_LeaderWay = apart / gap;
    m_LeaderTopSpeed = btMax(m_LeaderTopSpeed, speed);
    // A leader standing still holds what it leads firmly in its place (a piece held still stops
    // the ball like a wall), and walks it back there once something has knocked it off.
    if ((!held && !moving) || locks.size() != 3)
        return;
    btVector3 ways[3];
    ways[0] = m_LeaderWay;
    btPlaneSpace1(ways[0], ways[1], ways[2]);
    struct LockRow
    {
        btVector3 linear1, angular1, linear2, angular2;
        btScalar error;
    };
    LockRow rows[3];
    btVector3 axes[3];
    for (int i = 0; i < 3; ++i)
    {
        const int s = locks[i].row * info->rowskip;
        LockRow& row = rows[i];
        for (int k = 0; k < 3; ++k)
        {
            row.linear1[k] = info->m_J1linearAxis[s + k];
            row.angular1[k] = info->m_J1angularAxis[s + k];
            row.linear2[k] = info->m_J2linearAxis[s + k];
            row.angular2[k] = info->m_J2angularAxis[s + k];
        }
        row.error = info->m_constraintError[s];
        axes[i] = m_calculatedTransformA.getBasis().getColumn(locks[i].axis);
    }
    for (int w = 0; w < 3; ++w)
    {
        LockRow along = {btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0), 0.0f};
        for (int i = 0; i < 3; ++i)
        {
            const btScalar share = ways[w].dot(axes[i]);
            along.linear1 += rows[i].linear1 * share;
            along.angular1 += rows[i].angular1 * share;
            along.linear2 += rows[i].linear2 * share;
            along.angular2 += rows[i].angular2 * share;
            along.error += rows[i].error * share;
        }
        const int s = locks[w].row * info->rowskip;
        for (int k = 0; k < 3; ++k)
        {
            info->m_J1linearAxis[s + k] = along.linear1[k];
            info->m_J1angularAxis[s + k] = along.angular1[k];
            info->m_J2linearAxis[s + k] = along.linear2[k];
            info->m_J2angularAxis[s + k] = along.angular2[k];
        }
        info->m_constraintError[s] = along.error;
        if (w != 0)
            continue;
        // No faster than the leader moves, or, standing still, than it last moved or a walk.
        const btScalar cap = moving ? speed : btMax(btScalar(kLedCatchUpSpeed), m_LeaderTopSpeed);
        const btScalar target = btMax(-cap, btMin(cap, along.error));
        const btScalar now = along.linear1.dot(m_rbA.getLinearVelocity()) + along.angular1.dot(m_rbA.getAngularVelocity())
            + along.linear2.dot(m_rbB.getLinearVelocity()) + along.angular2.dot(m_rbB.getAngularVelocity());
        const bool ledIsA = m_rbB.isKinematicObject();
        const btRigidBody& led = ledIsA ? m_rbA : m_rbB;
        const btVector3& linear = ledIsA ? along.linear1 : along.linear2;
        const btVector3& angular = ledIsA ? along.angular1 : along.angular2;
        // How much the row's speed changes for a unit of push on the led body alone.
        const btScalar give = (linear * led.getLinearFactor()).dot(linear) * led.getInvMass()
            + angular.dot(led.getInvInertiaTensorWorld() * (angular * led.getAngularFactor()));
        const btScalar push = give > 0.0f ? (target - now) / give : 0.0f;
        info->m_constraintError[s] = target;
        info->m_lowerLimit[s] = btMin(btScalar(0), push);
        info->m_upperLimit[s] = btMax(btScalar(0), push);
        // A leader standing still pulls the held-back body on no harder than a walk's worth a
        // step, though it stops it as a hand stops: a finger that stopped past the board no longer
        // hammers the ball its piece pins, and a piece let go walks back to it, gathering speed.
        if (!moving && give > 0.0f)
            info->m_upperLimit[s] = btMin(info->m_upperLimit[s], btScalar(kLedCatchUpSpeed) / give);
    }
}
