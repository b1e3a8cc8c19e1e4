// The pull of a joint from a kinematic body to the body it leads (the law and its condition open
// BulletLedBodyPull.h). Where a contact pushes the led body against the way the joint takes it,
// the joint pulls along that way with no more than the push that brings the body and its load to
// the speed the joint asks within the step: no faster than its leader moves while it moves, and,
// against what the world holds, no faster than that and not at all while its leader stands still,
// where it stops a body that goes on towards its leader. Its load is what rests its weight on it,
// and what it pushes along without striking it (meeting it slower than contacts bounce, or pushing
// it on from the step before without a bounce, nothing the world holds behind it), in turn: a hook
// lifts and holds what lies on its plate as raw Bullet's joint does, a piece pushes the ball it
// touches at its finger's speed, and what it strikes takes the blow of the body alone, as a struck
// ball takes a mallet's. A body left behind a leader that moves closes its gap by being moved in
// the pass of split impulses, with what it pushes, not by speed: held to its leader's speed, a
// piece slowed by the ball it struck, or by the ball rubbing on the pitch as it pushes it, trailed
// its handle for good (0.16 at 3 units a second), and sped, it would send the ball on faster than
// its finger. A body that what the world holds kept back, or that a body it pushed held back while
// its leader moved, once nothing holds it back, closes the gap that opened by being moved too,
// whether its leader moves or stands still, and no faster than its leader moves, until the gap is
// closed. Across that way it holds the body as firmly as ever. The three locked axes' rows are
// the same rows taken along other axes.
#include "Runtime/Dynamics/PhysicsKit/BulletLedBodyPull.h"

#include "Runtime/Dynamics/PhysicsKit/BulletActor.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletLockRows.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

namespace
{
// How fast (units a second) a body's contact must slide along its way to meet sliding friction.
const btScalar kSliding = 0.01f;

// The gap (units) below which a led body's gap a contact held open is closed.
const btScalar kHeldOpenClosed = 0.01f;

// Whether the world holds the body: it does not move by itself, or a joint holds it to what does
// not (a body another leader leads, or one jointed to the world).
bool HeldByTheWorld(const btRigidBody& body)
{
    if (body.isStaticOrKinematicObject())
        return true;
    const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(&body));
    if (actor == nullptr)
        return false;
    for (const BulletJoint* joint : actor->GetJoints())
    {
        const btRigidBody* other = joint->Other(body);
        if (other != nullptr && other->isStaticOrKinematicObject())
            return true;
    }
    return false;
}

// How far a convex object reaches from its origin along the direction (-1 for any other).
btScalar ReachAlong(const btCollisionObject& object, const btVector3& direction)
{
    const btCollisionShape* shape = object.getCollisionShape();
    if (!shape->isConvex())
        return -1.0f;
    const btTransform& pose = object.getWorldTransform();
    const btVector3 farthest = static_cast<const btConvexShape*>(shape)->localGetSupportingVertex(direction * pose.getBasis());
    return (pose(farthest) - pose.getOrigin()).dot(direction);
}

// The gap between two convex objects along the line between their centres (0 for other shapes,
// taken as touching): a pair of shapes the broadphase keeps may lie far apart.
btScalar GapBetween(const btCollisionObject& body, const btCollisionObject& other)
{
    btVector3 apart = other.getWorldTransform().getOrigin() - body.getWorldTransform().getOrigin();
    const btScalar length = apart.length();
    if (length <= SIMD_EPSILON)
        return 0.0f;
    apart /= length;
    const btScalar reach = ReachAlong(body, apart), otherReach = ReachAlong(other, -apart);
    return reach < 0.0f || otherReach < 0.0f ? btScalar(0) : btMax(btScalar(0), length - reach - otherReach);
}

// Of a pair's contacts, how squarely the one that stands most squarely against the way pushes the
// body (the cosine, below -kHeldBackCosine where one holds it back; -kHeldBackCosine where none
// does) and which way it pushes.
btScalar MostAgainst(const btPersistentManifold& manifold, bool first, const btVector3& way, btVector3& push)
{
    btScalar most = -kHeldBackCosine;
    for (int p = 0; p < manifold.getNumContacts(); ++p)
    {
        const btVector3& normal = manifold.getContactPoint(p).m_normalWorldOnB;
        const btScalar facing = (first ? normal : -normal).dot(way);
        if (facing < most)
        {
            most = facing;
            push = first ? normal : -normal;
        }
    }
    return most;
}
}

