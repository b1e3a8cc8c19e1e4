// Reading and writing a Texture2D's pixels in system memory, read-back, PNG encoding and resizing.
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const kPixelFormatError = "Unsupported image format - the texture needs to be either ARGB32, RGB24 or Alpha8";
const char* const kReadbackFormatError = "Unsupported image format - the texture needs to be ARGB32 or RGB24";
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// ReadColor and WriteColor treat whatever is neither ARGB32 nor RGB24 as Alpha8, so a view must
// pass this test before its pixels reach them.
bool IsPixelAccessFormat(TextureFormat format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGB24 || format == kTexFormatAlpha8;
}

float Clamp01(float c)
{
    // Without the clamp a value above 1 would wrap in the byte: 1.2 * 255 is 306, which eight bits
    // keep as 50.
    return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
}

// Single pixels round halves away from zero.
UInt8 RoundToByte(float c)
{
    return UInt8(std::lround(Clamp01(c) * 255.0f));
}

// Blocks take the integer part of the value plus a half.
UInt8 BlockToByte(float c)
{
    return UInt8(int(0.5f + Clamp01(c) * 255.0f));
}

// Alpha8 pixels read as white with their alpha, alike for single pixels, samples and blocks.
ColorRGBAf ReadColor(TextureFormat format, const UInt8* p)
{
    switch (format)
    {
    case kTexFormatARGB32: return ColorRGBAf(p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f, p[0] / 255.0f);
    case kTexFormatRGB24: return ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
    default: return ColorRGBAf(1.0f, 1.0f, 1.0f, p[0] / 255.0f);
    }
}

// The caller picks the rounding through toByte: SetPixel passes RoundToByte, SetPixels passes
// BlockToByte. RGB24 drops the alpha of the colour and Alpha8 drops everything else.
void WriteColor(TextureFormat format, UInt8* p, const ColorRGBAf& c, UInt8 (*toByte)(float))
{
    switch (format)
    {
    case kTexFormatARGB32:
        p[0] = toByte(c.a);
        p[1] = toByte(c.r);
        p[2] = toByte(c.g);
        p[3] = toByte(c.b);
        break;
    case kTexFormatRGB24:
        p[0] = toByte(c.r);
        p[1] = toByte(c.g);
        p[2] = toByte(c.b);
        break;
    default:
        // Alpha8 blocks round their alpha as single pixels do.
        p[0] = RoundToByte(c.a);
        break;
    }
}

// Brings x and y inside the view, in place. It needs a view of at least one pixel each way, or the
// clamp would end at -1.
void WrapCoordinates(const ImageReference& view, int wrapMode, int& x, int& y)
{
    const int width = view.GetWidth();
    const int height = view.GetHeight();
    if (x >= 0 && x < width && y >= 0 && y < height)
        return;
    // With a width of 8, x = -1 becomes 7 when repeating and 0 when clamping; x = 9 becomes 1 or
    // 7.
    if (wrapMode == kTexWrapRepeat)
    {
        x = RepeatInt(x, width);
        y = RepeatInt(y, height);
    }
    else
    {
        x = std::min(std::max(x, 0), width - 1);
        y = std::min(std::max(y, 0), height - 1);
    }
}
}

int RepeatInt(int a, int size)
{
    if (size <= 0)
        return 0;
    // The C++ remainder takes the sign of a: -3 % 8 is -3, and adding the size gives 5, while -8 %
    // 8 is 0 and needs no shift.
    int r = a % size;
    return r < 0 ? r + size : r;
}

namespace
{
// The checks every single-pixel operation makes: the image index and a view of its level 0.
bool ViewOfLevelZero(Texture2D& texture, int image, ImageReference& view)
{
    // The index is tested first because GetWriteImageReference leaves its indices to the caller.
    if (image < 0 || image >= texture.GetImageCount())
    {
        ErrorString("GetPixel called on an undefined image (valid values are 0 - " + std::to_string(texture.GetImageCount() - 1));
        return false;
    }
    if (!texture.GetWriteImageReference(&view, image, 0))
    {
        ErrorString(IsAnyCompressedTextureFormat(texture.GetTextureFormat()) ? kPixelFormatError : "Unable to retrieve image reference");
        return false;
    }
    // A view can be had for uncompressed formats beyond the three that are read here, so its
    // format needs a test of its own.
    if (!IsPixelAccessFormat(view.GetFormat()))
    {
        ErrorString(kPixelFormatError);
        return false;
    }
    return true;
}

ColorRGBAf ReadWrapped(const ImageReference& view, int wrapMode, int x, int y)
{
    WrapCoordinates(view, wrapMode, x, y);
    return ReadColor(view.GetFormat(), view.GetRowPtr(y) + x * GetBytesFromTextureFormat(view.GetFormat()));
}
}

