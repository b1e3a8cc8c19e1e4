#pragma once
// The settings records joints keep and scripts pass whole: a hinge's spring, motor and limits, a
// soft limit and a drive of the character and configurable joints; the wheel collider's
// suspension is a JointSpring too. Each lies in memory exactly as scripts hold it (checked on
// both sides), and stores itself through its one Transfer.
#include "Runtime/Serialize/SerializeTraits.h"

// Angles of joints are degrees in components, scripts and files and radians in the physics kit;
// both ways go through these, in this order of operations.
inline float JointDegreesToRadians(float degrees) { return (degrees / 360.0f + degrees / 360.0f) * 3.1415927f; }
inline float JointRadiansToDegrees(float radians) { return radians * 0.5f / 3.1415927f * 360.0f; }

// A field that tools show as a switch; the engine does not read the bit.
const TransferMetaFlags kShownAsSwitch = TransferMetaFlags(1 << 8);

// A spring and damper, and the target angle in degrees it pulls towards.
struct JointSpring
{
    DECLARE_SERIALIZE(JointSpring)

    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;
};

// A target speed in degrees a second, the force the motor may use to reach it, and whether it lets
// a joint that turns faster run on (0 off, anything else on).
struct JointMotor
{
    DECLARE_SERIALIZE(JointMotor)

    float targetVelocity = 0.0f;
    float force = 0.0f;
    SInt32 freeSpin = 0;
};

// Lower and upper angle in degrees, the bounce at each, and a hardness for each that reaches the
// kit with its stop and is not stored: in memory as the kit's pair of stops.
struct JointLimits
{
    DECLARE_SERIALIZE(JointLimits)

    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;
};

// A limit angle in degrees (a distance for a linear limit), the bounce at it, and a spring and
// damper that make it soft.
struct SoftJointLimit
{
    DECLARE_SERIALIZE(SoftJointLimit)

    float limit = 0.0f;
    float bouncyness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;
};

// The drive's type bits as the kit takes them (0 none, 1 position, 2 velocity), its spring and
// damper towards the target, and the largest force it may apply.
struct JointDrive
{
    DECLARE_SERIALIZE(JointDrive)

    SInt32 mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 0.0f;
};

template <class TransferFunction>
void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", kDontAnimate);
    transfer.Transfer(damper, "damper", kDontAnimate);
    transfer.Transfer(targetPosition, "targetPosition", kDontAnimate);
}

template <class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", kDontAnimate);
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", kShownAsSwitch);
}

// The stops' values first, then their bounces; the hardnesses stay out.
template <class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kDontAnimate);
    transfer.Transfer(max, "max", kDontAnimate);
    transfer.Transfer(minBounce, "minBounce", kDontAnimate);
    transfer.Transfer(maxBounce, "maxBounce", kDontAnimate);
}

template <class TransferFunction>
void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit", kDontAnimate);
    transfer.Transfer(bouncyness, "bouncyness", kDontAnimate);
    transfer.Transfer(spring, "spring", kDontAnimate);
    transfer.Transfer(damper, "damper", kDontAnimate);
}

template <class TransferFunction>
void JointDrive::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(mode, "mode", kDontAnimate);
    transfer.Transfer(positionSpring, "positionSpring", kDontAnimate);
    transfer.Transfer(positionDamper, "positionDamper", kDontAnimate);
    transfer.Transfer(maximumForce, "maximumForce", kDontAnimate);
}
