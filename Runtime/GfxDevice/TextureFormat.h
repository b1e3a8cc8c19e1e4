#pragma once
// The pixel formats every texture and image shares and their sizes.
#include "Runtime/Serialize/SerializeTypes.h"

typedef UInt32 TextureFormat;

enum
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatRGB24Alt = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
};

// Formats 1 to 12 and 30 to 33.
bool IsValidTextureFormat(TextureFormat format);
inline bool IsCompressedDXTTextureFormat(TextureFormat format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}
inline bool IsCompressedPVRTCTextureFormat(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}
inline bool IsAnyCompressedTextureFormat(TextureFormat format)
{
    return IsCompressedDXTTextureFormat(format) || IsCompressedPVRTCTextureFormat(format);
}

// Bytes of one pixel of an uncompressed format; 0 for block formats and invalid ones.
int GetBytesFromTextureFormat(TextureFormat format);
SInt64 GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
// Bytes of one level of width x height pixels; count multiplies the block formats' sizes. Sizes
// are 64-bit: a large float texture with its mip chain and several images passes 2^31 bytes.
SInt64 CalculateImageSize(int width, int height, TextureFormat format, int count = 1);

// Bytes of levels 0 to level - 1 of a chain whose level 0 is width x height (shifts past 31
// taken as 31).
SInt64 CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
// 1 + the index of the highest set bit of the largest size: 9 for 256 x 256 and for 256 x 3.
int CalculateMipMapCount3D(int width, int height, int depth);
// The size of a mip level (level 0 is the size itself), never below 1.
inline int MipLevelSize(int size, int level)
{
    const int shifted = size >> (level > 31 ? 31 : level);
    return shifted > 0 ? shifted : 1;
}

inline bool IsPowerOfTwo(UInt32 value)
{
    return (value & (value - 1)) == 0;
}
// The smallest power of two not below value (1 for 0).
UInt32 NextPowerOfTwo(UInt32 value);
