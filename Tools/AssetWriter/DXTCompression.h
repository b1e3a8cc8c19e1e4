#pragma once
// A small DXT encoder for test fixtures and the sample data: each colour block takes the two most
// different of its colours as end points and every pixel the nearest of the four colours the
// decoder makes of them, so blocks of up to two colours come out exact. DXT3 keeps the top four
// bits of each alpha; DXT5 spans each block's alpha range with the eight-value table.
#include "Runtime/GfxDevice/TextureFormat.h"

// Encodes a width x height level of red, green, blue, alpha pixels (rows packed, bottom row
// first) into CalculateImageSize(width, height, format) bytes of DXT1, DXT3 or DXT5. Pixels past
// the level's edge in its last blocks repeat the edge.
void CompressDXTLevel(TextureFormat format, const UInt8* rgba, int width, int height, UInt8* blocks);