bool InTheWay(const btCollisionObject& body, const btCollisionObject& other, const btVector3& way)
{
    btVector3 centres[2];
    btScalar radii[2];
    const btCollisionObject* objects[2] = {&body, &other};
    for (int i = 0; i < 2; ++i)
    {
        btVector3 low, high;
        objects[i]->getCollisionShape()->getAabb(objects[i]->getWorldTransform(), low, high);
        centres[i] = (low + high) * 0.5f;
        const btVector3 half = (high - low) * 0.5f;
        radii[i] = btMin(half.x(), btMin(half.y(), half.z()));
    }
    const btVector3 apart = centres[1] - centres[0];
    const btScalar ahead = apart.dot(way);
    return ahead > 0.0f && (apart - way * ahead).length2() < (radii[0] + radii[1]) * (radii[0] + radii[1]);
}

// The sweeps pass the leader's pull through the body it leads to a heavier one that body carries,
// or pushes, too slowly: a 1 kg plate lifting 10 kg at 10 units a second trailed its hook by 0.19
// with the scene's sweeps (the library's own joint by 0.13), by 0.09 with four times them.
bool LedBodyPull::CarriesHeavier(const btRigidBody& led) const
{
    if (m_Contacts == nullptr)
        return false;
    for (int m = 0; m < m_ContactCount; ++m)
    {
        const btPersistentManifold& manifold = *m_Contacts[m];
        const btCollisionObject* other = manifold.getBody0() == &led ? manifold.getBody1() : manifold.getBody1() == &led ? manifold.getBody0() : nullptr;
        const btRigidBody* moving = other != nullptr ? btRigidBody::upcast(other) : nullptr;
        if (moving != nullptr && !moving->isStaticOrKinematicObject() && manifold.getNumContacts() > 0 && moving->getInvMass() < led.getInvMass())
            return true;
    }
    return false;
}

void LedBodyPull::Pull(btTypedConstraint::btConstraintInfo2* info, const Joint& joint, std::vector<BulletPushRow>& pushRows)
{
    m_PushedBefore.swap(m_PushedNow);
    m_PushedNow.clear();
    // Touching nothing, nothing holds the body back, nor did a gap open that it still closes.
    if (m_Contacts == nullptr || (m_ContactCount == 0 && !m_HeldOpen) || !joint.pivotLocked)
        return;
    m_Step = joint.step;
    btVector3 way = joint.leaderVelocity;
    const bool leaderMoves = way.length2() > SIMD_EPSILON;
    if (!leaderMoves)
        way = joint.leaderAnchor - joint.ledAnchor;
    if (way.length2() <= SIMD_EPSILON)
    {
        m_HeldOpen = false;
        return;
    }
    way.normalize();
    const Hold hold = WhatHoldsBack(joint, way, leaderMoves);
    // Once nothing holds it back, the gap the world held open goes on closing by moving the body:
    // the joint's own rows would close it by speed, and a piece that a ball at a wall held 2.25
    // behind its finger, the ball slipping away, left at 22.5 units a second. So does the gap
    // what it pushed along held open while its leader moved, but what rests its weight on it: a
    // 0.5 kg piece pushing a ball at 3 units a second, the ball rubbing on the ground, stood 0.09
    // behind its finger as it stopped and caught it up by speed (0.12 J, where raw Bullet's twins
    // leave 0.05). And the gap to what lies untouched in its way while its leader stands still.
    m_Rubs.resize(m_Pushed.size(), 0.0f);
    if (!hold.blocked)
        m_Loads.insert(m_Loads.end(), m_PushedOn.begin(), m_PushedOn.end());
    m_PushedOn.clear();
    m_PushedNow.assign(m_Pushed.begin() + 1, m_Pushed.end());
    const bool held = hold.blocked || m_Pushed.size() >= 2, ahead = hold.clear < SIMD_INFINITY;
    if (!held && !m_HeldOpen && !ahead)
        return;
    m_HeldOpen = m_HeldOpen || hold.blocked || ahead || (held && !hold.borne && leaderMoves);
    PullAlong(info, joint, way, hold, pushRows);
}

