/*
 * Keeps a texture's images, each with its mip chain, back to back in one memory block and uploads
 * the current one to the device. When a side is not a power of two, two larger forms are derived
 * from that block, one stretched and one padded, and uploaded under separate names; otherwise both
 * forms simply point at the block. Pixels arrive through InitTexture or through loading, and
 * m_NonPowerOfTwo records whether the forms own their memory. After an edit the order is fixed:
 * rebuild the mips, compute the forms, upload.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/DXTDecompression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/TimedSections.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

IMPLEMENT_CLASS(Texture2D)

namespace
{
// Meta flag of the size fields: shown, not editable.
const int kNotEditableMask = 1 << 4;
// Longest side in pixels. A 10000 x 10000 ARGBFloat image with mips takes about 2.13 billion
// bytes, just below the largest int, which matters because m_CompleteImageSize is an int.
const int kMaxTextureDataSize = 10000;

// Pixel buffers start cleared, so nothing of an earlier allocation shows through.
UInt8* AllocatePixels(SInt64 bytes)
{
    if (bytes < 0 || UInt64(bytes) >= UInt64(SIZE_MAX))
        return nullptr;
    // At least one byte is requested, so a texture without pixels still gets a real pointer and
    // null can only mean failure.
    return static_cast<UInt8*>(std::calloc(size_t(std::max<SInt64>(bytes, 1)), 1));
}

// Bytes of one image: the whole mip chain or level 0 alone.
SInt64 ImageSizeWithMips(int width, int height, TextureFormat format, bool mipMap)
{
    // The offset of the level just past the last one equals the length of the whole chain: 4 x 4
    // in RGBA32 has three levels, 64 + 16 + 4 = 84 bytes.
    if (mipMap)
        return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
    return CalculateImageSize(width, height, format);
}

// Uncompressed buffers are one pixel longer than their images.
SInt64 BufferSize(SInt64 imageBytes, int imageCount, TextureFormat format)
{
    // The spare pixel is added once for the buffer, not once per image: two images of 84 bytes in
    // RGBA32 need 168 + 4 = 172.
    return imageBytes * imageCount + (IsAnyCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format));
}

// A size that is not a power of two gets stretched and padded forms. A texture without width or
// height has no pixels to put in them, however many images it claims: it gets none.
bool NeedsPowerOfTwoForms(int width, int height)
{
    return width > 0 && height > 0 && (!IsPowerOfTwo(UInt32(width)) || !IsPowerOfTwo(UInt32(height)));
}

// Counts the shifts down to 1, so 8 gives 3, and both 0 and 1 give 0.
int Log2OfPowerOfTwo(UInt32 value)
{
    int log = 0;
    while (value > 1)
    {
        value >>= 1;
        ++log;
    }
    return log;
}

void EmptyRepresentation(Texture2D::TextureRepresentation& representation)
{
    representation.data = nullptr;
    representation.width = 0;
    representation.height = 0;
    representation.format = kTexFormatARGB32;
    representation.imageSize = 0;
}
}

// Compares the exponents of both sizes after rounding up to powers of two and takes the larger
// difference. From 100 x 60 to 30 x 20 the widths give 7 - 5 = 2 and the heights 6 - 5 = 1, so
// level 2 is chosen. An enlargement gives a negative difference and falls back to level 0. The
// result may exceed the levels a texture has, so callers cap it.
int SourceMipLevelForBlit(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    const int x = Log2OfPowerOfTwo(NextPowerOfTwo(UInt32(std::max(srcWidth, 0))))
        - Log2OfPowerOfTwo(NextPowerOfTwo(UInt32(std::max(dstWidth, 0))));
    const int y = Log2OfPowerOfTwo(NextPowerOfTwo(UInt32(std::max(srcHeight, 0))))
        - Log2OfPowerOfTwo(NextPowerOfTwo(UInt32(std::max(dstHeight, 0))));
    return std::max(0, std::max(x, y));
}

// Swaps just the formats named below, whose elements are wider than a byte; data in other formats
// stays as it was read. 64 bytes of RGB565 are swapped as 32 two-byte elements.
void ConvertTextureEndianessRead(TextureFormat format, UInt8* data, SInt64 byteCount)
{
    if (data == nullptr || byteCount <= 0)
        return;
    if (format == kTexFormatARGBFloat)
        SwapEndianArray(data, 4, size_t(byteCount / 4));
    else if (format == kTexFormatARGB4444 || format == kTexFormatRGB565)
        SwapEndianArray(data, 2, size_t(byteCount / 2));
}

Texture2D::Texture2D(ObjectCreationMode mode)
    : Texture(mode)
    , m_ImageData(nullptr)
    , m_Width(0)
    , m_Height(0)
    , m_TextureFormat(kTexFormatARGB32)
    , m_CompleteImageSize(0)
    , m_ImageCount(0)
    , m_TextureDimension(0)
    , m_CurrentImage(0)
    , m_MipMap(false)
    , m_NonPowerOfTwo(false)
{
    EmptyRepresentation(m_ScaledRepresentation);
    EmptyRepresentation(m_UnscaledRepresentation);
}

Texture2D::~Texture2D()
{
    DestroyTexture();
    DestroyTextureRepresentations();
}

void Texture2D::Reset()
{
    m_TextureSettings.Reset();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading has already filled the pixels and the forms, so just the upload remains.
    UploadTexture(m_CurrentImage, false);
}

unsigned Texture2D::GetUnscaledGLTextureName() const
{
    // The padded form takes the identifier after the texture's own, so no other device texture may
    // use that name.
    return m_NonPowerOfTwo ? GetGLTextureName() + 1 : GetGLTextureName();
}

int Texture2D::CountDataMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

// Counts the levels of the uploaded form, which may be more than the stored pixels have: 100 x 60
// has 7 levels, its 128 x 64 form has 8.
int Texture2D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_ScaledRepresentation.width, m_ScaledRepresentation.height, 1) : 1;
}

// The arguments are checked and the new block is allocated before the old state is touched, so
// those refusals leave the texture as it was. A later failure to allocate the forms leaves it
// empty instead. A width or height of 0 is accepted.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, bool mipMap, int imageCount)
{
    if (width < 0 || width > kMaxTextureDataSize || height < 0 || height > kMaxTextureDataSize)
    {
        ErrorStringObject("Texture has out of range widht / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    if (imageCount < 1)
    {
        ErrorStringObject("Texture needs at least one image", this);
        return false;
    }
    const SInt64 imageSize = ImageSizeWithMips(width, height, format, mipMap);
    const SInt64 bufferSize = BufferSize(imageSize, imageCount, format);
    UInt8* data = AllocatePixels(bufferSize);
    if (data == nullptr)
    {
        ErrorStringObject("Texture '" + GetName() + "' could not get " + std::to_string(bufferSize) + " bytes for its pixels", this);
        return false;
    }

    // The old buffers must go while m_NonPowerOfTwo still describes them. Were the flag replaced
    // first, a shared block could be freed twice or the old forms could leak.
    DestroyTexture();
    DestroyTextureRepresentations();
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = mipMap;
    m_ImageCount = imageCount;
    m_CompleteImageSize = int(imageSize);
    m_ImageData = data;
    m_NonPowerOfTwo = NeedsPowerOfTwoForms(width, height);
    if (!InitTextureRepresentations())
    {
        MakeEmpty();
        return false;
    }
    // Nothing is uploaded yet: the pixels are all zero, and whoever fills them calls
    // UpdateImageData afterwards.
    m_CurrentImage = 0;
    SetDirty();
    return true;
}

// Needs m_ImageData, the size, the format and m_NonPowerOfTwo to be set. It only allocates the
// forms; ComputeTextureRepresentations fills them. On failure one form may already exist, and both
// callers then use MakeEmpty, which frees it.
bool Texture2D::InitTextureRepresentations()
{
    // Loaded data can carry a dimension of 1, which is replaced before any upload uses it.
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    if (!m_NonPowerOfTwo)
    {
        // Both forms borrow the original block, so edits reach them without a copy and they must
        // not be freed separately.
        TextureRepresentation shared = {m_ImageData, m_Width, m_Height, m_TextureFormat, m_CompleteImageSize};
        m_ScaledRepresentation = shared;
        m_UnscaledRepresentation = shared;
        m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
        m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
        return true;
    }

    const int width = int(NextPowerOfTwo(UInt32(m_Width)));
    const int height = int(NextPowerOfTwo(UInt32(m_Height)));
    // Texel size follows the enlarged form, not the original: 100 x 60 gives 1/128 and 1/64.
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    DestroyTextureRepresentations();
    // The stretched form is decoded where the original is compressed; so is the padded form of
    // PVRTC, whose twiddled 8-byte blocks cannot be copied into a larger block grid.
    const TextureFormat scaledFormat = IsAnyCompressedTextureFormat(m_TextureFormat) ? TextureFormat(kTexFormatRGBA32) : m_TextureFormat;
    const TextureFormat unscaledFormat = IsCompressedPVRTCTextureFormat(m_TextureFormat) ? TextureFormat(kTexFormatRGBA32) : m_TextureFormat;
    TextureRepresentation* representations[2] = {&m_ScaledRepresentation, &m_UnscaledRepresentation};
    const TextureFormat formats[2] = {scaledFormat, unscaledFormat};
    for (int i = 0; i < 2; ++i)
    {
        TextureRepresentation& representation = *representations[i];
        representation.width = width;
        representation.height = height;
        representation.format = formats[i];
        // Each form has its own distance between images, because its size and perhaps its format
        // differ. Without mips, 100 x 60 in RGBA32 takes 24000 bytes and its 128 x 64 form 32768.
        representation.imageSize = ImageSizeWithMips(width, height, formats[i], m_MipMap);
        const SInt64 bytes = BufferSize(representation.imageSize, m_ImageCount, formats[i]);
        representation.data = AllocatePixels(bytes);
        if (representation.data == nullptr)
        {
            ErrorStringObject("Texture '" + GetName() + "' could not get " + std::to_string(bytes) + " bytes for its device form", this);
            return false;
        }
    }
    return true;
}

// Fills each level of both forms straight from the original pixels rather than from the form's
// next larger level. Does nothing for power-of-two textures, whose forms are the original block.
void Texture2D::ComputeTextureRepresentations()
{
    if (!m_NonPowerOfTwo || m_ImageData == nullptr || m_ScaledRepresentation.data == nullptr || m_UnscaledRepresentation.data == nullptr)
        return;
    const int width = m_ScaledRepresentation.width;
    const int height = m_ScaledRepresentation.height;
    const int levels = m_MipMap ? CalculateMipMapCount3D(width, height, 1) : 1;
    for (int image = 0; image < m_ImageCount; ++image)
    {
        for (int level = 0; level < levels; ++level)
        {
            const int levelWidth = MipLevelSize(width, level);
            const int levelHeight = MipLevelSize(height, level);

            const TextureFormat scaledFormat = m_ScaledRepresentation.format;
            UInt8* scaled = m_ScaledRepresentation.data + image * m_ScaledRepresentation.imageSize
                + CalculateMipMapOffset(width, height, scaledFormat, level);
            ImageReference scaledView(levelWidth, levelHeight, levelWidth * GetBytesFromTextureFormat(scaledFormat), scaledFormat, scaled);
            ExtractImageInternal(&scaledView, true, image);

            const TextureFormat unscaledFormat = m_UnscaledRepresentation.format;
            UInt8* unscaled = m_UnscaledRepresentation.data + image * m_UnscaledRepresentation.imageSize
                + CalculateMipMapOffset(width, height, unscaledFormat, level);
            // A padded DXT form keeps its format, so its data is copied without decoding. A PVRTC
            // original has an RGBA32 form here and takes the other branch.
            if (IsCompressedDXTTextureFormat(unscaledFormat))
                ExtractCompressedImageInternal(unscaled, levelWidth, levelHeight, image);
            else
            {
                ImageReference unscaledView(levelWidth, levelHeight, levelWidth * GetBytesFromTextureFormat(unscaledFormat), unscaledFormat, unscaled);
                ExtractImageInternal(&unscaledView, false, image);
            }
        }
    }
}

bool Texture2D::ExtractImage(ImageReference* dst, int imageIndex) const
{
    return ExtractImageInternal(dst, true, imageIndex);
}

// Stretches the chosen image over dst when scale is true; otherwise copies it unscaled and pads
// the rest. Returns false without writing to dst when there is nothing to read or the image index
// is out of range.
bool Texture2D::ExtractImageInternal(ImageReference* dst, bool scale, int imageIndex) const
{
    if (dst == nullptr || dst->IsEmpty() || !HasViewablePixels() || imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    // For a 64 x 32 target, a 100 x 60 texture reads level 1, which is 50 x 30. The cap keeps to
    // stored levels, so a texture without mips reads level 0 at every size.
    const int level = std::min(SourceMipLevelForBlit(m_Width, m_Height, dst->GetWidth(), dst->GetHeight()), CountDataMipmaps() - 1);
    const int sourceWidth = MipLevelSize(m_Width, level);
    const int sourceHeight = MipLevelSize(m_Height, level);
    // Widened before multiplying, since the offset of a later image can exceed an int: two images
    // of 1.2 billion bytes already pass its limit.
    const UInt8* levelData = m_ImageData + SInt64(imageIndex) * m_CompleteImageSize + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);

    // Declared outside the branch because source only points into this buffer, which has to live
    // until the blit is done.
    std::vector<UInt8> decoded;
    ImageReference source;
    if (IsAnyCompressedTextureFormat(m_TextureFormat))
    {
        decoded.resize(size_t(sourceWidth) * size_t(sourceHeight) * 4);
        DecompressNativeTextureFormat(m_TextureFormat, sourceWidth, sourceHeight, levelData, sourceWidth, sourceHeight, decoded.data());
        source = ImageReference(sourceWidth, sourceHeight, sourceWidth * 4, kTexFormatRGBA32, decoded.data());
    }
    else
    {
        source = ImageReference(sourceWidth, sourceHeight, int(GetRowBytesFromWidthAndFormat(sourceWidth, m_TextureFormat)),
            m_TextureFormat, const_cast<UInt8*>(levelData));
    }

    if (scale)
        dst->BlitImage(source, ImageReference::kBlitBilinearScale);
    else
    {
        // Copying 50 x 30 into 64 x 32 leaves 14 columns and 2 rows, which PadImageBorder is told
        // to fill from the source size on.
        dst->BlitImage(source, ImageReference::kBlitCopy);
        PadImageBorder(*dst, sourceWidth, sourceHeight);
    }
    return true;
}

// Copies the matching level in its compressed form. dst must be laid out in m_TextureFormat with
// room for width x height, as its capacity is not passed in.
bool Texture2D::ExtractCompressedImageInternal(UInt8* dst, int width, int height, int imageIndex) const
{
    if (dst == nullptr || !HasViewablePixels() || imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    const int level = std::min(SourceMipLevelForBlit(m_Width, m_Height, width, height), CountDataMipmaps() - 1);
    const UInt8* levelData = m_ImageData + SInt64(imageIndex) * m_CompleteImageSize + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
    BlitCopyCompressedImage(m_TextureFormat, levelData, MipLevelSize(m_Width, level), MipLevelSize(m_Height, level), dst, width, height, true);
    return true;
}

// Hands out a view into m_ImageData, not a copy, so it is valid only until that block is freed.
// Compressed formats are refused. Writes through it reach the device only after one of the
// UpdateImageData calls.
bool Texture2D::GetWriteImageReference(ImageReference* out, int imageIndex, int mipLevel)
{
    if (out == nullptr || !HasViewablePixels() || IsAnyCompressedTextureFormat(m_TextureFormat))
        return false;
    const int width = MipLevelSize(m_Width, mipLevel);
    const int height = MipLevelSize(m_Height, mipLevel);
    UInt8* data = m_ImageData + SInt64(imageIndex) * m_CompleteImageSize + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    *out = ImageReference(width, height, int(GetRowBytesFromWidthAndFormat(width, m_TextureFormat)), m_TextureFormat, data);
    return true;
}

// Derives the smaller levels of each image from level 0, overwriting whatever was written into
// them by hand.
void Texture2D::RebuildMipMap()
{
    if (!HasViewablePixels() || !m_MipMap)
        return;
    if (IsAnyCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    const int bytesPerPixel = GetBytesFromTextureFormat(m_TextureFormat);
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMap(m_ImageData + SInt64(image) * m_CompleteImageSize, m_Width, m_Height, 1, bytesPerPixel, m_TextureFormat);
}

// Mips come first because the smaller levels of the forms are read from the smaller levels of the
// original.
void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UpdateImageDataDontTouchMipmap();
}

// Suits callers that wrote their own mip levels. The forms are computed before the upload because
// UploadTexture sends them, not m_ImageData, when a side is not a power of two.
void Texture2D::UpdateImageDataDontTouchMipmap()
{
    ComputeTextureRepresentations();
    UploadTexture(m_CurrentImage, false);
    SetDirty();
}

// Sends one image, not all of them. Without a device, without pixels or with an index out of range
// it returns silently.
void Texture2D::UploadTexture(int imageIndex, bool reload)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || m_ImageData == nullptr || imageIndex < 0 || imageIndex >= m_ImageCount)
        return;
    ScopedTimedSection section(kSectionTextureUpload);
    const TextureRepresentation* representations[2] = {&m_ScaledRepresentation, &m_UnscaledRepresentation};
    const unsigned names[2] = {GetGLTextureName(), GetUnscaledGLTextureName()};
    // With power-of-two sides both forms share one block and one name, so a second upload would
    // only repeat the first.
    const int forms = m_NonPowerOfTwo ? 2 : 1;
    for (int i = 0; i < forms; ++i)
    {
        const TextureRepresentation& representation = *representations[i];
        if (representation.data == nullptr)
            continue;
        const int mipCount = m_MipMap ? CalculateMipMapCount3D(representation.width, representation.height, 1) : 1;
        device->UploadTexture2D(names[i], GetDimension(), representation.data + imageIndex * representation.imageSize,
            representation.width, representation.height, representation.format, mipCount, reload, gTextureBaseLevel);
        // The two names are separate device textures, so each needs the sampling settings itself.
        m_TextureSettings.Apply(names[i], GetDimension(), m_MipMap, false);
    }
}

// Works from the pixels kept in memory, so nothing is read from storage again. The second name is
// deleted only when it differs from the first.
void Texture2D::Reload()
{
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        device->DeleteTexture(GetGLTextureName());
        if (m_NonPowerOfTwo)
            device->DeleteTexture(GetUnscaledGLTextureName());
    }
    UploadTexture(m_CurrentImage, true);
}

void Texture2D::ApplySettings()
{
    m_TextureSettings.Apply(GetGLTextureName(), GetDimension(), HasMipMap(), false);
    // Repeated for the padded form, which would otherwise keep its old sampling after a setter
    // call.
    if (m_NonPowerOfTwo)
        m_TextureSettings.Apply(GetUnscaledGLTextureName(), GetDimension(), HasMipMap(), false);
    NotifyMipBiasChanged();
}

void Texture2D::DestroyTexture()
{
    if (m_ImageData != nullptr)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteTexture(GetGLTextureName());
        std::free(m_ImageData);
        m_ImageData = nullptr;
    }
    // For power-of-two sides the forms still point at the block just freed; this call clears those
    // pointers without freeing them again.
    DestroyTextureRepresentations();
}

void Texture2D::DestroyTextureRepresentations()
{
    // Only forms of a size that is not a power of two own their memory; otherwise the data belongs
    // to m_ImageData.
    if (m_NonPowerOfTwo)
    {
        std::free(m_ScaledRepresentation.data);
        if (m_UnscaledRepresentation.data != nullptr)
        {
            if (GfxDevice* device = GetGfxDevicePtr())
                device->DeleteTexture(GetUnscaledGLTextureName());
            std::free(m_UnscaledRepresentation.data);
        }
    }
    // Clearing the pointers makes repeated calls harmless, which the destructor and InitTexture
    // rely on.
    m_ScaledRepresentation.data = nullptr;
    m_UnscaledRepresentation.data = nullptr;
}

void Texture2D::MakeEmpty()
{
    // Must come before the fields are reset, since freeing the forms depends on m_NonPowerOfTwo.
    DestroyTexture();
    m_Width = 0;
    m_Height = 0;
    m_TextureFormat = kTexFormatARGB32;
    m_CompleteImageSize = 0;
    m_ImageCount = 0;
    m_MipMap = false;
    m_NonPowerOfTwo = false;
    m_CurrentImage = 0;
    EmptyRepresentation(m_ScaledRepresentation);
    EmptyRepresentation(m_UnscaledRepresentation);
}

// Checks the loaded fields against the stored byte count and allocates the block to read into.
// True means the block is ready; false means the texture has been made empty.
bool Texture2D::AllocateLoadedImageData(UInt32 byteCount)
{
    // The size and format fields already hold loaded values, but m_NonPowerOfTwo is not serialized
    // and still describes the old buffers, so they are freed correctly.
    DestroyTexture();
    // A texture stored before it had pixels: nothing to refuse, nothing lost.
    if (m_ImageCount == 0 && byteCount == 0)
    {
        MakeEmpty();
        return false;
    }
    std::string problem;
    SInt64 imageSize = 0;
    // Size, format and image count are checked before any byte count is computed from them.
    if (m_Width < 0 || m_Width > kMaxTextureDataSize || m_Height < 0 || m_Height > kMaxTextureDataSize)
        problem = "its size " + std::to_string(m_Width) + " x " + std::to_string(m_Height) + " is out of range";
    else if (!IsValidTextureFormat(m_TextureFormat))
        problem = "its format " + std::to_string(m_TextureFormat) + " is invalid";
    else if (m_ImageCount < 1)
        problem = "it has no image";
    else
    {
        imageSize = ImageSizeWithMips(m_Width, m_Height, m_TextureFormat, m_MipMap);
        // The count must match exactly, neither shorter nor longer: two 4 x 4 RGBA32 images with
        // mips need 168 bytes.
        if (imageSize > INT_MAX || imageSize * m_ImageCount != SInt64(byteCount))
            problem = "its image data holds " + std::to_string(byteCount) + " bytes where its images need "
                + std::to_string(imageSize * m_ImageCount);
    }
    if (problem.empty())
    {
        m_ImageData = AllocatePixels(BufferSize(imageSize, m_ImageCount, m_TextureFormat));
        if (m_ImageData == nullptr)
            problem = "its pixels of " + std::to_string(byteCount) + " bytes cannot be allocated";
    }
    if (!problem.empty())
    {
        ErrorStringObject("Texture '" + GetName() + "' is refused: " + problem, this);
        MakeEmpty();
        return false;
    }
    // The stored size only repeats what the size and format say; one that disagrees is told.
    if (m_CompleteImageSize != imageSize)
        ErrorStringObject("Texture '" + GetName() + "' stores a complete image size of " + std::to_string(m_CompleteImageSize)
                + " bytes where its size and format give " + std::to_string(imageSize) + "; the latter is used",
            this);
    m_CompleteImageSize = int(imageSize);
    return true;
}

template <class TransferFunction>
void Texture2D::TransferImageData(TransferFunction& transfer)
{
    // Counts the images alone, without the buffer's spare pixel. A texture without pixels writes
    // 0.
    UInt32 byteCount = m_ImageData != nullptr ? UInt32(SInt64(m_ImageCount) * m_CompleteImageSize) : 0;
    SInt32 position = 0;
    // When reading, byteCount comes back as the stored count, which is checked before any pixel is
    // read.
    transfer.TransferTypeless(&byteCount, &position, "image data", kHideInEditorMask);
    if (transfer.IsWriting())
    {
        transfer.TransferTypelessData(position, 0, byteCount, m_ImageData);
        return;
    }
    // A pass that neither writes nor reads ends here and leaves the pixels alone.
    if (!transfer.IsReading())
        return;
    // The device refuses a filter it does not know and would then set none of the sampling.
    TextureSettings& settings = m_TextureSettings;
    if (settings.m_FilterMode < kTexFilterNearest || settings.m_FilterMode > kTexFilterTrilinear)
    {
        ErrorStringObject("Texture '" + GetName() + "' has the unknown filter mode " + std::to_string(settings.m_FilterMode)
                + "; it is filtered bilinearly",
            this);
        settings.m_FilterMode = kTexFilterBilinear;
    }
    if (!AllocateLoadedImageData(byteCount))
        return;
    transfer.TransferTypelessData(position, 0, byteCount, m_ImageData);
    // Bytes are put in order before the forms are computed, because those are built from
    // m_ImageData.
    if (transfer.ConvertEndianess())
        ConvertTextureEndianessRead(m_TextureFormat, m_ImageData, byteCount);
    // Set only now that the old buffers, which needed the previous flag, are gone.
    m_NonPowerOfTwo = NeedsPowerOfTwoForms(m_Width, m_Height);
    if (!InitTextureRepresentations())
    {
        MakeEmpty();
        return;
    }
    ComputeTextureRepresentations();
}

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this order, so moving a field changes the stored layout. The
    // pixels come last because checking and allocating them needs the size, format, mip flag and
    // image count read before them.
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMask);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMask);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kNotEditableMask);
    transfer.TransferWithTypeString(m_TextureFormat, "m_TextureFormat", "int", kHideInEditorMask);
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kNotEditableMask);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    TransferImageData(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
