// The Bullet back end's actors and their shapes: a rigid body with a compound of the actor's solid
// shapes, trigger shapes standing in the world on their own, and the actor's pose, velocities,
// forces and mass on its body. Its part of each step is with the step, in BulletScene.cpp.
#include "Runtime/Dynamics/PhysicsKit/BulletActor.h"

#include "Runtime/Dynamics/PhysicsKit/BulletFreeTurn.h"
#include "Runtime/Dynamics/PhysicsKit/BulletMeshes.h"
#include "Runtime/Dynamics/PhysicsKit/BulletRays.h"
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitTestSeams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A box thinner than this on an axis still reaches the library with some thickness.
const float kMinBoxExtent = 0.00001f;

// The radius of the largest ball about the shape's centre that lies inside it; 0 for a shape the
// library does not sweep, or one whose inside is no simple ball.
float InnerRadius(const KitShapeDesc& desc)
{
    switch (desc.type)
    {
        case kKitShapeSphere:
            return desc.radius;
        case kKitShapeBox:
            return std::min(desc.dimensions.x, std::min(desc.dimensions.y, desc.dimensions.z));
        case kKitShapeCapsule:
            return (desc.capsuleFlags & kKitCapsuleRay) != 0 ? 0.0f : desc.radius;
        default:
            return 0.0f;
    }
}

// Whether the shape turned so stands as it does unturned: always a sphere; a capsule turned end
// for end or about its own axis (an upright capsule collider is turned half round); anything else
// only unturned.
bool TurnKeepsShape(const btCollisionShape& shape, const btQuaternion& turn)
{
    if (std::fabs(std::fabs(turn.w()) - 1.0f) < 1e-7f || shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        return true;
    if (shape.getShapeType() != CAPSULE_SHAPE_PROXYTYPE)
        return false;
    const int up = static_cast<const btCapsuleShape&>(shape).getUpAxis();
    btVector3 axis(0, 0, 0);
    axis[up] = 1.0f;
    return std::fabs(std::fabs(quatRotate(turn, axis).dot(axis)) - 1.0f) < 1e-6f;
}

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
            if ((desc.capsuleFlags & kKitCapsuleRay) != 0 && desc.radius < kBulletRayRadius)
                return MakeBulletRayShape(desc.radius, desc.height);
            return new btCapsuleShape(desc.radius, desc.height);
        case kKitShapeConvex:
        case kKitShapeMesh:
            return MakeBulletMeshShape(desc);
        case kKitShapeWheel:
            // A wheel has no geometry: the scene's wheel step casts its ray.
            break;
    }
    return nullptr;
}
}

// Shape

BulletShape::BulletShape(KitActor& actor, const KitShapeDesc& desc) : KitShape(actor, desc), m_Shape(MakeShape(desc)), m_Built(desc), m_Trigger(nullptr)
{
    if (m_Shape != nullptr)
        m_Shape->setUserPointer(this);
}

const btTransform& BulletShape::ChildTransform(const KitPose& massPose) const
{
    // Bit for bit: a pose that compares equal but differs in a zero's sign gives another product.
    static_assert(sizeof(KitPose) == 7 * sizeof(float), "a pose is compared by its bytes, which padding would spoil");
    const KitPose& local = GetLocalPose();
    if (!m_ChildKnown || std::memcmp(&massPose, &m_ChildMassPose, sizeof(KitPose)) != 0 || std::memcmp(&local, &m_ChildLocalPose, sizeof(KitPose)) != 0)
    {
        m_Child = ToBullet(massPose.Inverse() * local);
        m_ChildMassPose = massPose;
        m_ChildLocalPose = local;
        m_ChildKnown = true;
    }
    return m_Child;
}

void BulletShape::Rebuild()
{
    delete m_Shape;
    m_Built = GetDesc();
    m_Shape = MakeShape(m_Built);
    m_Shape->setUserPointer(this);
    if (m_Trigger != nullptr)
        m_Trigger->setCollisionShape(m_Shape);
}

