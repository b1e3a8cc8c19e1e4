#include "Runtime/Dynamics/PhysicsKit/BulletWheels.h"

#include <algorithm>
#include <cmath>

namespace
{
// Of the depth a wheel has gone past its travel, the share the ground pushes back out per step.
const btScalar kBottomedOutRecovery = 0.2f;
// Torques reach the wheel no larger than this: a wheel asked for more would spin, and push its
// body, faster than the solver's products can carry in one step.
const btScalar kMaxWheelTorque = 1e20f;
btScalar Torque(float torque) { return std::max(-kMaxWheelTorque, std::min(kMaxWheelTorque, btScalar(torque))); }
// A tire's rolling resistance, as a share of the load on it.
const btScalar kRollingResistance = 0.01f;
// A rolling direction this short in the ground's plane gives none.
const btScalar kMinDirection = 1e-6f;

Vector3f ToVector(const btVector3& v) { return Vector3f(v.x(), v.y(), v.z()); }

btVector3 Arm(const btRigidBody& body, const btVector3& point) { return point - body.getCenterOfMassPosition(); }

// How fast the wheel's body moves over the ground at the point.
btVector3 RelativeVelocity(const btRigidBody& body, const btRigidBody* ground, const btVector3& point)
{
    btVector3 velocity = body.getVelocityInLocalPoint(Arm(body, point));
    if (ground != nullptr)
        velocity -= ground->getVelocityInLocalPoint(Arm(*ground, point));
    return velocity;
}

// The inverse of the mass the body and the ground show to a push along the direction at the point.
btScalar Denominator(btRigidBody& body, btRigidBody* ground, const btVector3& point, const btVector3& direction)
{
    btScalar denominator = body.computeImpulseDenominator(point, direction);
    if (ground != nullptr)
        denominator += ground->computeImpulseDenominator(point, direction);
    return denominator;
}

void Push(btRigidBody& body, btRigidBody* ground, const btVector3& impulse, const btVector3& point)
{
    body.applyImpulse(impulse, Arm(body, point));
    if (ground != nullptr)
        ground->applyImpulse(-impulse, Arm(*ground, point));
}

// The push the curve asks for over the step (its size), held to the one that ends the slip, whose
// direction it takes.
btScalar TireImpulse(btScalar curveImpulse, btScalar slipEndingImpulse)
{
    const btScalar magnitude = std::min(std::fabs(curveImpulse), std::fabs(slipEndingImpulse));
    return slipEndingImpulse < 0 ? -magnitude : magnitude;
}

// The tire's rolling resistance, down to a standstill: without it nothing takes out the last of a
// free-rolling car's speed, and an idle car creeps on what little its tires are pushed along.
void ResistRolling(BulletWheelStep& step, float dt, const btVector3& forward, btScalar rollingOn, btScalar along)
{
    const btScalar resistance = std::min(kRollingResistance * step.contact.contactForce * dt, std::fabs(rollingOn) / along);
    Push(*step.body, step.ground.body, forward * -std::copysign(resistance, rollingOn), step.ground.point);
}

// The brake holds the wheel's spin back by its torque on the wheel's mass at its rim, down to a
// standstill, never turning it round.
void BrakeSpin(BulletWheelStep& step, float dt)
{
    const KitWheelDesc& settings = step.desc->wheel;
    const btScalar radius = step.desc->radius;
    const btScalar brake = Torque(settings.brakeTorque) * settings.inverseWheelMass / (radius * radius) * dt;
    step.axleSpeed = std::fabs(step.axleSpeed) <= brake ? 0.0f : step.axleSpeed - std::copysign(brake, step.axleSpeed);
}

// A brake at least as strong as the motor passes both torques to the ground as torques, whatever
// the wheel weighs. While the tire grips, the wheel rolls with the ground, the brake taking out of
// the rolling at most its torque over the radius (holding the body still once it has stopped).
// Beyond the grip the tire slides, and the wheel locks when its brake holds it still against its
// motor and the ground dragging the tire along: it slides at what its curve gives for the slide.
// False when the brake does not hold it: the wheel spins, braked.
bool BrakeBulletWheel(BulletWheelStep& step, float dt, const btVector3& forward, btScalar groundSpeed, btScalar along)
{
    const KitWheelDesc& settings = step.desc->wheel;
    const KitTireFunctionDesc& curve = settings.longitudalTireForceFunction;
    const btScalar radius = step.desc->radius;
    const btScalar motor = Torque(settings.motorTorque) / radius * dt;
    const btScalar brakeLimit = Torque(settings.brakeTorque) / radius * dt;
    const btScalar driven = groundSpeed + motor * along;
    const btScalar brake = std::min(brakeLimit, std::fabs(driven) / along);
    const btScalar rolling = motor - std::copysign(brake, driven);
    const btScalar grip = curve.stiffnessFactor * std::max(curve.extremumValue, curve.asymptoteValue) * dt;
    btRigidBody& body = *step.body;
    const BulletWheelGround& ground = step.ground;
    if (std::fabs(rolling) <= grip)
    {
        Push(body, ground.body, forward * rolling, ground.point);
        step.axleSpeed = (groundSpeed + rolling * along) / radius;
        ResistRolling(step, dt, forward, groundSpeed + rolling * along, along);
        return true;
    }
    const btScalar sliding = TireImpulse(curve.stiffnessFactor * curve.HermiteEval(-groundSpeed) * dt, -groundSpeed / along);
    if (std::fabs(motor - sliding) > brakeLimit)
        return false;
    Push(body, ground.body, forward * sliding, ground.point);
    step.axleSpeed = 0.0f;
    return true;
}
}

