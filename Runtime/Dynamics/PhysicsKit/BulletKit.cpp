#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// A box thinner than this on an axis still reaches the library with some thickness.
const float kMinBoxExtent = 0.00001f;

btVector3 ToBullet(const Vector3f& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBullet(const Quaternionf& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
btTransform ToBullet(const KitPose& pose) { return btTransform(ToBullet(pose.rotation), ToBullet(pose.position)); }
Vector3f FromBullet(const btVector3& v) { return Vector3f(v.x(), v.y(), v.z()); }
Quaternionf FromBullet(const btQuaternion& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
KitPose FromBullet(const btTransform& t) { return KitPose(FromBullet(t.getOrigin()), FromBullet(t.getRotation())); }

btCollisionShape* MakeShape(const KitShapeDesc& desc)
{
    switch (desc.type)
    {
        case kKitShapeBox:
        {
            const Vector3f& e = desc.dimensions;
            // The box keeps its outer size; the library shrinks its margin to fit a thin box.
            return new btBoxShape(btVector3(std::max(e.x, kMinBoxExtent), std::max(e.y, kMinBoxExtent), std::max(e.z, kMinBoxExtent)));
        }
        case kKitShapeSphere:
            return new btSphereShape(desc.radius);
        case kKitShapeCapsule:
            return new btCapsuleShape(desc.radius, desc.height);
    }
    return nullptr;
}

class BulletScene;
class BulletActor;

KitShape* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<KitShape*>(shape->getUserPointer()) : nullptr;
}

KitActor* ActorOf(const btCollisionObject* object)
{
    return object != nullptr ? static_cast<KitActor*>(object->getUserPointer()) : nullptr;
}

class BulletShape : public KitShape
{
public:
    BulletShape(KitActor& actor, const KitShapeDesc& desc) : KitShape(actor, desc), m_Shape(MakeShape(desc)), m_Built(desc)
    {
        m_Shape->setUserPointer(this);
    }
    ~BulletShape() override { delete m_Shape; }

    btCollisionShape* GetBulletShape() const { return m_Shape; }
    bool SizeChanged() const
    {
        const KitShapeDesc& desc = GetDesc();
        return desc.dimensions != m_Built.dimensions || desc.radius != m_Built.radius || desc.height != m_Built.height;
    }
    // After a size change the library's shape is made anew.
    void Rebuild()
    {
        delete m_Shape;
        m_Built = GetDesc();
        m_Shape = MakeShape(m_Built);
        m_Shape->setUserPointer(this);
    }

protected:
    void OnGeometryChanged() override;
    void OnFilteringChanged() override;

private:
    btCollisionShape* m_Shape;
    KitShapeDesc m_Built;
};

class BulletActor : public KitActor
{
public:
    BulletActor(BulletScene& scene, const KitActorDesc& desc);
    ~BulletActor() override;

    btRigidBody& GetRigidBody() { return *m_RigidBody; }
    // The shape a contact point's child index names.
    KitShape* ShapeAt(int index) const;
    void AddToWorld();
    void RemoveFromWorld();
    void RefreshInWorld();

    void ShapeGeometryChanged(BulletShape& shape);

    // Before each step: forces, drag, gravity and sleep settings; a kinematic body takes its
    // target.
    void PreStep(float dt, const btVector3& gravity);
    // After each step: the angular speed limit.
    void PostStep();
    void ClearForces();
    bool IsAwake() const { return IsDynamic() && m_RigidBody->isActive(); }

protected:
    KitShape* NewShape(const KitShapeDesc& desc) override;
    void WillReleaseShape(KitShape& shape) override;
    KitPose GetGlobalPoseImpl() const override;
    void SetGlobalPoseImpl(const KitPose& pose) override;
    void MoveGlobalPoseImpl(const KitPose& pose) override;
    Vector3f GetLinearVelocityImpl() const override { return FromBullet(m_RigidBody->getLinearVelocity()); }
    void SetLinearVelocityImpl(const Vector3f& velocity) override { m_RigidBody->setLinearVelocity(ToBullet(velocity)); }
    Vector3f GetAngularVelocityImpl() const override { return FromBullet(m_RigidBody->getAngularVelocity()); }
    void SetAngularVelocityImpl(const Vector3f& velocity) override { m_RigidBody->setAngularVelocity(ToBullet(velocity)); }
    void AddForceImpl(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool wakeUp) override;
    bool IsSleepingImpl() const override { return m_RigidBody->getActivationState() == ISLAND_SLEEPING; }
    void WakeUpImpl(float wakeCounter) override;
    void PutToSleepImpl() override;
    void OnMassChanged() override;
    void OnBodyFlagsChanged(uint32_t previous) override;
    void OnFilteringChanged() override { RefreshInWorld(); }

private:
    btTransform ChildTransform(const KitShape& shape) const;
    int ChildIndex(const BulletShape& shape) const;
    // A lone shape that sits at the centre of mass is the body's shape itself: the library then
    // collides it without going through a compound.
    void UpdateCollisionShape();
    void ApplyMassToBody();
    void ApplyFactors();
    void MakeKinematic(bool kinematic);
    btMatrix3x3 WorldInertia() const;

    BulletScene* m_Scene;
    btCompoundShape m_Compound;
    btRigidBody* m_RigidBody;
    // The centre of mass the library's body stands for, relative to the actor's frame.
    KitPose m_AppliedMassPose;
    bool m_InWorld;
    // Forces gathered for the next step, and impulses to spread over it.
    btVector3 m_Force, m_Torque, m_SmoothImpulse, m_SmoothAngularImpulse;
    bool m_HasMoveTarget;
    btTransform m_MoveTarget;
};

class BulletJoint : public KitJoint
{
public:
    BulletJoint(BulletScene& scene, const KitJointDesc& desc);
    ~BulletJoint() override { Detach(); }

protected:
    void OnDescChanged() override { Build(); }
    void OnDetached() override { Detach(); }

private:
    void Build();
    void Detach();

    BulletScene* m_Scene;
    btTypedConstraint* m_Constraint;
};

// Lets the broadphase pair two actors only when some pair of their shapes may collide.
class ActorPairFilter : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0
            || (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
            return false;
        const KitActor* a = ActorOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
        const KitActor* b = ActorOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
        if (a == nullptr || b == nullptr)
            return true;
        // Static and kinematic actors never push each other.
        const bool aMoves = a->IsDynamic() && !a->IsKinematic(), bMoves = b->IsDynamic() && !b->IsKinematic();
        if (a == b || (!aMoves && !bMoves))
            return false;
        for (const KitShape* sa : a->GetShapes())
        {
            for (const KitShape* sb : b->GetShapes())
            {
                if (a->GetScene().ShapesCollide(*sa, *sb))
                    return true;
            }
        }
        return false;
    }
};

struct ContactKey
{
    uint32_t first, second;
    bool operator<(const ContactKey& other) const { return first != other.first ? first < other.first : second < other.second; }
};

// Pools for pairs and contacts; the library allocates beyond them when a scene needs more, so
// they are kept small: filling the library's default of 4096 each costs tens of milliseconds per scene.
btDefaultCollisionConstructionInfo PoolSizes()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    return info;
}

