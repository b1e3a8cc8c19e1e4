#pragma once
// The Bullet back end's joint (BulletJoint.cpp): a kit joint on the library constraint its type
// makes (BulletJointConstraint.h).
#include "Runtime/Dynamics/PhysicsKit/BulletConversions.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJointConstraint.h"

#include <memory>

class BulletActor;
class BulletScene;

class BulletJoint : public KitJoint
{
public:
    BulletJoint(BulletScene& scene, const KitJointDesc& desc);
    ~BulletJoint() override;

    // The joint stops acting, broken by the step; the report follows with the step's others.
    void Break();
    // Its frames are kept relative to the bodies' centres of mass: one of them moved.
    void ActorMassChanged(const KitActor& actor);
    // The body was put somewhere by its owner: when the joint holds it, both bodies wake, so
    // that the other one follows instead of sleeping through the move; the other body, or null
    // if the joint does not hold this one.
    const btRigidBody* WakeIfHolding(const btRigidBody& body);
    // The kinematic body and the body that moves by itself the joint holds together, when it does.
    bool LeaderAndLed(btRigidBody*& leader, btRigidBody*& led) const;
    // How far apart the anchors stand, the leader where it stood at the last step.
    btScalar LedGap() const;
    // Tells the constraint a body it holds was put somewhere new; the other body, or null if it
    // does not hold this one.
    const btRigidBody* PutElsewhereIfHolding(const btRigidBody& body);

protected:
    void OnDescChanged() override { Build(); }
    void OnSettingsChanged(uint32_t) override;
    float GetAngleImpl() const override { return m_Constraint != nullptr ? m_Constraint->Angle() : 0.0f; }
    float GetVelocityImpl() const override { return m_Constraint != nullptr ? m_Constraint->Velocity() : 0.0f; }
    void OnDetached() override { Detach(); }

private:
    // The joint's part of the scene's step, which works on the members below (BulletScene.cpp).
    friend struct BulletJointStep;

    void Build();
    void Detach();
    btTypedConstraint& Constraint() const { return m_Constraint->Get(); }

    BulletScene* m_Scene;
    std::unique_ptr<BulletJointConstraint> m_Constraint;
    btJointFeedback m_Feedback;
    // The joint's frames on the library's two bodies, relative to their centres of mass, as built.
    btTransform m_Frames[2];
    // The actors whose bodies it holds, which keep it among their joints while it does.
    BulletActor* m_Held[2] = {nullptr, nullptr};
    bool m_FramesShifted;
    // The library's side whose body the joint's carried force and torque are read on: kit actor
    // 0's, or actor 1's when actor 0 is the world. The anchor on that body, from its centre of
    // mass, in the body's frame: the torque the joint carries is taken about it.
    int m_FeedbackSide;
    btVector3 m_FeedbackAnchor;
};
