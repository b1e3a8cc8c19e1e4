// The Bullet back end's scene and its step: the broadphase's pair filter, the scene's sub-steps
// with what the actors, wheels and joints do before and after each library step, and the joints'
// breaks. Its queries and reports are in BulletQueries.cpp and BulletReports.cpp.
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"

#include "Runtime/Dynamics/PhysicsKit/BulletActor.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletRays.h"
#include "Runtime/Dynamics/PhysicsKit/BulletSphereBoxes.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cmath>

namespace
{
// Pools for pairs and contacts; the library allocates beyond them when a scene needs more, so
// they are kept small: filling the library's default of 4096 each costs tens of milliseconds per scene.
btDefaultCollisionConstructionInfo PoolSizes()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    return info;
}

bool IsFiniteTransform(const btTransform& t)
{
    const btMatrix3x3& basis = t.getBasis();
    return IsFiniteVector(t.getOrigin()) && IsFiniteVector(basis[0]) && IsFiniteVector(basis[1]) && IsFiniteVector(basis[2]);
}
}

// The actor's part of the step, here with its one caller so that the step makes no call for it.
struct BulletActorStep
{
    // Puts the trigger shapes where the actor now is.
    static void PoseTriggers(BulletActor& actor)
    {
        for (KitShape* shape : actor.GetShapes())
        {
            if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
                trigger->setWorldTransform(actor.ShapeWorldTransform(*shape));
        }
    }

    // Before each step: forces, drag, gravity and sleep settings; a kinematic body takes its
    // target. When the forces gathered for the step sum to no finite number the body is stopped
    // where it stands and takes none of them, and false tells so.
    static bool PreStep(BulletActor& actor, float dt, const btVector3& gravity)
    {
        if (!actor.IsDynamic())
            return true;
        if (actor.IsKinematic())
        {
            // The library takes the difference between the last pose and the new one as velocity.
            if (actor.m_HasMoveTarget)
            {
                actor.m_RigidBody->setWorldTransform(actor.m_MoveTarget);
                actor.m_HasMoveTarget = false;
            }
            return true;
        }
        actor.m_RigidBody->setGravity(actor.ReadBodyFlag(kKitBodyDisableGravity) ? btVector3(0, 0, 0) : gravity);
        actor.m_RigidBody->setSleepingThresholds(actor.GetSleepLinearVelocity(), actor.GetSleepAngularVelocity());
        if (!actor.m_RigidBody->isActive())
            return true;
        const KitBodyDesc& body = actor.GetBody();
        if (body.linearDamping > 0.0f)
            actor.m_RigidBody->setLinearVelocity(actor.m_RigidBody->getLinearVelocity() * (1.0f / (1.0f + body.linearDamping * dt)));
        if (body.angularDamping > 0.0f)
            actor.m_RigidBody->setAngularVelocity(actor.m_RigidBody->getAngularVelocity() * (1.0f / (1.0f + body.angularDamping * dt)));
        if (dt > 0.0f)
        {
            actor.m_Scene->GetWorld().TurnGyroscopicallyUnlessFree(*actor.m_RigidBody, dt);
            // Each force was finite, their sum need not be: the solver would hand it on to every
            // body this one touches.
            const btVector3 force = actor.m_Force + actor.m_SmoothImpulse / dt;
            const btVector3 torque = actor.m_Torque + actor.m_SmoothAngularImpulse / dt;
            if (!IsFiniteVector(force) || !IsFiniteVector(torque))
            {
                actor.Restore();
                return false;
            }
            actor.m_RigidBody->applyCentralForce(force);
            actor.m_RigidBody->applyTorque(torque);
        }
        return true;
    }