class BulletScene : public KitScene
{
public:
    BulletScene(KitSDK& sdk, const KitSceneDesc& desc);
    ~BulletScene() override;

    btDiscreteDynamicsWorld& GetWorld() { return *m_World; }

protected:
    KitActor* NewActor(const KitActorDesc& desc) override { return new BulletActor(*this, desc); }
    void WillReleaseActor(KitActor& actor) override;
    KitJoint* NewJoint(const KitJointDesc& desc) override { return new BulletJoint(*this, desc); }
    void OnGravityChanged() override { m_World->setGravity(ToBullet(GetGravity())); }
    void OnCollisionRulesChanged(KitShape* shape0, KitShape* shape1) override;
    void SimulateImpl(float elapsedTime) override;
    void DeliverReports() override;

private:
    struct Touch
    {
        KitActor* actors[2];
    };
    struct Pending
    {
        KitContactPair pair;
        uint32_t events;
    };

    void Step(float dt);
    void GatherContacts(float dt);

    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    ActorPairFilter m_Filter;
    btDiscreteDynamicsWorld* m_World;
    float m_Accumulated;
    typedef std::pair<ContactKey, KitContactPair> Gathered;
    // The touching pairs of the last step, sorted; the step's pairs as they are gathered.
    std::vector<std::pair<ContactKey, Touch>> m_Touching;
    std::vector<Gathered> m_Gathered;
    std::vector<Pending> m_Pending;
};

class BulletSDK : public KitSDK
{
public:
    explicit BulletSDK(KitErrorStream& errors) : KitSDK(errors) {}

protected:
    KitScene* NewScene(const KitSceneDesc& desc) override { return new BulletScene(*this, desc); }
};