// Whether what pushes the body against the way, or what that is pushed by in turn, is held by the
// world, through the contacts of its group; which of them rest their weight on the body, or on one
// that does, its load; and the friction each meets sliding along the way.
LedBodyPull::Hold LedBodyPull::WhatHoldsBack(const Joint& joint, const btVector3& way, bool leaderMoves)
{
    Hold hold;
    btScalar wallAgainst = -kHeldBackCosine;
    m_Pushed.assign(1, joint.led);
    m_Loads.clear();
    m_Rubs.assign(1, 0.0f);
    for (size_t next = 0; next < m_Pushed.size(); ++next)
    {
        const btCollisionObject* body = m_Pushed[next];
        m_Rubs.resize(m_Pushed.size(), 0.0f);
        for (int m = 0; m < m_ContactCount; ++m)
        {
            const btPersistentManifold& manifold = *m_Contacts[m];
            const bool first = manifold.getBody0() == body;
            if (!first && manifold.getBody1() != body)
                continue;
            const btCollisionObject* other = first ? manifold.getBody1() : manifold.getBody0();
            btVector3 push(0, 0, 0);
            const btScalar most = MostAgainst(manifold, first, way, push);
            bool against = most < -kHeldBackCosine;
            // Two shapes a hair apart may keep no point (two balls keep none once they part), though
            // the pair stands: the other then holds the body back if it lies in its way. Held back
            // while its leader stands still, the body is not pulled at all, so there the other
            // holds it only within a hair (the library's own reach for a contact): a pair the
            // broadphase keeps may lie far apart, and a piece held 0.5 short of a ball pinned in a
            // goal's corner stood there for good. Farther, the body closes the gap to it by being
            // moved, no farther than the gap: one let go 0.02 short of a ball slipping along a
            // board was moved 0.26 into it in one step, and the joint's own rows would close the
            // gap by speed and strike what lies there.
            if (manifold.getNumContacts() == 0 && InTheWay(*body, *other, way))
            {
                against = true;
                if (!leaderMoves && next == 0)
                {
                    const btScalar gap = GapBetween(*body, *other);
                    against = gap <= manifold.getContactBreakingThreshold();
                    if (!against && other->hasContactResponse())
                        hold.clear = btMin(hold.clear, gap);
                }
            }
            const btRigidBody* moving = btRigidBody::upcast(other);
            const btRigidBody* self = btRigidBody::upcast(body);
            if (other->hasContactResponse() && self != nullptr && (moving == nullptr || HeldByTheWorld(*moving)))
                MeetFriction(next, *self, manifold, first, way);
            if (!against || !other->hasContactResponse())
                continue;
            if (moving == nullptr || HeldByTheWorld(*moving))
            {
                hold.blocked = true;
                if (next == 0 && most < wallAgainst)
                {
                    wallAgainst = most;
                    hold.wall = push;
                }
                continue;
            }
            if (std::find(m_Pushed.begin(), m_Pushed.end(), other) != m_Pushed.end())
                continue;
            m_Pushed.push_back(other);
            if (next > 0 && std::find(m_Loads.begin(), m_Loads.end(), body) == m_Loads.end())
                continue;
            const Taken taken = HowTaken(*body, *moving, manifold, first, way);
            hold.borne = hold.borne || taken == Taken::kRests;
            if (taken != Taken::kNot)
                m_Loads.push_back(moving);
        }
    }
    return hold;
}

// The friction a pushed body meets a step sliding along the way on what the world holds under it:
// the pull must overcome it too, or a box welded to its hand pushing five boxes of 10 kg trailed
// its hand by 0.2 at 1 unit a second (raw Bullet's joint by 0.04) and stood 0.12 off it a second
// after it stopped. A ball that rolls does not slide, and meets none.
void LedBodyPull::MeetFriction(size_t pushed, const btRigidBody& body, const btPersistentManifold& manifold, bool first, const btVector3& way)
{
    for (int p = 0; p < manifold.getNumContacts(); ++p)
    {
        const btManifoldPoint& point = manifold.getContactPoint(p);
        const btVector3 normal = first ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        const btVector3& at = first ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
        if (btFabs(normal.dot(way)) > kHeldBackCosine || body.getVelocityInLocalPoint(at - body.getCenterOfMassPosition()).dot(way) <= kSliding)
            continue;
        const btScalar weight = btFabs(body.getGravity().dot(normal)) / btMax(body.getInvMass(), SIMD_EPSILON);
        m_Rubs[pushed] = btMax(m_Rubs[pushed], point.m_combinedFriction * weight * m_Step);
    }
}

