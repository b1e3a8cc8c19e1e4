/*
 * Converts, copies, stretches, clears and flips pixels through views on memory the caller owns,
 * and builds edge padding, mip chains and copies of compressed blocks. Where formats differ or
 * sizes change, each pixel passes through ColorRGBA32: ReadPixel widens it to four 8-bit channels
 * and WritePixel narrows it again. BlitImage chooses between a plain copy and a stretch, and
 * CreateMipMap runs it once per slice of each smaller level. The two compressed copies bypass the
 * views and move whole 4 x 4 blocks between raw buffers, whose sizes they cannot check.
 */
#include "Runtime/Graphics/ImageReference.h"

#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A range test, so it holds only while the values between the two ends all belong to formats a
// view can hold.
bool IsBlittableFormat(TextureFormat format)
{
    return format >= kTexFormatAlpha8 && format <= kTexFormatRGB24Alt;
}

// Low byte first, put together byte by byte, so neither alignment nor the byte order of the
// machine matters: 0x34, 0x12 reads as 0x1234.
UInt16 ReadUInt16(const UInt8* p)
{
    return UInt16(p[0] | (p[1] << 8));
}

void WriteUInt16(UInt8* p, UInt16 value)
{
    p[0] = UInt8(value);
    p[1] = UInt8(value >> 8);
}

// Repeats the four bits in both halves of the byte, so 0 stays 0, 15 becomes 255 and 0xA becomes
// 0xAA.
UInt8 Expand4(unsigned v)
{
    return UInt8(v * 17);
}
// The top bits fill the gap the shift leaves, so the full range is reached: 31 gives 248 + 7 =
// 255, where the shift alone would stop at 248.
UInt8 Expand5(unsigned v)
{
    return UInt8((v << 3) | (v >> 2));
}
UInt8 Expand6(unsigned v)
{
    return UInt8((v << 2) | (v >> 4));
}

// One pixel as four 8-bit channels. Formats without colour read as white, without alpha as
// opaque, so a conversion fills what the source lacks the way the source would look.
ColorRGBA32 ReadPixel(TextureFormat format, const UInt8* p)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return ColorRGBA32(255, 255, 255, p[0]);
    case kTexFormatARGB4444:
    {
        // From the top, the nibbles are alpha, red, green and blue: 0xF80F is opaque with red 136,
        // green 0 and blue 255.
        const unsigned v = ReadUInt16(p);
        return ColorRGBA32(Expand4((v >> 8) & 0xF), Expand4((v >> 4) & 0xF), Expand4(v & 0xF), Expand4(v >> 12));
    }
    case kTexFormatRGB24:
    case kTexFormatRGB24Alt:
        return ColorRGBA32(p[0], p[1], p[2], 255);
    case kTexFormatRGBA32:
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case kTexFormatARGB32:
        return ColorRGBA32(p[1], p[2], p[3], p[0]);
    case kTexFormatRGB565:
    {
        const unsigned v = ReadUInt16(p);
        return ColorRGBA32(Expand5(v >> 11), Expand6((v >> 5) & 0x3F), Expand5(v & 0x1F), 255);
    }
    default:
        return ColorRGBA32();
    }
}

// Drops the low bits without rounding and ignores channels the format lacks. A value widened by
// Expand4, Expand5 or Expand6 comes back to the same bits, so reading a pixel and writing it in
// the same format changes nothing; ClearImage relies on that for the channels it keeps.
void WritePixel(TextureFormat format, UInt8* p, const ColorRGBA32& c)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = c.a;
        break;
    case kTexFormatARGB4444:
        WriteUInt16(p, UInt16(((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)));
        break;
    case kTexFormatRGB24:
    case kTexFormatRGB24Alt:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        break;
    case kTexFormatRGBA32:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
        break;
    case kTexFormatARGB32:
        p[0] = c.a;
        p[1] = c.r;
        p[2] = c.g;
        p[3] = c.b;
        break;
    case kTexFormatRGB565:
        WriteUInt16(p, UInt16(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)));
        break;
    default:
        break;
    }
}

// Where destination pixel x samples the source, pixel centres lined up.
float SourceCoordinate(int x, int sourceSize, int destinationSize)
{
    // Halving 4 pixels to 2 gives 0.5 and 2.5, midway between source pixels. Doubling 2 to 4 gives
    // -0.25 for the first and 1.25 for the last, which the clamp below turns into 0 and 1 so that
    // no sample leaves the source.
    const float s = (float(x) + 0.5f) * float(sourceSize) / float(destinationSize) - 0.5f;
    return std::min(std::max(s, 0.0f), float(sourceSize - 1));
}

