// The Bullet back end's scene and its step: the library's hooks for materials and filtering, the
// broadphase's pair filter, and the scene's sub-steps with what the actors, wheels and joints do
// before and after each library step.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"

#include "Runtime/Dynamics/PhysicsKit/BulletMeshes.h"
#include "Runtime/Dynamics/PhysicsKit/BulletObjects.h"
#include "Runtime/Dynamics/PhysicsKit/BulletRays.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace
{
// A wrapper of a triangle of a mesh, which the library keeps the mesh's part and face for.
bool IsMeshTriangle(const btCollisionObjectWrapper* wrapper)
{
    return wrapper->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE && wrapper->m_parent != nullptr
        && wrapper->m_parent->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

// Pools for pairs and contacts; the library allocates beyond them when a scene needs more, so
// they are kept small: filling the library's default of 4096 each costs tens of milliseconds per scene.
btDefaultCollisionConstructionInfo PoolSizes()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    return info;
}

class BulletSDK : public KitSDK
{
public:
    explicit BulletSDK(KitErrorStream& errors) : KitSDK(errors) {}

protected:
    KitScene* NewScene(const KitSceneDesc& desc) override { return new BulletScene(*this, desc); }
    KitTriangleMesh* NewTriangleMesh(KitCookedMesh& data) override { return NewBulletTriangleMesh(*this, data); }
    KitConvexMesh* NewConvexMesh(KitCookedMesh& data) override { return NewBulletConvexMesh(*this, data); }
};

// Per contact: friction and bounce from the two shapes' materials by their combine rules.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0, const btCollisionObjectWrapper* wrap1,
    int part1, int index1)
{
    const KitShape* shape0 = ShapeOf(wrap0);
    const KitShape* shape1 = ShapeOf(wrap1);
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    // Contacts on a mesh never catch on the edges between its faces.
    if (IsMeshTriangle(wrap0))
        AdjustBulletMeshContact(point, wrap0, wrap1, part0, index0, true, (shape0->GetMeshFlags() & kKitMeshSmoothSphereCollisions) != 0);
    else if (IsMeshTriangle(wrap1))
        AdjustBulletMeshContact(point, wrap1, wrap0, part1, index1, false, (shape1->GetMeshFlags() & kKitMeshSmoothSphereCollisions) != 0);
    const KitScene& scene = shape0->GetActor().GetScene();
    const KitMaterialDesc& m0 = scene.MaterialForIndex(shape0->GetMaterial());
    const KitMaterialDesc& m1 = scene.MaterialForIndex(shape1->GetMaterial());
    const bool frictionless = ((m0.flags | m1.flags) & kKitMaterialDisableFriction) != 0;
    point.m_combinedFriction = frictionless ? 0.0f : KitCombine(m0.frictionCombineMode, m0.dynamicFriction, m1.frictionCombineMode, m1.dynamicFriction);
    point.m_combinedRestitution = KitCombine(m0.restitutionCombineMode, m0.restitution, m1.restitutionCombineMode, m1.restitution);
    return true;
}

// Shapes of compound bodies are filtered one by one, as the kit filters shapes; a trigger meets
// only the shapes it reports.
bool ShapePairCollides(const btCollisionShape* a, const btCollisionShape* b)
{
    const KitShape* shapeA = ShapeOf(a);
    const KitShape* shapeB = ShapeOf(b);
    if (shapeA == nullptr || shapeB == nullptr)
        return true;
    const KitScene& scene = shapeA->GetActor().GetScene();
    if (shapeA->IsTrigger())
        return scene.TriggerReports(*shapeA, *shapeB);
    if (shapeB->IsTrigger())
        return scene.TriggerReports(*shapeB, *shapeA);
    return scene.ShapesCollide(*shapeA, *shapeB);
}

void InstallLibraryHooks()
{
    gContactAddedCallback = &CombineMaterials;
    gCompoundChildShapePairCallback = &ShapePairCollides;
    gCompoundCompoundChildShapePairCallback = &ShapePairCollides;
    gDeactivationTime = kKitDefaultWakeCounter;
}

