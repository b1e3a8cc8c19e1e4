// A slow body's sleep, put off while it gathers speed or swings.
#include "Runtime/Dynamics/PhysicsKit/BulletSleep.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

namespace
{
// How much a body's motion must change over the steps looked at, as a share of its sleep speeds, for
// the body to be kept awake: one gathering a fiftieth of them in a fifth of a second, a box sliding
// down a slope from rest at 0.015 units a second each second at the default sleep speed, reaches
// them within ten seconds. Below that, a body drifting on the last digits of its numbers sleeps as
// the library lets it.
const btScalar kGatheredShare = 0.02f;

// How many times farther than the motion scatters about its curve the curve must move for the
// body to be moving steadily: a swing or a slide follows its curve to within a fiftieth of how far
// it moves; a pile's jitter, and the creep of a tower the sweeps hold only loosely, scatter about
// theirs by more.
const double kSteadiness = 50.0;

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
    m_Speeds[m_SlowSteps % (2 * kHalf)] = body.getLinearVelocity() / speedAsleep;
    m_Spins[m_SlowSteps % (2 * kHalf)] = body.getAngularVelocity() / spinAsleep;
    ++m_SlowSteps;
    // Judged once the library would have it sleep, and then every so many steps while it waits for
    // the rest of its island: a pile's boxes are judged on steps that share none.
    if (body.getActivationState() != WANTS_DEACTIVATION)
    {
        m_WaitingSteps = 0;
        return;
    }
    if (m_WaitingSteps++ % kHalf != 0 || m_SlowSteps < 2 * kHalf)
        return;
    // Kept awake while its motion rose at each of the last steps (a box gathering speed down a
    // slope, though its contacts make its motion shake), or follows a smooth curve over the slow
    // time (a swing through its turn or its fastest).
    if (!Rising() && !Steady())
        return;
    body.setDeactivationTime(0.0f);
    body.setActivationState(ACTIVE_TAG);
    m_SlowSteps = m_WaitingSteps = 0;
}

bool BulletSleep::Rising() const
{
    auto motion = [this](int back) {
        const int index = (m_SlowSteps - 1 - back) % (2 * kHalf);
        return std::sqrt(m_Speeds[index].length2() + m_Spins[index].length2());
    };
    btScalar later = motion(0);
    for (int i = 1; i <= kHalf; ++i)
    {
        const btScalar earlier = motion(i);
        if (!(earlier < later))
            return false;
        later = earlier;
    }
    return motion(0) - later >= kGatheredShare;
}

bool BulletSleep::Steady() const
{
    // The curve through each part of the motion over the slow time (a parabola by least squares,
    // which follows a swing through its turn and its fastest alike): how far the curve moves, and
    // how far the motion scatters about it.
    const int n = 2 * kHalf;
    const double middle = 0.5 * double(n - 1);
    // Sums of the powers of the centred times, for the normal equations.
    double s2 = 0.0, s4 = 0.0;
    for (int t = 0; t < n; ++t)
    {
        const double x = double(t) - middle;
        s2 += x * x;
        s4 += x * x * x * x;
    }
    double change = 0.0, scatter = 0.0;
    // The curve's motion at each step, and halfway through, squared and summed over the parts.
    double curve[2 * kHalf] = {}, centre = 0.0;
    for (int part = 0; part < 6; ++part)
    {
        double y[2 * kHalf];
        double sy = 0.0, sxy = 0.0, sx2y = 0.0;
        for (int t = 0; t < n; ++t)
        {
            const int index = (m_SlowSteps - n + t) % n;
            y[t] = part < 3 ? m_Speeds[index][part] : m_Spins[index][part - 3];
            const double x = double(t) - middle;
            sy += y[t];
            sxy += x * y[t];
            sx2y += x * x * y[t];
        }
        // y = a + b x + c x², the odd sums of x being none about the middle.
        const double b = sxy / s2;
        const double c = (sx2y - s2 * sy / n) / (s4 - s2 * s2 / n);
        const double a = (sy - c * s2) / n;
        centre += a * a;
        double low = 1e30, high = -1e30;
        for (int t = 0; t < n; ++t)
        {
            const double x = double(t) - middle;
            const double fit = a + b * x + c * x * x;
            low = std::min(low, fit);
            high = std::max(high, fit);
            scatter += (y[t] - fit) * (y[t] - fit);
            curve[t] += fit * fit;
        }
        change += (high - low) * (high - low);
    }
    change = std::sqrt(change);
    scatter = std::sqrt(scatter / double(n - 3));
    if (!(change >= kGatheredShare && change >= kSteadiness * scatter))
        return false;
    // A body coming to rest is not kept awake: its motion falls at every step, and falls more
    // slowly as it goes (a ball rolling out under its drag), or evenly (a box sliding to a stop).
    // A swing falls faster as it nears its turn, where a force nothing balances turns it back.
    for (int t = 1; t < n; ++t)
    {
        if (!(curve[t] < curve[t - 1]))
            return true;
    }
    return std::sqrt(centre) > 0.5 * (std::sqrt(curve[0]) + std::sqrt(curve[n - 1]));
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