// Blends a to b along the lower row and c to d along the upper one by tx, then between the rows by
// ty. The added 0.5 makes the truncating cast round: halfway between 0 and 255 is 127.5 and gives
// 128.
UInt8 Mix(UInt8 a, UInt8 b, UInt8 c, UInt8 d, float tx, float ty)
{
    const float bottom = float(a) + (float(b) - float(a)) * tx;
    const float top = float(c) + (float(d) - float(c)) * tx;
    return UInt8(bottom + (top - bottom) * ty + 0.5f);
}

void CopyPixels(const ImageReference& destination, const ImageReference& source)
{
    const int width = std::min(destination.GetWidth(), source.GetWidth());
    const int height = std::min(destination.GetHeight(), source.GetHeight());
    const TextureFormat from = source.GetFormat();
    const TextureFormat to = destination.GetFormat();
    const int fromBytes = GetBytesFromTextureFormat(from);
    const int toBytes = GetBytesFromTextureFormat(to);
    for (int y = 0; y < height; ++y)
    {
        const UInt8* in = source.GetRowPtr(y);
        UInt8* out = destination.GetRowPtr(y);
        if (from == to)
        {
            // Equal formats need no decoding. Only the pixels of the row are moved, so bytes
            // between rows stay untouched, and memmove allows the two rows to overlap.
            std::memmove(out, in, size_t(width) * size_t(toBytes));
            continue;
        }
        for (int x = 0; x < width; ++x)
            WritePixel(to, out + x * toBytes, ReadPixel(from, in + x * fromBytes));
    }
}

// Source pixels are read again for several destination pixels while output is being written, so
// the two views must not share memory. Both must be non-empty, which BlitImage has checked.
void ScalePixels(const ImageReference& destination, const ImageReference& source, bool bilinear)
{
    const TextureFormat from = source.GetFormat();
    const TextureFormat to = destination.GetFormat();
    const int fromBytes = GetBytesFromTextureFormat(from);
    const int toBytes = GetBytesFromTextureFormat(to);
    const int sw = source.GetWidth();
    const int sh = source.GetHeight();
    for (int y = 0; y < destination.GetHeight(); ++y)
    {
        UInt8* out = destination.GetRowPtr(y);
        const float sy = SourceCoordinate(y, sh, destination.GetHeight());
        for (int x = 0; x < destination.GetWidth(); ++x)
        {
            const float sx = SourceCoordinate(x, sw, destination.GetWidth());
            ColorRGBA32 color;
            if (!bilinear)
            {
                // Rounds to the nearest pixel; a coordinate midway between two takes the higher
                // one, so 0.5 samples pixel 1.
                const int nx = std::min(int(sx + 0.5f), sw - 1);
                const int ny = std::min(int(sy + 0.5f), sh - 1);
                color = ReadPixel(from, source.GetRowPtr(ny) + nx * fromBytes);
            }
            else
            {
                const int x0 = int(sx);
                const int y0 = int(sy);
                // At the last column or row the neighbour is the pixel itself, which keeps the
                // read inside the source; a source one pixel wide works the same way.
                const int x1 = std::min(x0 + 1, sw - 1);
                const int y1 = std::min(y0 + 1, sh - 1);
                const float tx = sx - float(x0);
                const float ty = sy - float(y0);
                const ColorRGBA32 a = ReadPixel(from, source.GetRowPtr(y0) + x0 * fromBytes);
                const ColorRGBA32 b = ReadPixel(from, source.GetRowPtr(y0) + x1 * fromBytes);
                const ColorRGBA32 c = ReadPixel(from, source.GetRowPtr(y1) + x0 * fromBytes);
                const ColorRGBA32 d = ReadPixel(from, source.GetRowPtr(y1) + x1 * fromBytes);
                color = ColorRGBA32(Mix(a.r, b.r, c.r, d.r, tx, ty), Mix(a.g, b.g, c.g, d.g, tx, ty),
                    Mix(a.b, b.b, c.b, d.b, tx, ty), Mix(a.a, b.a, c.a, d.a, tx, ty));
            }
            WritePixel(to, out + x * toBytes, color);
        }
    }
}
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format)
    , m_Width(width)
    , m_Height(height)
    , m_RowBytes(rowBytes)
    , m_Image(nullptr)
{
    // The size and format are kept even when the data is refused, so callers must ask IsEmpty and
    // not judge by the size.
    if (data != nullptr && width > 0 && height > 0 && IsBlittableFormat(format))
        m_Image = static_cast<UInt8*>(data);
}

