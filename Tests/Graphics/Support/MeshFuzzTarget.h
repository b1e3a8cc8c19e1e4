#pragma once
// The mesh read path as a fuzz target, shared by the fuzz program and the test that replays its
// kept inputs: any stream, read by any of the mesh's readers in either byte order, must leave an
// awake mesh that keeps every invariant its setters keep, or none at all.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace MeshFuzz
{
// The first byte picks the reader: 0 streamed, 1 streamed of the other byte order, 2 converting
// under the current tree, 3 the same of the other byte order, 4 converting under the version-1
// tree; the rest is the object's stream. Aborts when the awake mesh breaks an invariant.
void ReadMeshInput(const uint8_t* data, size_t size);

// Well-formed inputs of every reader, to start the fuzzer from.
std::vector<std::vector<uint8_t>> MeshSeeds();
}