// Whether the body carries the other along as its load: the other rests its weight on it, or is
// pushed along without being struck.
LedBodyPull::Taken LedBodyPull::HowTaken(const btCollisionObject& body, const btRigidBody& other, const btPersistentManifold& manifold, bool first,
    const btVector3& way)
{
    const btVector3 weight = other.getGravity() * (1.0f / btMax(other.getGravity().length(), SIMD_EPSILON));
    for (int p = 0; p < manifold.getNumContacts(); ++p)
    {
        const btVector3& normal = manifold.getContactPoint(p).m_normalWorldOnB;
        if ((first ? normal : -normal).dot(weight) > kHeldBackCosine)
            return Taken::kRests;
    }
    // Pushed along without being struck: the body meets it slower than contacts bounce.
    const btRigidBody& pusher = *btRigidBody::upcast(&body);
    if (way.dot(pusher.getLinearVelocity() - other.getLinearVelocity()) < m_BounceSpeed)
        return Taken::kPushedAlong;
    // Or the body goes on pushing it from the last step, where their contact does not bounce: it
    // struck it then, and each step's carry that leaves it at its leader's speed would read as a
    // new blow. Held to the budget of a blow, a 0.5 kg piece that struck a ball of 1 kg at 10
    // units a second won back a share of its leader's speed a step and trailed it by 0.52 (raw
    // Bullet's joint 0.20). So long as nothing the world holds stands behind it: a ball pinned at
    // a board is no load.
    if (std::find(m_PushedBefore.begin(), m_PushedBefore.end(), &other) != m_PushedBefore.end())
    {
        bool pushedOn = manifold.getNumContacts() > 0;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
            pushedOn = pushedOn && manifold.getContactPoint(p).m_combinedRestitution <= 0.0f;
        if (pushedOn)
            m_PushedOn.push_back(&other);
    }
    return Taken::kNot;
}

btScalar LedBodyPull::Budget(const Joint& joint, const btVector3& way, btScalar asked) const
{
    // What the body and its load have of their own, the carry aside and their forces taken in.
    const btRigidBody& led = *joint.led;
    const btVector3 own = led.getVelocityInLocalPoint(joint.ledAnchor - led.getCenterOfMassPosition()) + led.getTotalForce() * (led.getInvMass() * m_Step);
    btScalar push = btMax(btScalar(0), asked - way.dot(own)) / led.getInvMass() + (asked > 0.0f ? m_Rubs[0] : 0.0f);
    for (const btRigidBody* carried : m_Loads)
    {
        const btRigidBody& load = *carried;
        const btVector3 its = load.getLinearVelocity() + load.getTotalForce() * (load.getInvMass() * m_Step);
        push += btMax(btScalar(0), asked - way.dot(its)) / load.getInvMass();
        if (asked > 0.0f)
            push += m_Rubs[size_t(std::find(m_Pushed.begin(), m_Pushed.end(), carried) - m_Pushed.begin())];
    }
    return push;
}