void BulletShape::OnGeometryChanged() { static_cast<BulletActor&>(GetActor()).ShapeGeometryChanged(*this); }

void BulletShape::OnFilteringChanged() { static_cast<BulletActor&>(GetActor()).ShapeFilteringChanged(*this); }

// Actor

BulletActor::BulletActor(BulletScene& scene, const KitActorDesc& desc)
    : KitActor(scene, desc)
    , m_Scene(&scene)
    , m_Compound(true, int(desc.shapes.size()))
    , m_RigidBody(nullptr)
    , m_AppliedMassPose(GetBody().massLocalPose)
    , m_AppliedMassPoseInverse(m_AppliedMassPose.Inverse())
    , m_InWorld(false)
    , m_Force(0, 0, 0)
    , m_Torque(0, 0, 0)
    , m_SmoothImpulse(0, 0, 0)
    , m_SmoothAngularImpulse(0, 0, 0)
    , m_HasMoveTarget(false)
    , m_FinitePose(btTransform::getIdentity())
{
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &m_Compound);
    // The engine applies the kit's drag itself: the library's damping is clamped to 1.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_friction = 0.0f;
    info.m_restitution = 0.0f;
    m_RigidBody = new btRigidBody(info);
    // The gyroscopic term is the kit's own (TurnGyroscopically), not the library's.
    m_RigidBody->setFlags(m_RigidBody->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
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
    for (KitShape* shape : GetShapes())
    {
        if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
            m_Scene->GetWorld().removeCollisionObject(trigger);
    }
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
    if (m_BoxWaits)
        m_Scene->ForgetPutBox(*this);
    m_Scene->GetWorld().removeRigidBody(m_RigidBody);
    m_InWorld = false;
}

// Pairs, contact points and cached filtering all start afresh.
void BulletActor::RefreshInWorld()
{
    if (!m_InWorld)
        return;
    m_Scene->GetWorld().refreshBroadphaseProxy(m_RigidBody);
    m_Scene->GetWorld().UpdateAabb(*m_RigidBody);
}