    // Once forces and wheels have acted: a body that would move faster than the solver can take is
    // stopped where it stands (true when it was).
    static bool StopIfTooFast(BulletActor& actor, float dt)
    {
        if (!actor.IsDynamic() || actor.IsKinematic() || !actor.m_RigidBody->isActive())
            return false;
        // What its forces and gravity leave the body moving at before the solver: a speed the solver's
        // products would overflow with would leave the bodies it touches without numbers. (A speed
        // that is no number, or whose square overflows, is past the limit too.)
        const btRigidBody& body = *actor.m_RigidBody;
        const btScalar inverseMass = body.getInvMass();
        const btVector3 gravity = inverseMass > 0.0f ? body.getGravity() : btVector3(0, 0, 0);
        const btVector3 velocity = body.getLinearVelocity() + (body.getTotalForce() * inverseMass + gravity) * dt;
        const btVector3& torque = body.getTotalTorque();
        const btVector3 spin = torque.isZero() ? body.getAngularVelocity() : body.getAngularVelocity() + body.getInvInertiaTensorWorld() * torque * dt;
        const btScalar most = btScalar(kKitMaxSpeed) * btScalar(kKitMaxSpeed);
        if (velocity.length2() <= most && spin.length2() <= most)
            return false;
        actor.Restore();
        return true;
    }

    // After each step: the angular speed limit, and the sleep put off of a body gathering speed.
    static void PostStep(BulletActor& actor)
    {
        if (actor.IsDynamic() && !actor.IsKinematic() && actor.m_RigidBody->isActive())
        {
            const float limit = actor.GetMaxAngularVelocity();
            const btVector3 w = actor.m_RigidBody->getAngularVelocity();
            const float speed2 = w.length2();
            if (limit >= 0.0f && speed2 > limit * limit)
                actor.m_RigidBody->setAngularVelocity(w * (limit / std::sqrt(speed2)));
        }
        actor.m_Sleep.AfterStep(*actor.m_RigidBody);
    }

    // Before each step the body's place is noted while it is a finite number; after it, a body
    // whose pose or velocities are no longer finite goes back there, stopped (true when it did).
    static void NoteFinitePose(BulletActor& actor)
    {
        if (actor.IsDynamic() && IsFiniteTransform(actor.m_RigidBody->getWorldTransform()))
            actor.m_FinitePose = actor.m_RigidBody->getWorldTransform();
    }

    static bool RestoreIfNotFinite(BulletActor& actor)
    {
        if (!actor.IsDynamic() || actor.IsKinematic())
            return false;
        if (IsFiniteTransform(actor.m_RigidBody->getWorldTransform()) && IsFiniteVector(actor.m_RigidBody->getLinearVelocity())
            && IsFiniteVector(actor.m_RigidBody->getAngularVelocity()))
            return false;
        actor.Restore();
        return true;
    }
};

