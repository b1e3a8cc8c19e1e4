/*
 * Turns a texture format number and a size into byte counts for rows, levels and mip chains.
 * Uncompressed formats are sized from the byte table, block formats by their own rounding inside
 * CalculateImageSize. CalculateMipMapOffset adds up that function over shrinking levels, so both
 * agree on where a level starts. Nothing here keeps state.
 */
#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>

namespace
{
// Bytes per pixel of formats 0 to 12; the block formats have none.
const int kTextureByteTable[13] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0};
}

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatDXT5) || IsCompressedPVRTCTextureFormat(format);
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    return format < 13 ? kTextureByteTable[format] : 0;
}

SInt64 GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return SInt64(width) * GetBytesFromTextureFormat(format);
}

SInt64 CalculateImageSize(int width, int height, TextureFormat format, int count)
{
    const SInt64 w = width;
    const SInt64 h = height;
    switch (format)
    {
    case kTexFormatDXT1:
        // Partial blocks count as whole ones: 5 x 5 pixels need 2 x 2 blocks, 32 bytes here and 64
        // in the 16-byte formats.
        return ((w + 3) / 4) * ((h + 3) / 4) * 8 * count;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        return ((w + 3) / 4) * ((h + 3) / 4) * 16 * count;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // Small levels are sized as 8 x 8 pixels, so a 4 x 4 level still takes 32 bytes.
        return (std::max<SInt64>(w, 8) * std::max<SInt64>(h, 8) * 4 + 7) / 8;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (std::max<SInt64>(w, 16) * std::max<SInt64>(h, 8) * 2 + 7) / 8;
    default:
        return w * GetBytesFromTextureFormat(format) * h;
    }
}

SInt64 CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    SInt64 offset = 0;
    for (int k = 0; k < level; ++k)
        offset += CalculateImageSize(MipLevelSize(width, k), MipLevelSize(height, k), format);
    return offset;
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    UInt32 largest = UInt32(std::max(std::max(width, height), std::max(depth, 1)));
    int count = 0;
    while (largest != 0)
    {
        ++count;
        largest >>= 1;
    }
    return count;
}

UInt32 NextPowerOfTwo(UInt32 value)
{
    UInt32 power = 1;
    // Stopping at the top bit keeps the shift from reaching 0, which would loop forever for values
    // above 2^31.
    while (power < value && power != 0x80000000u)
        power <<= 1;
    return power;
}
