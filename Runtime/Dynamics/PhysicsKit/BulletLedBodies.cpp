// Bodies a kinematic body carries through welds, as a hand carries what it holds. A script that
// puts the leader somewhere new, or moves it, moves it there over the next step, at the velocity
// and spin that take it there, as the library moves a kinematic body; and what it welds moves with
// it over that step as one body with it (and a body a joint holds at its centre of mass moves with
// that point, there being nothing to swing it by), and the bodies those lead on in turn. The
// library's joint takes a leap as a blow: a welded piece that its finger's handle leaps with
// trails it and overshoots, and a ball joint's body flies at 8,368 units a second after a leap of
// 1,000. Any other joint to a kinematic body carries nothing: its rows answer the leader's velocity
// as they answer any body's, and what hangs from a moving leader swings. The carry is taken back
// at the next step unless the leader moves on, so that what it carries stops with it: all of it,
// or from a body a contact pushed against it, as far as the body still has it; the joints and
// contacts act on what differs from it, as they act on everything else.
#include "Runtime/Dynamics/PhysicsKit/BulletActor.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletLedBodyPull.h"
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>

namespace
{
// The change of pose from one to the other in the world: a move alone where the turn is the same.
btTransform MotionBetween(const btTransform& from, const btTransform& to)
{
    if (from.getBasis() == to.getBasis())
        return btTransform(btMatrix3x3::getIdentity(), to.getOrigin() - from.getOrigin());
    return to * from.inverse();
}

// The part of a carry a body moving at the velocity still has: all of it, unless a contact held
// it back; then as much of the carry as its velocity goes along it, none of it when it stands
// still or goes the other way.
btVector3 StillCarried(const BulletActor& actor, const btVector3& velocity, const btVector3& carried)
{
    const btScalar length2 = carried.length2();
    if (length2 <= 0.0f || !actor.m_CarryHeldBack)
        return carried;
    return carried * btMax(btScalar(0), btMin(btScalar(1), velocity.dot(carried) / length2));
}
}

