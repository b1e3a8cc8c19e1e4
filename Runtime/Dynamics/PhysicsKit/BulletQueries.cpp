// The scene's queries on the Bullet back end: rays against the scene or one shape, overlaps of a
// sphere or capsule, a capsule's sweep and the contacts of a capsule where it stands. These are
// BulletScene's members and the shape's ray, in a file of their own beside the scene's step
// (BulletScene.cpp).
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"

#include "Runtime/Dynamics/PhysicsKit/BulletActor.h"
#include "Runtime/Dynamics/PhysicsKit/BulletMeshes.h"
#include "Runtime/Dynamics/PhysicsKit/BulletRays.h"

#include <algorithm>
#include <cmath>

namespace
{
// A unit past the corner of the box farthest from the point, or a hundred-thousandth of the way
// farther where that is more (a unit is lost in the rounding of the end of a ray from a hundred
// million units off): no ray from the point needs to reach farther to pass everything inside. The
// farthest corner lies on the far side along each axis on its own: one length to take, every ray
// of a query pays for it. The length is taken in units of its longest side, whose square would
// overflow from about 2e19 on.
float Reach(const btVector3& min, const btVector3& max, const btVector3& p)
{
    const btVector3 farthest(p.x() - min.x() > max.x() - p.x() ? min.x() : max.x(), p.y() - min.y() > max.y() - p.y() ? min.y() : max.y(),
        p.z() - min.z() > max.z() - p.z() ? min.z() : max.z());
    const btVector3 offset = farthest - p;
    const btVector3 size = offset.absolute();
    const btScalar longest = std::max(size.x(), std::max(size.y(), size.z()));
    if (!(longest > 0.0f))
        return 1.0f;
    const btScalar length = longest * (offset / longest).length();
    return length + std::max(btScalar(1), length * 1e-5f);
}

// Feeds the ray's hits on one object to a collector: the shape each names, kept when its group is
// asked for and it is no trigger, or always when the collector casts against one shape alone.
class KitRayCallback : public btCollisionWorld::RayResultCallback
{
public:
    KitRayCallback(const btVector3& from, const btVector3& to, float length, uint32_t groups, KitRaycastMode mode, std::vector<KitRaycastHit>& hits)
        : m_From(from), m_To(to), m_Length(length), m_Groups(groups), m_Mode(mode), m_Hits(&hits), m_OnlyShape(nullptr)
    {
    }

    // Casting against one shape alone: whatever it is, it counts.
    void SetOnlyShape(KitShape* shape) { m_OnlyShape = shape; }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const KitActor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (actor == nullptr)
            return false;
        // An object of one shape the ray would not keep is left out before the library meets it,
        // which for a capsule costs a convex cast: a finger's ray down onto the pitch passes
        // through the player piece under it.
        const std::vector<KitShape*>& shapes = actor->GetShapes();
        return m_OnlyShape != nullptr || shapes.size() != 1 || Keeps(*shapes[0]);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;

private:
    bool Keeps(const KitShape& shape) const { return !shape.IsTrigger() && (m_Groups & (1u << shape.GetGroup())) != 0; }

    btVector3 m_From, m_To;
    float m_Length;
    uint32_t m_Groups;
    KitRaycastMode m_Mode;
    std::vector<KitRaycastHit>* m_Hits;
    KitShape* m_OnlyShape;
};
}

btScalar KitRayCallback::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace)
{
    const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(result.m_collisionObject));
    KitShape* shape = m_OnlyShape;
    // A compound names its child; a lone shape is the body's own; a mesh names its face.
    const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
    const int part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
    if (shape == nullptr)
    {
        if (actor == nullptr)
            return m_closestHitFraction;
        shape = actor->ShapeAt(index, part);
        if (shape == nullptr || !Keeps(*shape))
            return m_closestHitFraction;
    }
    const btScalar fraction = result.m_hitFraction;
    btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (normal.length2() > 0.0f)
        normal.normalize();
    KitRaycastHit hit;
    hit.shape = shape;
    hit.point = FromBullet(m_From.lerp(m_To, fraction));
    hit.normal = FromBullet(normal);
    hit.distance = fraction * m_Length;
    if (shape->GetType() == kKitShapeMesh && part >= 0)
    {
        // The face in the kit mesh's own numbering, and the place on it.
        const KitMesh& mesh = *shape->GetMesh();
        hit.faceID = BulletMeshFace(mesh, index);
        const BulletActor& owner = static_cast<const BulletActor&>(shape->GetActor());
        const btVector3 local = owner.ShapeWorldTransform(*shape).invXform(m_From.lerp(m_To, fraction));
        mesh.GetBarycentric(hit.faceID, FromBullet(local), hit.u, hit.v);
    }
    if (m_Mode == kKitRaycastAll)
    {
        m_Hits->push_back(hit);
        m_closestHitFraction = 1.0f;
        return 1.0f;
    }
    // The nearest so far; the library skips what lies beyond it from now on.
    if (m_Hits->empty())
        m_Hits->push_back(hit);
    else
        m_Hits->front() = hit;
    m_closestHitFraction = m_Mode == kKitRaycastAny ? 0.0f : fraction;
    return m_closestHitFraction;
}