// Per contact: friction and bounce from the two shapes' materials by their combine rules.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int, const btCollisionObjectWrapper* wrap1, int, int)
{
    const KitShape* shape0 = ShapeOf(wrap0->getCollisionShape());
    const KitShape* shape1 = ShapeOf(wrap1->getCollisionShape());
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    const KitScene& scene = shape0->GetActor().GetScene();
    const KitMaterialDesc& m0 = scene.MaterialForIndex(shape0->GetMaterial());
    const KitMaterialDesc& m1 = scene.MaterialForIndex(shape1->GetMaterial());
    const bool frictionless = ((m0.flags | m1.flags) & kKitMaterialDisableFriction) != 0;
    point.m_combinedFriction = frictionless ? 0.0f : KitCombine(m0.frictionCombineMode, m0.dynamicFriction, m1.frictionCombineMode, m1.dynamicFriction);
    point.m_combinedRestitution = KitCombine(m0.restitutionCombineMode, m0.restitution, m1.restitutionCombineMode, m1.restitution);
    return true;
}

// Shapes of compound bodies are filtered one by one, as the kit filters shapes.
bool ShapePairCollides(const btCollisionShape* a, const btCollisionShape* b)
{
    const KitShape* shapeA = ShapeOf(a);
    const KitShape* shapeB = ShapeOf(b);
    if (shapeA == nullptr || shapeB == nullptr)
        return true;
    return shapeA->GetActor().GetScene().ShapesCollide(*shapeA, *shapeB);
}

void InstallLibraryHooks()
{
    gContactAddedCallback = &CombineMaterials;
    gCompoundChildShapePairCallback = &ShapePairCollides;
    gCompoundCompoundChildShapePairCallback = &ShapePairCollides;
    gDeactivationTime = kKitDefaultWakeCounter;
}

// Shape

void BulletShape::OnGeometryChanged() { static_cast<BulletActor&>(GetActor()).ShapeGeometryChanged(*this); }

void BulletShape::OnFilteringChanged() { static_cast<BulletActor&>(GetActor()).RefreshInWorld(); }

// Actor

BulletActor::BulletActor(BulletScene& scene, const KitActorDesc& desc)
    : KitActor(scene, desc)
    , m_Scene(&scene)
    , m_Compound(true, int(desc.shapes.size()))
    , m_RigidBody(nullptr)
    , m_AppliedMassPose(GetBody().massLocalPose)
    , m_InWorld(false)
    , m_Force(0, 0, 0)
    , m_Torque(0, 0, 0)
    , m_SmoothImpulse(0, 0, 0)
    , m_SmoothAngularImpulse(0, 0, 0)
    , m_HasMoveTarget(false)
{
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &m_Compound);
    // The engine applies the kit's drag itself: the library's damping is clamped to 1.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_friction = 0.0f;
    info.m_restitution = 0.0f;
    m_RigidBody = new btRigidBody(info);
    m_RigidBody->setUserPointer(static_cast<KitActor*>(this));
    m_RigidBody->setCollisionFlags(m_RigidBody->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    const btTransform world = ToBullet(desc.globalPose * m_AppliedMassPose);
    m_RigidBody->setWorldTransform(world);
    m_RigidBody->setInterpolationWorldTransform(world);
    if (IsDynamic())
    {
        const KitBodyDesc& body = GetBody();
        m_RigidBody->setLinearVelocity(ToBullet(body.linearVelocity));
        m_RigidBody->setAngularVelocity(ToBullet(body.angularVelocity));
        m_RigidBody->setSleepingThresholds(GetSleepLinearVelocity(), GetSleepAngularVelocity());
        ApplyMassToBody();
        ApplyFactors();
        if (IsKinematic())
            MakeKinematic(true);
        else if (body.wakeUpCounter <= 0.0f)
            m_RigidBody->forceActivationState(ISLAND_SLEEPING);
        else
            m_RigidBody->setDeactivationTime(std::max(0.0f, gDeactivationTime - body.wakeUpCounter));
    }
    AddToWorld();
}

BulletActor::~BulletActor()
{
    RemoveFromWorld();
    m_RigidBody->setCollisionShape(&m_Compound);
    // The compound goes with the actor; the shapes themselves go with the base class.
    while (m_Compound.getNumChildShapes() > 0)
        m_Compound.removeChildShapeByIndex(m_Compound.getNumChildShapes() - 1);
    delete m_RigidBody;
}

