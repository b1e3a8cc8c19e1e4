#pragma once
// The Bullet back end's actors and their shapes (BulletActor.cpp): a rigid body with a compound of
// the actor's solid shapes, and trigger shapes standing in the world on their own. The shape is
// here with the actor it belongs to, which places it.
#include "Runtime/Dynamics/PhysicsKit/BulletConversions.h"
#include "Runtime/Dynamics/PhysicsKit/BulletSleep.h"

#include <algorithm>
#include <vector>

class BulletJoint;
class BulletScene;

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
    // The shape's place in its body, whose centre of mass lies at `massPose` in the actor: made
    // again only when that or the shape's own pose has moved, as a wheel's and a trigger's are
    // asked for at every step.
    const btTransform& ChildTransform(const KitPose& massPose) const;

protected:
    void OnGeometryChanged() override;
    void OnFilteringChanged() override;
    bool RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const override;

private:
    btCollisionShape* m_Shape;
    KitShapeDesc m_Built;
    btCollisionObject* m_Trigger;
    mutable btTransform m_Child;
    mutable KitPose m_ChildMassPose;
    mutable KitPose m_ChildLocalPose;
    mutable bool m_ChildKnown = false;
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
    // The world placement of one of the actor's shapes.
    btTransform ShapeWorldTransform(const KitShape& shape) const;

    // Back at the place the step noted, without motion or forces.
    void Restore();
    void ClearForces() { m_Force = m_Torque = m_SmoothImpulse = m_SmoothAngularImpulse = btVector3(0, 0, 0); }
    bool IsAwake() const { return IsDynamic() && m_RigidBody->isActive(); }

    // A body put somewhere new by a script since the last step (read for one that moves by
    // itself at the step).
    bool PutSinceStep() const { return m_PutSinceStep; }
    void StepTaken() { m_PutSinceStep = m_Leads = m_LeaderPut = false; }
    // A kinematic body put or moved since the last step that leads bodies through joints: it
    // moves to its new place over the next step, and carries what it leads (BulletLedBodies.cpp).
    bool LeadsThisStep() const { return m_Leads; }
    // Where such a body's step starts from for what it leads: where it stood at the last step.
    // Put somewhere new by a script, it is there at once for its own contacts, as any body put is,
    // and what it leads takes the put as its move over the step.
    const btTransform& LeadsFrom() const { return m_LeaderPut ? m_PutFrom : m_RigidBody->getInterpolationWorldTransform(); }
    bool LeaderPut() const { return m_LeaderPut; }
    // Whether the body waits for the scene to set its box in the broadphase (BulletScene::SetBoxLater).
    bool m_BoxWaits = false;
    // The motion a leader's move gave the body for the last step (BulletLedBodies.cpp), which its
    // next step takes back unless the leader moves on.
    btVector3 m_CarriedVelocity = btVector3(0, 0, 0), m_CarriedSpin = btVector3(0, 0, 0);
    // Whether a contact pushed the body against that motion over the last step.
    bool m_CarryHeldBack = false;
    // The scene's count of carries at the last that carried the body.
    unsigned m_CarryMark = 0;

    // The joints that hold the body, kept with it so that a body's joints are found from the body.
    const std::vector<BulletJoint*>& GetJoints() const { return m_Joints; }
    void JointHolds(BulletJoint& joint) { m_Joints.push_back(&joint); }
    void JointLetGo(BulletJoint& joint) { m_Joints.erase(std::remove(m_Joints.begin(), m_Joints.end(), &joint), m_Joints.end()); }

protected:
    KitShape* NewShape(const KitShapeDesc& desc) override;
    void WillReleaseShape(KitShape& shape) override;
    KitPose GetGlobalPoseImpl() const override;
    void SetGlobalPoseImpl(const KitPose& pose) override;
    void MoveGlobalPoseImpl(const KitPose& pose) override;
    KitPose MoveTargetImpl() const override { return m_HasMoveTarget ? m_MoveTargetPose : GetGlobalPose(); }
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
    // The actor's part of the scene's step, which works on the members below (BulletScene.cpp).
    friend struct BulletActorStep;

    btTransform ChildTransform(const KitShape& shape) const;
    int ChildIndex(const BulletShape& shape) const;
    // A solid shape joins the body's compound; a trigger shape stands in the world on its own.
    void PlaceShape(BulletShape& shape);
    void UnplaceShape(BulletShape& shape);
    // A lone shape that sits at the centre of mass is the body's shape itself: the library then
    // collides it without going through a compound. A static actor's body stands where its lone
    // solid shape stands, so that its shape too is met without the compound.
    void UpdateCollisionShape();
    // A body that may pass through what it meets within a step is swept over the step (the
    // library's continuous collision): every moving body that is one sphere, box or capsule, once
    // a step carries it farther than the largest ball inside it, with that ball.
    void ApplyContinuousCollision();
    // The body's frame in the actor: the centre of mass, or a static actor's lone solid shape's.
    KitPose BodyFrame() const;
    void ApplyMassToBody();
    void ApplyFactors();
    void MakeKinematic(bool kinematic);
    void LeadThisStep();
    // The library's pose for the actor's pose: ToBullet(pose * m_AppliedMassPose).
    const btTransform& WorldPoseOf(const KitPose& pose);
    btMatrix3x3 WorldInertia() const;

    BulletScene* m_Scene;
    btCompoundShape m_Compound;
    btRigidBody* m_RigidBody;
    // The centre of mass the library's body stands for, relative to the actor's frame, and its
    // inverse, which every read of the actor's pose takes.
    KitPose m_AppliedMassPose;
    KitPose m_AppliedMassPoseInverse;
    // The library's pose of the body as last read, and the actor's pose it gives (its turn also as
    // the library's quaternion): a script that puts a kinematic body reads its pose three times a
    // step, and the turn seldom changes between them.
    mutable btTransform m_ReadFrom;
    mutable Quaternionf m_ReadTurn;
    // The centre of mass's offset from the actor's frame, turned as the turn read.
    mutable Vector3f m_ReadOffset;
    mutable KitPose m_ReadPose;
    mutable bool m_HasReadTurn = false, m_HasReadPosition = false;
    // The library's pose for an actor's pose, kept for the pose it was worked out for: a script
    // that puts a kinematic body moves it to the same pose at once.
    KitPose m_PlacedPose;
    btTransform m_PlacedWorld;
    // The actor's offset to the centre of mass turned as the pose is: the same for every pose of
    // the same turn.
    Vector3f m_PlacedOffset;
    bool m_HasPlaced = false;
    bool m_InWorld;
    // Forces gathered for the next step, and impulses to spread over it.
    btVector3 m_Force, m_Torque, m_SmoothImpulse, m_SmoothAngularImpulse;
    bool m_HasMoveTarget;
    btTransform m_MoveTarget;
    KitPose m_MoveTargetPose;
    bool m_PutSinceStep = false;
    bool m_Leads = false;
    bool m_LeaderPut = false;
    btTransform m_PutFrom;
    std::vector<BulletJoint*> m_Joints;
    btTransform m_FinitePose;
    // Whether the body, slow for the sleep time, is gathering speed (BulletSleep.cpp).
    BulletSleep m_Sleep;
};