bool BulletShape::RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const
{
    const BulletActor& actor = static_cast<const BulletActor&>(GetActor());
    const btTransform world = actor.ShapeWorldTransform(*this);
    const btVector3 from = ToBullet(origin);
    // Past the far side of the shape is far enough, and a ray no longer keeps the squares of its
    // length finite.
    if (maxDistance > 1.0f)
    {
        btVector3 min, max;
        m_Shape->getAabb(world, min, max);
        maxDistance = std::min(maxDistance, Reach(min, max, from));
    }
    const btVector3 to = from + ToBullet(direction) * maxDistance;
    // A ray whose end single precision cannot hold meets nothing.
    if (!IsFiniteVector(to))
        return false;
    std::vector<KitRaycastHit> hits;
    KitRayCallback callback(from, to, maxDistance, ~0u, kKitRaycastClosest, hits);
    callback.SetOnlyShape(const_cast<BulletShape*>(this));
    btCollisionObject probe;
    probe.setCollisionShape(m_Shape);
    probe.setWorldTransform(world);
    const btCollisionObjectWrapper wrapper(nullptr, m_Shape, &probe, world, -1, -1);
    BulletRayTestSingle(from, to, wrapper, callback);
    if (hits.empty())
        return false;
    hit = hits.front();
    return true;
}

float BulletScene::WorldReach(const Vector3f& point) const
{
    btVector3 min, max;
    m_Broadphase.getBroadphaseAabb(min, max);
    return Reach(min, max, ToBullet(point));
}

void BulletScene::RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups, KitRaycastMode mode,
    std::vector<KitRaycastHit>& hits) const
{
    SetPutBoxes();
    // The library needs an end to the ray: nothing lies beyond the scene's bounds. A ray as short
    // as the scene keeps the hit distances as exact as single precision allows. The reach is a
    // unit at least, so that rays no longer (a particle's step) need not measure it.
    const float length = maxDistance <= 1.0f ? maxDistance : std::min(maxDistance, WorldReach(origin));
    const btVector3 from = ToBullet(origin);
    const btVector3 to = from + ToBullet(direction) * length;
    if (!IsFiniteVector(to))
        return;
    KitRayCallback callback(from, to, length, groups, mode, hits);
    BulletRayTest(*m_World, from, to, callback);
}

namespace
{
// Collects the shapes the query volume overlaps: contact points at no distance name them.
class KitOverlapCallback : public btCollisionWorld::ContactResultCallback
{
public:
    KitOverlapCallback(const btCollisionObject& query, uint32_t groups, bool any, std::vector<KitShape*>& shapes)
        : m_Query(&query), m_Groups(groups), m_Any(any), m_Shapes(&shapes), m_Found(false)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return !m_Found && ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0, const btCollisionObjectWrapper* wrap1, int, int index1) override
    {
        if (point.getDistance() > 0.0f)
            return 0.0f;
        const bool queryFirst = wrap0->getCollisionObject() == m_Query;
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf((queryFirst ? wrap1 : wrap0)->getCollisionObject()));
        KitShape* shape = actor != nullptr ? actor->ShapeAt(queryFirst ? index1 : index0) : nullptr;
        if (shape == nullptr || shape->IsTrigger() || (m_Groups & (1u << shape->GetGroup())) == 0)
            return 0.0f;
        m_Shapes->push_back(shape);
        // One is enough for a yes: the objects left are passed over.
        m_Found = m_Any;
        return 0.0f;
    }

private:
    const btCollisionObject* m_Query;
    uint32_t m_Groups;
    bool m_Any;
    std::vector<KitShape*>* m_Shapes;
    bool m_Found;
};
}

