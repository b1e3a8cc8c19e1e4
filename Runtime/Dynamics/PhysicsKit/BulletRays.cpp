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
        BulletRayTestSingle(from, to, *other, entry);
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

namespace
{
// Hands a compound's child's hits on with the child's index, as the library's own compound test does.
class ChildInfoAdder : public btCollisionWorld::RayResultCallback
{
public:
    ChildInfoAdder(int child, btCollisionWorld::RayResultCallback& user) : m_User(&user)
    {
        m_Info.m_shapePart = -1;
        m_Info.m_triangleIndex = child;
        m_closestHitFraction = user.m_closestHitFraction;
        m_flags = user.m_flags;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override { return m_User->needsCollision(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        if (result.m_localShapeInfo == nullptr)
            result.m_localShapeInfo = &m_Info;
        const btScalar fraction = m_User->addSingleResult(result, normalInWorldSpace);
        m_closestHitFraction = m_User->m_closestHitFraction;
        return fraction;
    }

private:
    btCollisionWorld::RayResultCallback* m_User;
    btCollisionWorld::LocalShapeInfo m_Info;
};

// Where the segment from a to b (in the shape's frame) enters a box of the half extents: the
// fraction along it and the face's normal; false when it misses or starts inside.
bool EnterBox(const btVector3& a, const btVector3& b, const btVector3& half, btScalar& fraction, btVector3& normal)
{
    const btVector3 d = b - a;
    btScalar enter = -BT_LARGE_FLOAT, leave = 1.0f;
    int enterAxis = -1;
    btScalar enterSign = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (d[axis] == 0.0f)
        {
            if (a[axis] < -half[axis] || a[axis] > half[axis])
                return false;
            continue;
        }
        // The slab between the two faces across the axis.
        const btScalar inverse = 1.0f / d[axis];
        btScalar near = (-half[axis] - a[axis]) * inverse;
        btScalar far = (half[axis] - a[axis]) * inverse;
        btScalar sign = -1.0f;
        if (near > far)
        {
            std::swap(near, far);
            sign = 1.0f;
        }
        if (near > enter)
        {
            enter = near;
            enterAxis = axis;
            enterSign = sign;
        }
        leave = std::min(leave, far);
    }
    // A segment that starts inside, or leaves a slab before it enters another, enters nothing.
    if (enterAxis < 0 || enter < 0.0f || enter > leave)
        return false;
    fraction = enter;
    normal.setZero();
    normal[enterAxis] = enterSign;
    return true;
}

// Where the segment from a to b (relative to the sphere's centre) enters the sphere; false when it
// misses or starts inside.
bool EnterSphere(const btVector3& a, const btVector3& b, btScalar radius, btScalar& fraction, btVector3& normal)
{
    const btVector3 d = b - a;
    const btScalar length2 = d.length2();
    if (!(length2 > 0.0f) || a.length2() <= radius * radius)
        return false;
    // From the point of the line nearest the centre, which keeps far rays exact.
    const btScalar nearest = -a.dot(d) / length2;
    const btScalar miss2 = (a + d * nearest).length2();
    if (miss2 > radius * radius)
        return false;
    const btScalar enter = nearest - std::sqrt((radius * radius - miss2) / length2);
    if (enter <= 0.0f || enter > 1.0f)
        return false;
    fraction = enter;
    normal = (a + d * enter).normalized();
    return true;
}

void Report(const btCollisionObjectWrapper& object, const btTransform& world, btScalar fraction, const btVector3& localNormal,
    btCollisionWorld::RayResultCallback& callback)
{
    if (fraction >= callback.m_closestHitFraction)
        return;
    btCollisionWorld::LocalRayResult result(object.getCollisionObject(), nullptr, world.getBasis() * localNormal, fraction);
    callback.addSingleResult(result, true);
}

// Feeds the broadphase's candidates to the exact test, as the library's world test feeds its own.
class ExactRayBroadphaseCallback : public btBroadphaseRayCallback
{
public:
    ExactRayBroadphaseCallback(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback)
        : m_From(from), m_To(to), m_Callback(&callback)
    {
        btVector3 direction = to - from;
        direction.normalize();
        for (int i = 0; i < 3; ++i)
        {
            m_rayDirectionInverse[i] = direction[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = direction.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Callback->m_closestHitFraction == 0.0f)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (m_Callback->needsCollision(const_cast<btBroadphaseProxy*>(proxy)))
        {
            const btCollisionObjectWrapper wrapper(nullptr, object->getCollisionShape(), object, object->getWorldTransform(), -1, -1);
            BulletRayTestSingle(m_From, m_To, wrapper, *m_Callback);
        }
        return true;
    }

private:
    btVector3 m_From, m_To;
    btCollisionWorld::RayResultCallback* m_Callback;
};
}

void BulletRayTestSingle(const btVector3& from, const btVector3& to, const btCollisionObjectWrapper& object, btCollisionWorld::RayResultCallback& callback)
{
    const btCollisionShape* shape = object.getCollisionShape();
    const btTransform& world = object.getWorldTransform();
    btScalar fraction;
    btVector3 normal;
    switch (shape->getShapeType())
    {
        case BOX_SHAPE_PROXYTYPE:
        {
            const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            if (EnterBox(world.invXform(from), world.invXform(to), half, fraction, normal))
                Report(object, world, fraction, normal, callback);
            return;
        }
        case SPHERE_SHAPE_PROXYTYPE:
        {
            const btScalar radius = static_cast<const btSphereShape*>(shape)->getRadius();
            if (EnterSphere(world.invXform(from), world.invXform(to), radius, fraction, normal))
                Report(object, world, fraction, normal, callback);
            return;
        }
        case COMPOUND_SHAPE_PROXYTYPE:
        {
            const btCompoundShape& compound = *static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
            {
                // The wrapper keeps a reference to the pose.
                const btTransform childWorld = world * compound.getChildTransform(i);
                const btCollisionObjectWrapper child(&object, compound.getChildShape(i), object.getCollisionObject(), childWorld, -1, i);
                ChildInfoAdder adder(i, callback);
                BulletRayTestSingle(from, to, child, adder);
            }
            return;
        }
        default:
            break;
    }
    const btTransform fromTransform(btQuaternion::getIdentity(), from), toTransform(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingleInternal(fromTransform, toTransform, &object, callback);
}

void BulletRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback)
{
    ExactRayBroadphaseCallback candidates(from, to, callback);
    world.getBroadphase()->rayTest(from, to, candidates);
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
