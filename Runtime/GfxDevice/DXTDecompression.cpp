/*
 * Turns block-compressed texture levels into 32-bit pixels. The level functions choose a block
 * decoder and a block size of 8 or 16 bytes, and one shared loop walks the blocks, decodes each
 * into a small scratch and copies out the part that fits the destination. The DXT3 and DXT5
 * decoders run the colour decoding first and then overwrite the alpha bytes. PVRTC levels bypass
 * that loop and go to their own decoder. No state is kept between calls.
 */
#include "Runtime/GfxDevice/DXTDecompression.h"

#include "Runtime/GfxDevice/PVRTCDecompression.h"

#include <algorithm>
#include <cstring>

namespace
{
// Assembles the value low byte first, so the result depends on neither the host's byte order nor
// the pointer's alignment: bytes 0x34, 0x12 give 0x1234.
UInt16 ReadBlockUInt16(const UInt8* p)
{
    return UInt16(p[0] | (p[1] << 8));
}

void Unpack565(UInt16 value, UInt8* color)
{
    const unsigned r = value >> 11;
    const unsigned g = (value >> 5) & 0x3F;
    const unsigned b = value & 0x1F;
    // The top bits are repeated in the low bits so that the full range is reached: red 31 becomes
    // 248 | 7 = 255, where a plain shift would stop at 248, and 16 becomes 128 | 4 = 132.
    color[0] = UInt8((r << 3) | (r >> 2));
    color[1] = UInt8((g << 2) | (g >> 4));
    color[2] = UInt8((b << 3) | (b >> 2));
    color[3] = 255;
}

typedef void DecodeBlockFunction(const UInt8* block, UInt8* pixels);

void DecodeDXT1Block(const UInt8* block, UInt8* pixels)
{
    UInt8 colors[4][4];
    GetColorBlockColors(block, colors);
    DecodeColorBlock(pixels, block, 4, colors);
}

void DecodeDXT3Block(const UInt8* block, UInt8* pixels)
{
    // The colour half is the second 8 bytes. It must be decoded first, because it writes all four
    // bytes of each pixel and would wipe out alpha written earlier.
    DecodeDXT1Block(block + 8, pixels);
    DecodeAlphaExplicit(pixels, block, 4);
}

void DecodeDXT5Block(const UInt8* block, UInt8* pixels)
{
    DecodeDXT1Block(block + 8, pixels);
    DecodeAlpha3BitLinear(pixels, block, 4);
}

// Each block is decoded into a 4 x 4 scratch and only the level's own pixels are copied, so
// levels narrower or lower than a block never write past their rows.
void DecompressBlocks(int width, int height, int destinationWidth, int destinationHeight, const UInt8* source,
    UInt8* destination, int blockBytes, DecodeBlockFunction* decode)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return;
    // A destination of zero width or height makes every block fail the test below, so nothing is
    // written.
    const int visibleWidth = std::min(width, destinationWidth);
    const int visibleHeight = std::min(height, destinationHeight);
    // Partial blocks are stored whole, so the count rounds up: width 5 takes 2 blocks. It follows
    // the level's width, not the destination's, to keep the source in step.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    UInt8 pixels[16 * 4];
    for (int by = 0; by < blocksY; ++by)
    {
        // The source advances in the loop header, so a block skipped by continue is still stepped
        // over.
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            const int x0 = bx * 4;
            const int y0 = by * 4;
            if (x0 >= visibleWidth || y0 >= visibleHeight)
                continue;
            decode(source, pixels);
            // For a visible width of 6, the second block starts at 4 and gives 2 columns.
            const int columns = std::min(4, visibleWidth - x0);
            const int rows = std::min(4, visibleHeight - y0);
            for (int row = 0; row < rows; ++row)
            {
                UInt8* out = destination + (size_t(y0 + row) * size_t(destinationWidth) + size_t(x0)) * 4;
                std::memcpy(out, pixels + row * 16, size_t(columns) * 4);
            }
        }
    }
}
}

void GetColorBlockColors(const UInt8* block, UInt8 colors[4][4])
{
    const UInt16 c0 = ReadBlockUInt16(block);
    const UInt16 c1 = ReadBlockUInt16(block + 2);
    Unpack565(c0, colors[0]);
    Unpack565(c1, colors[1]);
    // The order of the two packed values selects the palette: four opaque colours, or three and a
    // transparent entry. Swapping them changes the meaning of the indices.
    if (c0 > c1)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Integer division rounds down; channel ends 255 and 0 give 170 and 85.
            colors[2][k] = UInt8((2 * colors[0][k] + colors[1][k]) / 3);
            colors[3][k] = UInt8((colors[0][k] + 2 * colors[1][k]) / 3);
        }
        colors[2][3] = 255;
        colors[3][3] = 255;
    }
    else
    {
        for (int k = 0; k < 3; ++k)
            colors[2][k] = UInt8((colors[0][k] + colors[1][k]) / 2);
        colors[2][3] = 255;
        // The punch-through entry: transparent black.
        std::memset(colors[3], 0, 4);
    }
}

