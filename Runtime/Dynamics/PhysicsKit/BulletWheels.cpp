// The wheels on the Bullet back end: each wheel's suspension and tires. The scene's step finds
// every wheel's ground and steps them all (BulletScene.cpp).
#include "Runtime/Dynamics/PhysicsKit/BulletWheels.h"


#include <algorithm>
#include <cmath>

namespace
{
// Of the depth a wheel has gone past its travel, the share the ground pushes back out per step, at
// no more than a speed the body keeps when it is out: a wheel made far larger under a standing car
// lifts it instead of throwing it.
const btScalar kBottomedOutRecovery = 0.2f;
const btScalar kMaxBottomedOutRecoverySpeed = 1.0f;
// Torques reach the wheel no larger than this: a wheel asked for more would spin, and push its
// body, faster than the solver's products can carry in one step.
const btScalar kMaxWheelTorque = 1e20f;
btScalar Torque(float torque) { return std::max(-kMaxWheelTorque, std::min(kMaxWheelTorque, btScalar(torque))); }
// A tire's rolling resistance, as a share of the load on it.
const btScalar kRollingResistance = 0.01f;
// How often, at most, every wheel is asked again for its push along the ground in one step while
// a wheel stands, and the change (units a second) of any wheel's rolling speed under which the
// pushes have settled.
const int kRollingPasses = 8;
const btScalar kSettledSpeed = 1e-6f;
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

// How much faster the body will move over the ground at the point once the step has added its
// gravity and forces: with it, the speed the solver goes on to move the body at. A tire that ended
// only the speed the body had before them would leave a car held on a hill rolling down at what
// one step of gravity gives it.
btVector3 PendingVelocity(const btRigidBody& body, const btRigidBody* ground, const btVector3& point, float dt)
{
    auto added = [&](const btRigidBody& b) {
        const btVector3 linear = (b.getGravity() + b.getTotalForce() * b.getInvMass()) * dt;
        const btVector3 angular = b.getInvInertiaTensorWorld() * b.getTotalTorque() * dt;
        return linear * b.getLinearFactor() + (angular * b.getAngularFactor()).cross(Arm(b, point));
    };
    btVector3 velocity = added(body);
    if (ground != nullptr)
        velocity -= added(*ground);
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


// The brake holds the wheel's spin back by its torque on the wheel's mass at its rim, down to a
// standstill, never turning it round.
void BrakeSpin(BulletWheelStep& step, float dt)
{
    const KitWheelDesc& settings = step.desc->wheel;
    const btScalar radius = step.desc->radius;
    const btScalar brake = Torque(settings.brakeTorque) * settings.inverseWheelMass / (radius * radius) * dt;
    step.axleSpeed = std::fabs(step.axleSpeed) <= brake ? 0.0f : step.axleSpeed - std::copysign(brake, step.axleSpeed);
}

// The push a tire gives along the ground while its wheel stands still, the ground moving under
// it at the speed: what ends the slide, held to the curve at the slide's speed. Until the slide is
// as fast as the curve's extremum the tread has not broken loose: it holds by as much as the
// extremum, as it does under a car braked at rest, so that a braked car coming to a stop stops
// instead of creeping on at the speed whose slip carries its weight.
btScalar StillTireImpulse(const KitTireFunctionDesc& curve, float dt, btScalar groundSpeed, btScalar along)
{
    const btScalar slide = std::fabs(groundSpeed);
    const btScalar grip = slide <= curve.extremumSlip ? curve.extremumValue : std::fabs(curve.HermiteEval(slide));
    return TireImpulse(curve.stiffnessFactor * grip * dt, -groundSpeed / along);
}

// What a wheel does along its rolling direction in a step, for the ground moving under it at the
// speed it would have without this wheel's push: its push on the body (the rolling resistance
// included), the spin it is left with and the slip its tire pushed at (the rim's speed, once motor
// and brake have acted, less the ground's).
struct BulletWheelRoll
{
    btScalar impulse = 0;
    float axleSpeed = 0.0f;
    btScalar slip = 0;
};

// The tire's rolling resistance, down to a standstill: without it nothing takes out the last of a
// free-rolling car's speed, and an idle car creeps on what little its tires are pushed along.
btScalar RollingResistance(const BulletWheelStep& step, float dt, btScalar rollingOn, btScalar along)
{
    const btScalar resistance = std::min(kRollingResistance * step.contact.contactForce * dt, std::fabs(rollingOn) / along);
    return -std::copysign(resistance, rollingOn);
}

// The most a wheel's torques and rolling resistance push along the ground in the step: a wheel left
// nearer a standstill over the ground than that push moves it may stand, held by it.
btScalar StandingPush(const BulletWheelStep& step, float dt)
{
    const KitWheelDesc& settings = step.desc->wheel;
    return (std::fabs(Torque(settings.motorTorque)) + Torque(settings.brakeTorque)) / step.desc->radius * dt
        + kRollingResistance * step.contact.contactForce * dt;
}

BulletWheelRoll RollWheel(const BulletWheelStep& step, float dt, btScalar groundSpeed, btScalar along)
{
    const KitWheelDesc& settings = step.desc->wheel;
    const KitTireFunctionDesc& curve = settings.longitudalTireForceFunction;
    const btScalar radius = step.desc->radius;
    const btScalar inverseMass = settings.inverseWheelMass;
    const btScalar motor = Torque(settings.motorTorque) / radius * dt;
    const btScalar brake = Torque(settings.brakeTorque) / radius * dt;
    // The rim's speed with the motor's push of this step.
    const btScalar rim = step.axleSpeed * radius;
    const btScalar still = StillTireImpulse(curve, dt, groundSpeed, along);
    BulletWheelRoll roll;
    if (brake > 0.0f && brake >= std::fabs(motor))
    {
        // A brake at least as strong as the motor passes both torques to the ground as torques,
        // whatever the wheel weighs. While the tire grips, the wheel rolls with the ground, the
        // brake holding it back by at most its torque over the radius, and holding it still once
        // it has stopped.
        const btScalar rolling = std::max(motor - brake, std::min(motor + brake, -groundSpeed / along));
        const btScalar grip = curve.stiffnessFactor * std::max(curve.extremumValue, curve.asymptoteValue) * dt;
        if (std::fabs(rolling) <= grip)
        {
            const btScalar rolled = groundSpeed + rolling * along;
            roll.impulse = rolling + RollingResistance(step, dt, rolled, along);
            roll.axleSpeed = float(rolled / radius);
            roll.slip = rolling * along;
            return roll;
        }
        // Beyond the grip the tire slides; the wheel locks when its brake holds it still against
        // its motor and the ground dragging the tire along.
        if (std::fabs(motor - still) <= brake)
        {
            roll.impulse = still;
            roll.slip = -groundSpeed;
            return roll;
        }
    }
    else if (brake > 0.0f && std::fabs(rim / inverseMass - still) <= brake)
    {
        // A brake weaker than the motor still holds the wheel still when that takes no more than
        // its torque: against the motor, the wheel's own spin and what the ground asks of a tire
        // standing still, whichever way they turn it.
        roll.impulse = still;
        roll.slip = -groundSpeed;
        return roll;
    }
    // The wheel turns: the brake pulls against the way it turns (against the motor only when the
    // ground lets the wheel follow the motor), and the tire pushes by its curve at the slip
    // between rim and ground, the wheel's mass at its rim taking the opposite push.
    const btScalar braking = std::max(-brake, std::min(brake, rim / inverseMass - still));
    const btScalar braked = rim - braking * inverseMass;
    roll.slip = braked - groundSpeed;
    const btScalar tire = TireImpulse(curve.stiffnessFactor * curve.HermiteEval(roll.slip) * dt, roll.slip / (along + inverseMass));
    roll.impulse = tire + RollingResistance(step, dt, groundSpeed + tire * along, along);
    roll.axleSpeed = float((braked - tire * inverseMass) / radius);
    return roll;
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
    // The ground pushes back along its normal, by the share of the spring's push along its axis
    // that lies along the normal: a wheel turned from the normal, its body tipped, does not push
    // the body along the ground. A free-rolling wheel carries no push along the ground, and an
    // idle car tipped on level ground would otherwise creep at gravity times its tip.
    const btScalar share = (settings.wheelFlags & kKitWheelAxisContactNormal) == 0 ? std::max(btScalar(0), up.dot(normal)) : btScalar(1);
    const btScalar squeezed = std::min(compression, travel) - settings.suspension.targetValue * travel;
    btScalar force = settings.suspension.spring * squeezed + settings.suspension.damper * closing;
    // A spring or damper too stiff for the step would push the body out past the spring's rest,
    // faster each step, and fling it: the push goes no further than undoing the compression beyond
    // the target within the step.
    const btScalar give = Denominator(body, ground.body, point, normal) * share * share;
    force = std::min(force, (squeezed / dt + closing) / (give * dt));
    force = std::max(btScalar(0), force) * share;
    Push(body, ground.body, normal * (force * dt), point);
    if (compression > travel)
    {
        // Past its travel the wheel is a solid: the body stops closing in, and rises back out.
        const btScalar approach = RelativeVelocity(body, ground.body, point).dot(normal);
        const btScalar wanted = std::min(kBottomedOutRecovery * (compression - travel) / dt, kMaxBottomedOutRecoverySpeed);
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

void RollBulletWheels(std::vector<BulletWheelStep>& steps, float dt)
{
    std::vector<BulletWheelRoll> rolls(steps.size());
    std::vector<btScalar> pushed(steps.size(), 0.0f);
    const bool stepping = dt > 0.0f;
    for (BulletWheelStep& step : steps)
    {
        const BulletWheelGround& ground = step.ground;
        if (ground.shape == nullptr || !stepping)
            continue;
        // The rolling and the sideways direction, in the ground's plane.
        const btVector3& normal = ground.normal;
        const btMatrix3x3& basis = step.wheel.getBasis();
        const btScalar steer = step.desc->wheel.steerAngle;
        const btVector3 rolling = basis.getColumn(2) * std::cos(steer) + basis.getColumn(0) * std::sin(steer);
        btVector3 forward = rolling - normal * normal.dot(rolling);
        if (forward.length2() < kMinDirection)
        {
            btVector3 unused;
            btPlaneSpace1(normal, forward, unused);
        }
        step.forward = forward.normalized();
        step.sideways = normal.cross(step.forward).normalized();
        step.along = Denominator(*step.body, ground.body, ground.point, step.forward);
        step.pending = PendingVelocity(*step.body, ground.body, ground.point, dt);
    }
    // Along: the rim against the ground, the rim taking the opposite push. The wheels of a body
    // that stands share its weight between them: each pass takes every wheel's push out again
    // and asks it anew for the speed the others leave, until the pushes settle, so that the
    // brakes of four wheels hold together what none holds alone, and the rolling resistance of
    // a car its motor holds on a hill holds it instead of each wheel's pushing it either way. A
    // car that rolls on needs one pass: its wheels push by their spin and their curve, which the
    // others' pushes change by a hair, and the next step goes on from the speeds this one leaves.
    // A wheel stands where the speed over the ground that its push leaves, the pushes of the
    // wheels before it in the pass taken, is within what its torques and rolling resistance move.
    for (int pass = 0; pass < kRollingPasses; ++pass)
    {
        btScalar moved = 0;
        bool standing = false;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            BulletWheelStep& step = steps[i];
            const BulletWheelGround& ground = step.ground;
            if (ground.shape == nullptr || !stepping)
                continue;
            const btScalar speed = (RelativeVelocity(*step.body, ground.body, ground.point) + step.pending).dot(step.forward) - pushed[i] * step.along;
            rolls[i] = RollWheel(step, dt, speed, step.along);
            Push(*step.body, ground.body, step.forward * (rolls[i].impulse - pushed[i]), ground.point);
            moved = std::max(moved, std::fabs(rolls[i].impulse - pushed[i]) * step.along);
            pushed[i] = rolls[i].impulse;
            standing = standing || std::fabs(speed + rolls[i].impulse * step.along) <= StandingPush(step, dt) * step.along;
        }
        // Once no wheel's push changes the speed it rolls at by more than a hair, another pass
        // would give the same pushes.
        if (!standing || moved <= kSettledSpeed)
            break;
    }
    for (size_t i = 0; i < steps.size(); ++i)
    {
        BulletWheelStep& step = steps[i];
        const BulletWheelGround& ground = step.ground;
        if (ground.shape == nullptr || !stepping)
        {
            BrakeSpin(step, dt);
            continue;
        }
        step.axleSpeed = rolls[i].axleSpeed;
        // Across: the tire's sideways slide.
        btRigidBody& body = *step.body;
        const btScalar lateralSlip = (RelativeVelocity(body, ground.body, ground.point) + step.pending).dot(step.sideways);
        const KitTireFunctionDesc& across = step.desc->wheel.lateralTireForceFunction;
        const btScalar lateral = TireImpulse(across.stiffnessFactor * across.HermiteEval(lateralSlip) * dt,
            -lateralSlip / Denominator(body, ground.body, ground.point, step.sideways));
        Push(body, ground.body, step.sideways * lateral, ground.point);

        step.contact.longitudalDirection = ToVector(step.forward);
        step.contact.lateralDirection = ToVector(step.sideways);
        step.contact.longitudalSlip = float(rolls[i].slip);
        step.contact.lateralSlip = float(lateralSlip);
    }
}