// A body whose speed (units or radians a second) rises by more than this in each of so many steps
// running is gathering speed, and does not sleep.
const float kRisingSpeed = 1e-3f;
const int kRisingSteps = 3;

bool IsFiniteTransform(const btTransform& t)
{
    const btMatrix3x3& basis = t.getBasis();
    return IsFiniteVector(t.getOrigin()) && IsFiniteVector(basis[0]) && IsFiniteVector(basis[1]) && IsFiniteVector(basis[2]);
}
}

bool ActorPairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0
        || (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
        return false;
    const btCollisionObject* object0 = static_cast<btCollisionObject*>(proxy0->m_clientObject);
    const btCollisionObject* object1 = static_cast<btCollisionObject*>(proxy1->m_clientObject);
    const KitShape* trigger0 = TriggerOf(object0);
    const KitShape* trigger1 = TriggerOf(object1);
    if (trigger0 != nullptr || trigger1 != nullptr)
    {
        const KitShape* trigger = trigger0 != nullptr ? trigger0 : trigger1;
        const KitActor* other = ActorOf(trigger0 != nullptr ? object1 : object0);
        if (other == nullptr)
            return false;
        for (const KitShape* shape : other->GetShapes())
        {
            if (trigger->GetActor().GetScene().TriggerReports(*trigger, *shape))
                return true;
        }
        return false;
    }
    const KitActor* a = ActorOf(object0);
    const KitActor* b = ActorOf(object1);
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

// Scene

BulletScene::BulletScene(KitSDK& sdk, const KitSceneDesc& desc)
    : KitScene(sdk, desc), m_Configuration(PoolSizes()), m_Dispatcher(&m_Configuration), m_World(nullptr), m_Accumulated(0.0f)
{
    m_World = new KitDynamicsWorld(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration);
    // Both friction directions, each set up by the contact solver before the library would
    // choose them itself.
    m_World->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
    m_World->getPairCache()->setOverlapFilterCallback(&m_Filter);
    m_World->setGravity(ToBullet(desc.gravity));
    RegisterBulletRayCollisions(m_Dispatcher);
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
    for (KitShape* shape : actor.GetShapes())
        ForgetTrigger(*shape);
    m_Restored.erase(std::remove_if(m_Restored.begin(), m_Restored.end(), [&](const Restored& r) { return r.actor == &actor; }), m_Restored.end());
    static_cast<BulletActor&>(actor).RemoveFromWorld();
}

void BulletScene::ForgetTrigger(const KitShape& shape)
{
    m_Overlaps.erase(std::remove_if(m_Overlaps.begin(), m_Overlaps.end(),
                         [&shape](const TriggerOverlap& o) { return o.trigger == &shape || o.other == &shape; }),
        m_Overlaps.end());
    m_TriggerEvents.erase(std::remove_if(m_TriggerEvents.begin(), m_TriggerEvents.end(),
                              [&shape](const TriggerEvent& e) { return e.trigger == &shape || e.other == &shape; }),
        m_TriggerEvents.end());
}

void BulletScene::RemoveJoint(BulletJoint& joint)
{
    m_BulletJoints.erase(std::remove(m_BulletJoints.begin(), m_BulletJoints.end(), &joint), m_BulletJoints.end());
    m_Breaks.erase(std::remove_if(m_Breaks.begin(), m_Breaks.end(), [&joint](const Break& b) { return b.joint == &joint; }), m_Breaks.end());
}

void BulletScene::ActorMassChanged(const KitActor& actor)
{
    for (BulletJoint* joint : m_BulletJoints)
        joint->ActorMassChanged(actor);
}

void BulletScene::OnCollisionRulesChanged(KitShape* shape0, KitShape* shape1)
{
    if (shape0 == nullptr && shape1 == nullptr)
    {
        for (KitActor* actor : GetActors())
        {
            for (KitShape* shape : actor->GetShapes())
            {
                if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
                    m_World->refreshBroadphaseProxy(trigger);
            }
            static_cast<BulletActor*>(actor)->RefreshInWorld();
        }
        return;
    }
    for (KitShape* shape : {shape0, shape1})
    {
        if (shape == nullptr)
            continue;
        if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
            m_World->refreshBroadphaseProxy(trigger);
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
        bullet->NoteFinitePose();
        if (!bullet->PreStep(dt, gravity))
            NoteRestored(*actor, kKitRestoreForcesNotFinite);
        bullet->PoseTriggers();
        if (actor->IsDynamic())
            iterations = std::max(iterations, actor->GetSolverIterationCount());
    }
    info.m_numIterations = iterations;
    // A trigger's manifold would keep the points of an earlier step, refreshed from where they
    // lay on the shapes, until they drift apart: a shape that has left would still count as
    // inside for a few steps. Emptied, it holds only what this step's look finds.
    const int manifolds = m_Dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        if (TriggerOf(manifold->getBody0()) != nullptr || TriggerOf(manifold->getBody1()) != nullptr)
            manifold->clearManifold();
    }
    StepWheels(dt);
    for (KitActor* actor : GetActors())
    {
        if (static_cast<BulletActor*>(actor)->StopIfTooFast(dt))
            NoteRestored(*actor, kKitRestoreTooFast);
    }
    for (BulletJoint* joint : m_BulletJoints)
        joint->PrepareStep(dt, iterations);
    m_World->stepSimulation(dt, 0, dt);
    for (BulletJoint* joint : m_BulletJoints)
        joint->FinishStep();
    for (KitActor* actor : GetActors())
    {
        BulletActor* bullet = static_cast<BulletActor*>(actor);
        // A body the step left without numbers is stopped where it began the step, so that the
        // next step hands nothing of it to the bodies it touches or is jointed to.
        if (bullet->RestoreIfNotFinite())
            NoteRestored(*actor, kKitRestoreStepNotFinite);
        bullet->PostStep();
    }
    CheckJointLimits();
}

