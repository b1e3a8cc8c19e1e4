#pragma once
// The kit's wheels on the Bullet back end: an action of the engine's own per wheel and step, not
// the library's raycast vehicle, whose tire model is not the kit's. Before each library step the
// scene casts a ray from the wheel's origin down its suspension (the shape's -y) as far as the
// travel and the radius reach; on the ground the wheel then:
// - is pushed back by the ground along the ground's normal with its suspension's spring, on the
//   compression beyond the target share of the travel, and its damper, on the speed of
//   compression, never pulling; the spring works along the wheel's own axis (along the ground's
//   normal with wheel flag 0), and only its share along the normal reaches the body, so that a
//   tipped body is not pushed along the ground, and never faster than undoing the compression
//   beyond the target within the step; pressed past its travel, the wheel stands on the ground as
//   a solid would, lifting the body back out at no more than a unit a second;
// - turns the slips into forces through the tire curves times their stiffness: along the rolling
//   direction (the shape's +z turned about +y by the steer angle) the speed of the wheel's rim
//   over the ground, across it the speed the tire slides sideways, both as velocities (the
//   engine's wheel flags 6), the body's speed taken as the step's gravity and forces will leave
//   it; a force never goes beyond the push that would end its slip within the step, so that stiff
//   curves stay steady; a rolling tire loses a hundredth of its load to rolling resistance, down
//   to a standstill;
// - spins with its motor torque, against the rolling force, as a mass at its rim (the inverse
//   wheel mass over the radius squared per unit of torque);
// - braked, resists its turning either way by up to the brake's torque: a brake at least as
//   strong as the motor passes both torques to the ground as torques, whatever the wheel weighs:
//   it rolls with the ground, the brake taking out of the rolling at most its torque over the
//   radius (holding the body still once it has stopped), while the tire's peak grip carries
//   that; beyond it the tire slides: the wheel locks, sliding at what its curve gives for the
//   slide, when its brake holds it still against its motor, and otherwise spins under its motor
//   less its brake. A weaker brake holds the wheel still when the motor, the wheel's spin and the
//   ground together ask no more of it, and otherwise drags against the way the wheel turns. A
//   tire under a still wheel holds by as much as its curve's extremum until the ground slides
//   under it faster than the extremum's slip. Off the ground the brake stops the spin but never
//   turns it round.
// In a step where a wheel stands, left by its push within what its torques and rolling resistance
// move of a standstill over the ground, the wheels' pushes along the ground are asked for again
// in a few passes, each wheel for the speed the others leave, until they settle, so that the
// wheels of a body that they hold share its weight; wheels that roll on push once. A moving
// ground takes the opposite pushes. Wheels of sleeping, static and kinematic actors rest; a
// wheel with a motor keeps its body awake.
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include <btBulletDynamicsCommon.h>

#include <vector>

class KitShape;

// What the ray under a wheel met: nothing (no shape), or the shape with the world point and
// normal, how far from the wheel's origin, and the ground's body when the ground moves.
struct BulletWheelGround
{
    KitShape* shape = nullptr;
    btVector3 point = btVector3(0, 0, 0);
    btVector3 normal = btVector3(0, 1, 0);
    btScalar distance = 0;
    btRigidBody* body = nullptr;
};

// One step of a wheel, in two halves: every wheel's suspension first, then every wheel's tires,
// so that no wheel's grip answers the turn another wheel's spring just gave the body. The wheel
// has the shape's settings and the pose `wheel` in the world; the impulses go to the body (and
// the ground's body), the spin and the touch's data come back.
struct BulletWheelStep
{
    const KitShapeDesc* desc = nullptr;
    btTransform wheel;
    btRigidBody* body = nullptr;
    BulletWheelGround ground;
    float axleSpeed = 0.0f;
    KitWheelContactData contact;
    // On the ground: the rolling and the sideways direction there, the inverse of the mass the
    // body and the ground show to a push along the rolling direction, and the speed over the ground
    // the step's gravity and forces are yet to add there.
    btVector3 forward = btVector3(0, 0, 1);
    btVector3 sideways = btVector3(1, 0, 0);
    btScalar along = 0;
    btVector3 pending = btVector3(0, 0, 0);
};
void PushBulletWheel(BulletWheelStep& step, float dt);
// The tires of all the wheels stepped together, once every wheel's suspension has pushed.
void RollBulletWheels(std::vector<BulletWheelStep>& steps, float dt);
