// Which bodies a led body presses, and how fast the pressers give way.
#include "Runtime/Dynamics/PhysicsKit/BulletPressedBounces.h"

#include "Runtime/Dynamics/PhysicsKit/BulletPushRows.h"

#include <algorithm>
#include <functional>

namespace
{
// How squarely a led body must push a body into what holds it to pin it there (the cosine of the
// widest angle from straight into it): a piece pushing a ball along the ground does not pin it to
// the ground.
const btScalar kPinCosine = 0.1f;

bool Moves(const btCollisionObject* object)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    return body != nullptr && !body->isStaticOrKinematicObject();
}
}

bool BulletPresses::Press::operator<(const Press& other) const { return std::less<const btRigidBody*>()(body, other.body); }
bool BulletPresses::Held::operator<(const Held& other) const { return std::less<const btRigidBody*>()(body, other.body); }

void BulletPresses::FindLedBodies(btTypedConstraint* const* constraints, int count)
{
    m_Led.clear();
    for (int i = 0; i < count; ++i)
    {
        btTypedConstraint& joint = *constraints[i];
        // Only a joint that locks some of the motion drives its body with its leader: a spring
        // joint's, or a joint's that locks nothing, falls or swings as a free one.
        if (!joint.isEnabled() || joint.getUserConstraintType() != kBulletPushRowsType
            || !static_cast<const BulletPushRows*>(joint.getUserConstraintPtr())->LocksAny())
            continue;
        const btRigidBody& a = joint.getRigidBodyA();
        const btRigidBody& b = joint.getRigidBodyB();
        if (a.isKinematicObject() && Moves(&b))
            m_Led.push_back(&b);
        else if (b.isKinematicObject() && Moves(&a))
            m_Led.push_back(&a);
    }
    std::sort(m_Led.begin(), m_Led.end(), std::less<const btCollisionObject*>());
}

bool BulletPresses::Led(const btCollisionObject* object) const { return std::binary_search(m_Led.begin(), m_Led.end(), object, std::less<const btCollisionObject*>()); }

void BulletPresses::Gather(btPersistentManifold* const* manifolds, int count)
{
    m_Presses.clear();
    m_Held.clear();
    if (m_Led.empty())
        return;
    for (int m = 0; m < count; ++m)
    {
        const btPersistentManifold& manifold = *manifolds[m];
        for (int side = 0; side < 2; ++side)
        {
            const btCollisionObject* presser = side == 0 ? manifold.getBody0() : manifold.getBody1();
            const btCollisionObject* pressed = side == 0 ? manifold.getBody1() : manifold.getBody0();
            if (!Led(presser) || !Moves(pressed))
                continue;
            const btRigidBody& led = *btRigidBody::upcast(presser);
            for (int p = 0; p < manifold.getNumContacts(); ++p)
            {
                const btManifoldPoint& point = manifold.getContactPoint(p);
                if (point.getDistance() > manifold.getContactProcessingThreshold())
                    continue;
                // The normal points from the manifold's second body to its first: turned towards
                // the pressed body, it is the way the presser pushes it.
                const btVector3 push = side == 0 ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                const btVector3 at = side == 0 ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
                m_Presses.push_back({btRigidBody::upcast(pressed), push, led.getVelocityInLocalPoint(at - led.getCenterOfMassPosition())});
            }
        }
    }
    std::sort(m_Presses.begin(), m_Presses.end());
    if (m_Presses.empty())
        return;
    // What holds the pressed bodies from beyond: a contact ahead counts, the body meeting it
    // within the step.
    for (int m = 0; m < count; ++m)
    {
        const btPersistentManifold& manifold = *manifolds[m];
        if (Moves(manifold.getBody0()) == Moves(manifold.getBody1()))
            continue;
        const int side = Moves(manifold.getBody0()) ? 0 : 1;
        const btRigidBody* body = btRigidBody::upcast(side == 0 ? manifold.getBody0() : manifold.getBody1());
        const Press key = {body, btVector3(0, 0, 0), btVector3(0, 0, 0)};
        if (!std::binary_search(m_Presses.begin(), m_Presses.end(), key))
            continue;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            if (point.getDistance() <= manifold.getContactProcessingThreshold())
                m_Held.push_back({body, side == 0 ? point.m_normalWorldOnB : -point.m_normalWorldOnB});
        }
    }
    std::sort(m_Held.begin(), m_Held.end());
}

bool BulletPresses::Pins(const btCollisionObject& presser, const btRigidBody& body, const btVector3& push) const
{
    if (!Led(&presser))
        return false;
    const Held key = {&body, btVector3(0, 0, 0)};
    const auto held = std::equal_range(m_Held.begin(), m_Held.end(), key);
    for (auto it = held.first; it != held.second; ++it)
    {
        if (it->away.dot(push) < -kPinCosine)
            return true;
    }
    return false;
}

btScalar BulletPresses::GiveWay(const btRigidBody& body, const btVector3& away) const
{
    btScalar giveWay = SIMD_INFINITY;
    const Press key = {&body, btVector3(0, 0, 0), btVector3(0, 0, 0)};
    const auto presses = std::equal_range(m_Presses.begin(), m_Presses.end(), key);
    for (auto press = presses.first; press != presses.second; ++press)
    {
        if (press->push.dot(away) < 0.0f)
            giveWay = btMin(giveWay, btMax(btScalar(0), press->presserVelocity.dot(away)));
    }
    return giveWay;
}