void BulletScene::NoteBodyPutElsewhere(const btRigidBody& body)
{
    // Through moving bodies only: the world, and a kinematic body, hold the gaps of their joints
    // apart from one another.
    std::vector<const btRigidBody*> reached(1, &body);
    for (size_t next = 0; next < reached.size(); ++next)
    {
        for (BulletJoint* joint : m_BulletJoints)
        {
            const btRigidBody* other = joint->PutElsewhereIfHolding(*reached[next]);
            if (other != nullptr && !other->isStaticOrKinematicObject() && std::find(reached.begin(), reached.end(), other) == reached.end())
                reached.push_back(other);
        }
    }
}

void BulletScene::WakeJointedTo(const btRigidBody& body)
{
    for (BulletJoint* joint : m_BulletJoints)
        joint->WakeIfHolding(body);
}

void BulletScene::CheckJointLimits()
{
    for (BulletJoint* joint : m_BulletJoints)
    {
        float force = 0.0f;
        if (joint->GetState() == kKitJointSimulating && joint->ExceedsLimits(force))
        {
            joint->Break();
            m_Breaks.push_back({joint, force});
        }
    }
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
    m_SubStepTouches.clear();
    for (int i = 0; i < steps; ++i)
    {
        Step(dt);
        // A point found in a sub-step lives until the next one looks again: a touch that starts
        // and ends within the step shows only at the end of the sub-step that found it.
        if (i + 1 < steps && GetUserContactReport() != nullptr)
            CollectTouches(dt, m_SubStepTouches);
    }
    for (KitActor* actor : GetActors())
        static_cast<BulletActor*>(actor)->ClearForces();
    if (steps > 0)
    {
        GatherContacts(dt);
        GatherTriggers();
    }
}

