#pragma once
// Software decoding of compressed levels into 32-bit pixels, bytes in the order red, green,
// blue, alpha: DXT1, DXT3 and DXT5 (the device has no DXT support) and PVRTC (where the device
// cannot take it, and for stretching).
#include "Runtime/GfxDevice/TextureFormat.h"

// Decodes one level of width x height pixels whose data is CalculateImageSize(width, height,
// format) bytes. Writes only the level's own pixels that fit a destinationWidth x
// destinationHeight destination, rows destinationWidth pixels apart: a level smaller than a block
// never spills past its pixels. Other formats leave the destination untouched.
void DecompressNativeTextureFormat(TextureFormat format, int width, int height, const UInt8* source,
    int destinationWidth, int destinationHeight, UInt8* destination);

// Whole levels of each DXT format: width x height pixels into rows destinationWidth pixels apart.
void DecompressDXT1(int width, int height, int destinationWidth, const UInt8* source, UInt8* destination);
void DecompressDXT3(int width, int height, int destinationWidth, const UInt8* source, UInt8* destination);
void DecompressDXT5(int width, int height, int destinationWidth, const UInt8* source, UInt8* destination);

// The four colours of an 8-byte colour block, each red, green, blue, alpha.
void GetColorBlockColors(const UInt8* block, UInt8 colors[4][4]);
// Writes the 4 x 4 pixels of a colour block, rows destinationWidth pixels apart.
void DecodeColorBlock(UInt8* destination, const UInt8* block, int destinationWidth, const UInt8 colors[4][4]);
// Replaces the alpha of 4 x 4 decoded pixels from an explicit (DXT3) or an interpolated (DXT5)
// 8-byte alpha block; the colour channels stay.
void DecodeAlphaExplicit(UInt8* destination, const UInt8* block, int destinationWidth);
void DecodeAlpha3BitLinear(UInt8* destination, const UInt8* block, int destinationWidth);
