#pragma once
// The font's own read as a fuzz target, shared by the fuzz program and the test that replays its
// kept inputs: any stream, read by any reader in either byte order, leaves a font that is either
// refused and empty or answers for every character with finite rectangles inside its grid, lays
// any text out in whole quads, and writes what it kept so that it reads back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace FontReadFuzz
{
// The first byte's low two bits pick the reader (StoredObjectFuzz::Reader), bit 2 lays the text
// out on whole pixels, bits 3-4 pick the case conversion of the layout; the rest is the stream.
void ReadFontInput(const uint8_t* data, size_t size);

// The test fonts and the built-in font as the data builder bakes it, under every reader, and the
// fonts stored in the asset files given (the data builder's resources file among them).
std::vector<std::vector<uint8_t>> FontSeeds(const std::vector<std::vector<uint8_t>>& assetFiles = {});
}