// The actors' and joints' parts of the step
inline void BulletActor::PoseTriggers()
{
    for (KitShape* shape : GetShapes())
    {
        if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
            trigger->setWorldTransform(ShapeWorldTransform(*shape));
    }
}

inline bool BulletActor::PreStep(float dt, const btVector3& gravity)
{
    if (!IsDynamic())
        return true;
    if (IsKinematic())
    {
        // The library takes the difference between the last pose and the new one as velocity.
        if (m_HasMoveTarget)
        {
            m_RigidBody->setWorldTransform(m_MoveTarget);
            m_HasMoveTarget = false;
        }
        return true;
    }
    m_RigidBody->setGravity(ReadBodyFlag(kKitBodyDisableGravity) ? btVector3(0, 0, 0) : gravity);
    m_RigidBody->setSleepingThresholds(GetSleepLinearVelocity(), GetSleepAngularVelocity());
    if (!m_RigidBody->isActive())
        return true;
    const KitBodyDesc& body = GetBody();
    if (body.linearDamping > 0.0f)
        m_RigidBody->setLinearVelocity(m_RigidBody->getLinearVelocity() * (1.0f / (1.0f + body.linearDamping * dt)));
    if (body.angularDamping > 0.0f)
        m_RigidBody->setAngularVelocity(m_RigidBody->getAngularVelocity() * (1.0f / (1.0f + body.angularDamping * dt)));
    if (dt > 0.0f)
    {
        TurnGyroscopically(*m_RigidBody, dt);
        // Each force was finite, their sum need not be: the solver would hand it on to every
        // body this one touches.
        const btVector3 force = m_Force + m_SmoothImpulse / dt;
        const btVector3 torque = m_Torque + m_SmoothAngularImpulse / dt;
        if (!IsFiniteVector(force) || !IsFiniteVector(torque))
        {
            Restore();
            return false;
        }
        m_RigidBody->applyCentralForce(force);
        m_RigidBody->applyTorque(torque);
    }
    return true;
}

inline bool BulletActor::StopIfTooFast(float dt)
{
    if (!IsDynamic() || IsKinematic() || !m_RigidBody->isActive())
        return false;
    // What its forces and gravity leave the body moving at before the solver: a speed the solver's
    // products would overflow with would leave the bodies it touches without numbers.
    const btScalar inverseMass = m_RigidBody->getInvMass();
    const btVector3 weight = m_RigidBody->getGravity() * (inverseMass > 0.0f ? 1.0f / inverseMass : 0.0f);
    const btVector3 velocity = m_RigidBody->getLinearVelocity() + (m_RigidBody->getTotalForce() + weight) * (inverseMass * dt);
    const btVector3 spin = m_RigidBody->getAngularVelocity() + m_RigidBody->getInvInertiaTensorWorld() * m_RigidBody->getTotalTorque() * dt;
    if (IsFiniteVector(velocity) && IsFiniteVector(spin) && velocity.length() <= kKitMaxSpeed && spin.length() <= kKitMaxSpeed)
        return false;
    Restore();
    return true;
}

inline void BulletActor::PostStep()
{
    if (!IsDynamic() || IsKinematic() || !m_RigidBody->isActive())
    {
        m_Rising = 0;
        return;
    }
    const float limit = GetMaxAngularVelocity();
    const btVector3 w = m_RigidBody->getAngularVelocity();
    const float speed2 = w.length2();
    if (limit >= 0.0f && speed2 > limit * limit)
        m_RigidBody->setAngularVelocity(w * (limit / std::sqrt(speed2)));
    // The library lets a body sleep once it has moved slower than its thresholds for a while,
    // however it is moving: one tipping off an edge, or rocking back from where it nearly balanced,
    // is slow for a while as it starts to fall, and slept there, balanced on the edge for good. A
    // body whose speed has risen step after step is gathering speed, not coming to rest.
    const btScalar speed = m_RigidBody->getLinearVelocity().length(), spin = std::sqrt(speed2);
    const bool rising = speed > m_LastSpeed + kRisingSpeed || spin > m_LastSpin + kRisingSpeed;
    m_Rising = rising ? m_Rising + 1 : 0;
    m_LastSpeed = speed;
    m_LastSpin = spin;
    if (m_Rising >= kRisingSteps)
    {
        m_RigidBody->setDeactivationTime(0.0f);
        if (m_RigidBody->getActivationState() == WANTS_DEACTIVATION)
            m_RigidBody->setActivationState(ACTIVE_TAG);
    }
}