void DecodeColorBlock(UInt8* destination, const UInt8* block, int destinationWidth, const UInt8 colors[4][4])
{
    for (int row = 0; row < 4; ++row)
    {
        const UInt8 indices = block[4 + row];
        UInt8* out = destination + size_t(row) * size_t(destinationWidth) * 4;
        // The lowest two bits belong to the leftmost pixel: 0xE4 picks entries 0, 1, 2, 3 from
        // left to right.
        for (int x = 0; x < 4; ++x)
            std::memcpy(out + x * 4, colors[(indices >> (2 * x)) & 3], 4);
    }
}

void DecodeAlphaExplicit(UInt8* destination, const UInt8* block, int destinationWidth)
{
    for (int row = 0; row < 4; ++row)
    {
        const unsigned values = ReadBlockUInt16(block + 2 * row);
        UInt8* out = destination + size_t(row) * size_t(destinationWidth) * 4;
        for (int x = 0; x < 4; ++x)
        {
            const unsigned a = (values >> (4 * x)) & 0xF;
            // Repeating the four bits spreads 0 to 15 evenly over 0 to 255: 0xA becomes 0xAA,
            // which is 170.
            out[x * 4 + 3] = UInt8(a | (a << 4));
        }
    }
}

void DecodeAlpha3BitLinear(UInt8* destination, const UInt8* block, int destinationWidth)
{
    // Local to the call, so that blocks may be decoded on several threads at once.
    UInt8 values[8];
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    values[0] = UInt8(a0);
    values[1] = UInt8(a1);
    if (a0 > a1)
    {
        // Six steps between the ends: 200 and 60 give 180 for i = 1 and 80 for i = 6.
        for (unsigned i = 1; i <= 6; ++i)
            values[1 + i] = UInt8(((7 - i) * a0 + i * a1) / 7);
    }
    else
    {
        // Four steps here, leaving two entries for fixed 0 and 255: ends 60 and 200 give 88 up to
        // 172.
        for (unsigned i = 1; i <= 4; ++i)
            values[1 + i] = UInt8(((5 - i) * a0 + i * a1) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    for (int half = 0; half < 2; ++half)
    {
        const UInt8* bits = block + 2 + half * 3;
        // Three bytes hold eight 3-bit indices, enough for two rows, so each half is read on its
        // own.
        const unsigned indices = unsigned(bits[0]) | (unsigned(bits[1]) << 8) | (unsigned(bits[2]) << 16);
        for (int i = 0; i < 8; ++i)
        {
            const int row = half * 2 + i / 4;
            const int x = i % 4;
            destination[(size_t(row) * size_t(destinationWidth) + size_t(x)) * 4 + 3] = values[(indices >> (3 * i)) & 7];
        }
    }
}

void DecompressDXT1(int width, int height, int destinationWidth, const UInt8* source, UInt8* destination)
{
    // Passing the level's height as the destination's means only columns are clipped; the
    // destination must have room for every row.
    DecompressBlocks(width, height, destinationWidth, height, source, destination, 8, &DecodeDXT1Block);
}

void DecompressDXT3(int width, int height, int destinationWidth, const UInt8* source, UInt8* destination)
{
    DecompressBlocks(width, height, destinationWidth, height, source, destination, 16, &DecodeDXT3Block);
}

void DecompressDXT5(int width, int height, int destinationWidth, const UInt8* source, UInt8* destination)
{
    DecompressBlocks(width, height, destinationWidth, height, source, destination, 16, &DecodeDXT5Block);
}

void DecompressNativeTextureFormat(TextureFormat format, int width, int height, const UInt8* source,
    int destinationWidth, int destinationHeight, UInt8* destination)
{
    switch (format)
    {
    case kTexFormatDXT1:
        DecompressBlocks(width, height, destinationWidth, destinationHeight, source, destination, 8, &DecodeDXT1Block);
        break;
    case kTexFormatDXT3:
        DecompressBlocks(width, height, destinationWidth, destinationHeight, source, destination, 16, &DecodeDXT3Block);
        break;
    case kTexFormatDXT5:
        DecompressBlocks(width, height, destinationWidth, destinationHeight, source, destination, 16, &DecodeDXT5Block);
        break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // The source must hold the full size computed from the level's dimensions, even when the
        // destination is smaller.
        PVRTC::Decompress(source, size_t(CalculateImageSize(width, height, format)),
            format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2, width, height, true,
            destination, destinationWidth, destinationHeight);
        break;
    default:
        break;
    }
}