void BulletScene::CarryLedBodies(float dt)
{
    std::vector<LedCarry>& carries = m_Carries;
    carries.clear();
    // Which of the bodies the last step carried a contact pushed against the way the carry took
    // them at the point it touched: what that contact stopped of the carry they no longer have.
    // A body that goes against its carry by its own motion, nothing pushing it (the links of a
    // chain still stretching under their weight as their hook lifts it), has the whole carry
    // beside that motion. Read from its velocity alone, such a body was given the carry anew each
    // step it went against it: a chain's stretch froze while its hook rose, and a chain of 50
    // links lifted at 1 unit a second stretched 0.30 from its hook once the hook stopped (raw
    // Bullet's 0.11).
    for (BulletActor* actor : m_Carried)
        actor->m_CarryHeldBack = false;
    for (int m = 0, manifolds = m_Carried.empty() ? 0 : m_Dispatcher.getNumManifolds(); m < manifolds; ++m)
    {
        const btPersistentManifold& manifold = *m_Dispatcher.getManifoldByIndexInternal(m);
        for (int side = 0; side < 2; ++side)
        {
            const btCollisionObject* object = side == 0 ? manifold.getBody0() : manifold.getBody1();
            const btCollisionObject* other = side == 0 ? manifold.getBody1() : manifold.getBody0();
            if (object->isStaticOrKinematicObject() || !other->hasContactResponse())
                continue;
            BulletActor* actor = static_cast<BulletActor*>(ActorOf(object));
            if (actor == nullptr || actor->m_CarryMark != m_CarryMark || actor->m_CarryHeldBack)
                continue;
            const btRigidBody& body = actor->GetRigidBody();
            for (int p = 0; p < manifold.getNumContacts() && !actor->m_CarryHeldBack; ++p)
            {
                const btManifoldPoint& point = manifold.getContactPoint(p);
                const btVector3& at = side == 0 ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
                const btVector3 carried = actor->m_CarriedVelocity + actor->m_CarriedSpin.cross(at - body.getCenterOfMassPosition());
                const btVector3 push = side == 0 ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
                actor->m_CarryHeldBack = push.dot(carried) < -kHeldBackCosine * carried.length();
            }
        }
    }
    ++m_CarryMark;
    // Every body the actor's welds carry when it moves by the motion, that nothing carries yet;
    // the world and kinematic bodies are nobody's, and a body on any other joint swings as its
    // joint's rows take the leader's velocity. A body a script put itself goes with its kinematic
    // leader from where it was put: by the leader's move from where it would hold the body there,
    // whether the script put the leader before the body or after, or moved it on.
    auto carryFrom = [&](BulletActor& actor, const btTransform& from, const btTransform& to) {
        // The actor's motion, worked out at the first body it carries by it: most led bodies
        // lead nothing on.
        btTransform motion;
        bool moved = false;
        for (BulletJoint* joint : actor.GetJoints())
        {
            btRigidBody* body = joint->Other(actor.GetRigidBody());
            if (body == nullptr || body->isStaticOrKinematicObject())
                continue;
            BulletActor& led = *static_cast<BulletActor*>(ActorOf(body));
            if (led.m_CarryMark == m_CarryMark || !joint->Carries(*body))
                continue;
            btTransform pose;
            if (led.PutSinceStep())
            {
                // Led by a body that moves by itself, it is where it was put.
                btTransform held;
                if (!actor.GetRigidBody().isKinematicObject() || !joint->HeldFrom(*body, held))
                {
                    joint->LedFrom(to);
                    continue;
                }
                joint->LedFrom(held);
                joint->Carry(*body, MotionBetween(held, to), pose);
            }
            else
            {
                if (!moved)
                    motion = MotionBetween(from, to);
                moved = true;
                joint->Carry(*body, motion, pose);
                joint->Led(BulletJoint::kCarries);
            }
            led.m_CarryMark = m_CarryMark;
            carries.push_back({&led, body->getWorldTransform(), pose});
        }
    };
    for (BulletActor* leader : m_Leaders)
    {
        // From where it stood at the last step to where it was put, or where it moves.
        const btRigidBody& body = leader->GetRigidBody();
        if (dt > 0.0f && !(body.getWorldTransform() == leader->LeadsFrom()))
            carryFrom(*leader, leader->LeadsFrom(), body.getWorldTransform());
    }
    m_Leaders.clear();
    for (size_t next = 0; next < carries.size(); ++next)
    {
        const LedCarry carry = carries[next];
        carryFrom(*carry.actor, carry.from, carry.to);
    }
    // Of the last step's carry, a body still has what nothing took from it: held back by what it
    // pressed, it kept none of it, and taking the carry back would send it backwards. A body no
    // joint holds any more was let go, and keeps the motion it had.
    for (BulletActor* actor : m_Carried)
    {
        if (actor->m_CarryMark == m_CarryMark)
            continue;
        btRigidBody& body = actor->GetRigidBody();
        if (!actor->GetJoints().empty())
        {
            body.setLinearVelocity(body.getLinearVelocity() - StillCarried(*actor, body.getLinearVelocity(), actor->m_CarriedVelocity));
            body.setAngularVelocity(body.getAngularVelocity() - StillCarried(*actor, body.getAngularVelocity(), actor->m_CarriedSpin));
        }
        actor->m_CarriedVelocity = actor->m_CarriedSpin = btVector3(0, 0, 0);
    }
    m_Carried.clear();
    for (const LedCarry& carry : carries)
    {
        BulletActor& actor = *carry.actor;
        btRigidBody& body = actor.GetRigidBody();
        btVector3 velocity = (carry.to.getOrigin() - carry.from.getOrigin()) / dt, spin(0, 0, 0);
        if (!(carry.from.getBasis() == carry.to.getBasis()))
            btTransformUtil::calculateVelocity(carry.from, carry.to, dt, velocity, spin);
        velocity *= body.getLinearFactor();
        spin *= body.getAngularFactor();
        body.setLinearVelocity(body.getLinearVelocity() + velocity - StillCarried(actor, body.getLinearVelocity(), actor.m_CarriedVelocity));
        body.setAngularVelocity(body.getAngularVelocity() + spin - StillCarried(actor, body.getAngularVelocity(), actor.m_CarriedSpin));
        body.activate();
        actor.m_CarriedVelocity = velocity;
        actor.m_CarriedSpin = spin;
        m_Carried.push_back(&actor);
    }
}
