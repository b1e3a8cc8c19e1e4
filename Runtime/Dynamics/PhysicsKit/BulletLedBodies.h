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

    // Takes the motion out of the first rows of the step's rows.
    void HideFrom(btTypedConstraint::btConstraintInfo2* info, int rows, const btRigidBody& a, const btRigidBody& b) const
    {
        if (!on)
            return;
        const btVector3 va = a.isKinematicObject() ? a.getLinearVelocity() : velocity[0];
        const btVector3 wa = a.isKinematicObject() ? a.getAngularVelocity() : spin[0];
        const btVector3 vb = b.isKinematicObject() ? b.getLinearVelocity() : velocity[1];
        const btVector3 wb = b.isKinematicObject() ? b.getAngularVelocity() : spin[1];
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
