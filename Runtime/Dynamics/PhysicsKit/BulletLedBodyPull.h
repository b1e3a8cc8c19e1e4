#pragma once
// The pull of a joint from a kinematic body to the body it leads, no harder than what holds the
// body back lets it be (BulletLedBodyPull.cpp).
//
// The law raw Bullet breaks: a leader cannot drive what it leads through what holds it back, nor
// lend its own unbounded hold to a blow. The library's joint asks a led body to keep with its
// kinematic leader at any cost, so the contacts that hold the body back take that cost: a piece
// pressing the ball into a board flings the ball (a ball-jointed ball driven into a wall at 3
// units a second gained up to 338 J), and a struck ball leaves at its striker's leader's speed
// whatever the striker weighs.
//
// The condition it fires on: a joint with one side kinematic that locks all three linear axes
// (its pivot), in a step where a contact of the solver's group pushes the led body against the way
// the joint takes it (its leader's move at the anchor, or, the leader standing still, the way back
// to where the joint holds it), or where a gap such a contact held open is still closing.
//
// What it does then: along that way the joint pulls with no more than the push that brings the
// body and its load to the speed the joint asks within the step; across it the joint holds as
// ever; and a gap the body was held back by closes by moving the body in the pass of split
// impulses, not by speed. Every other step the joint's rows are the library's.
#include "Runtime/Dynamics/PhysicsKit/BulletPushRows.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include <vector>

class btCollisionObject;
class btPersistentManifold;
class btRigidBody;

// How squarely a contact must push a led body against the way its joint takes it to hold it back
// (the cosine of the widest angle from straight against it): the pull and the carry of led
// bodies both ask it.
const btScalar kHeldBackCosine = 0.1f;

// Whether the other object lies ahead of the body along the way, near enough to its line that the
// body going that way would meet it, each taken as the largest ball its box holds (a ball as
// itself).
bool InTheWay(const btCollisionObject& body, const btCollisionObject& other, const btVector3& way);

class LedBodyPull
{
public:
    // A joint between the bodies leads one by the other.
    static bool Leads(const btRigidBody& a, const btRigidBody& b) { return a.isKinematicObject() != b.isKinematicObject(); }

    // The joint as the pull reads it in a step: its led body and its leader, the anchors where the
    // joint holds each, the leader's velocity at its anchor as the joint's rows have it (with the
    // move a put lends it), and, where the library locks all three linear axes, their rows and
    // axes.
    struct Joint
    {
        const btRigidBody* led;
        const btRigidBody* leader;
        bool ledIsA;
        btVector3 ledAnchor, leaderAnchor, leaderVelocity;
        bool pivotLocked;
        int rows[3];
        btVector3 axes[3];
        btScalar step;
    };

    // The contacts of the group the solver is about to set the joint's rows up in, which last
    // while it does, and the speed below which they do not bounce.
    void SeeContacts(btPersistentManifold* const* manifolds, int count, float bounceSpeed)
    {
        m_Contacts = manifolds;
        m_ContactCount = count;
        m_BounceSpeed = bounceSpeed;
    }
    void ForgetContacts()
    {
        m_Contacts = nullptr;
        m_ContactCount = 0;
    }

    // Whether the led body touches a moving body heavier than itself: the sweeps pass the
    // leader's pull through it to that body too slowly, and the joint takes this many times the
    // scene's.
    bool CarriesHeavier(const btRigidBody& led) const;
    static constexpr int kLoadedSweeps = 4;

    // Rewrites the joint's locked linear rows for the step, where the condition above holds, and
    // lists the rows that close a gap by moving the body.
    void Pull(btTypedConstraint::btConstraintInfo2* info, const Joint& joint, std::vector<BulletPushRow>& pushRows);

private:
    // What holds the led body back along the way: something the world holds (blocked), a body
    // resting its weight on it (borne), the push of the contact with what the world holds that
    // stands most squarely against the way, and how far the body may go before it meets what lies
    // untouched in its way.
    struct Hold
    {
        bool blocked = false, borne = false;
        btVector3 wall = btVector3(0, 0, 0);
        btScalar clear = SIMD_INFINITY;
    };
    Hold WhatHoldsBack(const Joint& joint, const btVector3& way, bool leaderMoves);
    // How the body meets what it touches along the way.
    enum class Taken
    {
        kNot,
        kRests,
        kPushedAlong,
    };
    Taken HowTaken(const btCollisionObject& body, const btRigidBody& other, const btPersistentManifold& manifold, bool first, const btVector3& way);
    void MeetFriction(size_t pushed, const btRigidBody& body, const btPersistentManifold& manifold, bool first, const btVector3& way);
    void PullAlong(btTypedConstraint::btConstraintInfo2* info, const Joint& joint, const btVector3& way, const Hold& hold,
        std::vector<BulletPushRow>& pushRows);
    // The push along the way that brings the body and its load to the speed asked within the step.
    btScalar Budget(const Joint& joint, const btVector3& way, btScalar asked) const;

    btPersistentManifold* const* m_Contacts = nullptr;
    int m_ContactCount = 0;
    btScalar m_BounceSpeed = 0.0f;
    btScalar m_Step = 0.02f;
    // The bodies a led body pushes, the body first, and which of them ride with it: its load.
    std::vector<const btCollisionObject*> m_Pushed;
    std::vector<const btRigidBody*> m_Loads;
    // The friction a step each pushed body meets from what the world holds under it.
    std::vector<btScalar> m_Rubs;
    // What the body pushed at this step and at the last, and what it goes on pushing without a
    // bounce, its load where nothing the world holds stands behind.
    std::vector<const btCollisionObject*> m_PushedNow, m_PushedBefore;
    std::vector<const btRigidBody*> m_PushedOn;
    // Whether a contact held the led body back and the gap it opened is still closing.
    bool m_HeldOpen = false;
};
