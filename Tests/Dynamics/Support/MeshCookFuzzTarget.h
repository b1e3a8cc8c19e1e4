#pragma once
// A stored mesh's way into collisions as a fuzz target, shared by the fuzz program and the test
// that replays its kept inputs: the mesh is read as the mesh reader's target reads it, awakened
// with or without its load-time cooking, cooked into triangle and convex kit meshes unscaled,
// scaled and mirrored, and a capsule is swept over every kit mesh made and a character controller
// walked across it. Nothing may crash, and what cooks must make a kit mesh.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace MeshCookFuzz
{
// The first byte picks the reader (0 streamed, 1 streamed of the other byte order, 2 converting
// under the current tree); the second's lowest bit asks for the load-time cooking of the usage
// flags; the rest is the mesh's stream. Aborts when an invariant breaks.
void CookMeshInput(const uint8_t* data, size_t size);

// The data builder's meshes (the built-in primitives, the walkway and the test corridor) under
// every reader and both ways of awakening, to start the fuzzer from.
std::vector<std::vector<uint8_t>> MeshCookSeeds();
}