// The result shares this view's memory and row pitch, so writing to it changes this view, and it
// must not outlive the pixels.
ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (IsEmpty())
        return ImageReference(0, 0, 0, m_Format, nullptr);
    x = std::min(std::max(x, 0), m_Width);
    y = std::min(std::max(y, 0), m_Height);
    // The sum is taken in 64 bits so a huge width cannot overflow. In a view 10 wide, x = 8 with
    // width 5 leaves min(13, 10) - 8 = 2 columns; a start at the right edge leaves 0, which the
    // constructor turns into an empty view.
    const int clippedWidth = std::max(int(std::min<SInt64>(SInt64(x) + width, m_Width) - x), 0);
    const int clippedHeight = std::max(int(std::min<SInt64>(SInt64(y) + height, m_Height) - y), 0);
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format,
        m_Image + SInt64(x) * GetBytesFromTextureFormat(m_Format) + SInt64(y) * m_RowBytes);
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    if (IsEmpty() || source.IsEmpty())
        return;
    // ReadPixel and WritePixel have no case for float pixels, so these must be turned away before
    // either path below.
    if (m_Format == kTexFormatARGBFloat || source.GetFormat() == kTexFormatARGBFloat)
    {
        ErrorString("Float images are not supported in the player");
        return;
    }
    // With equal sizes every sample falls on a pixel centre, so the cheaper copy serves all modes.
    const bool sameSize = m_Width == source.GetWidth() && m_Height == source.GetHeight();
    if (sameSize || mode == kBlitCopy)
        CopyPixels(*this, source);
    else
        ScalePixels(*this, source, mode == kBlitBilinearScale);
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (IsEmpty())
        return;
    if (m_Format == kTexFormatARGBFloat)
    {
        ErrorString("Float images are not supported in the player");
        return;
    }
    const int bytes = GetBytesFromTextureFormat(m_Format);
    for (int y = 0; y < m_Height; ++y)
    {
        UInt8* row = GetRowPtr(y);
        for (int x = 0; x < m_Width; ++x)
        {
            UInt8* p = row + x * bytes;
            // The mode is a set of bits. A partial clear has to read the pixel first to keep the
            // other channels; a full clear replaces all four and skips the read.
            ColorRGBA32 pixel = mode == kClearAll ? color : ReadPixel(m_Format, p);
            if (mode & kClearColor)
            {
                pixel.r = color.r;
                pixel.g = color.g;
                pixel.b = color.b;
            }
            if (mode & kClearAlpha)
                pixel.a = color.a;
            WritePixel(m_Format, p, pixel);
        }
    }
}

// Swaps rows from the outside inwards through one spare row. With 5 rows it swaps 0 with 4 and 1
// with 3, and the middle row stays. Bytes are moved undecoded, so the format's channels do not
// matter.
void ImageReference::FlipImageY()
{
    if (IsEmpty())
        return;
    const size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(m_Width, m_Format));
    std::vector<UInt8> swap(rowBytes);
    for (int y = 0; y < m_Height / 2; ++y)
    {
        UInt8* low = GetRowPtr(y);
        UInt8* high = GetRowPtr(m_Height - 1 - y);
        std::memcpy(swap.data(), low, rowBytes);
        std::memcpy(low, high, rowBytes);
        std::memcpy(high, swap.data(), rowBytes);
    }
}