// The joint's part of the step, here with its one caller.
struct BulletJointStep
{
    // A kinematic body is put at its new place before the library steps, and moves at the
    // velocity that takes it there. Held to it, a body would be asked to close the whole move as
    // an error on top of following that velocity: it would overshoot, then trail its handle for
    // many steps. For the step the joint measures the error from where the kinematic body was,
    // and follows its velocity from there.
    static void PrepareStep(BulletJoint& joint, float dt, float erp)
    {
        if (joint.m_Constraint == nullptr)
            return;
        // The sweeps its own bodies ask for, not the world's most.
        const int iterations =
            std::max(1, std::max(SolverSweepsOf(&joint.Constraint().getRigidBodyA()), SolverSweepsOf(&joint.Constraint().getRigidBodyB())));
        btTransform frames[2] = {joint.m_Frames[0], joint.m_Frames[1]};
        const btRigidBody* bodies[2] = {&joint.Constraint().getRigidBodyA(), &joint.Constraint().getRigidBodyB()};
        bool shifted = false;
        LedMotion led;
        led.on = joint.m_LedStep != BulletJoint::kNotLed;
        for (int side = 0; side < 2; ++side)
        {
            const btRigidBody& body = *bodies[side];
            if (!body.isKinematicObject())
            {
                const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(&body));
                if (led.on && actor != nullptr)
                {
                    led.velocity[side] = actor->m_CarriedVelocity;
                    led.spin[side] = actor->m_CarriedSpin;
                }
                continue;
            }
            // Where the kinematic body stood before its move; a body the script put was put
            // against where the leader would hold it there. A leader the script put is there for
            // the library already, without a velocity: the joint lends it the move's.
            const BulletActor* leader = static_cast<const BulletActor*>(ActorOf(&body));
            const btTransform& from = joint.m_LedStep == BulletJoint::kPutWithLeader ? joint.m_LeaderFrom
                : leader != nullptr                                                   ? leader->LeadsFrom()
                                                                                      : body.getInterpolationWorldTransform();
            if (body.getWorldTransform() == from)
                continue;
            if (leader != nullptr && leader->LeaderPut() && dt > 0.0f)
            {
                const btTransform& moveFrom = leader->LeadsFrom();
                if (moveFrom.getBasis() == body.getWorldTransform().getBasis())
                    led.lent[side] = (body.getWorldTransform().getOrigin() - moveFrom.getOrigin()) / dt;
                else
                    btTransformUtil::calculateVelocity(moveFrom, body.getWorldTransform(), dt, led.lent[side], led.lentSpin[side]);
                led.lends = true;
            }
            frames[side] = body.getWorldTransform().inverse() * from * frames[side];
            shifted = true;
        }
        // The joint's own preparation (a spring's pull) reads the move a put leader is lent.
        if (led.on || led.lends || joint.m_LedMotionSet)
            joint.m_Constraint->SetLedMotion(led);
        joint.m_LedMotionSet = led.on || led.lends;
        joint.m_Constraint->PrepareStep(joint.GetDesc(), dt, iterations, erp);
        if (shifted || joint.m_FramesShifted)
            joint.m_Constraint->SetFrames(frames[0], frames[1]);
        joint.m_FramesShifted = shifted;
        joint.m_LedStep = BulletJoint::kNotLed;
    }

    static void FinishStep(BulletJoint& joint)
    {
        if (joint.m_Constraint == nullptr || !joint.m_FramesShifted)
            return;
        joint.m_Constraint->SetFrames(joint.m_Frames[0], joint.m_Frames[1]);
        joint.m_FramesShifted = false;
    }

    // After a solve: true, with the force or torque that did it, when the constraint had to
    // hold more than its limits allow.
    static bool ExceedsLimits(const BulletJoint& joint, float& breakForce)
    {
        if (joint.m_Constraint == nullptr || !joint.Constraint().needsFeedback())
            return false;
        const KitJointDesc& desc = joint.GetDesc();
        const bool onA = joint.m_FeedbackSide == 0;
        const btVector3 force = onA ? joint.m_Feedback.m_appliedForceBodyA : joint.m_Feedback.m_appliedForceBodyB;
        const btRigidBody& body = onA ? joint.Constraint().getRigidBodyA() : joint.Constraint().getRigidBodyB();
        // The library gives the torque about the body's centre of mass; the joint carries it about its anchor.
        const btVector3 arm = body.getWorldTransform().getBasis() * joint.m_FeedbackAnchor;
        const btVector3 torque = (onA ? joint.m_Feedback.m_appliedTorqueBodyA : joint.m_Feedback.m_appliedTorqueBodyB) - arm.cross(force);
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
};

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
    // Every pair whose boxes stopped meeting goes in the step they stopped. The broadphase's own
    // clean-up looks at a tenth of the world's pairs a step, from where it last stopped: how long a
    // pair outlived its touch turned on the rest of the world, and so did the simulation islands
    // such pairs join.
    m_Broadphase.m_cupdates = 100;
    m_World->setGravity(ToBullet(desc.gravity));
    RegisterBulletRayCollisions(m_Dispatcher);
    RegisterBulletSphereBoxContacts(m_Dispatcher);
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
    m_Carried.erase(std::remove(m_Carried.begin(), m_Carried.end(), &actor), m_Carried.end());
    m_Leaders.erase(std::remove(m_Leaders.begin(), m_Leaders.end(), &actor), m_Leaders.end());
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

