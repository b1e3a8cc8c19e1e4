#pragma once
// The stored-texture read and upload path as a fuzz target, shared by the fuzz program and the
// test that replays its kept inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TextureFuzz
{
// Input: a mode byte, then a texture's stored data. The mode's low two bits pick the reader
// (streamed, streamed in the other byte order, converting, converting in the other byte order),
// bit 2 gives the device the PVRTC extension, bits 3 and 4 the master texture limit and bits 5
// and 6 the kind of texture (2D, cube, volume, rectangle). The texture is read, checked, uploaded to a recording device, reloaded, extracted and rebuilt;
// a broken invariant aborts.
void ReadTextureInput(const uint8_t* data, size_t size);

// Well-formed inputs of every format under every reader, made by the writers.
std::vector<std::vector<uint8_t>> TextureSeeds();
}
