#pragma once
// Loading image bytes into a texture as a fuzz target, shared by the fuzz program and the test
// that replays its kept inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ImageFuzz
{
// Input: any bytes, loaded into a texture on a recording device as downloads and scripts load
// them. A texture that is not a decoded image of at most 10000 pixels a side, or the question
// mark where nothing decoded, aborts.
void LoadImageInput(const uint8_t* data, size_t size);

// PNG and JPEG encodings of the data builder's textures and of a few pictures of every PNG kind.
std::vector<std::vector<uint8_t>> ImageSeeds();
}