void BulletScene::OverlapImpl(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups, bool any, std::vector<KitShape*>& shapes) const
{
    SetPutBoxes();
    const Vector3f axis = end - start;
    const float length = Magnitude(axis);
    btSphereShape sphere(radius);
    // The library's capsule runs along its local y: turned onto the segment.
    btCapsuleShape capsule(radius, length);
    btCollisionObject query;
    btTransform pose(btQuaternion::getIdentity(), ToBullet((start + end) * 0.5f));
    if (length > 0.0f)
    {
        const btVector3 up(0, 1, 0);
        const btVector3 along = ToBullet(axis / length);
        const btVector3 cross = up.cross(along);
        const float dot = up.dot(along);
        if (cross.length2() > 1e-12f)
            pose.setRotation(btQuaternion(cross.normalized(), std::acos(std::max(-1.0f, std::min(1.0f, dot)))));
        else if (dot < 0.0f)
            pose.setRotation(btQuaternion(btVector3(1, 0, 0), SIMD_PI));
        query.setCollisionShape(&capsule);
    }
    else
        query.setCollisionShape(&sphere);
    query.setWorldTransform(pose);
    KitOverlapCallback callback(query, groups, any, shapes);
    m_World->contactTest(&query, callback);
}

namespace
{
// The nearest shape the filter accepts that a swept capsule moves towards.
class KitSweepCallback : public btCollisionWorld::ConvexResultCallback
{
public:
    KitSweepCallback(const btVector3& from, const btVector3& motion, const KitShapeFilter& filter) : m_From(from), m_Direction(motion.normalized()), m_Filter(&filter) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(result.m_hitCollisionObject));
        const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        const int part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
        KitShape* shape = actor != nullptr ? actor->ShapeAt(index, part) : nullptr;
        if (shape == nullptr || result.m_hitFraction >= m_closestHitFraction || !m_Filter->Accepts(*shape))
            return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.length2() > 0.0f)
            normal.normalize();
        // A shape the capsule moves away from, or only along (a wall beside a fall, the ground under
        // a walk), does not stop it, even where the library's normal leans a rounding into the motion.
        if (normal.dot(m_Direction) > -kGrazingCosine)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        hit.shape = shape;
        hit.fraction = result.m_hitFraction;
        hit.point = FromBullet(result.m_hitPointLocal);
        hit.normal = FromBullet(normal);
        hit.faceID = shape->GetType() == kKitShapeMesh && part >= 0 ? BulletMeshFace(*shape->GetMesh(), index) : 0;
        return m_closestHitFraction;
    }

    KitSweepHit hit;

private:
    static constexpr float kGrazingCosine = 0.001f;
    btVector3 m_From, m_Direction;
    const KitShapeFilter* m_Filter;
};

// Every overlap of a query capsule with a shape the filter accepts, as the way out of it.
class KitContactsCallback : public btCollisionWorld::ContactResultCallback
{
public:
    KitContactsCallback(const btCollisionObject& query, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts)
        : m_Query(&query), m_Filter(&filter), m_Contacts(&contacts)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0, const btCollisionObjectWrapper* wrap1,
        int part1, int index1) override
    {
        if (point.getDistance() >= 0.0f)
            return 0.0f;
        const bool queryFirst = wrap0->getCollisionObject() == m_Query;
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf((queryFirst ? wrap1 : wrap0)->getCollisionObject()));
        KitShape* shape = actor != nullptr ? actor->ShapeAt(queryFirst ? index1 : index0, queryFirst ? part1 : part0) : nullptr;
        if (shape == nullptr || !m_Filter->Accepts(*shape))
            return 0.0f;
        KitOverlapContact contact;
        contact.shape = shape;
        // The library's normal points from the second object towards the first.
        contact.normal = FromBullet(point.m_normalWorldOnB) * (queryFirst ? 1.0f : -1.0f);
        contact.depth = -point.getDistance();
        m_Contacts->push_back(contact);
        return 0.0f;
    }

private:
    const btCollisionObject* m_Query;
    const KitShapeFilter* m_Filter;
    std::vector<KitOverlapContact>* m_Contacts;
};
}

bool BulletScene::SweepCapsuleImpl(const Vector3f& center, float radius, float halfHeight, const Vector3f& motion, const KitShapeFilter& filter, KitSweepHit& hit) const
{
    SetPutBoxes();
    // The library's capsule stands along its local y, the cylinder between the caps' centres.
    btCapsuleShape capsule(radius, halfHeight * 2.0f);
    const btTransform from(btQuaternion::getIdentity(), ToBullet(center));
    const btTransform to(btQuaternion::getIdentity(), ToBullet(center + motion));
    KitSweepCallback callback(from.getOrigin(), ToBullet(motion), filter);
    m_World->convexSweepTest(&capsule, from, to, callback);
    if (callback.hit.shape == nullptr)
        return false;
    hit = callback.hit;
    return true;
}

void BulletScene::CapsuleContactsImpl(const Vector3f& center, float radius, float halfHeight, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts) const
{
    SetPutBoxes();
    btCapsuleShape capsule(radius, halfHeight * 2.0f);
    btCollisionObject query;
    query.setCollisionShape(&capsule);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
    KitContactsCallback callback(query, filter, contacts);
    m_World->contactTest(&query, callback);
}
