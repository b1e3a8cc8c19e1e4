// A slow body's sleep, put off while it gathers speed.
#include "Runtime/Dynamics/PhysicsKit/BulletSleep.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

namespace
{
// How much a gathering body's motion must rise over the steps looked at, as a share of its sleep
// speeds: one gaining a fiftieth of them in a fifth of a second, a box sliding down a slope from rest
// at 0.015 units a second each second at the default sleep speed, reaches them within ten seconds.
// Below that, a body drifting on the last digits of its numbers sleeps as the library lets it.
const btScalar kGatheredShare = 0.02f;

// Whether a joint follows its motor: moving, in the motor's own sense, at half its speed or more.
bool Follows(btScalar speed, btScalar target) { return speed * target >= 0.5f * target * target; }
}

void BulletSleep::AfterStep(btRigidBody& body)
{
    const btScalar speedAsleep = body.getLinearSleepingThreshold(), spinAsleep = body.getAngularSleepingThreshold();
    // The library counts a body's slow time from 0 again whenever it moves faster than its sleep
    // speeds, is woken, or is set moving; the motion looked at starts there too.
    if (!body.isActive() || body.isStaticOrKinematicObject() || body.getDeactivationTime() == 0.0f || !(speedAsleep > 0.0f)
        || !(spinAsleep > 0.0f))
    {
        m_SlowSteps = m_WaitingSteps = 0;
        return;
    }
    // Kept squared: it rises when its square does.
    m_Motion[m_SlowSteps % (kSteps + 1)] =
        body.getLinearVelocity().length2() / (speedAsleep * speedAsleep) + body.getAngularVelocity().length2() / (spinAsleep * spinAsleep);
    ++m_SlowSteps;
    // Judged once the library would have it sleep, and then every so many steps while it waits for
    // the rest of its island: a pile's boxes are judged on steps that share none.
    if (body.getActivationState() != WANTS_DEACTIVATION)
    {
        m_WaitingSteps = 0;
        return;
    }
    if (m_WaitingSteps++ % kSteps != 0)
        return;
    const int rises = std::min(m_SlowSteps - 1, kSteps);
    const btScalar last = m_Motion[(m_SlowSteps - 1) % (kSteps + 1)];
    btScalar later = last;
    for (int i = 1; i <= rises; ++i)
    {
        const btScalar earlier = m_Motion[(m_SlowSteps - 1 - i) % (kSteps + 1)];
        if (!(earlier < later))
            return;
        later = earlier;
    }
    if (!(std::sqrt(last) - std::sqrt(later) >= kGatheredShare))
        return;
    body.setDeactivationTime(0.0f);
    body.setActivationState(ACTIVE_TAG);
    m_SlowSteps = m_WaitingSteps = 0;
}

void KeepDrivenAwake(btGeneric6DofSpring2Constraint& joint)
{
    btRigidBody& a = joint.getRigidBodyA();
    btRigidBody& b = joint.getRigidBodyB();
    if (a.getActivationState() != WANTS_DEACTIVATION && b.getActivationState() != WANTS_DEACTIVATION)
        return;
    bool driven = false;
    const btTranslationalLimitMotor2& along = *joint.getTranslationalLimitMotor();
    for (int axis = 0; axis < 3 && !driven; ++axis)
    {
        // The library drives the first body's motion against the second's towards the motor's
        // speed: about the joint's axis for an angular motor, along the first frame's for a linear.
        const btRotationalLimitMotor2& about = *joint.getRotationalLimitMotor(axis);
        if (about.m_enableMotor && !about.m_servoMotor && about.m_maxMotorForce > 0.0f && about.m_targetVelocity != 0.0f)
            driven = Follows((a.getAngularVelocity() - b.getAngularVelocity()).dot(joint.getAxis(axis)), about.m_targetVelocity);
        if (!driven && along.m_enableMotor[axis] && !along.m_servoMotor[axis] && along.m_maxMotorForce[axis] > 0.0f
            && along.m_targetVelocity[axis] != 0.0f)
        {
            const btVector3 direction = joint.getCalculatedTransformA().getBasis().getColumn(axis);
            driven = Follows((a.getLinearVelocity() - b.getLinearVelocity()).dot(direction), along.m_targetVelocity[axis]);
        }
    }
    if (!driven)
        return;
    for (btRigidBody* body : {&a, &b})
    {
        if (!body->isStaticOrKinematicObject())
            body->activate();
    }
}
