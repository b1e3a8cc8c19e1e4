#pragma once
// Software decoding of PVRTC levels (2 and 4 bits per pixel) into red, green, blue, alpha bytes.
#include "Runtime/Serialize/SerializeTypes.h"

#include <cstddef>

namespace PVRTC
{
// Decodes a width x height level from its 64-bit blocks (dataSize bytes) in twiddled order.
// The block grid is at least 2 x 2 blocks of 8 x 4 (two-bit mode) or 4 x 4 pixels; with
// assumeTiles the neighbours of edge blocks wrap around. Writes the level's pixels that fit a
// destinationWidth x destinationHeight destination, rows destinationWidth pixels apart. Block
// addresses past dataSize (sizes that are not powers of two) read as zero blocks.
void Decompress(const UInt8* blocks, size_t dataSize, bool twoBitMode, int width, int height, bool assumeTiles,
    UInt8* destination, int destinationWidth, int destinationHeight);

// The index of block (xPos, yPos) in a grid of xSize x ySize blocks: the bits of the two
// coordinates interleaved (y in the lower bit of each pair) up to the smaller size, the remaining
// high bits of the larger coordinate above them.
UInt32 TwiddleUV(UInt32 ySize, UInt32 xSize, UInt32 yPos, UInt32 xPos);
}
