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
    // The other body the joint holds with this one, or null if it does not hold this one.
    btRigidBody* Other(const btRigidBody& body) const;
    // Where the body goes over the step when the other body the joint welds it to moves by the
    // motion (a change of pose in the world): false when the joint is no weld.
    bool Carry(const btRigidBody& body, const btTransform& motion, btTransform& pose) const
    {
        return m_Constraint != nullptr && m_Constraint->Carry(body, motion, pose);
    }
    bool Carries(const btRigidBody& body) const { return m_Constraint != nullptr && m_Constraint->Carries(body); }
    // Where the other body would stand for the joint to hold the body where it stands, its
    // frames together; false when the joint does not hold the body.
    bool HeldFrom(const btRigidBody& body, btTransform& other) const;
    // How the joint takes the coming step's move of a leader (BulletLedBodies.cpp): as the carry
    // of its bodies, which its rows take as no motion of theirs, measured from where a kinematic
    // leader stood at the last step; or, where a script put the led body itself, from where the
    // leader would hold it as it was put.
    enum LedStep
    {
        kNotLed,
        kCarries,
        kPutWithLeader,
    };
    void Led(LedStep step) { m_LedStep = step; }
    void LedFrom(const btTransform& leaderFrom)
    {
        m_LedStep = kPutWithLeader;
        m_LeaderFrom = leaderFrom;
    }
    // The body was put somewhere by its owner: when the joint holds it, both bodies wake, so
    // that the other one follows instead of sleeping through the move; the other body, or null
    // if the joint does not hold this one.
    const btRigidBody* WakeIfHolding(const btRigidBody& body);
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
    LedStep m_LedStep = kNotLed;
    btTransform m_LeaderFrom;
    bool m_LedMotionSet = false;
    bool m_FramesShifted;
    // The library's side whose body the joint's carried force and torque are read on: kit actor
    // 0's, or actor 1's when actor 0 is the world. The anchor on that body, from its centre of
    // mass, in the body's frame: the torque the joint carries is taken about it.
    int m_FeedbackSide;
    btVector3 m_FeedbackAnchor;
};
