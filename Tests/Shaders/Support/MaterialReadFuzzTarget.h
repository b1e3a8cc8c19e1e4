#pragma once
// The material's and the shader asset's own reads as a fuzz target, shared by the fuzz program and
// the test that replays its kept inputs: any stream, read by any reader in either byte order,
// leaves a material whose sheet builds and whose every pass draws (on a device that only counts
// its calls), and a shader that parses and draws the same; what was kept reads back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace MaterialReadFuzz
{
// The first byte's low two bits pick the reader (StoredObjectFuzz::Reader); bits 2-3 give a
// material the stored shader reference (0) or one of three shaders the target keeps; bit 4 reads
// a shader instead of a material; bits 5-6 put a kept texture, 2D (1) or of the cube dimension
// (2), into every stored texture slot. The rest is the stream.
void ReadMaterialInput(const uint8_t* data, size_t size);

// Materials of the test shaders with values set and those shaders, under every reader, and the
// materials and shaders stored in the asset files given (the data builder's files among them).
std::vector<std::vector<uint8_t>> MaterialSeeds(const std::vector<std::vector<uint8_t>>& assetFiles = {});
}
