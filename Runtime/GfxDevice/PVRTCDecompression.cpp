#include "Runtime/GfxDevice/PVRTCDecompression.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace PVRTC
{
namespace
{
const int kBlockHeight = 4;

struct Block
{
    UInt32 modulation;
    UInt32 colors;
};

// Colours A and B of a block as 5-bit red, green, blue and 4-bit alpha.
struct BlockColors
{
    int a[4];
    int b[4];
};

// The modulation values and modes of the 2 x 2 blocks around a pixel: 8 rows of up to 16.
struct Neighbourhood
{
    int values[8][16];
    int modes[8][16];
};

UInt32 ReadUInt32(const UInt8* p)
{
    return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
}

Block ReadBlock(const UInt8* blocks, size_t blockCount, UInt32 index)
{
    Block block = {0, 0};
    if (index < blockCount)
    {
        block.modulation = ReadUInt32(blocks + size_t(index) * 8);
        block.colors = ReadUInt32(blocks + size_t(index) * 8 + 4);
    }
    return block;
}

// Colour A: bits 1 to 15 of the colour word (bit 0 is the modulation mode), colour B: bits 16
// to 31. The top bit of each marks an opaque colour (red and green 5 bits, blue 4 bits for A and
// 5 for B); otherwise 3 bits of alpha and 4 bits of each colour (3 of blue for A).
void UnpackColors(const Block& block, BlockColors& out)
{
    const UInt32 rawA = block.colors & 0xFFFE;
    const UInt32 rawB = block.colors >> 16;
    int* targets[2] = {out.a, out.b};
    const UInt32 raws[2] = {rawA, rawB};
    for (int i = 0; i < 2; ++i)
    {
        const UInt32 raw = raws[i];
        int* c = targets[i];
        if (raw & 0x8000)
        {
            c[0] = int((raw >> 10) & 0x1F);
            c[1] = int((raw >> 5) & 0x1F);
            c[2] = int(raw & 0x1F);
            // A keeps 4 bits of blue, shifted up one: repeat its top bit below.
            if (i == 0)
                c[2] |= c[2] >> 4;
            c[3] = 0xF;
        }
        else
        {
            c[0] = int((raw >> 7) & 0x1E);
            c[1] = int((raw >> 3) & 0x1E);
            c[0] |= c[0] >> 4;
            c[1] |= c[1] >> 4;
            c[2] = int((raw & 0xF) << 1);
            // A's blue has 3 bits (bit 0 is the mode), B's has 4.
            c[2] |= i == 0 ? c[2] >> 3 : c[2] >> 4;
            c[3] = int((raw >> 11) & 0xE);
        }
    }
}

void UnpackModulation(const Block& block, bool twoBitMode, Neighbourhood& area, int startX, int startY)
{
    int mode = int(block.colors & 1);
    UInt32 bits = block.modulation;
    const int blockWidth = twoBitMode ? 8 : 4;
    if (twoBitMode && mode == 1)
    {
        // Only the texels of one checkerboard colour are stored, two bits each; the others are
        // averaged from their neighbours. The low bit of the centre texel (4, 2) chooses averaging
        // in one direction only, then the low bit of texel (0, 0) picks vertical over horizontal.
        if (bits & (1u << 20))
            mode = (bits & 1) ? 3 : 2;
        for (int y = 0; y < kBlockHeight; ++y)
        {
            for (int x = 0; x < blockWidth; ++x)
            {
                area.modes[y + startY][x + startX] = mode;
                if (((x ^ y) & 1) == 0)
                {
                    area.values[y + startY][x + startX] = int(bits & 3);
                    bits >>= 2;
                }
                else
                    area.values[y + startY][x + startX] = 0;
            }
        }
    }
    else if (twoBitMode)
    {
        // One bit per texel, standing for the two-bit values 0 and 3.
        for (int y = 0; y < kBlockHeight; ++y)
        {
            for (int x = 0; x < blockWidth; ++x)
            {
                area.modes[y + startY][x + startX] = mode;
                area.values[y + startY][x + startX] = (bits & 1) ? 3 : 0;
                bits >>= 1;
            }
        }
    }
    else
    {
        for (int y = 0; y < kBlockHeight; ++y)
        {
            for (int x = 0; x < blockWidth; ++x)
            {
                area.modes[y + startY][x + startX] = mode;
                area.values[y + startY][x + startX] = int(bits & 3);
                bits >>= 2;
            }
        }
    }
}

// A pixel's place in the neighbourhood array: the blocks' centres lie on pixel 2 (4 in two-bit
// mode) of each block, so the upper or right half of a block belongs to the next neighbourhood.
int LocalX(int x, bool twoBitMode)
{
    return twoBitMode ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
}

int LocalY(int y)
{
    return (y & 3) | ((~y & 2) << 1);
}

// Bilinear blend of the four blocks' colours at the pixel, brought to 8 bits per channel.
void InterpolateColours(const int p[4], const int q[4], const int r[4], const int s[4], bool twoBitMode, int x, int y,
    int result[4])
{
    const int v = LocalY(y) - kBlockHeight / 2;
    const int uScale = twoBitMode ? 8 : 4;
    const int u = LocalX(x, twoBitMode) - uScale / 2;
    for (int k = 0; k < 4; ++k)
    {
        const int bottom = p[k] * uScale + u * (q[k] - p[k]);
        const int top = r[k] * uScale + u * (s[k] - r[k]);
        result[k] = bottom * 4 + v * (top - bottom);
    }
    if (twoBitMode)
    {
        for (int k = 0; k < 3; ++k)
            result[k] >>= 2;
        result[3] >>= 1;
    }
    else
    {
        for (int k = 0; k < 3; ++k)
            result[k] >>= 1;
    }
    // 5.3 fixed point and 4.4 alpha to 8 bits.
    for (int k = 0; k < 3; ++k)
        result[k] += result[k] >> 5;
    result[3] += result[3] >> 4;
}

// The modulation weight (of 8) of colour B at the pixel, and whether it is punched through.
void GetModulationValue(int x, int y, bool twoBitMode, const Neighbourhood& area, int* modulation, bool* punchThrough)
{
    static const int kRepeated[4] = {0, 3, 5, 8};
    static const int kPunchThrough[4] = {0, 4, 4, 8};
    const int ly = LocalY(y);
    const int lx = LocalX(x, twoBitMode);
    *punchThrough = false;
    const int mode = area.modes[ly][lx];
    if (mode == 0)
        *modulation = kRepeated[area.values[ly][lx]];
    else if (twoBitMode)
    {
        if (((lx ^ ly) & 1) == 0)
            *modulation = kRepeated[area.values[ly][lx]];
        else if (mode == 1)
            *modulation = (kRepeated[area.values[ly - 1][lx]] + kRepeated[area.values[ly + 1][lx]]
                              + kRepeated[area.values[ly][lx - 1]] + kRepeated[area.values[ly][lx + 1]] + 2)
                / 4;
        else if (mode == 2)
            *modulation = (kRepeated[area.values[ly][lx - 1]] + kRepeated[area.values[ly][lx + 1]] + 1) / 2;
        else
            *modulation = (kRepeated[area.values[ly - 1][lx]] + kRepeated[area.values[ly + 1][lx]] + 1) / 2;
    }
    else
    {
        *modulation = kPunchThrough[area.values[ly][lx]];
        *punchThrough = area.values[ly][lx] == 2;
    }
}

int Wrap(int value, int size, bool tiles)
{
    if (tiles)
        return ((value % size) + size) % size;
    return std::min(std::max(value, 0), size - 1);
}
}

UInt32 TwiddleUV(UInt32 ySize, UInt32 xSize, UInt32 yPos, UInt32 xPos)
{
    UInt32 minDimension;
    UInt32 maxValue;
    if (ySize < xSize)
    {
        minDimension = ySize;
        maxValue = xPos;
    }
    else
    {
        minDimension = xSize;
        maxValue = yPos;
    }
    UInt32 twiddled = 0;
    UInt32 sourceBit = 1;
    UInt32 destinationBit = 1;
    int shift = 0;
    while (sourceBit < minDimension)
    {
        if (yPos & sourceBit)
            twiddled |= destinationBit;
        if (xPos & sourceBit)
            twiddled |= destinationBit << 1;
        sourceBit <<= 1;
        destinationBit <<= 2;
        ++shift;
    }
    maxValue >>= shift;
    return twiddled | (maxValue << (2 * shift));
}

void Decompress(const UInt8* blocks, size_t dataSize, bool twoBitMode, int width, int height, bool assumeTiles,
    UInt8* destination, int destinationWidth, int destinationHeight)
{
    if (blocks == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return;
    const int blockWidth = twoBitMode ? 8 : 4;
    // The grid is never below 2 x 2 blocks.
    const int gridWidth = std::max(width, blockWidth * 2);
    const int gridHeight = std::max(height, kBlockHeight * 2);
    const int blocksX = gridWidth / blockWidth;
    const int blocksY = gridHeight / kBlockHeight;
    const size_t blockCount = dataSize / 8;
    const int visibleWidth = std::min(width, destinationWidth);
    const int visibleHeight = std::min(height, destinationHeight);

    // Each block's address, twiddled once rather than four times a pixel.
    std::vector<UInt32> addresses(size_t(blocksX) * size_t(blocksY));
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
            addresses[size_t(by) * size_t(blocksX) + size_t(bx)] = TwiddleUV(UInt32(blocksY), UInt32(blocksX), UInt32(by), UInt32(bx));
    }
    auto address = [&](int bx, int by) { return addresses[size_t(by) * size_t(blocksX) + size_t(bx)]; };

    Neighbourhood area;
    std::memset(&area, 0, sizeof(area));
    BlockColors colors[2][2];
    UInt32 current[2][2] = {{~0u, ~0u}, {~0u, ~0u}};
    for (int y = 0; y < visibleHeight; ++y)
    {
        for (int x = 0; x < visibleWidth; ++x)
        {
            // The neighbourhood whose lower left block's centre is at or below and left of the pixel.
            const int blockX = Wrap(Wrap(x - blockWidth / 2, gridWidth, assumeTiles) / blockWidth, blocksX, assumeTiles);
            const int blockY = Wrap(Wrap(y - kBlockHeight / 2, gridHeight, assumeTiles) / kBlockHeight, blocksY, assumeTiles);
            const int nextX = Wrap(blockX + 1, blocksX, assumeTiles);
            const int nextY = Wrap(blockY + 1, blocksY, assumeTiles);
            const UInt32 indices[2][2] = {
                {address(blockX, blockY), address(nextX, blockY)},
                {address(blockX, nextY), address(nextX, nextY)},
            };
            if (std::memcmp(indices, current, sizeof(current)) != 0)
            {
                for (int i = 0; i < 2; ++i)
                {
                    for (int j = 0; j < 2; ++j)
                    {
                        const Block block = ReadBlock(blocks, blockCount, indices[i][j]);
                        UnpackColors(block, colors[i][j]);
                        UnpackModulation(block, twoBitMode, area, j * blockWidth, i * kBlockHeight);
                    }
                }
                std::memcpy(current, indices, sizeof(current));
            }
            int a[4];
            int b[4];
            InterpolateColours(colors[0][0].a, colors[0][1].a, colors[1][0].a, colors[1][1].a, twoBitMode, x, y, a);
            InterpolateColours(colors[0][0].b, colors[0][1].b, colors[1][0].b, colors[1][1].b, twoBitMode, x, y, b);
            int modulation;
            bool punchThrough;
            GetModulationValue(x, y, twoBitMode, area, &modulation, &punchThrough);
            UInt8* out = destination + (size_t(y) * size_t(destinationWidth) + size_t(x)) * 4;
            for (int k = 0; k < 4; ++k)
                out[k] = UInt8((a[k] * 8 + modulation * (b[k] - a[k])) >> 3);
            if (punchThrough)
                out[3] = 0;
        }
    }
}
}
