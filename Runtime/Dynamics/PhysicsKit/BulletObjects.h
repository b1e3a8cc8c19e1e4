#pragma once
// The Bullet back end's kit objects, internal to the back end: the kit's shapes, actors, joints
// and scene (KitObjects.h) on the library's collision shapes, rigid bodies, constraints and world.
// The scene's step, with the actors' and joints' parts of it, is in BulletKit.cpp; the actor and
// its shapes in BulletActor.cpp, the joint in BulletJoints.cpp; the scene's queries, reports and
// wheels in BulletQueries.cpp, BulletReports.cpp and BulletWheels.cpp.
#include "Runtime/Dynamics/PhysicsKit/BulletContactSolver.h"
#include "Runtime/Dynamics/PhysicsKit/BulletIntegration.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJoints.h"
#include "Runtime/Dynamics/PhysicsKit/BulletWheels.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

inline btVector3 ToBullet(const Vector3f& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBullet(const Quaternionf& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBullet(const KitPose& pose) { return btTransform(ToBullet(pose.rotation), ToBullet(pose.position)); }
inline Vector3f FromBullet(const btVector3& v) { return Vector3f(v.x(), v.y(), v.z()); }
inline Quaternionf FromBullet(const btQuaternion& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
inline KitPose FromBullet(const btTransform& t) { return KitPose(FromBullet(t.getOrigin()), FromBullet(t.getRotation())); }

inline bool IsFiniteVector(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

class BulletScene;
class BulletActor;

// The user index that marks the collision object of a trigger shape; actors' bodies keep the
// library's default.
const int kTriggerObjectIndex = 1;

inline KitShape* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<KitShape*>(shape->getUserPointer()) : nullptr;
}

// The kit shape a wrapper of the library's collision search stands for: a triangle of a mesh, or a
// child of a compound, is the shape of the wrapper it came from.
inline KitShape* ShapeOf(const btCollisionObjectWrapper* wrapper)
{
    for (; wrapper != nullptr; wrapper = wrapper->m_parent)
    {
        if (KitShape* shape = ShapeOf(wrapper->getCollisionShape()))
            return shape;
    }
    return nullptr;
}

inline KitActor* ActorOf(const btCollisionObject* object)
{
    return object != nullptr && object->getUserIndex() != kTriggerObjectIndex ? static_cast<KitActor*>(object->getUserPointer()) : nullptr;
}

inline KitShape* TriggerOf(const btCollisionObject* object)
{
    return object != nullptr && object->getUserIndex() == kTriggerObjectIndex ? static_cast<KitShape*>(object->getUserPointer()) : nullptr;
}

class BulletShape : public KitShape
{
public:
    BulletShape(KitActor& actor, const KitShapeDesc& desc);
    ~BulletShape() override
    {
        delete m_Trigger;
        delete m_Shape;
    }

    btCollisionShape* GetBulletShape() const { return m_Shape; }
    // Wheels have no shape in the library: nothing collides with them.
    bool IsPlaced() const { return m_Shape != nullptr; }
    // What the scene's wheel step left the wheel with.
    void SetStepState(float axleSpeed, KitShape* touched, const KitWheelContactData& contact) { SetWheelState(axleSpeed, touched, contact); }
    bool SizeChanged() const
    {
        const KitShapeDesc& desc = GetDesc();
        return desc.dimensions != m_Built.dimensions || desc.radius != m_Built.radius || desc.height != m_Built.height;
    }
    // After a size change the library's shape is made anew.
    void Rebuild();

    // A trigger shape stands in the world on its own, with no contact response, and follows its
    // actor; a solid one is a child of its actor's body. Null for a solid shape.
    btCollisionObject* GetTriggerObject() const { return m_Trigger; }
    btCollisionObject& MakeTriggerObject()
    {
        if (m_Trigger == nullptr)
        {
            m_Trigger = new btCollisionObject();
            m_Trigger->setCollisionShape(m_Shape);
            m_Trigger->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Always awake, so that a body asleep inside it still counts as inside.
            m_Trigger->forceActivationState(DISABLE_DEACTIVATION);
            m_Trigger->setUserIndex(kTriggerObjectIndex);
            m_Trigger->setUserPointer(static_cast<KitShape*>(this));
        }
        return *m_Trigger;
    }
    void DropTriggerObject()
    {
        delete m_Trigger;
        m_Trigger = nullptr;
    }

protected:
    void OnGeometryChanged() override;
    void OnFilteringChanged() override;
    bool RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const override;

private:
    btCollisionShape* m_Shape;
    KitShapeDesc m_Built;
    btCollisionObject* m_Trigger;
};

class BulletActor : public KitActor
{
public:
    BulletActor(BulletScene& scene, const KitActorDesc& desc);
    ~BulletActor() override;

    btRigidBody& GetRigidBody() { return *m_RigidBody; }
    // The shape a contact point's or hit's child index names; a part of 0 or more marks a triangle
    // of a mesh, whose index the library gives in place of the child's.
    KitShape* ShapeAt(int index, int part = -1) const;
    void AddToWorld();
    void RemoveFromWorld();
    void RefreshInWorld();

    void ShapeGeometryChanged(BulletShape& shape);
    // The shape became a trigger or stopped being one, or changed its group.
    void ShapeFilteringChanged(BulletShape& shape);
    // Puts the trigger shapes where the actor now is.
    inline void PoseTriggers();
    // The world placement of one of the actor's shapes.
    btTransform ShapeWorldTransform(const KitShape& shape) const;

    // The members marked inline are the actor's part of the scene's step: they are defined with
    // the step, their one caller (BulletKit.cpp), so that it makes no call per body.

    // Before each step: forces, drag, gravity and sleep settings; a kinematic body takes its
    // target. When the forces gathered for the step sum to no finite number the body is stopped
    // where it stands and takes none of them, and false tells so.
    inline bool PreStep(float dt, const btVector3& gravity);
    // After each step: the angular speed limit, and the sleep timer of a body gathering speed.
    inline void PostStep();
    // Before each step the body's place is noted while it is a finite number; after it, a body
    // whose pose or velocities are no longer finite goes back there, stopped (true when it did).
    inline void NoteFinitePose();
    inline bool RestoreIfNotFinite();
    // Once forces and wheels have acted: a body that would move faster than the solver can take is
    // stopped where it stands (true when it was).
    inline bool StopIfTooFast(float dt);
    // Back at the noted place, without motion or forces.
    void Restore();
    inline void ClearForces();
    bool IsAwake() const { return IsDynamic() && m_RigidBody->isActive(); }

protected:
    KitShape* NewShape(const KitShapeDesc& desc) override;
    void WillReleaseShape(KitShape& shape) override;
    KitPose GetGlobalPoseImpl() const override;
    void SetGlobalPoseImpl(const KitPose& pose) override;
    void MoveGlobalPoseImpl(const KitPose& pose) override;
    Vector3f GetLinearVelocityImpl() const override { return FromBullet(m_RigidBody->getLinearVelocity()); }
    void SetLinearVelocityImpl(const Vector3f& velocity) override
    {
        m_RigidBody->setLinearVelocity(ToBullet(velocity));
        WakeIfSetMoving(velocity);
    }
    Vector3f GetAngularVelocityImpl() const override { return FromBullet(m_RigidBody->getAngularVelocity()); }
    void SetAngularVelocityImpl(const Vector3f& velocity) override
    {
        m_RigidBody->setAngularVelocity(ToBullet(velocity));
        WakeIfSetMoving(velocity);
    }
    // The library zeroes the velocities of a sleeping island at every step: a body set moving
    // must wake, or what was set is lost.
    void WakeIfSetMoving(const Vector3f& velocity)
    {
        if (IsDynamic() && !IsKinematic() && SqrMagnitude(velocity) > 0.0f)
            m_RigidBody->activate();
    }
    void AddForceImpl(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool wakeUp) override;
    bool IsSleepingImpl() const override { return m_RigidBody->getActivationState() == ISLAND_SLEEPING; }
    void WakeUpImpl(float wakeCounter) override;
    void PutToSleepImpl() override;
    void OnMassChanged() override;
    void OnBodyFlagsChanged(uint32_t previous) override;
    void OnFilteringChanged() override { RefreshInWorld(); }
    // The actors whose bodies' boxes meet this body's, as the library pairs them for its islands.
    void FindTouchingActors(std::vector<KitActor*>& actors) const override;

private:
    btTransform ChildTransform(const KitShape& shape) const;
    int ChildIndex(const BulletShape& shape) const;
    // A solid shape joins the body's compound; a trigger shape stands in the world on its own.
    void PlaceShape(BulletShape& shape);
    void UnplaceShape(BulletShape& shape);
    // A lone shape that sits at the centre of mass is the body's shape itself: the library then
    // collides it without going through a compound. A static actor's body stands where its lone
    // solid shape stands, so that its shape too is met without the compound.
    void UpdateCollisionShape();
    // The body's frame in the actor: the centre of mass, or a static actor's lone solid shape's.
    KitPose BodyFrame() const;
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
    btTransform m_FinitePose;
    // The body's speeds after the last step, and for how many steps running they have risen.
    btScalar m_LastSpeed, m_LastSpin;
    int m_Rising;
};

class BulletJoint : public KitJoint
{
public:
    BulletJoint(BulletScene& scene, const KitJointDesc& desc);
    ~BulletJoint() override;

    // The members marked inline are the joint's part of the scene's step: they are defined with
    // the step, their one caller (BulletKit.cpp), so that it makes no call per joint.

    // After a solve: true, with the force or torque that did it, when the constraint had to
    // hold more than its limits allow.
    inline bool ExceedsLimits(float& breakForce) const;
    // The joint stops acting, broken by the step; the report follows with the step's others.
    void Break();
    // Its frames are kept relative to the bodies' centres of mass: one of them moved.
    void ActorMassChanged(const KitActor& actor);
    // The body was put somewhere by its owner: when the joint holds it, both bodies wake, so
    // that the other one follows instead of sleeping through the move.
    void WakeIfHolding(const btRigidBody& body);
    // Tells the constraint a body it holds was put somewhere new; the other body, or null if it
    // does not hold this one.
    const btRigidBody* PutElsewhereIfHolding(const btRigidBody& body);
    // A kinematic body is put at its new place before the library steps, and moves at the
    // velocity that takes it there. Held to it, a body would be asked to close the whole move as
    // an error on top of following that velocity: it would overshoot, then trail its handle for
    // many steps. For the step the joint measures the error from where the kinematic body was,
    // and follows its velocity from there.
    inline void PrepareStep(float dt, int iterations);
    inline void FinishStep();

protected:
    void OnDescChanged() override { Build(); }
    void OnSettingsChanged(uint32_t) override;
    float GetAngleImpl() const override { return m_Constraint != nullptr ? m_Constraint->Angle() : 0.0f; }
    float GetVelocityImpl() const override { return m_Constraint != nullptr ? m_Constraint->Velocity() : 0.0f; }
    void OnDetached() override { Detach(); }

private:
    void Build();
    void Detach();
    btTypedConstraint& Constraint() const { return m_Constraint->Get(); }

    BulletScene* m_Scene;
    std::unique_ptr<BulletJointConstraint> m_Constraint;
    btJointFeedback m_Feedback;
    // The joint's frames on the library's two bodies, relative to their centres of mass, as built.
    btTransform m_Frames[2];
    bool m_FramesShifted;
    // The library's side whose body the joint's carried force and torque are read on: kit actor
    // 0's, or actor 1's when actor 0 is the world. The anchor on that body, from its centre of
    // mass, in the body's frame: the torque the joint carries is taken about it.
    int m_FeedbackSide;
    btVector3 m_FeedbackAnchor;
};

// Lets the broadphase pair two actors only when some pair of their shapes may collide, and a
// trigger with an actor only when it reports one of the actor's shapes.
class ActorPairFilter : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct ContactKey
{
    uint32_t first, second;
    bool operator<(const ContactKey& other) const { return first != other.first ? first < other.first : second < other.second; }
};

class BulletScene : public KitScene
{
public:
    BulletScene(KitSDK& sdk, const KitSceneDesc& desc);
    ~BulletScene() override;

    KitDynamicsWorld& GetWorld() { return *m_World; }

    void AddJoint(BulletJoint& joint) { m_BulletJoints.push_back(&joint); }
    void RemoveJoint(BulletJoint& joint);
    void ActorMassChanged(const KitActor& actor);
    // Wakes both bodies of every joint that holds the body.
    void WakeJointedTo(const btRigidBody& body);
    // Tells the joints that hold the body, and those that hold the bodies they hold, that it was
    // put somewhere new.
    void NoteBodyPutElsewhere(const btRigidBody& body);
    // A shape goes, or stops being a trigger: its overlaps go without a report.
    void ForgetTrigger(const KitShape& shape);

protected:
    KitActor* NewActor(const KitActorDesc& desc) override { return new BulletActor(*this, desc); }
    void WillReleaseActor(KitActor& actor) override;
    KitJoint* NewJoint(const KitJointDesc& desc) override { return new BulletJoint(*this, desc); }
    void OnGravityChanged() override { m_World->setGravity(ToBullet(GetGravity())); }
    void OnCollisionRulesChanged(KitShape* shape0, KitShape* shape1) override;
    void SimulateImpl(float elapsedTime) override;
    void DeliverReports() override;
    void RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups, KitRaycastMode mode,
        std::vector<KitRaycastHit>& hits) const override;
    void OverlapImpl(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups, bool any, std::vector<KitShape*>& shapes) const override;
    bool SweepCapsuleImpl(const Vector3f& center, float radius, float halfHeight, const Vector3f& motion, const KitShapeFilter& filter, KitSweepHit& hit) const override;
    void CapsuleContactsImpl(const Vector3f& center, float radius, float halfHeight, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts) const override;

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
    // A trigger shape and a shape inside it, in report order.
    struct TriggerOverlap
    {
        std::pair<uint32_t, size_t> order[2];
        KitShape* trigger;
        KitShape* other;
        bool operator<(const TriggerOverlap& o) const { return order[0] != o.order[0] ? order[0] < o.order[0] : order[1] < o.order[1]; }
    };
    struct TriggerEvent
    {
        KitShape* trigger;
        KitShape* other;
        uint32_t status;
    };
    struct Break
    {
        BulletJoint* joint;
        float force;
    };
    struct Restored
    {
        KitActor* actor;
        KitRestoreReason reason;
    };
    typedef std::pair<ContactKey, KitContactPair> Gathered;

    void Step(float dt);
    // Once a step for each body, for the first reason the step found.
    void NoteRestored(KitActor& actor, KitRestoreReason reason)
    {
        for (const Restored& r : m_Restored)
        {
            if (r.actor == &actor)
                return;
        }
        m_Restored.push_back({&actor, reason});
    }
    // Every wheel of an awake body finds its ground and acts on its body, ahead of the library's step.
    void StepWheels(float dt);
    // The touching pairs that report, one entry per manifold, unsorted.
    void CollectTouches(float dt, std::vector<Gathered>& into);
    // Sorts by pair and merges each pair's manifolds into one entry.
    static void MergeTouches(std::vector<Gathered>& touches);
    void GatherContacts(float dt);
    void GatherTriggers();
    void CheckJointLimits();
    // The farthest any shape of the scene lies from the point, and a unit more.
    float WorldReach(const Vector3f& point) const;

    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    KitContactSolver m_Solver;
    ActorPairFilter m_Filter;
    KitDynamicsWorld* m_World;
    float m_Accumulated;
    // The touching pairs of the last step, sorted; the step's pairs as they are gathered; the
    // pairs that touched at the end of an earlier sub-step of this step.
    std::vector<std::pair<ContactKey, Touch>> m_Touching;
    std::vector<Gathered> m_Gathered;
    std::vector<Gathered> m_SubStepTouches;
    std::vector<Pending> m_Pending;
    // The overlaps of the last step, sorted, and the trigger reports waiting for FetchResults.
    std::vector<TriggerOverlap> m_Overlaps;
    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<BulletJoint*> m_BulletJoints;
    std::vector<Break> m_Breaks;
    std::vector<BulletWheelStep> m_WheelSteps;
    // Bodies put back during the step, each once, for FetchResults to report.
    std::vector<Restored> m_Restored;
};