void BulletScene::ActorMassChanged(BulletActor& actor)
{
    // Each joint rebuilds, leaving the body and joining it again.
    const std::vector<BulletJoint*> joints = actor.GetJoints();
    for (BulletJoint* joint : joints)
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

void BulletScene::SetBoxLater(BulletActor& actor)
{
    if (!actor.m_BoxWaits)
        m_PutBoxes.push_back(&actor);
    actor.m_BoxWaits = true;
}

void BulletScene::SetPutBoxes() const
{
    for (BulletActor* actor : m_PutBoxes)
    {
        actor->m_BoxWaits = false;
        m_World->UpdateAabb(actor->GetRigidBody());
    }
    m_PutBoxes.clear();
}

void BulletScene::ForgetPutBox(BulletActor& actor)
{
    m_PutBoxes.erase(std::remove(m_PutBoxes.begin(), m_PutBoxes.end(), &actor), m_PutBoxes.end());
    actor.m_BoxWaits = false;
}

void BulletScene::Step(float dt)
{
    // What the step looks for before the library's own boxes are set (a body new to the world
    // looking for what it touches, a wheel's ray) finds a put body where it was put.
    SetPutBoxes();
    const KitSDK& sdk = GetSDK();
    btContactSolverInfo& info = m_World->getSolverInfo();
    // A bounce needs the closing speed the kit's threshold asks for.
    info.m_restitutionVelocityThreshold = std::max(0.0f, -sdk.GetParameter(kKitBounceThreshold));
    // Shapes settle this deep into each other, as the kit's skin width lets them.
    info.m_linearSlop = std::max(0.0f, sdk.GetParameter(kKitSkinWidth));
    int iterations = 1;
    const btVector3 gravity = ToBullet(GetGravity());
    m_World->NoteStepStart(dt);
    for (KitActor* actor : GetActors())
    {
        BulletActor* bullet = static_cast<BulletActor*>(actor);
        BulletActorStep::NoteFinitePose(*bullet);
        if (!BulletActorStep::PreStep(*bullet, dt, gravity))
            NoteRestored(*actor, kKitRestoreForcesNotFinite);
        BulletActorStep::PoseTriggers(*bullet);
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
        if (BulletActorStep::StopIfTooFast(*static_cast<BulletActor*>(actor), dt))
            NoteRestored(*actor, kKitRestoreTooFast);
    }
    CarryLedBodies(dt);
    for (BulletJoint* joint : m_BulletJoints)
        BulletJointStep::PrepareStep(*joint, dt, info.m_erp);
    m_World->stepSimulation(dt, 0, dt);
    for (BulletJoint* joint : m_BulletJoints)
        BulletJointStep::FinishStep(*joint);
    for (KitActor* actor : GetActors())
    {
        BulletActor* bullet = static_cast<BulletActor*>(actor);
        // A body the step left without numbers is stopped where it began the step, so that the
        // next step hands nothing of it to the bodies it touches or is jointed to.
        if (BulletActorStep::RestoreIfNotFinite(*bullet))
            NoteRestored(*actor, kKitRestoreStepNotFinite);
        BulletActorStep::PostStep(*bullet);
        bullet->StepTaken();
    }
    CheckJointLimits();
}

void BulletScene::NoteBodyPutElsewhere(BulletActor& actor)
{
    // Through moving bodies only: the world, and a kinematic body, hold the gaps of their joints
    // apart from one another.
    std::vector<BulletActor*> reached(1, &actor);
    for (size_t next = 0; next < reached.size(); ++next)
    {
        for (BulletJoint* joint : reached[next]->GetJoints())
        {
            const btRigidBody* other = joint->PutElsewhereIfHolding(reached[next]->GetRigidBody());
            BulletActor* otherActor = other != nullptr && !other->isStaticOrKinematicObject() ? static_cast<BulletActor*>(ActorOf(other)) : nullptr;
            if (otherActor != nullptr && std::find(reached.begin(), reached.end(), otherActor) == reached.end())
                reached.push_back(otherActor);
        }
    }
}

bool BulletScene::WakeJointedTo(BulletActor& actor)
{
    bool leads = false;
    for (BulletJoint* joint : actor.GetJoints())
    {
        const btRigidBody* other = joint->WakeIfHolding(actor.GetRigidBody());
        leads = leads || (other != nullptr && !other->isStaticOrKinematicObject());
    }
    return leads;
}

void BulletScene::CheckJointLimits()
{
    for (BulletJoint* joint : m_BulletJoints)
    {
        float force = 0.0f;
        if (joint->GetState() == kKitJointSimulating && BulletJointStep::ExceedsLimits(*joint, force))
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

KitActor* BulletScene::NewActor(const KitActorDesc& desc) { return new BulletActor(*this, desc); }

KitJoint* BulletScene::NewJoint(const KitJointDesc& desc) { return new BulletJoint(*this, desc); }

// The scene's wheel step

namespace
{
// The nearest shape under a wheel that the wheel may stand on: another actor's solid shape of a
// group it collides with, met from above.
class WheelRayCallback : public btCollisionWorld::RayResultCallback
{
public:
    WheelRayCallback(const KitShape& wheel, const btVector3& up) : m_Wheel(&wheel), m_Up(up) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const KitActor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return actor != nullptr && actor != &m_Wheel->GetActor();
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(result.m_collisionObject));
        const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        const int part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
        KitShape* shape = actor != nullptr ? actor->ShapeAt(index, part) : nullptr;
        if (shape == nullptr || result.m_hitFraction >= m_closestHitFraction || !actor->GetScene().ShapesCollide(*m_Wheel, *shape))
            return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // The underside of a surface carries nothing.
        if (normal.dot(m_Up) <= 0.0f)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        shapeHit = shape;
        normalHit = normal.normalized();
        return m_closestHitFraction;
    }

    KitShape* shapeHit = nullptr;
    btVector3 normalHit = btVector3(0, 1, 0);

private:
    const KitShape* m_Wheel;
    btVector3 m_Up;
};
}

void BulletScene::StepWheels(float dt)
{
    std::vector<BulletWheelStep>& steps = m_WheelSteps;
    steps.clear();
    for (KitShape* shape : GetWheels())
    {
        BulletActor& actor = static_cast<BulletActor&>(shape->GetActor());
        if (!actor.IsAwake() || actor.IsKinematic())
            continue;
        steps.emplace_back();
        BulletWheelStep& step = steps.back();
        step.desc = &shape->GetDesc();
        step.wheel = actor.ShapeWorldTransform(*shape);
        step.body = &actor.GetRigidBody();
        // A spin that stopped being a number, from torques beyond what it could carry, starts again.
        step.axleSpeed = std::isfinite(shape->GetAxleSpeed()) ? shape->GetAxleSpeed() : 0.0f;
        const btVector3 up = step.wheel.getBasis().getColumn(1).normalized();
        const btScalar reach = step.desc->wheel.suspensionTravel + step.desc->radius;
        const btVector3 from = step.wheel.getOrigin();
        const btVector3 to = from - up * reach;
        WheelRayCallback callback(*shape, up);
        BulletRayTest(*m_World, from, to, callback);
        if (callback.shapeHit == nullptr)
            continue;
        BulletWheelGround& ground = step.ground;
        ground.shape = callback.shapeHit;
        ground.point = from.lerp(to, callback.m_closestHitFraction);
        ground.normal = callback.normalHit;
        ground.distance = callback.m_closestHitFraction * reach;
        // A sleeping ground stands still for the wheel.
        BulletActor& groundActor = static_cast<BulletActor&>(ground.shape->GetActor());
        if (groundActor.IsAwake() && !groundActor.IsKinematic())
            ground.body = &groundActor.GetRigidBody();
    }
    for (BulletWheelStep& step : steps)
        PushBulletWheel(step, dt);
    RollBulletWheels(steps, dt);
    size_t index = 0;
    for (KitShape* shape : GetWheels())
    {
        BulletActor& actor = static_cast<BulletActor&>(shape->GetActor());
        if (!actor.IsAwake() || actor.IsKinematic())
            continue;
        const BulletWheelStep& step = steps[index++];
        static_cast<BulletShape*>(shape)->SetStepState(step.axleSpeed, step.ground.shape, step.contact);
        // A motor keeps its car awake: a car it turns round on a hill passes through a standstill
        // slowly enough to fall asleep there, and would stay asleep with its motor running.
        if (shape->GetMotorTorque() != 0.0f)
            actor.GetRigidBody().setDeactivationTime(0.0f);
    }
}