void BulletActor::AddToWorld()
{
    if (m_InWorld)
        return;
    // Every pair goes through the actor-pair filter, which knows static from moving.
    m_Scene->GetWorld().addRigidBody(m_RigidBody, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    m_InWorld = true;
}

void BulletActor::RemoveFromWorld()
{
    if (!m_InWorld)
        return;
    m_Scene->GetWorld().removeRigidBody(m_RigidBody);
    m_InWorld = false;
}

// Pairs, contact points and cached filtering all start afresh.
void BulletActor::RefreshInWorld()
{
    if (!m_InWorld)
        return;
    m_Scene->GetWorld().refreshBroadphaseProxy(m_RigidBody);
    m_Scene->GetWorld().updateSingleAabb(m_RigidBody);
}

btTransform BulletActor::ChildTransform(const KitShape& shape) const
{
    return ToBullet(m_AppliedMassPose.Inverse() * shape.GetLocalPose());
}

int BulletActor::ChildIndex(const BulletShape& shape) const
{
    for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
    {
        if (m_Compound.getChildShape(i) == shape.GetBulletShape())
            return i;
    }
    return -1;
}

KitShape* BulletActor::ShapeAt(int index) const
{
    if (m_RigidBody->getCollisionShape() != &m_Compound)
        return ShapeOf(m_RigidBody->getCollisionShape());
    return index >= 0 && index < m_Compound.getNumChildShapes() ? ShapeOf(m_Compound.getChildShape(index)) : nullptr;
}

void BulletActor::UpdateCollisionShape()
{
    btCollisionShape* wanted = &m_Compound;
    if (m_Compound.getNumChildShapes() == 1)
    {
        const btTransform& child = m_Compound.getChildTransform(0);
        const btQuaternion rotation = child.getRotation();
        if (child.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(rotation.w()) - 1.0f) < 1e-7f)
            wanted = m_Compound.getChildShape(0);
    }
    if (m_RigidBody->getCollisionShape() != wanted)
        m_RigidBody->setCollisionShape(wanted);
}

KitShape* BulletActor::NewShape(const KitShapeDesc& desc)
{
    BulletShape* shape = new BulletShape(*this, desc);
    m_Compound.addChildShape(ChildTransform(*shape), shape->GetBulletShape());
    UpdateCollisionShape();
    RefreshInWorld();
    return shape;
}

void BulletActor::WillReleaseShape(KitShape& shape)
{
    m_Compound.removeChildShape(static_cast<BulletShape&>(shape).GetBulletShape());
    UpdateCollisionShape();
    RefreshInWorld();
}

void BulletActor::ShapeGeometryChanged(BulletShape& shape)
{
    const int index = ChildIndex(shape);
    if (index < 0)
        return;
    if (!shape.SizeChanged())
    {
        m_Compound.updateChildTransform(index, ChildTransform(shape), true);
    }
    else
    {
        // The old shape goes: nothing may point at it any more.
        m_RigidBody->setCollisionShape(&m_Compound);
        m_Compound.removeChildShapeByIndex(index);
        shape.Rebuild();
        m_Compound.addChildShape(ChildTransform(shape), shape.GetBulletShape());
    }
    UpdateCollisionShape();
    RefreshInWorld();
}

KitPose BulletActor::GetGlobalPoseImpl() const
{
    return FromBullet(m_RigidBody->getWorldTransform()) * m_AppliedMassPose.Inverse();
}

void BulletActor::SetGlobalPoseImpl(const KitPose& pose)
{
    const btTransform world = ToBullet(pose * m_AppliedMassPose);
    m_RigidBody->setWorldTransform(world);
    m_RigidBody->setInterpolationWorldTransform(world);
    if (m_InWorld)
        m_Scene->GetWorld().updateSingleAabb(m_RigidBody);
}

void BulletActor::MoveGlobalPoseImpl(const KitPose& pose)
{
    m_MoveTarget = ToBullet(pose * m_AppliedMassPose);
    m_HasMoveTarget = true;
}

btMatrix3x3 BulletActor::WorldInertia() const
{
    const btMatrix3x3& inverse = m_RigidBody->getInvInertiaTensorWorld();
    return inverse.determinant() != 0.0f ? inverse.inverse() : btMatrix3x3::getIdentity();
}

void BulletActor::AddForceImpl(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool wakeUp)
{
    const btVector3 f = ToBullet(force), t = ToBullet(torque);
    const float mass = GetMass();
    switch (mode)
    {
        case kKitForce:
            m_Force += f;
            m_Torque += t;
            break;
        case kKitImpulse:
            m_RigidBody->applyCentralImpulse(f);
            m_RigidBody->applyTorqueImpulse(t);
            break;
        case kKitVelocityChange:
            m_RigidBody->setLinearVelocity(m_RigidBody->getLinearVelocity() + f * m_RigidBody->getLinearFactor());
            m_RigidBody->setAngularVelocity(m_RigidBody->getAngularVelocity() + t * m_RigidBody->getAngularFactor());
            break;
        case kKitSmoothImpulse:
            m_SmoothImpulse += f;
            m_SmoothAngularImpulse += t;
            break;
        case kKitSmoothVelocityChange:
            m_SmoothImpulse += f * mass;
            m_SmoothAngularImpulse += WorldInertia() * t;
            break;
        case kKitAcceleration:
            m_Force += f * mass;
            m_Torque += WorldInertia() * t;
            break;
    }
    if (wakeUp)
        m_RigidBody->activate();
}