void LedBodyPull::PullAlong(btTypedConstraint::btConstraintInfo2* info, const Joint& joint, const btVector3& way, const Hold& hold,
    std::vector<BulletPushRow>& pushRows)
{
    const bool held = hold.blocked || m_Pushed.size() >= 2;
    btVector3 ways[3];
    ways[0] = way;
    btPlaneSpace1(ways[0], ways[1], ways[2]);
    BulletLockRow rows[3];
    for (int i = 0; i < 3; ++i)
        rows[i] = BulletLockRow::Read(info, joint.rows[i]);
    const btScalar side = joint.ledIsA ? 1.0f : -1.0f;
    const btScalar leaderSpeed = way.dot(joint.leaderVelocity);
    // Pressed on what the world holds itself while its leader moves on past it, the body is not
    // held across the way into it: the rows across the way close only the part of the gap that
    // lies along what it presses. Held into it, a ball drawn slanting past a wall's face 80
    // degrees off straight at 3 units a second slid back along the wall to where the row across
    // the way held, 10 units behind its leader (raw Bullet's twins 1.8), and on a hinge moved away
    // from its leader once it stopped. Its leader standing still, the way is the way back to it,
    // and nothing lies across it.
    btVector3 error(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        error += joint.axes[i] * rows[i].error;
    const btScalar into = leaderSpeed > 0.0f ? -side * error.dot(hold.wall) : 0.0f;
    if (into > 0.0f)
        error += hold.wall * (side * into);
    for (int w = 0; w < 3; ++w)
    {
        BulletLockRow along = BulletLockRow::Along(rows, joint.axes, ways[w]);
        if (w != 0 && into > 0.0f)
            along.error = error.dot(ways[w]);
        along.Write(info, joint.rows[w]);
        if (w != 0)
            continue;
        // The speed along the way the row asks of the body's anchor, its leader's and its gap's
        // closing, against what the body and its load have of their own; no faster than the
        // leader moves while it moves. Behind a leader that moves, the gap closes by moving the
        // body, unless a load rests its weight on it, which the leader lifts or carries at its own
        // speed; so does a gap the world held open, whatever the leader does: pressed on a ball
        // slipping away along a wall, a piece 2 units behind its still handle sped after it at 20
        // units a second.
        const btScalar closing = leaderSpeed + side * along.error;
        const btScalar moving = btMax(btScalar(0), leaderSpeed);
        const bool catchUp = !hold.blocked && !hold.borne && (leaderSpeed > 0.0f || m_HeldOpen) && closing > moving && info->erp > 0.0f;
        const btScalar asked = hold.blocked || catchUp ? btMin(closing, moving) : leaderSpeed > 0.0f ? btMin(closing, leaderSpeed) : closing;
        // Closed to within what the contacts settle, the gap is the joint's own again.
        const btScalar gap = info->erp > 0.0f ? (closing - leaderSpeed) / (info->erp * info->fps) : 0.0f;
        if (!held && gap <= kHeldOpenClosed)
            m_HeldOpen = false;
        const btScalar push = Budget(joint, way, asked);
        const int row = joint.rows[w];
        // The catch-up only pulls, and closes the error reduction's share of the gap a step taken
        // at the split impulses' share (a sixth at the library's settings): closing the split
        // impulses' whole share, a piece pressed the ball it pushes hard enough that a finger's
        // quicker step then sent the ball faster than the finger's hit.
        if (catchUp && held)
            pushRows.push_back({row, float(along.error), false, true, joint.ledIsA ? 0.0f : -SIMD_INFINITY, joint.ledIsA ? SIMD_INFINITY : 0.0f});
        else if (catchUp)
        {
            // Let go, it closes the gap as one a script opens, by the split impulses' whole share,
            // but no farther a step than the largest ball it holds reaches: the pass of split
            // impulses sweeps nothing, and the body meets what lies in its way before it passes it.
            btVector3 low, high;
            joint.led->getCollisionShape()->getAabb(joint.led->getWorldTransform(), low, high);
            const btVector3 half = (high - low) * 0.5f;
            BulletPushRow closeGap = {row, float(along.error / info->erp), false, true, joint.ledIsA ? 0.0f : -SIMD_INFINITY, joint.ledIsA ? SIMD_INFINITY : 0.0f};
            closeGap.reach = float(btMin(hold.clear, btMin(half.x(), btMin(half.y(), half.z()))));
            pushRows.push_back(closeGap);
        }
        // Against what the world holds, its leader standing still, the row asks the speed the pull
        // allows, none, and so stops a body that goes on towards its leader there. Asking the
        // joint's own closing speed, which the budget then held to nothing, the row neither pulled
        // nor braked: a piece the ball it pressed into a board slipped away from coasted on
        // towards its still handle at the speed it had (0.81 units a second, 0.76 J where raw
        // Bullet's moved twin leaves 0.45).
        const int s = row * info->rowskip;
        if (hold.blocked && leaderSpeed <= 0.0f)
            info->m_constraintError[s] = side * (asked - leaderSpeed);
        info->m_lowerLimit[s] = joint.ledIsA ? -SIMD_INFINITY : -push;
        info->m_upperLimit[s] = joint.ledIsA ? push : SIMD_INFINITY;
    }
}