// A 5 x 3 picture in an 8 x 4 image gets columns 5 to 7 from column 4, then row 3 from row 2.
// Columns must come first so that the copied row also fills the corner.
void PadImageBorder(ImageReference& image, int sourceWidth, int sourceHeight)
{
    if (image.IsEmpty() || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const int bytes = GetBytesFromTextureFormat(image.GetFormat());
    // A picture size beyond the image is cut to it, which leaves nothing to pad in that direction.
    sourceWidth = std::min(sourceWidth, image.GetWidth());
    sourceHeight = std::min(sourceHeight, image.GetHeight());
    for (int y = 0; y < sourceHeight; ++y)
    {
        UInt8* row = image.GetRowPtr(y);
        const UInt8* last = row + (sourceWidth - 1) * bytes;
        for (int x = sourceWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + x * bytes, last, size_t(bytes));
    }
    // The last source row is complete now; every row above it repeats it.
    const UInt8* lastRow = image.GetRowPtr(sourceHeight - 1);
    for (int y = sourceHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(image.GetWidth()) * size_t(bytes));
}

// The buffer must have room for the whole chain, packed without gaps, and bytesPerPixel must match
// the format because the blits step by the format's own size. A 4 x 4 level of 4-byte pixels takes
// 64 bytes, so the 2 x 2 level starts at 64 and the 1 x 1 level at 80.
void CreateMipMap(UInt8* data, int width, int height, int depth, int bytesPerPixel, TextureFormat format)
{
    if (data == nullptr || bytesPerPixel <= 0)
        return;
    depth = std::max(depth, 1);
    const int steps = CalculateMipMapCount3D(width, height, depth) - 1;
    for (int step = 0; step < steps; ++step)
    {
        const int nextWidth = std::max(width / 2, 1);
        const int nextHeight = std::max(height / 2, 1);
        const int nextDepth = std::max(depth / 2, 1);
        const size_t slice = size_t(width) * size_t(height) * size_t(bytesPerPixel);
        const size_t nextSlice = size_t(nextWidth) * size_t(nextHeight) * size_t(bytesPerPixel);
        UInt8* next = data + slice * size_t(depth);
        for (int z = 0; z < nextDepth; ++z)
        {
            // Slices are picked, not blended: a depth of 4 takes slices 0 and 2. The limit matters
            // for the last slice.
            const int sourceZ = std::min(z * 2, depth - 1);
            ImageReference source(width, height, width * bytesPerPixel, format, data + slice * size_t(sourceZ));
            ImageReference destination(nextWidth, nextHeight, nextWidth * bytesPerPixel, format, next + nextSlice * size_t(z));
            // At an exact halving each sample lies midway between pixels in both directions, so
            // the result is the average of a 2 x 2 group.
            destination.BlitImage(source, ImageReference::kBlitBilinearScale);
        }
        // The next step reduces the level just made, so the levels have to be built in order.
        data = next;
        width = nextWidth;
        height = nextHeight;
        depth = nextDepth;
    }
}

void BlitCopyCompressedImage(TextureFormat format, const UInt8* source, int sourceWidth, int sourceHeight,
    UInt8* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    if (source == nullptr || destination == nullptr)
        return;
    const size_t blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    // Partly covered blocks are stored whole, so sizes round up: a DXT1 level 5 wide has 2 blocks,
    // or 16 bytes, per block row.
    const size_t sourceRowBytes = size_t((sourceWidth + 3) / 4) * blockBytes;
    const size_t destinationRowBytes = size_t((destinationWidth + 3) / 4) * blockBytes;
    // The smaller pitch limits the copy, so a destination narrower than the source receives only
    // its own blocks. Without zeroFill, whatever lies beyond the copied part keeps its old
    // contents.
    const size_t copyBytes = std::min(sourceRowBytes, destinationRowBytes);
    const int sourceRows = (sourceHeight + 3) / 4;
    const int destinationRows = (destinationHeight + 3) / 4;
    const int copyRows = std::min(sourceRows, destinationRows);
    for (int row = 0; row < copyRows; ++row)
    {
        UInt8* out = destination + size_t(row) * destinationRowBytes;
        std::memcpy(out, source + size_t(row) * sourceRowBytes, copyBytes);
        if (zeroFill)
            std::memset(out + copyBytes, 0, destinationRowBytes - copyBytes);
    }
    if (zeroFill && destinationRows > copyRows)
        std::memset(destination + size_t(copyRows) * destinationRowBytes, 0, size_t(destinationRows - copyRows) * destinationRowBytes);
}

// Only blocks present in both levels are written; destination blocks beyond the source keep their
// contents.
void BlitCopyCompressedDXT1ToDXT5(const UInt8* source, int sourceWidth, int sourceHeight, UInt8* destination, int destinationWidth,
    int destinationHeight)
{
    if (source == nullptr || destination == nullptr)
        return;
    const int columns = std::min((sourceWidth + 3) / 4, (destinationWidth + 3) / 4);
    const int rows = std::min((sourceHeight + 3) / 4, (destinationHeight + 3) / 4);
    const int sourceColumns = (sourceWidth + 3) / 4;
    const size_t destinationRowBytes = size_t((destinationWidth + 3) / 4) * 16;
    for (int row = 0; row < rows; ++row)
    {
        // The source advances by its full block row even when fewer columns are copied, otherwise
        // later rows would start at the wrong block.
        const UInt8* in = source + size_t(row) * size_t(sourceColumns) * 8;
        UInt8* out = destination + size_t(row) * destinationRowBytes;
        for (int column = 0; column < columns; ++column)
        {
            // Both alpha end points 255: every index reads opaque.
            std::memset(out + column * 16, 0xFF, 8);
            std::memcpy(out + column * 16 + 8, in + column * 8, 8);
        }
    }
}
