#pragma once
// Bodies a kinematic body carries through welds (BulletLedBodies.cpp): what a joint's rows take as
// no motion of its bodies while a leader's move carries them.
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

// The motion of each of a joint's bodies (the library's first, then second) that moves them as one
// over the step: a leader's own move, and the carry it gives what it leads. The joint's rows act
// on what the bodies do beside it, as the joint holds two bodies at rest in a moving frame.
struct LedMotion
{
    bool on = false;
    // A kinematic side's motion is its own velocity and spin, as the library takes them from its
    // move; the other side's, the carry it was given.
    btVector3 velocity[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};
    btVector3 spin[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};
    // The move a kinematic side a script put makes over the step in the joint's rows alone: the
    // library has it there already, still.
    bool lends = false;
    btVector3 lent[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};
    btVector3 lentSpin[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};

    // A kinematic side's velocity and spin in the joint's rows: its own and what it is lent.
    btVector3 VelocityOf(int side, const btRigidBody& body) const { return body.getLinearVelocity() + lent[side]; }
    btVector3 SpinOf(int side, const btRigidBody& body) const { return body.getAngularVelocity() + lentSpin[side]; }

    // Takes the carried motion out of the first rows of the step's rows, and puts in what a put
    // kinematic side is lent.
    void HideFrom(btTypedConstraint::btConstraintInfo2* info, int rows, const btRigidBody& a, const btRigidBody& b) const
    {
        if (!on && !lends)
            return;
        // The rows take a carried side's whole motion as none, and a kinematic side's lent move as
        // its own.
        const btVector3 va = a.isKinematicObject() ? (on ? a.getLinearVelocity() : -lent[0]) : on ? velocity[0] : btVector3(0, 0, 0);
        const btVector3 wa = a.isKinematicObject() ? (on ? a.getAngularVelocity() : -lentSpin[0]) : on ? spin[0] : btVector3(0, 0, 0);
        const btVector3 vb = b.isKinematicObject() ? (on ? b.getLinearVelocity() : -lent[1]) : on ? velocity[1] : btVector3(0, 0, 0);
        const btVector3 wb = b.isKinematicObject() ? (on ? b.getAngularVelocity() : -lentSpin[1]) : on ? spin[1] : btVector3(0, 0, 0);
        for (int row = 0; row < rows; ++row)
        {
            const int s = row * info->rowskip;
            btScalar speed = 0.0f;
            for (int k = 0; k < 3; ++k)
                speed += info->m_J1linearAxis[s + k] * va[k] + info->m_J1angularAxis[s + k] * wa[k] + info->m_J2linearAxis[s + k] * vb[k]
                    + info->m_J2angularAxis[s + k] * wb[k];
            info->m_constraintError[s] += speed;
        }
    }
};
