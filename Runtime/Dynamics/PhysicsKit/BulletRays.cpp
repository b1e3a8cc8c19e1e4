#include "Runtime/Dynamics/PhysicsKit/BulletRays.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>

namespace
{
// The library's capsule under a type of its own, so that the dispatcher sends its pairs to the
// ray test; queries that cast against it still see a capsule of its radius.
class RayShape : public btCapsuleShape
{
public:
    RayShape(float radius, float length) : btCapsuleShape(radius, length) { m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE; }
    const char* getName() const override { return "KitRay"; }
};

// The nearest place the ray enters the other shape, with the shape's normal there in the world.
class EntryCallback : public btCollisionWorld::RayResultCallback
{
public:
    explicit EntryCallback(const btTransform& otherWorld) : m_OtherWorld(otherWorld), normal(0, 0, 0) {}

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorldSpace ? result.m_hitNormalLocal : m_OtherWorld.getBasis() * result.m_hitNormalLocal;
        return m_closestHitFraction;
    }

private:
    const btTransform& m_OtherWorld;

public:
    btVector3 normal;
};

class RayCollisionAlgorithm : public btActivatingCollisionAlgorithm
{
public:
    RayCollisionAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(info, body0, body1), m_Manifold(info.m_manifold), m_OwnManifold(false)
    {
    }

    ~RayCollisionAlgorithm() override
    {
        if (m_OwnManifold && m_Manifold != nullptr)
            m_dispatcher->releaseManifold(m_Manifold);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1, const btDispatcherInfo&, btManifoldResult* result) override
    {
        if (m_Manifold == nullptr)
        {
            m_Manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
            m_OwnManifold = true;
        }
        result->setPersistentManifold(m_Manifold);
        // Of two rays, the first one's test is the pair's.
        const bool rayFirst = IsBulletRayShape(body0->getCollisionShape());
        const btCollisionObjectWrapper* ray = rayFirst ? body0 : body1;
        const btCollisionObjectWrapper* other = rayFirst ? body1 : body0;
        const btCapsuleShape& segment = *static_cast<const btCapsuleShape*>(ray->getCollisionShape());
        const btTransform& rayWorld = ray->getWorldTransform();
        const btScalar half = segment.getHalfHeight();
        const btVector3 from = rayWorld * btVector3(0, -half, 0);
        const btVector3 to = rayWorld * btVector3(0, half, 0);

        EntryCallback entry(other->getWorldTransform());
        const btTransform fromTransform(btQuaternion::getIdentity(), from), toTransform(btQuaternion::getIdentity(), to);
        btCollisionWorld::rayTestSingleInternal(fromTransform, toTransform, other, entry);
        btVector3 normal = entry.normal;
        const btVector3 along = to - from;
        // A ray that leaves the shape, or meets its surface edge on, goes in nowhere.
        if (!entry.hasHit() || normal.length2() <= btScalar(1e-12) || normal.dot(along) >= 0)
        {
            if (m_OwnManifold)
                m_Manifold->clearManifold();
            return;
        }
        normal.normalize();
        // How far the ray's end lies below the surface where the ray entered.
        const btVector3 entered = from.lerp(to, entry.m_closestHitFraction);
        const btScalar depth = std::min(btScalar(0), (to - entered).dot(normal));
        const btVector3 onSurface = to - normal * depth;
        // The result wants the normal pointing from its second object towards its first and the
        // point on the second.
        if (rayFirst)
            result->addContactPoint(normal, onSurface, depth);
        else
            result->addContactPoint(-normal, to, depth);
        if (m_OwnManifold)
            result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override { return 1; }

    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        if (m_Manifold != nullptr && m_OwnManifold)
            manifolds.push_back(m_Manifold);
    }

private:
    btPersistentManifold* m_Manifold;
    bool m_OwnManifold;
};

class RayCreateFunc : public btCollisionAlgorithmCreateFunc
{
public:
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
        const btCollisionObjectWrapper* body1) override
    {
        void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(RayCollisionAlgorithm));
        return new (memory) RayCollisionAlgorithm(info, body0, body1);
    }
};
}

btCollisionShape* MakeBulletRayShape(float radius, float length) { return new RayShape(radius, length); }

bool IsBulletRayShape(const btCollisionShape* shape) { return shape != nullptr && shape->getShapeType() == CUSTOM_CONVEX_SHAPE_TYPE; }

void RegisterBulletRayCollisions(btCollisionDispatcher& dispatcher)
{
    static RayCreateFunc s_Create;
    for (int other = 0; other < MAX_BROADPHASE_COLLISION_TYPES; ++other)
    {
        // A compound hands each of its children to the dispatcher on its own.
        if (btBroadphaseProxy::isCompound(other))
            continue;
        dispatcher.registerCollisionCreateFunc(CUSTOM_CONVEX_SHAPE_TYPE, other, &s_Create);
        dispatcher.registerCollisionCreateFunc(other, CUSTOM_CONVEX_SHAPE_TYPE, &s_Create);
        dispatcher.registerClosestPointsCreateFunc(CUSTOM_CONVEX_SHAPE_TYPE, other, &s_Create);
        dispatcher.registerClosestPointsCreateFunc(other, CUSTOM_CONVEX_SHAPE_TYPE, &s_Create);
    }
}
