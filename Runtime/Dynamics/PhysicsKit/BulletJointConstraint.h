#pragma once
// The library constraints behind the Bullet back end's joints.
//
// Revolute and six-degree joints are the library's six-degree spring constraint between kit actor
// 1 (the library's first body) and kit actor 0 (its second): the library then measures the
// position of actor 0 against actor 1 as the kit does, and their angles turned the other way
// (its angles are those of its first body against its second), which the settings and readings
// here turn round. A locked linear motion has equal limits, a free one inverted limits; a limited
// one is free to the library and stopped by rows of the engine's own, which let the body move
// freely up to each stop and turn it there at that stop's restitution times its speed.
// The angular motions are all free to the library: rows of the engine's own hold the locked ones
// at no turn and the limited ones at their stops, on one measure of the turn the joint's motions
// and limits choose (KitMeasureTurn) and keep, whatever the bodies do: three angles in an order
// whose second, the only one with a quarter turn it cannot read past, is the held angle with the
// narrowest stops, so that free angles turn round and round; or, with every angle limited and
// none narrow enough to be taken second (or the twist narrowest), the twist about the body's own
// axis and the swing of that axis within the ellipse of the two swing limits. A body forced most of
// the way to the measure's blind spot is brought back by the rows that still mean something there.
// Approximations: the sphere of a linear limit, and outside that second measure the cone of swing,
// become limits per axis; the springs of soft limits, a limit's hardness and projection are left
// unused.
// A linear drive of position is the library's spring on its axis towards the target, pulling no
// harder than the drive's force limit. Angular drives of position are the engine's own spring and
// damper on the turn left to the target, the short way round, reckoned with the turn and speed at
// the step's end (implicitly) so that they never add to the bodies' motion; held back by a force limit they
// close on the target no faster than the limit can stop them there. A drive of velocity is the
// library's motor; angular ones are measured in the joint's order, and stand aside where that
// order cannot read the bodies; with every angle free, in the order farthest from its own quarter
// turn. A revolute motor is the library's motor, its free spin the motor let go for a
// step in which the joint already turns faster than the target; its spring the engine's angular
// drive of position on the twist.
//
// A distance joint is a constraint of the engine's own that holds the distance between its two
// anchors within its band, and its spring a force the engine applies along that line before each
// step, reckoned with the distance and speed at the step's end (implicitly) so that no stiffness
// or damping makes it swing wider. Welds (every six-degree motion locked) keep the library's first
// body on kit actor 0.
//
// Each part has a file: the turn measures (BulletTurnMeasures), the six-degree joint
// (SixDegreeConstraint) with its stops (BulletJointStops) and drives (BulletJointDrives), and the
// distance joint (BulletDistanceJoint).
#include "Runtime/Dynamics/PhysicsKit/BulletLedBodies.h"
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include <LinearMath/btTransform.h>

#include <memory>

class btRigidBody;
class btTypedConstraint;

class BulletJointConstraint
{
public:
    // The constraint for the descriptor between the bodies of kit actors 0 and 1 (the library's
    // fixed body for the world), each frame relative to its body's centre of mass.
    static std::unique_ptr<BulletJointConstraint> Make(const KitJointDesc& desc, btRigidBody* bodies[2], const btTransform frames[2]);
    virtual ~BulletJointConstraint() {}

    btTypedConstraint& Get() const { return *m_Constraint; }
    // The library's side (0 for its first body) kit actor 0 sits on.
    int Actor0Side() const { return m_Actor0Side; }
    // The frames on the library's first and second body.
    virtual void SetFrames(const btTransform& frameA, const btTransform& frameB) = 0;
    virtual void GetFrames(btTransform& frameA, btTransform& frameB) const = 0;
    // Limits, motors, springs, drives and their targets from a descriptor of the joint's type.
    virtual void ApplySettings(const KitJointDesc& desc) = 0;
    // Before each step of the length, which the solver sweeps the scene's constraints the given
    // number of times in, closing the share of a gap its error reduction says each step.
    virtual void PrepareStep(const KitJointDesc&, float, int, float) {}
    // A body the joint holds was put somewhere new: the gap that opened closes by moving the
    // bodies, not by speed, so that the move throws nothing.
    virtual void BodyPutElsewhere() {}
    // Where the body the joint holds goes when the other one moves by the motion (a change of
    // pose in the world): a weld makes the two one body, which the motion carries whole, and a
    // joint that holds the body's centre carries the centre; false for any other joint, which
    // leaves its body free to swing, its rows answering the other's velocity.
    virtual bool Carry(const btRigidBody&, const btTransform&, btTransform&) const { return false; }
    // Whether Carry carries the body, without working out where.
    virtual bool Carries(const btRigidBody&) const { return false; }
    // The motion of the bodies the joint takes as none over the coming step (BulletLedBodies.h).
    virtual void SetLedMotion(const LedMotion&) {}
    // Revolute joints: the angle and speed of actor 0 against actor 1 about the axis.
    virtual float Angle() const { return 0.0f; }
    virtual float Velocity() const { return 0.0f; }

protected:
    BulletJointConstraint(btTypedConstraint* constraint, int actor0Side) : m_Constraint(constraint), m_Actor0Side(actor0Side) {}

    std::unique_ptr<btTypedConstraint> m_Constraint;
    int m_Actor0Side;
};

// The engine's constraint that holds two anchors, each the origin of its frame (relative to its
// body's centre of mass), within a band of distances; a bound below 0 holds nothing.
btTypedConstraint* NewBulletDistanceBand(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB, float minDistance,
    float maxDistance);

// The distance joint's constraint (BulletDistanceJoint.cpp) between the bodies of kit actors 0
// and 1, as Make gives it.
std::unique_ptr<BulletJointConstraint> MakeBulletDistanceJoint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB);