void BulletActor::WakeUpImpl(float wakeCounter)
{
    m_RigidBody->activate(true);
    m_RigidBody->setDeactivationTime(std::max(0.0f, gDeactivationTime - wakeCounter));
}

void BulletActor::PutToSleepImpl()
{
    if (IsKinematic())
        return;
    m_RigidBody->setLinearVelocity(btVector3(0, 0, 0));
    m_RigidBody->setAngularVelocity(btVector3(0, 0, 0));
    m_RigidBody->forceActivationState(ISLAND_SLEEPING);
}

void BulletActor::ApplyMassToBody()
{
    if (!IsDynamic())
        return;
    // The library moves a kinematic body only when it has no mass of its own.
    if (IsKinematic())
        m_RigidBody->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        m_RigidBody->setMassProps(GetMass(), ToBullet(GetBody().massSpaceInertia));
    m_RigidBody->updateInertiaTensor();
}

void BulletActor::ApplyFactors()
{
    const uint32_t flags = GetBodyFlags();
    m_RigidBody->setLinearFactor(btVector3((flags & kKitBodyFrozenPosX) ? 0 : 1, (flags & kKitBodyFrozenPosY) ? 0 : 1, (flags & kKitBodyFrozenPosZ) ? 0 : 1));
    m_RigidBody->setAngularFactor(btVector3((flags & kKitBodyFrozenRotX) ? 0 : 1, (flags & kKitBodyFrozenRotY) ? 0 : 1, (flags & kKitBodyFrozenRotZ) ? 0 : 1));
}

void BulletActor::OnMassChanged()
{
    const KitPose actorPose = GetGlobalPoseImpl();
    m_AppliedMassPose = GetBody().massLocalPose;
    for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
        m_Compound.updateChildTransform(i, ChildTransform(*ShapeOf(m_Compound.getChildShape(i))), false);
    m_Compound.recalculateLocalAabb();
    UpdateCollisionShape();
    const btTransform world = ToBullet(actorPose * m_AppliedMassPose);
    m_RigidBody->setWorldTransform(world);
    m_RigidBody->setInterpolationWorldTransform(world);
    ApplyMassToBody();
    RefreshInWorld();
}

void BulletActor::OnBodyFlagsChanged(uint32_t previous)
{
    const uint32_t flags = GetBodyFlags();
    if ((previous ^ flags) & kKitBodyKinematic)
    {
        MakeKinematic((flags & kKitBodyKinematic) != 0);
        ApplyMassToBody();
        RefreshInWorld();
    }
    ApplyFactors();
}

