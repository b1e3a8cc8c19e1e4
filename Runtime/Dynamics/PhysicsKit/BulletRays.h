#pragma once
// Kit capsules flagged as rays, on the Bullet back end. A capsule of a hundred-thousandth of a
// unit is far below the library's collision margins: such a ray becomes a segment shape of its
// own type, and a collision algorithm of the engine's own, registered with the library's
// dispatcher, finds its contacts with a ray test along it against the other shape at every step.
// The solver, the contact reports and the trigger checks then see it as any other shape: its one
// contact lies where the ray enters the other shape, as deep as the ray's end has gone past it.
#include <btBulletCollisionCommon.h>

// Rays of the kit. The library's own ray test meets a convex shape by closing in on it step by
// step, to within a share of the shape's size: a ray onto a box a thousand units wide stops
// centimetres off its face, and one starting a centimetre above a face passes through it. Boxes
// and spheres, alone or within a compound, are met exactly here; other shapes go to the library.
// The segment from `from` to `to` in the world; hits reach the callback as the library's would,
// with world normals and a compound's child index as the triangle index of the shape info.
void BulletRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback);
// Against one object's shape, at the world pose the wrapper holds.
void BulletRayTestSingle(const btVector3& from, const btVector3& to, const btCollisionObjectWrapper& object,
    btCollisionWorld::RayResultCallback& callback);

// Capsules flagged as rays with a radius below this become segments.
const float kBulletRayRadius = 0.01f;

// A segment as long as the capsule's height between its caps' centres, along its own y, centred
// on its origin. The ray runs from its end at -y to its end at +y.
btCollisionShape* MakeBulletRayShape(float radius, float length);
bool IsBulletRayShape(const btCollisionShape* shape);
// Every pair of a segment with a shape that is no compound goes through the ray test, for
// contacts and for the queries' closest points alike.
void RegisterBulletRayCollisions(btCollisionDispatcher& dispatcher);