btTransform BulletActor::ChildTransform(const KitShape& shape) const
{
    return static_cast<const BulletShape&>(shape).ChildTransform(m_AppliedMassPose);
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

KitShape* BulletActor::ShapeAt(int index, int part) const { return ChildShapeOf(*m_RigidBody, index, part); }

KitPose BulletActor::BodyFrame() const
{
    if (!IsDynamic() && m_Compound.getNumChildShapes() == 1)
    {
        if (const KitShape* shape = ShapeOf(m_Compound.getChildShape(0)))
            return shape->GetLocalPose();
    }
    return GetBody().massLocalPose;
}

void BulletActor::UpdateCollisionShape()
{
    const KitPose frame = BodyFrame();
    if (!(frame == m_AppliedMassPose))
    {
        // Where the actor and its shapes stand in the world stays as it was.
        const KitPose actorPose = GetGlobalPoseImpl();
        m_AppliedMassPose = frame;
        m_AppliedMassPoseInverse = frame.Inverse();
        m_HasReadTurn = false;
        m_HasPlaced = false;
        for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
            m_Compound.updateChildTransform(i, ChildTransform(*ShapeOf(m_Compound.getChildShape(i))), false);
        m_Compound.recalculateLocalAabb();
        const btTransform world = ToBullet(actorPose * m_AppliedMassPose);
        m_RigidBody->setWorldTransform(world);
        m_RigidBody->setInterpolationWorldTransform(world);
        m_RigidBody->updateInertiaTensor();
    }
    btCollisionShape* wanted = &m_Compound;
    if (m_Compound.getNumChildShapes() == 1)
    {
        const btTransform& child = m_Compound.getChildTransform(0);
        if (child.getOrigin().length2() < 1e-12f && TurnKeepsShape(*m_Compound.getChildShape(0), child.getRotation()))
            wanted = m_Compound.getChildShape(0);
    }
    if (m_RigidBody->getCollisionShape() != wanted)
        m_RigidBody->setCollisionShape(wanted);
    ApplyContinuousCollision();
}

void BulletActor::ApplyContinuousCollision()
{
    // A body of one sphere, box or capsule, however it lies in the body (a capsule along the
    // body's x or z is turned in it), is swept by the world (KitDynamicsWorld), which finds it by
    // its radius; a body of several shapes never is. The library's own sweeps stay off.
    float radius = 0.0f;
    if (m_Compound.getNumChildShapes() == 1)
    {
        if (const KitShape* shape = ShapeOf(m_Compound.getChildShape(0)))
            radius = InnerRadius(shape->GetDesc());
    }
    m_RigidBody->setCcdSweptSphereRadius(radius);
    m_RigidBody->setCcdMotionThreshold(0.0f);
}

void TestSeams::SetBulletSweeps(KitScene& scene, bool on) { static_cast<BulletScene&>(scene).GetWorld().getDispatchInfo().m_useContinuous = on; }

KitShape* BulletActor::NewShape(const KitShapeDesc& desc)
{
    BulletShape* shape = new BulletShape(*this, desc);
    PlaceShape(*shape);
    if (desc.type == kKitShapeWheel)
        BulletTurns::NoteHold(*m_RigidBody, 1);
    return shape;
}

void BulletActor::WillReleaseShape(KitShape& shape)
{
    UnplaceShape(static_cast<BulletShape&>(shape));
    if (shape.GetType() == kKitShapeWheel)
        BulletTurns::NoteHold(*m_RigidBody, -1);
}

void BulletActor::PlaceShape(BulletShape& shape)
{
    if (!shape.IsPlaced())
        return;
    if (shape.IsTrigger())
    {
        btCollisionObject& trigger = shape.MakeTriggerObject();
        trigger.setWorldTransform(ShapeWorldTransform(shape));
        m_Scene->GetWorld().addCollisionObject(&trigger, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
        return;
    }
    m_Compound.addChildShape(ChildTransform(shape), shape.GetBulletShape());
    UpdateCollisionShape();
    RefreshInWorld();
}

void BulletActor::UnplaceShape(BulletShape& shape)
{
    if (!shape.IsPlaced())
        return;
    if (btCollisionObject* trigger = shape.GetTriggerObject())
    {
        m_Scene->ForgetTrigger(shape);
        m_Scene->GetWorld().removeCollisionObject(trigger);
        shape.DropTriggerObject();
        return;
    }
    // Overlaps of triggers with this shape go with it.
    m_Scene->ForgetTrigger(shape);
    m_RigidBody->setCollisionShape(&m_Compound);
    m_Compound.removeChildShape(shape.GetBulletShape());
    UpdateCollisionShape();
    RefreshInWorld();
}

void BulletActor::ShapeFilteringChanged(BulletShape& shape)
{
    if (!shape.IsPlaced())
        return;
    if (shape.IsTrigger() != (shape.GetTriggerObject() != nullptr))
    {
        UnplaceShape(shape);
        PlaceShape(shape);
        return;
    }
    if (btCollisionObject* trigger = shape.GetTriggerObject())
        m_Scene->GetWorld().refreshBroadphaseProxy(trigger);
    RefreshInWorld();
}

btTransform BulletActor::ShapeWorldTransform(const KitShape& shape) const
{
    return m_RigidBody->getWorldTransform() * ChildTransform(shape);
}

void BulletActor::ShapeGeometryChanged(BulletShape& shape)
{
    if (!shape.IsPlaced())
        return;
    if (btCollisionObject* trigger = shape.GetTriggerObject())
    {
        trigger->setWorldTransform(ShapeWorldTransform(shape));
        if (shape.SizeChanged())
        {
            // Pairs that knew the old shape start afresh.
            shape.Rebuild();
            m_Scene->GetWorld().refreshBroadphaseProxy(trigger);
        }
        m_Scene->GetWorld().UpdateAabb(*trigger);
        return;
    }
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

namespace
{
// Whether the two are the same to the bit, so that what was worked out from one holds for the other
// (a signed zero or a NaN too).
bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0; }
bool SameBits(const btMatrix3x3& a, const btMatrix3x3& b) { return SameBits(a[0], b[0]) && SameBits(a[1], b[1]) && SameBits(a[2], b[2]); }
}

KitPose BulletActor::GetGlobalPoseImpl() const
{
    // The library's pose taken out of the centre of mass, FromBullet(world) * inverse, each part
    // worked out again only when the part of the library's pose it comes from changed.
    const btTransform& world = m_RigidBody->getWorldTransform();
    if (!m_HasReadTurn || !SameBits(world.getBasis(), m_ReadFrom.getBasis()))
    {
        m_ReadTurn = FromBullet(world.getRotation());
        m_ReadPose.rotation = m_ReadTurn * m_AppliedMassPoseInverse.rotation;
        m_ReadOffset = m_ReadTurn * m_AppliedMassPoseInverse.position;
        m_ReadFrom.setBasis(world.getBasis());
        m_HasReadTurn = true;
        m_HasReadPosition = false;
    }
    if (!m_HasReadPosition || !SameBits(world.getOrigin(), m_ReadFrom.getOrigin()))
    {
        m_ReadPose.position = m_ReadOffset + FromBullet(world.getOrigin());
        m_ReadFrom.setOrigin(world.getOrigin());
        m_HasReadPosition = true;
    }
    return m_ReadPose;
}

const btTransform& BulletActor::WorldPoseOf(const KitPose& pose)
{
    const bool sameTurn = m_HasPlaced && std::memcmp(&pose.rotation, &m_PlacedPose.rotation, sizeof(pose.rotation)) == 0;
    if (sameTurn && std::memcmp(&pose.position, &m_PlacedPose.position, sizeof(pose.position)) == 0)
        return m_PlacedWorld;
    if (sameTurn)
    {
        // Moved without turning (a hand put along its way each step): the turn's basis stands, and
        // so does the centre of mass's offset it turns; the place is the product's, bit for bit.
        m_PlacedWorld.setOrigin(ToBullet(m_PlacedOffset + pose.position));
        m_PlacedPose.position = pose.position;
        return m_PlacedWorld;
    }
    m_PlacedWorld = ToBullet(pose * m_AppliedMassPose);
    m_PlacedOffset = pose.rotation * m_AppliedMassPose.position;
    m_PlacedPose = pose;
    m_HasPlaced = true;
    return m_PlacedWorld;
}

void BulletActor::SetGlobalPoseImpl(const KitPose& pose)
{
    const btTransform& world = WorldPoseOf(pose);
    const btTransform& now = m_RigidBody->getWorldTransform();
    // Put where it stands (as the engine does when it wakes a body's components), it opens no gap.
    const bool moved = !(world.getOrigin() == now.getOrigin()) || !(world.getBasis() == now.getBasis());
    // Kinematic bodies do not join the library's islands, so nothing else wakes what they hold;
    // a body put elsewhere must settle from its new place rather than sleep in the air. A
    // kinematic body put somewhere new is there at once for what it touches, as the library puts
    // a body: a platform put 0.1 up lifts what rests on it 0.1, where moved over the step it would
    // throw it (up 1.35). What it leads through joints takes the put as its move over the next
    // step, from where it stood then, as a hand's move: a jump is no blow to what it holds.
    if (IsKinematic() && m_Scene->WakeJointedTo(*this))
    {
        if (!m_LeaderPut)
            m_PutFrom = m_RigidBody->getInterpolationWorldTransform();
        m_LeaderPut = true;
        LeadThisStep();
    }
    m_RigidBody->setWorldTransform(world);
    m_RigidBody->setInterpolationWorldTransform(world);
    // The library turns the body's inertia with it only as a step moves it: a body put at a new
    // turn would take its next step's torques and contacts as it stood before. A kinematic body
    // has none to turn (the library's is zero however it stands).
    if (!IsKinematic())
        m_RigidBody->updateInertiaTensor();
    if (m_InWorld && IsKinematic())
        m_Scene->SetBoxLater(*this);
    else if (m_InWorld)
        m_Scene->GetWorld().UpdateAabb(*m_RigidBody);
    // A body made kinematic for a put, and made to move by itself again before the step, was put
    // all the same.
    if (IsDynamic() && moved)
        m_PutSinceStep = true;
    if (IsDynamic() && !IsKinematic())
    {
        m_RigidBody->activate();
        if (moved)
            m_Scene->NoteBodyPutElsewhere(*this);
    }
}

void BulletActor::LeadThisStep()
{
    if (!m_Leads)
        m_Scene->NoteLeader(*this);
    m_Leads = true;
}

void BulletActor::MoveGlobalPoseImpl(const KitPose& pose)
{
    m_MoveTarget = WorldPoseOf(pose);
    m_MoveTargetPose = pose;
    m_HasMoveTarget = true;
    if (m_Scene->WakeJointedTo(*this))
        LeadThisStep();
}

namespace
{
// Collects the actors of the bodies whose boxes the query's box meets, but for one.
class TouchingActors : public btBroadphaseAabbCallback
{
public:
    TouchingActors(const KitActor& self, std::vector<KitActor*>& actors) : m_Self(&self), m_Actors(&actors) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        KitActor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (actor != nullptr && actor != m_Self)
            m_Actors->push_back(actor);
        return true;
    }

private:
    const KitActor* m_Self;
    std::vector<KitActor*>* m_Actors;
};
}

void BulletActor::FindTouchingActors(std::vector<KitActor*>& actors) const
{
    // Without solid shapes the body's compound is empty and meets nothing.
    if (!m_InWorld || (m_RigidBody->getCollisionShape() == &m_Compound && m_Compound.getNumChildShapes() == 0))
        return;
    // A wake looks for sleeping moving bodies, never among the put kinematic bodies whose boxes
    // wait, and this body itself when it sleeps and touches something: only then may a box that
    // waits change what it wakes.
    if (IsDynamic() && !IsKinematic() && IsSleepingImpl())
        m_Scene->SetPutBoxes();
    // Boxes as the world keeps them for its pairs: grown by the contact threshold.
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btVector3 min, max;
    m_RigidBody->getCollisionShape()->getAabb(m_RigidBody->getWorldTransform(), min, max);
    TouchingActors touching(*this, actors);
    m_Scene->GetWorld().getBroadphase()->aabbTest(min - threshold, max + threshold, touching);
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

void BulletActor::Restore()
{
    m_RigidBody->setWorldTransform(m_FinitePose);
    m_RigidBody->setInterpolationWorldTransform(m_FinitePose);
    m_RigidBody->updateInertiaTensor();
    m_RigidBody->setLinearVelocity(btVector3(0, 0, 0));
    m_RigidBody->setAngularVelocity(btVector3(0, 0, 0));
    m_RigidBody->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    m_RigidBody->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    m_RigidBody->clearForces();
    ClearForces();
    // Nor does it fall in the step: a weight that overflowed stays out of the solver too.
    m_RigidBody->setGravity(btVector3(0, 0, 0));
    // Its contacts would warm the next step's solve with the impulses that carried no numbers.
    RefreshInWorld();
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
    // The body moves to the new centre of mass; the actor and its shapes stay where they are.
    UpdateCollisionShape();
    ApplyMassToBody();
    RefreshInWorld();
    m_Scene->ActorMassChanged(*this);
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
    // A body frozen in flight stops moving the way it is frozen: the library's factors keep
    // forces and impulses from it, but a turn it already has would go on.
    if (IsDynamic() && !IsKinematic())
    {
        m_RigidBody->setLinearVelocity(m_RigidBody->getLinearVelocity() * m_RigidBody->getLinearFactor());
        m_RigidBody->setAngularVelocity(m_RigidBody->getAngularVelocity() * m_RigidBody->getAngularFactor());
    }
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
