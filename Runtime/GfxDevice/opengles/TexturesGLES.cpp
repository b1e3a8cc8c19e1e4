/*
 * Turns a chain of mip levels, stored one after another in memory, into GL ES texture levels. The
 * device methods at the end forward to the free functions, and the device supplies the texture
 * binding and the extension flags. Whether pixels are decoded, and whether they go up compressed,
 * is settled once per upload; the loop then picks for each level either the caller's bytes or a
 * converted copy in the scratch buffer. The converters, the format table and the BGRA flag have to
 * agree, because the bytes written must be in the order of the pixel format passed to GL.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include "Runtime/GfxDevice/DXTDecompression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

namespace
{
// The three values glTexImage2D needs to describe pixels. The table below is indexed by the
// TextureFormat value itself, so its rows must stay in the order of that enum and an index must
// stay below 34.
struct DeviceFormat
{
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

// -1: formats that are converted before they are looked up; 0: no upload on this device. Of the
// PVRTC rows only the compressed internal format counts.
const DeviceFormat kTextureFormatTable[34] = {
    {0, 0, 0},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
    {0, 0, 0},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {-1, 0, 0},
    {-1, 0, 0},
    {-1, 0, 0},
    {-1, 0, 0},
    {-1, 0, 0},
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0},
};

// The one buffer conversions of an upload share: made at the first level that needs it, at that
// level's size; later levels are smaller.
class ScratchBuffer
{
public:
    // Grows but does not shrink, and old contents are not cleared. A 256 x 256 level asks for
    // 262144 bytes; the 128 x 128 level after it needs 65536 and reuses the same memory. A later,
    // larger request may move the buffer, so a returned pointer holds only until the next call.
    UInt8* Get(size_t bytes)
    {
        if (m_Bytes.size() < bytes)
            m_Bytes.resize(bytes);
        return m_Bytes.data();
    }

private:
    std::vector<UInt8> m_Bytes;
};

// ARGB32 pixels to the byte order the upload format names: blue, green, red, alpha for BGRA,
// else red, green, blue, alpha.
void ConvertARGB32(const UInt8* source, size_t pixels, bool bgra, UInt8* out)
{
    for (size_t i = 0; i < pixels; ++i, source += 4, out += 4)
    {
        // Source bytes 255, 10, 20, 30 (alpha first) become 30, 20, 10, 255 for BGRA and 10, 20,
        // 30, 255 otherwise.
        if (bgra)
        {
            out[0] = source[3];
            out[1] = source[2];
            out[2] = source[1];
            out[3] = source[0];
        }
        else
        {
            out[0] = source[1];
            out[1] = source[2];
            out[2] = source[3];
            out[3] = source[0];
        }
    }
}

// ARGB4444 pixels (alpha in the high nibble of the high byte, blue in the low nibble of the low
// byte) widened to 8 bits a channel, each nibble in the high half of its byte.
void ConvertARGB4444(const UInt8* source, size_t pixels, bool bgra, UInt8* out)
{
    for (size_t i = 0; i < pixels; ++i, source += 2, out += 4)
    {
        const UInt8 low = source[0];
        const UInt8 high = source[1];
        // The shift is done in int, so the cast back to 8 bits is what drops the neighbouring
        // channel's nibble. Source bytes 0x34, 0xF2 give blue 0x40, green 0x30, red 0x20 and alpha
        // 0xF0.
        const UInt8 blue = UInt8(low << 4);
        const UInt8 green = UInt8(low & 0xF0);
        const UInt8 red = UInt8(high << 4);
        const UInt8 alpha = UInt8(high & 0xF0);
        out[0] = bgra ? blue : red;
        out[1] = green;
        out[2] = bgra ? red : blue;
        out[3] = alpha;
    }
}
}

// Does not check that the device has the PVRTC extension; the caller decides that first. When it
// returns false both outputs are left untouched.
bool GetCompressedTextureFormat(TextureFormat format, int width, int height, int* internalFormat, int* byteSize)
{
    if (!IsCompressedPVRTCTextureFormat(format))
        return false;
    *internalFormat = kTextureFormatTable[format].internalFormat;
    *byteSize = int(CalculateImageSize(width, height, format));
    return true;
}

// The data must hold the levels back to back, largest first and in the source format, including
// those that masterTextureLimit skips.
void UploadTexture2DGLES(GfxDevice& device, unsigned name, TextureDimension dimension, const UInt8* data, int width, int height,
    TextureFormat format, int mipCount, bool, int masterTextureLimit)
{
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    if (gGraphicsCaps.maxTextureSize < width || gGraphicsCaps.maxTextureSize < height)
    {
        ErrorString("Texture is too big!");
        return;
    }
    // These cases return without an error message. The check also keeps mipCount - 1 from going
    // negative in the skip calculation below.
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0 || !IsValidTextureFormat(format))
        return;

    const GfxDeviceExtensions& extensions = device.GetExtensions();
    const bool pvrtc = IsCompressedPVRTCTextureFormat(format);
    const bool compressedUpload = pvrtc && extensions.pvrtc;
    // Decoding yields four bytes a pixel, so decoded textures are looked up as RGBA32. ARGB32 and
    // ARGB4444 keep their own table row although their pixels are rewritten too.
    const bool decode = IsCompressedDXTTextureFormat(format) || (pvrtc && !extensions.pvrtc);
    const TextureFormat uploadFormat = decode ? TextureFormat(kTexFormatRGBA32) : format;
    // With 4 levels, a limit of 10 gives 3, so the smallest level is still uploaded; a limit of -2
    // gives 0.
    const int skip = std::min(std::max(masterTextureLimit, 0), mipCount - 1);

    // The upload calls act on the texture bound at that moment, so this must come before the loop.
    device.SetTexture(0, name, kTexDim2D, false);
    // Rows are tightly packed. At GL's default alignment of 4, a row of five 3-byte pixels would
    // be read as 16 bytes instead of 15, shifting the rows after it.
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

    ScratchBuffer scratch;
    int w = width;
    int h = height;
    const UInt8* source = data;
    for (int level = 0; level < mipCount; ++level)
    {
        // Measured in the source format, not the upload format, and for skipped levels too, since
        // the source pointer has to step over them.
        const SInt64 levelBytes = CalculateImageSize(w, h, format);
        if (level >= skip)
        {
            const size_t pixels = size_t(w) * size_t(h);
            const UInt8* upload = source;
            if (decode)
            {
                if (IsCompressedDXTTextureFormat(format))
                    printf_console("decompressing DXT\n");
                UInt8* decoded = scratch.Get(pixels * 4);
                DecompressNativeTextureFormat(format, w, h, source, w, h, decoded);
                upload = decoded;
            }
            else if (format == kTexFormatARGB32)
            {
                UInt8* converted = scratch.Get(pixels * 4);
                ConvertARGB32(source, pixels, extensions.bgra8888, converted);
                upload = converted;
            }
            else if (format == kTexFormatARGB4444)
            {
                UInt8* converted = scratch.Get(pixels * 4);
                ConvertARGB4444(source, pixels, extensions.bgra8888, converted);
                upload = converted;
            }

            if (compressedUpload)
            {
                int internalFormat = 0;
                int byteSize = 0;
                // The result needs no check: compressedUpload implies a PVRTC format, for which
                // the call returns true.
                GetCompressedTextureFormat(format, w, h, &internalFormat, &byteSize);
                gGL.CompressedTexImage2D(GL_TEXTURE_2D, level - skip, GLenum(internalFormat), w, h, 0, byteSize, upload);
            }
            else
            {
                DeviceFormat deviceFormat = kTextureFormatTable[uploadFormat];
                // The row depends on the format alone, so an unsupported one stops at the first
                // level to be uploaded, before GL has received any pixels.
                if (deviceFormat.internalFormat == -1 || deviceFormat.internalFormat == 0)
                {
                    ErrorString("Format not supported!");
                    return;
                }
                // Without BGRA the converted pixels above are in red, green, blue, alpha order.
                if (deviceFormat.format == GL_BGRA_EXT && !extensions.bgra8888)
                    deviceFormat.format = GL_RGBA;
                gGL.TexImage2D(GL_TEXTURE_2D, level - skip, deviceFormat.internalFormat, w, h, 0, deviceFormat.format, deviceFormat.type,
                    upload);
            }
            CheckGLESErrors("glTexImage2D");
        }
        source += levelBytes;
        // Each side halves, rounding down, and stops at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1
        // x 1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
}

void UploadTextureRectGLES(unsigned, const UInt8*, int, int, TextureFormat, bool)
{
}

void GfxDevice::UploadTexture2D(unsigned name, TextureDimension dimension, const UInt8* data, int width, int height, TextureFormat format,
    int mipCount, bool reload, int masterTextureLimit)
{
    UploadTexture2DGLES(*this, name, dimension, data, width, height, format, mipCount, reload, masterTextureLimit);
}

void GfxDevice::UploadTextureRect(unsigned name, const UInt8* data, int width, int height, TextureFormat format, bool reload)
{
    UploadTextureRectGLES(name, data, width, height, format, reload);
}
