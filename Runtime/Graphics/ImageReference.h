#pragma once
// Views on pixel memory in one of the texture formats, and the operations textures build their
// device forms with: format conversion with copying or stretching, border padding, mip chains
// and copies of compressed blocks. Row 0 is the bottom row of the picture.
#include "Runtime/GfxDevice/TextureFormat.h"

struct ColorRGBA32;

// A view on width x height pixels of one format whose rows lie rowBytes apart; it does not own
// the memory. A view without data is empty and every operation on it does nothing.
class ImageReference
{
public:
    enum BlitMode
    {
        // Converts, no scaling: the overlapping lower left part is copied.
        kBlitCopy = 0,
        // Converts and stretches over the whole view, nearest sample.
        kBlitScale = 1,
        // Converts and stretches with bilinear filtering.
        kBlitBilinearScale = 2,
    };
    // Which channels ClearImage sets.
    enum ClearMode
    {
        kClearColor = 1,
        kClearAlpha = 2,
        kClearAll = 3,
    };

    ImageReference() : m_Format(0), m_Width(0), m_Height(0), m_RowBytes(0), m_Image(nullptr) {}
    // Keeps the data only for a size above 0 and a format of 1 to 8.
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    // The part from (x, y) of at most width x height pixels, clipped to this view.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    // Fills this view from the source, converting between formats. Float pixels are not blitted.
    void BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    // Sets the channels the mode names of every pixel to the colour; the others keep their values.
    // Float pixels are not cleared.
    void ClearImage(const ColorRGBA32& color, ClearMode mode = kClearAll);
    // Reverses the order of the rows.
    void FlipImageY();

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    TextureFormat GetFormat() const { return m_Format; }
    UInt8* GetImageData() const { return m_Image; }
    bool IsEmpty() const { return m_Image == nullptr; }
    UInt8* GetRowPtr(int y) const { return m_Image + SInt64(y) * m_RowBytes; }

protected:
    TextureFormat m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    UInt8* m_Image;
};

// Repeats the last of the first sourceWidth columns out to the right edge in the first
// sourceHeight rows, then the last of those rows up to the top: what sampling at the edge of a
// picture padded into a larger texture should see.
void PadImageBorder(ImageReference& image, int sourceWidth, int sourceHeight);

// Fills the levels after the first of a mip chain that starts at data, each level directly after
// the one before and made from it by bilinear 2:1 reduction.
void CreateMipMap(UInt8* data, int width, int height, int depth, int bytesPerPixel, TextureFormat format);

// Copies the blocks of a compressed level into a larger one: the source's block rows unchanged
// at the destination's row pitch and, with zeroFill, the rest of each block row and the block
// rows above zeroed. Blocks are 8 bytes for DXT1 and 16 for the other formats.
void BlitCopyCompressedImage(TextureFormat format, const UInt8* source, int sourceWidth, int sourceHeight,
    UInt8* destination, int destinationWidth, int destinationHeight, bool zeroFill);

// Copies DXT1 blocks into a DXT5 level, each 8-byte colour block behind an alpha block that
// decodes to opaque; the destination's block rows lie ((destinationWidth + 3) / 4) * 16 bytes apart.
void BlitCopyCompressedDXT1ToDXT5(const UInt8* source, int sourceWidth, int sourceHeight, UInt8* destination, int destinationWidth,
    int destinationHeight);