inline void BulletActor::NoteFinitePose()
{
    if (IsDynamic() && IsFiniteTransform(m_RigidBody->getWorldTransform()))
        m_FinitePose = m_RigidBody->getWorldTransform();
}

inline bool BulletActor::RestoreIfNotFinite()
{
    if (!IsDynamic() || IsKinematic())
        return false;
    if (IsFiniteTransform(m_RigidBody->getWorldTransform()) && IsFiniteVector(m_RigidBody->getLinearVelocity())
        && IsFiniteVector(m_RigidBody->getAngularVelocity()))
        return false;
    Restore();
    return true;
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

inline void BulletActor::ClearForces()
{
    m_Force = m_Torque = m_SmoothImpulse = m_SmoothAngularImpulse = btVector3(0, 0, 0);
}

inline void BulletJoint::PrepareStep(float dt, int iterations)
{
    if (m_Constraint == nullptr)
        return;
    m_Constraint->PrepareStep(GetDesc(), dt, iterations);
    btTransform frames[2] = {m_Frames[0], m_Frames[1]};
    const btRigidBody* bodies[2] = {&Constraint().getRigidBodyA(), &Constraint().getRigidBodyB()};
    bool shifted = false;
    for (int side = 0; side < 2; ++side)
    {
        const btRigidBody& body = *bodies[side];
        // Its interpolation pose still holds where the kinematic body stood before its move.
        if (!body.isKinematicObject() || body.getWorldTransform() == body.getInterpolationWorldTransform())
            continue;
        frames[side] = body.getWorldTransform().inverse() * body.getInterpolationWorldTransform() * frames[side];
        shifted = true;
    }
    if (shifted || m_FramesShifted)
        m_Constraint->SetFrames(frames[0], frames[1]);
    m_FramesShifted = shifted;
}

inline void BulletJoint::FinishStep()
{
    if (m_Constraint == nullptr || !m_FramesShifted)
        return;
    m_Constraint->SetFrames(m_Frames[0], m_Frames[1]);
    m_FramesShifted = false;
}

inline bool BulletJoint::ExceedsLimits(float& breakForce) const
{
    if (m_Constraint == nullptr || !Constraint().needsFeedback())
        return false;
    const KitJointDesc& desc = GetDesc();
    const bool onA = m_FeedbackSide == 0;
    const btVector3 force = onA ? m_Feedback.m_appliedForceBodyA : m_Feedback.m_appliedForceBodyB;
    const btRigidBody& body = onA ? Constraint().getRigidBodyA() : Constraint().getRigidBodyB();
    // The library gives the torque about the body's centre of mass; the joint carries it about its anchor.
    const btVector3 arm = body.getWorldTransform().getBasis() * m_FeedbackAnchor;
    const btVector3 torque = (onA ? m_Feedback.m_appliedTorqueBodyA : m_Feedback.m_appliedTorqueBodyB) - arm.cross(force);
    const float forceMagnitude = force.length();
    const float torqueMagnitude = torque.length();
    if (forceMagnitude > desc.maxForce)
    {
        breakForce = forceMagnitude;
        return true;
    }
    if (torqueMagnitude > desc.maxTorque)
    {
        breakForce = torqueMagnitude;
        return true;
    }
    return false;
}

KitSDK* CreateBulletSDK(KitErrorStream& errors)
{
    InstallLibraryHooks();
    return new BulletSDK(errors);
}
