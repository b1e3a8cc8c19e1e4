#pragma once
// Kit capsules flagged as rays, on the Bullet back end. A capsule of a hundred-thousandth of a
// unit is far below the library's collision margins: such a ray becomes a segment shape of its
// own type, and a collision algorithm of the engine's own, registered with the library's
// dispatcher, finds its contacts with a ray test along it against the other shape at every step.
// The solver, the contact reports and the trigger checks then see it as any other shape: its one
// contact lies where the ray enters the other shape, as deep as the ray's end has gone past it.
#include <btBulletCollisionCommon.h>

// Capsules flagged as rays with a radius below this become segments.
const float kBulletRayRadius = 0.01f;

// A segment as long as the capsule's height between its caps' centres, along its own y, centred
// on its origin. The ray runs from its end at -y to its end at +y.
btCollisionShape* MakeBulletRayShape(float radius, float length);
bool IsBulletRayShape(const btCollisionShape* shape);
// Every pair of a segment with a shape that is no compound goes through the ray test, for
// contacts and for the queries' closest points alike.
void RegisterBulletRayCollisions(btCollisionDispatcher& dispatcher);