ColorRGBAf Texture2D::GetPixel(int image, int x, int y)
{
    ImageReference view;
    if (!ViewOfLevelZero(*this, image, view))
        return kWhite;
    return ReadWrapped(view, m_TextureSettings.m_WrapMode, x, y);
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    ImageReference view;
    if (!ViewOfLevelZero(*this, image, view))
        return;
    WrapCoordinates(view, m_TextureSettings.m_WrapMode, x, y);
    WriteColor(view.GetFormat(), view.GetRowPtr(y) + x * GetBytesFromTextureFormat(view.GetFormat()), color, RoundToByte);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v)
{
    ImageReference view;
    if (!ViewOfLevelZero(*this, image, view))
        return kWhite;
    // A pixel's exact colour sits at whole values of fx: with a width of 4, u = 0.3 gives fx =
    // 1.2, so pixel 1 counts for 0.8 and pixel 2 for 0.2.
    const float fx = u * float(view.GetWidth());
    const float fy = v * float(view.GetHeight());
    const float floorX = std::floor(fx);
    const float floorY = std::floor(fy);
    // Far outside any texture the sample no longer has a pixel: white, as for other refusals.
    if (!(std::fabs(floorX) < 1e9f && std::fabs(floorY) < 1e9f))
        return kWhite;
    // These conversions are defined because the negated test above turns away NaN along with huge
    // values, and x + 1 and y + 1 stay far from the int limit.
    const int x = int(floorX);
    const int y = int(floorY);
    const float tx = fx - floorX;
    const float ty = fy - floorY;
    const int wrap = m_TextureSettings.m_WrapMode;
    // Two blends along x, one in each row, then one along y. With a width of 4 and x = 3, x + 1
    // reads column 0 when repeating and column 3 again otherwise.
    const ColorRGBAf bottom = Lerp(ReadWrapped(view, wrap, x, y), ReadWrapped(view, wrap, x + 1, y), tx);
    const ColorRGBAf top = Lerp(ReadWrapped(view, wrap, x, y + 1), ReadWrapped(view, wrap, x + 1, y + 1), tx);
    return Lerp(bottom, top, ty);
}

