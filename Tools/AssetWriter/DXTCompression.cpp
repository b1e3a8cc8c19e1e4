/*
 * Splits an RGBA level into 4x4 blocks and encodes each one independently of its neighbours.
 * CompressDXTLevel gathers a block's 16 pixels into a local array, then runs the colour encoder on
 * it, preceded in the 16-byte formats by one of the two alpha encoders. The colour encoder writes
 * its end points first and has the engine's decoder turn those bytes into the palette, so indices
 * are chosen against what will be shown after decoding.
 */
#include "Tools/AssetWriter/DXTCompression.h"

#include "Runtime/GfxDevice/DXTDecompression.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Low bits are cut off, not rounded: 255, 128, 0 becomes 31 << 11 | 32 << 5 | 0, which is 0xFC00.
UInt16 To565(const UInt8* c)
{
    return UInt16(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}

int Distance(const UInt8* a, const UInt8* b)
{
    int sum = 0;
    for (int k = 0; k < 3; ++k)
        sum += (int(a[k]) - int(b[k])) * (int(a[k]) - int(b[k]));
    return sum;
}

void CompressColorBlock(const UInt8 pixels[16][4], UInt8* block)
{
    // The two colours furthest apart.
    int first = 0;
    int second = 0;
    int widest = -1;
    for (int i = 0; i < 16; ++i)
    {
        for (int j = i; j < 16; ++j)
        {
            const int d = Distance(pixels[i], pixels[j]);
            // The strict comparison keeps the first of equally distant pairs; in a block of one
            // colour both end points stay pixel 0.
            if (d > widest)
            {
                widest = d;
                first = i;
                second = j;
            }
        }
    }
    UInt16 c0 = To565(pixels[first]);
    UInt16 c1 = To565(pixels[second]);
    // Colour 0 above colour 1 keeps the block in four-colour mode, without transparency.
    if (c0 < c1)
        std::swap(c0, c1);
    block[0] = UInt8(c0);
    block[1] = UInt8(c0 >> 8);
    block[2] = UInt8(c1);
    block[3] = UInt8(c1 >> 8);
    UInt8 colors[4][4];
    GetColorBlockColors(block, colors);
    // With equal end points the block is in three-colour mode: stay with index 0.
    const int choices = c0 == c1 ? 1 : 4;
    for (int row = 0; row < 4; ++row)
    {
        UInt8 indices = 0;
        for (int x = 0; x < 4; ++x)
        {
            const UInt8* pixel = pixels[row * 4 + x];
            int best = 0;
            for (int k = 1; k < choices; ++k)
            {
                if (Distance(pixel, colors[k]) < Distance(pixel, colors[best]))
                    best = k;
            }
            // Two bits a pixel, leftmost lowest: indices 0, 1, 2, 3 pack to 0xE4.
            indices = UInt8(indices | (best << (2 * x)));
        }
        block[4 + row] = indices;
    }
}

void CompressExplicitAlpha(const UInt8 pixels[16][4], UInt8* block)
{
    for (int row = 0; row < 4; ++row)
    {
        unsigned value = 0;
        // Alphas 255, 128, 16, 0 give 0x018F, stored low byte first as 8F 01.
        for (int x = 0; x < 4; ++x)
            value |= unsigned(pixels[row * 4 + x][3] >> 4) << (4 * x);
        block[2 * row] = UInt8(value);
        block[2 * row + 1] = UInt8(value >> 8);
    }
}

void CompressInterpolatedAlpha(const UInt8 pixels[16][4], UInt8* block)
{
    int low = 255;
    int high = 0;
    for (int i = 0; i < 16; ++i)
    {
        low = std::min(low, int(pixels[i][3]));
        high = std::max(high, int(pixels[i][3]));
    }
    // a0 above a1 selects the eight-value table; a single value stays exact with index 0.
    const int a0 = high;
    const int a1 = high == low ? std::max(low - 1, 0) : low;
    block[0] = UInt8(a0);
    block[1] = UInt8(a1);
    int values[8] = {a0, a1};
    // For end points 200 and 100 the steps are 185, 171, 157, 142, 128, 114; an alpha of 150 takes
    // index 4 (157, off by 7) over index 5 (142, off by 8).
    for (int i = 1; i <= 6; ++i)
        values[1 + i] = ((7 - i) * a0 + i * a1) / 7;
    // Sixteen 3-bit indices need 48 bits, more than a 32-bit integer holds.
    UInt64 indices = 0;
    for (int i = 0; i < 16; ++i)
    {
        int best = 0;
        for (int k = 1; k < 8; ++k)
        {
            if (std::abs(values[k] - pixels[i][3]) < std::abs(values[best] - pixels[i][3]))
                best = k;
        }
        indices |= UInt64(best) << (3 * i);
    }
    for (int i = 0; i < 6; ++i)
        block[2 + i] = UInt8(indices >> (8 * i));
}
}

void CompressDXTLevel(TextureFormat format, const UInt8* rgba, int width, int height, UInt8* blocks)
{
    if (rgba == nullptr || blocks == nullptr || width <= 0 || height <= 0 || !IsCompressedDXTTextureFormat(format))
        return;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    for (int by = 0; by < (height + 3) / 4; ++by)
    {
        for (int bx = 0; bx < (width + 3) / 4; ++bx, blocks += blockBytes)
        {
            UInt8 pixels[16][4];
            for (int i = 0; i < 16; ++i)
            {
                // In a level 5 pixels wide the second block covers columns 4 to 7, and all four
                // read column 4.
                const int x = std::min(bx * 4 + i % 4, width - 1);
                const int y = std::min(by * 4 + i / 4, height - 1);
                std::copy(rgba + (size_t(y) * size_t(width) + size_t(x)) * 4, rgba + (size_t(y) * size_t(width) + size_t(x)) * 4 + 4, pixels[i]);
            }
            if (format == kTexFormatDXT1)
                CompressColorBlock(pixels, blocks);
            else
            {
                if (format == kTexFormatDXT3)
                    CompressExplicitAlpha(pixels, blocks);
                else
                    CompressInterpolatedAlpha(pixels, blocks);
                // The alpha half fills the first 8 bytes, so colour starts at byte 8.
                CompressColorBlock(pixels, blocks + 8);
            }
        }
    }
}