void PushBulletWheel(BulletWheelStep& step, float dt)
{
    const KitWheelDesc& settings = step.desc->wheel;
    const btScalar motorTorque = Torque(settings.motorTorque);
    const btScalar radius = step.desc->radius;
    // The wheel spins as a mass at its rim: a torque turns its rim as a force there would.
    step.axleSpeed += motorTorque * settings.inverseWheelMass / (radius * radius) * dt;
    const BulletWheelGround& ground = step.ground;
    if (ground.shape == nullptr || !(dt > 0.0f))
        return;
    btRigidBody& body = *step.body;
    const btVector3 up = step.wheel.getBasis().getColumn(1).normalized();
    const btVector3& normal = ground.normal;
    const btVector3& point = ground.point;
    const btScalar travel = settings.suspensionTravel;
    const btScalar compression = travel + radius - ground.distance;
    const btScalar closing = -RelativeVelocity(body, ground.body, point).dot(up);
    btScalar force = settings.suspension.spring * (std::min(compression, travel) - settings.suspension.targetValue * travel)
        + settings.suspension.damper * closing;
    force = std::max(btScalar(0), force);
    // The ground pushes back along its normal, by the share of the spring's push along its axis
    // that lies along the normal: a wheel turned from the normal, its body tipped, does not push
    // the body along the ground. A free-rolling wheel carries no push along the ground, and an
    // idle car tipped on level ground would otherwise creep at gravity times its tip.
    if ((settings.wheelFlags & kKitWheelAxisContactNormal) == 0)
        force *= std::max(btScalar(0), up.dot(normal));
    Push(body, ground.body, normal * (force * dt), point);
    if (compression > travel)
    {
        // Past its travel the wheel is a solid: the body stops closing in, and rises back out.
        const btScalar approach = RelativeVelocity(body, ground.body, point).dot(normal);
        const btScalar wanted = kBottomedOutRecovery * (compression - travel) / dt;
        const btScalar impulse = (wanted - approach) / Denominator(body, ground.body, point, normal);
        if (impulse > 0)
        {
            Push(body, ground.body, normal * impulse, point);
            force += impulse / dt;
        }
    }
    step.contact.contactPoint = ToVector(point);
    step.contact.contactNormal = ToVector(normal);
    step.contact.contactForce = float(force);
}

void RollBulletWheel(BulletWheelStep& step, float dt)
{
    const KitWheelDesc& settings = step.desc->wheel;
    const btScalar radius = step.desc->radius;
    const BulletWheelGround& ground = step.ground;
    if (ground.shape != nullptr && dt > 0.0f)
    {
        btRigidBody& body = *step.body;
        btRigidBody* groundBody = ground.body;
        const btVector3& normal = ground.normal;
        const btVector3& point = ground.point;
        // The rolling and the sideways direction, in the ground's plane.
        const btMatrix3x3& basis = step.wheel.getBasis();
        const btScalar steer = settings.steerAngle;
        const btVector3 rolling = basis.getColumn(2) * std::cos(steer) + basis.getColumn(0) * std::sin(steer);
        btVector3 forward = rolling - normal * normal.dot(rolling);
        if (forward.length2() < kMinDirection)
        {
            btVector3 unused;
            btPlaneSpace1(normal, forward, unused);
        }
        forward.normalize();
        const btVector3 sideways = normal.cross(forward).normalized();

        // Along: the rim against the ground; the rim takes the opposite push.
        const btScalar groundSpeed = RelativeVelocity(body, groundBody, point).dot(forward);
        btScalar longitudalSlip = step.axleSpeed * radius - groundSpeed;
        const btScalar along = Denominator(body, groundBody, point, forward);
        // A wheel locks only when its brake beats its motor; a weaker brake only drags on its spin.
        const btScalar brakeTorque = Torque(settings.brakeTorque);
        if (!(brakeTorque > 0.0f && brakeTorque >= std::fabs(Torque(settings.motorTorque)) && BrakeBulletWheel(step, dt, forward, groundSpeed, along)))
        {
            // Free to spin: the tire pushes by its curve at the slip between rim and ground.
            BrakeSpin(step, dt);
            longitudalSlip = step.axleSpeed * radius - groundSpeed;
            const KitTireFunctionDesc& rollingCurve = settings.longitudalTireForceFunction;
            const btScalar longitudal = TireImpulse(rollingCurve.stiffnessFactor * rollingCurve.HermiteEval(longitudalSlip) * dt,
                longitudalSlip / (along + settings.inverseWheelMass));
            Push(body, groundBody, forward * longitudal, point);
            step.axleSpeed -= longitudal * settings.inverseWheelMass / radius;
            ResistRolling(step, dt, forward, groundSpeed + longitudal * along, along);
        }

        // Across: the tire's sideways slide.
        const btScalar lateralSlip = RelativeVelocity(body, groundBody, point).dot(sideways);
        const KitTireFunctionDesc& across = settings.lateralTireForceFunction;
        const btScalar lateral = TireImpulse(across.stiffnessFactor * across.HermiteEval(lateralSlip) * dt,
            -lateralSlip / Denominator(body, groundBody, point, sideways));
        Push(body, groundBody, sideways * lateral, point);

        step.contact.longitudalDirection = ToVector(forward);
        step.contact.lateralDirection = ToVector(sideways);
        step.contact.longitudalSlip = float(longitudalSlip);
        step.contact.lateralSlip = float(lateralSlip);
    }
    if (ground.shape == nullptr || !(dt > 0.0f))
        BrakeSpin(step, dt);
}