namespace
{
// The checks of block reads and writes after the sizes: the level and the rectangle.
bool ViewOfBlock(Texture2D& texture, int x, int y, int width, int height, int mipLevel, ImageReference& view)
{
    if (mipLevel < 0 || mipLevel >= texture.CountDataMipmaps())
    {
        ErrorString("Invalid mip level");
        return false;
    }
    if (!texture.GetWriteImageReference(&view, 0, mipLevel))
    {
        ErrorString(IsAnyCompressedTextureFormat(texture.GetTextureFormat()) ? kPixelFormatError : "Unable to retrieve image reference");
        return false;
    }
    // The sums are taken in 64 bits, since an x near the int limit plus a width would overflow and
    // could slip past the test.
    if (x < 0 || y < 0 || SInt64(x) + width > view.GetWidth() || SInt64(y) + height > view.GetHeight())
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsPixelAccessFormat(view.GetFormat()))
    {
        ErrorString(kPixelFormatError);
        return false;
    }
    return true;
}
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out)
{
    // An empty rectangle succeeds before the level, the position or the pixels are looked at, and
    // out is not touched.
    if (width == 0 || height == 0)
        return true;
    if (width < 0 || height < 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    ImageReference view;
    if (!ViewOfBlock(*this, x, y, width, height, mipLevel, view))
        return false;
    const int bytes = GetBytesFromTextureFormat(view.GetFormat());
    for (int row = 0; row < height; ++row)
    {
        const UInt8* in = view.GetRowPtr(y + row) + x * bytes;
        for (int column = 0; column < width; ++column)
            *out++ = ReadColor(view.GetFormat(), in + column * bytes);
    }
    return true;
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mipLevel)
{
    if (width == 0 || height == 0)
        return;
    if (width < 0 || height < 0)
    {
        ErrorString("Width and height must be positive");
        return;
    }
    // The product is taken in 64 bits: 65536 * 65536 would overflow an int. Colours beyond width *
    // height are ignored.
    if (colors == nullptr || SInt64(colorCount) < SInt64(width) * SInt64(height))
    {
        ErrorString("Array size must be at least width*height");
        return;
    }
    ImageReference view;
    if (!ViewOfBlock(*this, x, y, width, height, mipLevel, view))
        return;
    const int bytes = GetBytesFromTextureFormat(view.GetFormat());
    for (int row = 0; row < height; ++row)
    {
        UInt8* out = view.GetRowPtr(y + row) + x * bytes;
        for (int column = 0; column < width; ++column)
            WriteColor(view.GetFormat(), out + column * bytes, *colors++, BlockToByte);
    }
}

// Clips the rectangle, reads it into a temporary image and copies that into a view of level 0. A
// failed or empty read is no early exit: the flip and the mip rebuild still follow if asked for.
void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped, bool recomputeMipMaps)
{
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString("ReadPixels called on undefined image " + std::to_string(image) + " (valid values are 0 - "
            + std::to_string(m_ImageCount - 1));
        return;
    }
    if (GetTextureFormat() != kTexFormatARGB32 && GetTextureFormat() != kTexFormatRGB24)
    {
        ErrorString(kReadbackFormatError);
        return;
    }
    ImageReference view;
    if (!GetWriteImageReference(&view, image, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    // Columns before the first one of the source are cut off: x = -10 with a width of 100 reads 90
    // columns from 0.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // With destX = 90 in a texture 100 wide, a width of 20 becomes 10. A destX past the edge makes
    // the width negative, which the test before the read rejects.
    if (SInt64(destX) + width > GetDataWidth())
        width = GetDataWidth() - destX;
    if (SInt64(destY) + height > GetDataHeight())
        height = GetDataHeight() - destY;

    GfxDevice* device = GetGfxDevicePtr();
    if (device != nullptr && width > 0 && height > 0 && destX >= 0 && destY >= 0)
    {
        // The device fills an RGBA32 buffer, so the blit also converts to the ARGB32 or RGB24 of
        // the texture.
        Image pixels(width, height, kTexFormatRGBA32);
        if (!device->ReadbackImage(x, y, width, height, pixels.GetImageData()))
            ErrorString("ReadPixels could not read the render target");
        else
            view.ClipImage(destX, destY, width, height).BlitImage(pixels, ImageReference::kBlitCopy);
    }
    if (flipped)
        view.FlipImageY();
    // Levels 1 and up are derived from level 0 and would keep the old picture otherwise.
    if (recomputeMipMaps && m_MipMap)
        RebuildMipMap();
}

bool Texture2D::EncodeToPNG(std::vector<UInt8>& out)
{
    if (GetTextureFormat() != kTexFormatARGB32 && GetTextureFormat() != kTexFormatRGB24)
    {
        ErrorString(kReadbackFormatError);
        return false;
    }
    // The encoder reads the pixels in system memory, so a picture that exists only on the device
    // does not show up in the PNG.
    ImageReference view;
    if (!GetWriteImageReference(&view, 0, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return false;
    }
    if (!ConvertImageToPNGBuffer(view, out))
    {
        ErrorString("Failed to encode to PNG");
        return false;
    }
    return true;
}

bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipMap)
{
    // The refusal has to be made here because InitTexture itself takes compressed formats, as the
    // atlas packer uses it with DXT1 and DXT5.
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", this);
        return false;
    }
    // The image count becomes 1 whatever it was. The call is virtual, so a Texture3D is resized to
    // a depth of 1 and still has to pass its power-of-two test.
    return InitTexture(width, height, format, mipMap, 1);
}

bool Texture2D::Resize(int width, int height)
{
    return Resize(width, height, GetTextureFormat(), HasMipMap());
}
