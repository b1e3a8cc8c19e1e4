#pragma once
// A texture that owns its pixels in system memory: one or more images of one size and format,
// each with an optional mip chain. A size that is not a power of two is uploaded twice, at the
// next power of two: stretched under the texture's name and padded under its unscaled name.
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/Color.h"

#include <vector>

class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One form of the pixels that the device receives.
    struct TextureRepresentation
    {
        UInt8* data;
        int width;
        int height;
        TextureFormat format;
        SInt64 imageSize;
    };

    explicit Texture2D(ObjectCreationMode mode);
    ~Texture2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // A dimension no texture has (from a file) reads as none, which the device refuses.
    TextureDimension GetDimension() const override
    {
        return m_TextureDimension >= kTexDimNone && m_TextureDimension <= kTexDimAny ? TextureDimension(m_TextureDimension) : kTexDimNone;
    }
    bool ExtractImage(ImageReference* dst, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    unsigned GetUnscaledGLTextureName() const override;
    int GetGLWidth() const override { return m_ScaledRepresentation.width; }
    int GetGLHeight() const override { return m_ScaledRepresentation.height; }
    void ApplySettings() override;
    bool HasMipMap() const override { return m_MipMap; }
    void Reload() override;

    // Sends image imageIndex of both forms to the device with their settings; nothing without a
    // device or without pixels.
    virtual void UploadTexture(int imageIndex, bool reload);
    virtual TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    // (Re)creates a cleared pixel buffer for imageCount images; refuses (false, with an error
    // naming the texture) a size outside 0 to 10000, an invalid format or a buffer that cannot
    // be had, keeping the texture as it was. Nothing is uploaded.
    virtual bool InitTexture(int width, int height, TextureFormat format, bool mipMap = true, int imageCount = 1);
    // Rebuilds the mip chain from level 0, recomputes the device forms and uploads.
    virtual void UpdateImageData();
    // The same, keeping the stored mip levels (compressed formats, scripts that ask for it).
    virtual void UpdateImageDataDontTouchMipmap();

    // Recomputes levels 1 and up of every image from level 0.
    void RebuildMipMap();
    // A view on one level of one image; false, with out unchanged, without pixels or for a
    // compressed format. The indices are the caller's to check.
    bool GetWriteImageReference(ImageReference* out, int imageIndex, int mipLevel);
    bool ExtractImageInternal(ImageReference* dst, bool scale, int imageIndex) const;
    bool ExtractCompressedImageInternal(UInt8* dst, int width, int height, int imageIndex) const;

    // Pixel access on ARGB32, RGB24 and Alpha8 pixels in system memory; nothing reaches the device
    // until the pixels are updated. Coordinates are pixels from the bottom left, wrapped with a
    // repeating wrap mode and clamped otherwise; refusals are logged, reads then give white.
    ColorRGBAf GetPixel(int image, int x, int y);
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    // u and v across level 0, blended between the four pixels from (u * width, v * height) up.
    ColorRGBAf GetPixelBilinear(int image, float u, float v);
    // width * height colours of a rectangle of a stored level of image 0, rows from the bottom.
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out);
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mipLevel);
    // Copies a rectangle of the current render target into level 0 of an image at (destX, destY).
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped, bool recomputeMipMaps);
    // PNG bytes of level 0 of image 0 (ARGB32 and RGB24 only).
    bool EncodeToPNG(std::vector<UInt8>& out);
    // A new, cleared pixel buffer of the size (old pixels are not kept); compressed formats are
    // refused. Nothing is uploaded.
    bool Resize(int width, int height, TextureFormat format, bool mipMap);
    bool Resize(int width, int height);

    int CountDataMipmaps() const;
    int CountMipmaps() const;
    int GetImageCount() const { return m_ImageCount; }
    SInt64 GetCompleteImageSize() const { return m_CompleteImageSize; }
    bool IsNonPowerOfTwo() const { return m_NonPowerOfTwo; }
    UInt8* GetRawImageData() { return m_ImageData; }
    const UInt8* GetRawImageData() const { return m_ImageData; }
    const TextureRepresentation& GetScaledRepresentation() const { return m_ScaledRepresentation; }
    const TextureRepresentation& GetUnscaledRepresentation() const { return m_UnscaledRepresentation; }
    int GetCurrentImage() const { return m_CurrentImage; }
    void SetCurrentImage(int image) { m_CurrentImage = image; }

protected:
    // Frees the pixels and deletes the device texture, then the device forms.
    void DestroyTexture();
    void DestroyTextureRepresentations();
    // Sizes and allocates the device forms; false when a buffer cannot be had.
    bool InitTextureRepresentations();
    void ComputeTextureRepresentations();

    UInt8* m_ImageData;
    int m_Width;
    int m_Height;
    TextureFormat m_TextureFormat;
    int m_CompleteImageSize;
    TextureRepresentation m_ScaledRepresentation;
    TextureRepresentation m_UnscaledRepresentation;
    int m_ImageCount;
    int m_TextureDimension;
    int m_CurrentImage;
    bool m_MipMap;
    bool m_NonPowerOfTwo;

private:
    template <class TransferFunction>
    void TransferImageData(TransferFunction& transfer);
    // Checks what a stream said about the texture against its byte count and takes the bytes;
    // false (with the texture left empty) when they do not fit.
    bool AllocateLoadedImageData(UInt32 byteCount);
    void MakeEmpty();
    // A texture of no width or height has levels of one pixel by the size rule but no bytes for
    // them: no view may be made on it.
    bool HasViewablePixels() const { return m_ImageData != nullptr && m_Width > 0 && m_Height > 0; }
};

// a wrapped into 0 to size - 1, also for negative a.
int RepeatInt(int a, int size);

// Which level of a source is the largest still at least as large as the destination in both
// directions, sizes rounded up to powers of two.
int SourceMipLevelForBlit(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
// Swaps the 16-bit and float pixels of data read in the other byte order; the byte formats stay.
void ConvertTextureEndianessRead(TextureFormat format, UInt8* data, SInt64 byteCount);
