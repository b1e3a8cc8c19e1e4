/*
 * Paints two small pictures in code and returns them as mip-mapped textures. The ball is written
 * straight into its texture's RGBA32 storage, while the checker is painted and mip-mapped in a
 * temporary RGBA32 buffer and then compressed level by level, because its texture holds DXT1
 * blocks. In both, the full-size level must be finished before CreateMipMap derives the smaller
 * ones from it. When InitTexture fails, the texture comes back named but unpainted.
 */
#include "Tools/DataBuilder/SampleTextures.h"

#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/AssetWriter/DXTCompression.h"

#include <vector>

namespace
{
const int kCheckerSize = 64;
// A square covers two by two of DXT1's 4 x 4 blocks, so at full size no block mixes the two
// colours.
const int kSquareSize = 8;
// Both colours survive 5:6:5 unchanged, so the blocks decode to exactly these.
const UInt8 kLight[4] = {255, 255, 255, 255};
// For example 33 is stored as 4 in five bits and expands to 4 * 8 + 1 = 33; 81 is stored as 20 in
// six bits and expands to 20 * 4 + 1 = 81.
const UInt8 kDark[4] = {33, 81, 33, 255};
const int kBallSize = 32;
const int kPatchSize = 8;
const UInt8 kPanel[4] = {245, 245, 240, 255};
const UInt8 kPatch[4] = {30, 30, 34, 255};
}

Texture2D* NewCheckerTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->SetName("Checker");
    if (!texture->InitTexture(kCheckerSize, kCheckerSize, kTexFormatDXT1, true, 1))
        return texture;

    // The picture with its mip chain as plain pixels, then each level compressed.
    const int levels = CalculateMipMapCount3D(kCheckerSize, kCheckerSize, 1);
    // The offset of the level one past the last is the byte size of the whole chain.
    std::vector<UInt8> rgba(size_t(CalculateMipMapOffset(kCheckerSize, kCheckerSize, kTexFormatRGBA32, levels)));
    for (int y = 0; y < kCheckerSize; ++y)
    {
        for (int x = 0; x < kCheckerSize; ++x)
        {
            // Pixel (8, 0) is in square (1, 0), an odd sum, so dark; pixel (8, 8) is in square (1,
            // 1), an even sum, so light.
            const UInt8* color = ((x / kSquareSize + y / kSquareSize) % 2) == 0 ? kLight : kDark;
            std::copy(color, color + 4, &rgba[size_t(y * kCheckerSize + x) * 4]);
        }
    }
    CreateMipMap(rgba.data(), kCheckerSize, kCheckerSize, 1, 4, kTexFormatRGBA32);
    for (int level = 0; level < levels; ++level)
    {
        const int size = MipLevelSize(kCheckerSize, level);
        // Each format needs its own offset for the same level: level 1 starts at byte 16384 in the
        // RGBA32 buffer but at byte 2048 in the DXT1 data.
        CompressDXTLevel(kTexFormatDXT1, &rgba[size_t(CalculateMipMapOffset(kCheckerSize, kCheckerSize, kTexFormatRGBA32, level))], size, size,
            texture->GetRawImageData() + CalculateMipMapOffset(kCheckerSize, kCheckerSize, kTexFormatDXT1, level));
    }
    return texture;
}

Texture2D* NewBallTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->SetName("Ball");
    if (!texture->InitTexture(kBallSize, kBallSize, kTexFormatRGBA32, true, 1))
        return texture;
    UInt8* pixels = texture->GetRawImageData();
    for (int y = 0; y < kBallSize; ++y)
    {
        for (int x = 0; x < kBallSize; ++x)
        {
            // Patches on every third square of a staggered grid.
            const bool patch = ((x / kPatchSize) + 2 * (y / kPatchSize)) % 3 == 0;
            // Row 0 has patches in columns 0 and 3, row 1 in column 1 (1 + 2 * 1 = 3) and row 2 in
            // column 2 (2 + 2 * 2 = 6), so they step one square right per row.
            std::copy(patch ? kPatch : kPanel, (patch ? kPatch : kPanel) + 4, pixels + size_t(y * kBallSize + x) * 4);
        }
    }
    CreateMipMap(pixels, kBallSize, kBallSize, 1, 4, kTexFormatRGBA32);
    return texture;
}