void BulletActor::MakeKinematic(bool kinematic)
{
    const int collisionFlags = m_RigidBody->getCollisionFlags();
    if (kinematic)
    {
        m_RigidBody->setCollisionFlags(collisionFlags | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_RigidBody->setLinearVelocity(btVector3(0, 0, 0));
        m_RigidBody->setAngularVelocity(btVector3(0, 0, 0));
        m_RigidBody->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        m_RigidBody->setCollisionFlags(collisionFlags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        m_RigidBody->forceActivationState(ACTIVE_TAG);
        m_RigidBody->setDeactivationTime(0.0f);
        m_HasMoveTarget = false;
    }
}

void BulletActor::PreStep(float dt, const btVector3& gravity)
{
    if (!IsDynamic())
        return;
    if (IsKinematic())
    {
        // The library takes the difference between the last pose and the new one as velocity.
        if (m_HasMoveTarget)
        {
            m_RigidBody->setWorldTransform(m_MoveTarget);
            m_HasMoveTarget = false;
        }
        return;
    }
    m_RigidBody->setGravity(ReadBodyFlag(kKitBodyDisableGravity) ? btVector3(0, 0, 0) : gravity);
    m_RigidBody->setSleepingThresholds(GetSleepLinearVelocity(), GetSleepAngularVelocity());
    if (!m_RigidBody->isActive())
        return;
    const KitBodyDesc& body = GetBody();
    if (body.linearDamping > 0.0f)
        m_RigidBody->setLinearVelocity(m_RigidBody->getLinearVelocity() * (1.0f / (1.0f + body.linearDamping * dt)));
    if (body.angularDamping > 0.0f)
        m_RigidBody->setAngularVelocity(m_RigidBody->getAngularVelocity() * (1.0f / (1.0f + body.angularDamping * dt)));
    if (dt > 0.0f)
    {
        m_RigidBody->applyCentralForce(m_Force + m_SmoothImpulse / dt);
        m_RigidBody->applyTorque(m_Torque + m_SmoothAngularImpulse / dt);
    }
}

void BulletActor::PostStep()
{
    if (!IsDynamic() || IsKinematic() || !m_RigidBody->isActive())
        return;
    const float limit = GetMaxAngularVelocity();
    const btVector3 w = m_RigidBody->getAngularVelocity();
    const float speed2 = w.length2();
    if (limit >= 0.0f && speed2 > limit * limit)
        m_RigidBody->setAngularVelocity(w * (limit / std::sqrt(speed2)));
}

void BulletActor::ClearForces()
{
    m_Force = m_Torque = m_SmoothImpulse = m_SmoothAngularImpulse = btVector3(0, 0, 0);
}

// Joint

BulletJoint::BulletJoint(BulletScene& scene, const KitJointDesc& desc) : KitJoint(scene, desc), m_Scene(&scene), m_Constraint(nullptr) { Build(); }

void BulletJoint::Detach()
{
    if (m_Constraint == nullptr)
        return;
    m_Scene->GetWorld().removeConstraint(m_Constraint);
    delete m_Constraint;
    m_Constraint = nullptr;
}

void BulletJoint::Build()
{
    Detach();
    const KitJointDesc& desc = GetDesc();
    if (desc.type != kKitJointD6)
        return;
    const KitD6JointDesc& d6 = static_cast<const KitD6JointDesc&>(desc);
    btRigidBody* bodies[2];
    btTransform frames[2];
    for (int i = 0; i < 2; ++i)
    {
        // The joint frame: x along the axis, y along the normal.
        const Vector3f x = Normalize(desc.localAxis[i]);
        const Vector3f y = Normalize(desc.localNormal[i] - x * Dot(desc.localNormal[i], x));
        const Vector3f z = Cross(x, y);
        btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        btTransform frame(basis, ToBullet(desc.localAnchor[i]));
        if (BulletActor* actor = static_cast<BulletActor*>(desc.actors[i]))
        {
            bodies[i] = &actor->GetRigidBody();
            frames[i] = ToBullet(actor->GetCMassLocalPose()).inverse() * frame;
            bodies[i]->activate(true);
        }
        else
        {
            bodies[i] = &btTypedConstraint::getFixedBody();
            frames[i] = frame;
        }
    }
    btGeneric6DofSpring2Constraint* constraint = new btGeneric6DofSpring2Constraint(*bodies[0], *bodies[1], frames[0], frames[1]);
    auto limit = [constraint](int axis, KitD6Motion motion, float low, float high) {
        if (motion == kKitD6MotionLocked)
            constraint->setLimit(axis, 0.0f, 0.0f);
        else if (motion == kKitD6MotionLimited)
            constraint->setLimit(axis, low, high);
        else
            constraint->setLimit(axis, 1.0f, -1.0f);
    };
    const float linear = d6.linearLimit.value;
    limit(0, d6.xMotion, -linear, linear);
    limit(1, d6.yMotion, -linear, linear);
    limit(2, d6.zMotion, -linear, linear);
    limit(3, d6.twistMotion, d6.twistLimit.low.value, d6.twistLimit.high.value);
    limit(4, d6.swing1Motion, -d6.swing1Limit.value, d6.swing1Limit.value);
    limit(5, d6.swing2Motion, -d6.swing2Limit.value, d6.swing2Limit.value);
    m_Constraint = constraint;
    m_Scene->GetWorld().addConstraint(m_Constraint, (desc.jointFlags & kKitJointCollisionEnabled) == 0);
}

// Scene

BulletScene::BulletScene(KitSDK& sdk, const KitSceneDesc& desc)
    : KitScene(sdk, desc), m_Configuration(PoolSizes()), m_Dispatcher(&m_Configuration), m_World(nullptr), m_Accumulated(0.0f)
{
    m_World = new btDiscreteDynamicsWorld(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration);
    m_World->getPairCache()->setOverlapFilterCallback(&m_Filter);
    m_World->setGravity(ToBullet(desc.gravity));
}

BulletScene::~BulletScene()
{
    ReleaseContents();
    delete m_World;
}

void BulletScene::WillReleaseActor(KitActor& actor)
{
    m_Touching.erase(std::remove_if(m_Touching.begin(), m_Touching.end(),
                         [&actor](const std::pair<ContactKey, Touch>& t) { return t.second.actors[0] == &actor || t.second.actors[1] == &actor; }),
        m_Touching.end());
    for (Pending& pending : m_Pending)
    {
        if (pending.pair.actors[0] == &actor || pending.pair.actors[1] == &actor)
            pending.events = 0;
    }
    static_cast<BulletActor&>(actor).RemoveFromWorld();
}

void BulletScene::OnCollisionRulesChanged(KitShape* shape0, KitShape* shape1)
{
    if (shape0 == nullptr && shape1 == nullptr)
    {
        for (KitActor* actor : GetActors())
            static_cast<BulletActor*>(actor)->RefreshInWorld();
        return;
    }
    for (KitShape* shape : {shape0, shape1})
    {
        if (shape != nullptr)
            static_cast<BulletActor&>(shape->GetActor()).RefreshInWorld();
    }
}

void BulletScene::Step(float dt)
{
    const KitSDK& sdk = GetSDK();
    btContactSolverInfo& info = m_World->getSolverInfo();
    // A bounce needs the closing speed the kit's threshold asks for.
    info.m_restitutionVelocityThreshold = std::max(0.0f, -sdk.GetParameter(kKitBounceThreshold));
    // Shapes settle this deep into each other, as the kit's skin width lets them.
    info.m_linearSlop = std::max(0.0f, sdk.GetParameter(kKitSkinWidth));
    int iterations = 1;
    const btVector3 gravity = ToBullet(GetGravity());
    for (KitActor* actor : GetActors())
    {
        BulletActor* bullet = static_cast<BulletActor*>(actor);
        bullet->PreStep(dt, gravity);
        if (actor->IsDynamic())
            iterations = std::max(iterations, actor->GetSolverIterationCount());
    }
    info.m_numIterations = iterations;
    m_World->stepSimulation(dt, 0, dt);
    for (KitActor* actor : GetActors())
        static_cast<BulletActor*>(actor)->PostStep();
}

void BulletScene::SimulateImpl(float elapsedTime)
{
    const KitSceneDesc& desc = GetDesc();
    int steps = 0;
    float dt = 0.0f;
    if (desc.timeStepMethod == kKitTimeStepVariable)
    {
        // The whole time in as few equal sub-steps of at most the maximum as the count allows.
        steps = elapsedTime > 0.0f ? std::min(desc.maxIterations, std::max(1, int(std::ceil(elapsedTime / desc.maxTimestep)))) : 0;
        dt = steps > 0 ? elapsedTime / float(steps) : 0.0f;
    }
    else
    {
        m_Accumulated += elapsedTime;
        steps = std::min(desc.maxIterations, int(m_Accumulated / desc.maxTimestep));
        dt = desc.maxTimestep;
        m_Accumulated = std::max(0.0f, m_Accumulated - float(steps) * dt);
    }
    for (int i = 0; i < steps; ++i)
        Step(dt);
    for (KitActor* actor : GetActors())
        static_cast<BulletActor*>(actor)->ClearForces();
    if (steps > 0)
        GatherContacts(dt);
}

void BulletScene::GatherContacts(float dt)
{
    // Without a listener, or for pairs whose groups ask for nothing, there is nothing to track:
    // a pair that starts to ask later is reported from its next touch.
    m_Gathered.clear();
    if (GetUserContactReport() == nullptr)
    {
        m_Touching.clear();
        return;
    }
    const int manifolds = m_Dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        BulletActor* a = static_cast<BulletActor*>(ActorOf(manifold->getBody0()));
        BulletActor* b = static_cast<BulletActor*>(ActorOf(manifold->getBody1()));
        if (a == nullptr || b == nullptr || manifold->getNumContacts() == 0)
            continue;
        const bool swap = b->GetSerial() < a->GetSerial();
        KitActor* first = swap ? b : a;
        KitActor* second = swap ? a : b;
        if (PairEvents(*first, *second) == 0)
            continue;
        KitContactPair* pair = nullptr;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > 0.0f)
                continue;
            if (pair == nullptr)
            {
                m_Gathered.emplace_back();
                m_Gathered.back().first = {first->GetSerial(), second->GetSerial()};
                pair = &m_Gathered.back().second;
                pair->actors[0] = first;
                pair->actors[1] = second;
            }
            KitContactPoint contact;
            KitShape* shapeA = a->ShapeAt(point.m_index0);
            KitShape* shapeB = b->ShapeAt(point.m_index1);
            // The library's normal points from the second body towards the first.
            const float sign = swap ? -1.0f : 1.0f;
            const Vector3f normal = FromBullet(point.m_normalWorldOnB) * sign;
            contact.shapes[0] = swap ? shapeB : shapeA;
            contact.shapes[1] = swap ? shapeA : shapeB;
            contact.point = FromBullet((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            contact.normal = normal;
            contact.separation = -point.getDistance();
            pair->points.push_back(contact);
            if (dt > 0.0f)
            {
                pair->sumNormalForce += normal * (point.m_appliedImpulse / dt);
                const btVector3 lateral = point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 + point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
                pair->sumFrictionForce += FromBullet(lateral) * (sign / dt);
            }
        }
    }
    // One record per pair of actors, in creation order; a pair's manifolds keep their order.
    std::stable_sort(m_Gathered.begin(), m_Gathered.end(),
        [](const Gathered& x, const Gathered& y) { return x.first < y.first; });
    size_t kept = 0;
    for (size_t i = 0; i < m_Gathered.size(); ++i)
    {
        if (kept > 0 && !(m_Gathered[kept - 1].first < m_Gathered[i].first))
        {
            KitContactPair& into = m_Gathered[kept - 1].second;
            const KitContactPair& from = m_Gathered[i].second;
            into.points.insert(into.points.end(), from.points.begin(), from.points.end());
            into.sumNormalForce += from.sumNormalForce;
            into.sumFrictionForce += from.sumFrictionForce;
        }
        else
        {
            if (kept != i)
                m_Gathered[kept] = std::move(m_Gathered[i]);
            ++kept;
        }
    }
    m_Gathered.resize(kept);

    std::vector<std::pair<ContactKey, Touch>> now;
    now.reserve(m_Gathered.size());
    std::vector<std::pair<ContactKey, Touch>>::const_iterator previous = m_Touching.begin();
    std::vector<Gathered>::iterator current = m_Gathered.begin();
    // Both lists are sorted by the actors' creation order: walk them side by side.
    while (previous != m_Touching.end() || current != m_Gathered.end())
    {
        const bool takePrevious = current == m_Gathered.end() || (previous != m_Touching.end() && previous->first < current->first);
        const bool takeCurrent = previous == m_Touching.end() || (current != m_Gathered.end() && current->first < previous->first);
        if (takePrevious)
        {
            // A pair left alone by the library (both asleep or still) still touches.
            const Touch& touch = previous->second;
            const bool resting = !static_cast<BulletActor*>(touch.actors[0])->IsAwake() && !static_cast<BulletActor*>(touch.actors[1])->IsAwake();
            if (resting)
                now.push_back(*previous);
            else if (uint32_t events = PairEvents(*touch.actors[0], *touch.actors[1]) & kKitNotifyOnEndTouch)
            {
                Pending pending;
                pending.pair.actors[0] = touch.actors[0];
                pending.pair.actors[1] = touch.actors[1];
                pending.events = events;
                m_Pending.push_back(std::move(pending));
            }
            ++previous;
            continue;
        }
        KitContactPair& pair = current->second;
        Touch touch = {{pair.actors[0], pair.actors[1]}};
        now.push_back(std::make_pair(current->first, touch));
        const uint32_t happened = takeCurrent ? kKitNotifyOnStartTouch : kKitNotifyOnTouch;
        const bool bothResting = !static_cast<BulletActor*>(pair.actors[0])->IsAwake() && !static_cast<BulletActor*>(pair.actors[1])->IsAwake();
        if (uint32_t events = bothResting ? 0 : PairEvents(*pair.actors[0], *pair.actors[1]) & happened)
        {
            Pending pending;
            pending.pair = std::move(pair);
            pending.events = events;
            m_Pending.push_back(std::move(pending));
        }
        if (!takeCurrent)
            ++previous;
        ++current;
    }
    m_Touching.swap(now);
}

void BulletScene::DeliverReports()
{
    std::vector<Pending> pending;
    pending.swap(m_Pending);
    KitContactReport* report = GetUserContactReport();
    if (report == nullptr)
        return;
    for (const Pending& p : pending)
    {
        if (p.events != 0)
            report->OnContactNotify(p.pair, p.events);
    }
}
}

KitSDK* CreateBulletSDK(KitErrorStream& errors)
{
    InstallLibraryHooks();
    return new BulletSDK(errors);
}
