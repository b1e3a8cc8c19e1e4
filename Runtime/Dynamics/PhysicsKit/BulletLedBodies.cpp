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
#include "Runtime/Dynamics/PhysicsKit/BulletJointStops.h"
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>

namespace
{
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

// Whether the other object lies ahead of the body along the way, near enough to its line that the
// body going that way would meet it, each taken as the largest ball its box holds (a ball as
// itself).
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

// How squarely a contact must push a led body against the way its joint takes it to hold it back
// (the cosine of the widest angle from straight against it).
const btScalar kHeldBackCosine = 0.1f;

// How fast (units a second) a body's contact must slide along its way to meet sliding friction.
const btScalar kSliding = 0.01f;

// The gap (units) below which a led body's gap a contact held open is closed.
const btScalar kHeldOpenClosed = 0.01f;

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
            // Two shapes a hair apart may keep no point though the pair stands (two balls keep
            // none once they part).
            if (manifold.getNumContacts() == 0 && actor->m_CarriedVelocity.length2() > SIMD_EPSILON)
                actor->m_CarryHeldBack = InTheWay(*object, *other, actor->m_CarriedVelocity.normalized());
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
            btTransform pose = body->getWorldTransform();
            if (led.m_CarryMark == m_CarryMark || !joint->Carry(*body, btTransform::getIdentity(), pose))
                continue;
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

// The sweeps pass the leader's pull through the body it leads to a heavier one that body carries,
// or pushes, too slowly: a 1 kg plate lifting 10 kg at 10 units a second trailed its hook by 0.19
// with the scene's sweeps (the library's own joint by 0.13), by 0.09 with four times them.
bool StoppedSixDegreeConstraint::CarriesHeavier() const
{
    if (m_Contacts == nullptr)
        return false;
    const btRigidBody& led = m_rbA.isKinematicObject() ? m_rbB : m_rbA;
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

// A leader cannot drive what it leads through what holds it back (a piece pressing the ball into
// a board, a box at a wall its leader was put past), nor lend its own unbounded hold to a blow: the
// joint would ask the body to keep with its leader at any cost, and the contacts that hold it
// would fling the ball it presses, or the box, or a struck ball would leave at the leader's speed
// whatever the body that struck it. Where a contact pushes the led body against the way the joint
// takes it (the leader's move at its anchor, or, the leader standing still, the way back to where
// the joint holds the body), the joint pulls along that way with no more than the push that
// brings the body and its load to the speed the joint asks within the step: no faster than its
// leader moves while it moves, and, against what the world holds, no faster than that and not at
// all while its leader stands still, where it stops a body that goes on towards its leader. Its
// load is what rests its weight on it, and what it pushes
// along without striking it (meeting it slower than contacts bounce, or pushing it on from the step
// before without a bounce, nothing the world holds behind it), in turn: a hook lifts and
// holds what lies on its plate as raw Bullet's joint does, a piece pushes the ball it touches at
// its finger's speed, and what it strikes takes the blow of the body alone, as a struck ball takes
// a mallet's. A body left behind a leader that moves closes its gap by being moved in the pass of
// split impulses, with what it pushes, not by speed: held to its leader's speed, a piece slowed by
// the ball it struck, or by the ball rubbing on the pitch as it pushes it, trailed its handle for
// good (0.16 at 3 units a second), and sped, it would send the ball on faster than its finger. A
// body that what the world holds kept back, or that a body it pushed held back while its leader
// moved, once nothing holds it back, closes the gap that opened by being moved too, whether its
// leader moves or stands still, and no faster than its leader moves, until the gap is closed.
// Across that way it holds the body as firmly as ever. The three locked axes' rows are the same
// rows taken along other axes.
void StoppedSixDegreeConstraint::PullNoHarderThanTheLoad(btConstraintInfo2* info)
{
    m_PushedBefore.swap(m_PushedNow);
    m_PushedNow.clear();
    // Touching nothing, nothing holds the body back, nor did a gap open that it still closes.
    if (m_Contacts == nullptr || (m_ContactCount == 0 && !m_HeldOpen))
        return;
    const std::vector<LibraryLock>& locks = LibraryLocks();
    if (locks.size() != 3)
        return;
    const bool ledIsA = m_rbB.isKinematicObject();
    const btRigidBody& led = ledIsA ? m_rbA : m_rbB;
    const btRigidBody& leader = ledIsA ? m_rbB : m_rbA;
    const btVector3& ledAnchor = (ledIsA ? m_calculatedTransformA : m_calculatedTransformB).getOrigin();
    const btVector3& leaderAnchor = (ledIsA ? m_calculatedTransformB : m_calculatedTransformA).getOrigin();
    // The leader's velocity at its anchor as the joint's rows have it (with the move a put lends it).
    const int leaderSide = ledIsA ? 1 : 0;
    const btVector3 leaderArm = leaderAnchor - leader.getCenterOfMassPosition();
    const btVector3 leaderVelocity = m_LedMotion.VelocityOf(leaderSide, leader) + m_LedMotion.SpinOf(leaderSide, leader).cross(leaderArm);
    btVector3 way = leaderVelocity;
    const bool leaderMoves = way.length2() > SIMD_EPSILON;
    if (!leaderMoves)
        way = leaderAnchor - ledAnchor;
    if (way.length2() <= SIMD_EPSILON)
    {
        m_HeldOpen = false;
        return;
    }
    way.normalize();
    // Whether what pushes the body against the way, or what that is pushed by in turn, is held by
    // the world, through the contacts of its group; and which of them rest their weight on the
    // body, or on one that does, its load.
    bool blocked = false, borne = false;
    // And of the body's own contacts with what the world holds, the push of the one that stands
    // most squarely against the way.
    btVector3 wall(0, 0, 0);
    btScalar wallAgainst = -kHeldBackCosine;
    // How far the body may move along the way before it meets what lies there untouched.
    btScalar clear = SIMD_INFINITY;
    m_Pushed.assign(1, &led);
    m_Loads.clear();
    // The friction each of them meets a step sliding along the way on what the world holds under
    // it: the pull must overcome it too, or a box welded to its hand pushing five boxes of 10 kg
    // trailed its hand by 0.2 at 1 unit a second (raw Bullet's joint by 0.04) and stood 0.12 off it
    // a second after it stopped. A ball that rolls does not slide, and meets none.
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
            bool against = false;
            btVector3 push(0, 0, 0);
            btScalar most = -kHeldBackCosine;
            for (int p = 0; p < manifold.getNumContacts(); ++p)
            {
                const btVector3& normal = manifold.getContactPoint(p).m_normalWorldOnB;
                const btScalar facing = (first ? normal : -normal).dot(way);
                if (facing < most)
                {
                    against = true;
                    most = facing;
                    push = first ? normal : -normal;
                }
            }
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
                        clear = btMin(clear, gap);
                }
            }
            const btRigidBody* moving = btRigidBody::upcast(other);
            const btRigidBody* self = btRigidBody::upcast(body);
            if (other->hasContactResponse() && self != nullptr && (moving == nullptr || HeldByTheWorld(*moving)))
            {
                for (int p = 0; p < manifold.getNumContacts(); ++p)
                {
                    const btManifoldPoint& point = manifold.getContactPoint(p);
                    const btVector3 normal = first ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
                    const btVector3& at = first ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
                    if (btFabs(normal.dot(way)) > kHeldBackCosine || self->getVelocityInLocalPoint(at - self->getCenterOfMassPosition()).dot(way) <= kSliding)
                        continue;
                    const btScalar weight = btFabs(self->getGravity().dot(normal)) / btMax(self->getInvMass(), SIMD_EPSILON);
                    m_Rubs[next] = btMax(m_Rubs[next], point.m_combinedFriction * weight * m_Step);
                }
            }
            if (!against || !other->hasContactResponse())
                continue;
            if (moving == nullptr || HeldByTheWorld(*moving))
            {
                blocked = true;
                if (next == 0 && most < wallAgainst)
                {
                    wallAgainst = most;
                    wall = push;
                }
                continue;
            }
            if (std::find(m_Pushed.begin(), m_Pushed.end(), other) != m_Pushed.end())
                continue;
            m_Pushed.push_back(other);
            if (next > 0 && std::find(m_Loads.begin(), m_Loads.end(), body) == m_Loads.end())
                continue;
            const btVector3 weight = moving->getGravity() * (1.0f / btMax(moving->getGravity().length(), SIMD_EPSILON));
            bool rests = false;
            for (int p = 0; p < manifold.getNumContacts() && !rests; ++p)
            {
                const btVector3& normal = manifold.getContactPoint(p).m_normalWorldOnB;
                rests = (first ? normal : -normal).dot(weight) > kHeldBackCosine;
            }
            borne = borne || rests;
            // Or it is pushed along without being struck: the body meets it slower than contacts
            // bounce.
            if (!rests)
            {
                const btRigidBody& pusher = *btRigidBody::upcast(body);
                rests = way.dot(pusher.getLinearVelocity() - moving->getLinearVelocity()) < m_BounceSpeed;
            }
            // Or the body goes on pushing it from the last step, where their contact does not
            // bounce: it struck it then, and each step's carry that leaves it at its leader's speed
            // would read as a new blow. Held to the budget of a blow, a 0.5 kg piece that struck a
            // ball of 1 kg at 10 units a second won back a share of its leader's speed a step and
            // trailed it by 0.52 (raw Bullet's joint 0.20). So long as nothing the world holds
            // stands behind it: a ball pinned at a board is no load.
            if (!rests && std::find(m_PushedBefore.begin(), m_PushedBefore.end(), other) != m_PushedBefore.end())
            {
                bool pushedOn = manifold.getNumContacts() > 0;
                for (int p = 0; p < manifold.getNumContacts(); ++p)
                    pushedOn = pushedOn && manifold.getContactPoint(p).m_combinedRestitution <= 0.0f;
                if (pushedOn)
                    m_PushedOn.push_back(moving);
            }
            if (rests)
                m_Loads.push_back(moving);
        }
    }
    // Once nothing holds it back, the gap the world held open goes on closing by moving the body:
    // the joint's own rows would close it by speed, and a piece that a ball at a wall held 2.25
    // behind its finger, the ball slipping away, left at 22.5 units a second. So does the gap
    // what it pushed along held open while its leader moved, but what rests its weight on it: a
    // 0.5 kg piece pushing a ball at 3 units a second, the ball rubbing on the ground, stood 0.09
    // behind its finger as it stopped and caught it up by speed (0.12 J, where raw Bullet's twins
    // leave 0.05). And the gap to what lies untouched in its way while its leader stands still.
    m_Rubs.resize(m_Pushed.size(), 0.0f);
    if (!blocked)
        m_Loads.insert(m_Loads.end(), m_PushedOn.begin(), m_PushedOn.end());
    m_PushedOn.clear();
    m_PushedNow.assign(m_Pushed.begin() + 1, m_Pushed.end());
    const bool held = blocked || m_Pushed.size() >= 2, ahead = clear < SIMD_INFINITY;
    if (!held && !m_HeldOpen && !ahead)
        return;
    m_HeldOpen = m_HeldOpen || blocked || ahead || (held && !borne && leaderMoves);
    btVector3 ways[3];
    ways[0] = way;
    btPlaneSpace1(ways[0], ways[1], ways[2]);
    LockRow rows[3];
    btVector3 axes[3];
    for (int i = 0; i < 3; ++i)
    {
        rows[i] = ReadLockRow(info, locks[i].row);
        axes[i] = m_calculatedTransformA.getBasis().getColumn(locks[i].axis);
    }
    const btScalar side = ledIsA ? 1.0f : -1.0f;
    const btScalar leaderSpeed = way.dot(leaderVelocity);
    // Pressed on what the world holds itself while its leader moves on past it, the body is not
    // held across the way into it: the rows across the way close only the part of the gap that
    // lies along what it presses. Held into it, a ball drawn slanting past a wall's face 80
    // degrees off straight at 3 units a second slid back along the wall to where the row across
    // the way held, 10 units behind its leader (raw Bullet's twins 1.8), and on a hinge moved away
    // from its leader once it stopped. Its leader standing still, the way is the way back to it,
    // and nothing lies across it.
    btVector3 error(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        error += axes[i] * rows[i].error;
    const btScalar into = leaderSpeed > 0.0f ? -side * error.dot(wall) : 0.0f;
    if (into > 0.0f)
        error += wall * (side * into);
    for (int w = 0; w < 3; ++w)
    {
        LockRow along = RowAlong(rows, axes, ways[w]);
        if (w != 0 && into > 0.0f)
            along.error = error.dot(ways[w]);
        WriteLockRow(info, locks[w].row, along);
        if (w != 0)
            continue;
        // The speed along the way the row asks of the body's anchor, its leader's and its gap's
        // closing, against what the body and its load have of their own, the carry aside and
        // their forces taken in; no faster than the leader moves while it moves. Behind a leader
        // that moves, the gap closes by moving the body, unless a load rests its weight on it,
        // which the leader lifts or carries at its own speed; so does a gap the world held open,
        // whatever the leader does: pressed on a ball slipping away along a wall, a piece 2 units
        // behind its still handle sped after it at 20 units a second.
        const btScalar closing = leaderSpeed + side * along.error;
        const btScalar moving = btMax(btScalar(0), leaderSpeed);
        const bool catchUp = !blocked && !borne && (leaderSpeed > 0.0f || m_HeldOpen) && closing > moving && info->erp > 0.0f;
        const btScalar asked = blocked || catchUp ? btMin(closing, moving) : leaderSpeed > 0.0f ? btMin(closing, leaderSpeed) : closing;
        // Closed to within what the contacts settle, the gap is the joint's own again.
        const btScalar gap = info->erp > 0.0f ? (closing - leaderSpeed) / (info->erp * info->fps) : 0.0f;
        if (!held && gap <= kHeldOpenClosed)
            m_HeldOpen = false;
        const btVector3 own = led.getVelocityInLocalPoint(ledAnchor - led.getCenterOfMassPosition()) + led.getTotalForce() * (led.getInvMass() * m_Step);
        btScalar push = btMax(btScalar(0), asked - way.dot(own)) / led.getInvMass() + (asked > 0.0f ? m_Rubs[0] : 0.0f);
        for (const btRigidBody* carried : m_Loads)
        {
            const btRigidBody& load = *carried;
            const btVector3 its = load.getLinearVelocity() + load.getTotalForce() * (load.getInvMass() * m_Step);
            push += btMax(btScalar(0), asked - way.dot(its)) / load.getInvMass();
            if (asked > 0.0f)
                push += m_Rubs[size_t(std::find(m_Pushed.begin(), m_Pushed.end(), carried) - m_Pushed.begin())];
        }
        // The catch-up only pulls, and closes the error reduction's share of the gap a step taken
        // at the split impulses' share (a sixth at the library's settings): closing the split
        // impulses' whole share, a piece pressed the ball it pushes hard enough that a finger's
        // quicker step then sent the ball faster than the finger's hit.
        if (catchUp && held)
            m_PushRows.push_back({locks[w].row, float(along.error), false, true, ledIsA ? 0.0f : -SIMD_INFINITY, ledIsA ? SIMD_INFINITY : 0.0f});
        else if (catchUp)
        {
            // Let go, it closes the gap as one a script opens, by the split impulses' whole share,
            // but no farther a step than the largest ball it holds reaches: the pass of split
            // impulses sweeps nothing, and the body meets what lies in its way before it passes it.
            btVector3 low, high;
            led.getCollisionShape()->getAabb(led.getWorldTransform(), low, high);
            const btVector3 half = (high - low) * 0.5f;
            BulletPushRow row = {locks[w].row, float(along.error / info->erp), false, true, ledIsA ? 0.0f : -SIMD_INFINITY, ledIsA ? SIMD_INFINITY : 0.0f};
            row.reach = float(btMin(clear, btMin(half.x(), btMin(half.y(), half.z()))));
            m_PushRows.push_back(row);
        }
        // Against what the world holds, its leader standing still, the row asks the speed the pull
        // allows, none, and so stops a body that goes on towards its leader there. Asking the
        // joint's own closing speed, which the budget then held to nothing, the row neither pulled
        // nor braked: a piece the ball it pressed into a board slipped away from coasted on
        // towards its still handle at the speed it had (0.81 units a second, 0.76 J where raw
        // Bullet's moved twin leaves 0.45).
        const int s = locks[w].row * info->rowskip;
        if (blocked && leaderSpeed <= 0.0f)
            info->m_constraintError[s] = side * (asked - leaderSpeed);
        info->m_lowerLimit[s] = ledIsA ? -SIMD_INFINITY : -push;
        info->m_upperLimit[s] = ledIsA ? push : SIMD_INFINITY;
    }
}
