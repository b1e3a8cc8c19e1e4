#pragma once
// The kit's wheels on the Bullet back end: an action of the engine's own per wheel and step, not
// the library's raycast vehicle, whose tire model is not the kit's. Before each library step the
// scene casts a ray from the wheel's origin down its suspension (the shape's -y) as far as the
// travel and the radius reach; on the ground the wheel then:
// - is pushed back by the ground along the ground's normal with its suspension's spring, on the
//   compression beyond the target share of the travel, and its damper, on the speed of
//   compression, never pulling; the spring works along the wheel's own axis (along the ground's
//   normal with wheel flag 0), and only its share along the normal reaches the body, so that a
//   tipped body is not pushed along the ground; pressed past its travel, the wheel stands on the
//   ground as a solid would;
// - turns the slips into forces through the tire curves times their stiffness: along the rolling
//   direction (the shape's +z turned about +y by the steer angle) the speed of the wheel's rim
//   over the ground, across it the speed the tire slides sideways, both as velocities (the
//   engine's wheel flags 6); a force never goes beyond the push that would end its slip within
//   the step, so that stiff curves stay steady; a rolling tire loses a hundredth of its load to
//   rolling resistance, down to a standstill;
// - spins with its motor torque, against the rolling force, as a mass at its rim (the inverse
//   wheel mass over the radius squared per unit of torque);
// - braked, passes its torques to the ground as torques, whatever it weighs: it rolls with the
//   ground, the brake taking out of the rolling at most its torque over the radius (holding the
//   body still once it has stopped), while the tire's peak grip carries that; beyond it the tire
//   slides: the wheel locks, sliding at what its curve gives for the slide, when its brake holds
//   it still against its motor, and otherwise spins under its motor less its brake. Off the ground
//   the brake stops the spin but never turns it round.
// A moving ground takes the opposite pushes. Wheels of sleeping, static and kinematic actors rest.
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include <btBulletDynamicsCommon.h>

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
};
void PushBulletWheel(BulletWheelStep& step, float dt);
void RollBulletWheel(BulletWheelStep& step, float dt);
