#pragma once
// The colliders' and the physic material's own reads as a fuzz target, shared by the fuzz program
// and the test that replays its kept inputs: any stream, read by any reader in either byte order
// into a collider on a game object of a physics world, leaves a collider that the world steps,
// casts rays and sweeps against with finite answers, or one left out with a line; a physic
// material read the same way is used by a falling box. What was kept reads back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ColliderReadFuzz
{
// The first byte's low two bits pick the reader (StoredObjectFuzz::Reader); bits 2-4 the class:
// box, sphere, capsule, mesh, wheel and raycast collider, character controller, physic material;
// bit 5 puts a rigid body on the collider's game object; bit 6 gives a mesh collider a kept mesh
// and another collider a kept physic material. The rest is the stream.
void ReadColliderInput(const uint8_t* data, size_t size);

// Live colliders of every class and physic materials under every reader, and the colliders and
// physic materials stored in the asset files given (the data builder's levels among them).
std::vector<std::vector<uint8_t>> ColliderSeeds(const std::vector<std::vector<uint8_t>>& assetFiles = {});
}
