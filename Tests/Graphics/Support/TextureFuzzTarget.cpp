/*
 * Reads arbitrary bytes as a stored texture of one of four classes, then wakes it, extracts pixels
 * from it and uploads it to a recording device. The first input byte is a set of bit fields that
 * choose the reader, the device's extensions, the master texture limit and the class. CheckLoaded
 * runs after the read and again after the upload, and a final round trip compares two written
 * streams. The device factory and the texture limit are global, so they are put back at the end
 * and runs must not overlap.
 */
#include "Tests/Graphics/Support/TextureFuzzTarget.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureRect.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <cstring>

namespace
{
// The low two bits of the first byte, so four readers fill the range and a fifth would need the
// other fields moved.
enum Reader
{
    kStreamed,
    kStreamedSwapped,
    kConverting,
    kConvertingSwapped,
};

// Bit 2 offers the PVRTC extension and bits 3 and 4 hold the texture limit. A first byte of 46
// means the converting reader, PVRTC offered, limit 1 and a cubemap, as 46 = 2 + 4 + 8 + 32.
const int kPVRTCBit = 4;
const int kLimitShift = 3;
// Bits 5 and 6: which kind of texture reads the data.
const int kKindShift = 5;

int KindClassID(int mode)
{
    // The mask drops bit 7, so any byte names a class; 0 falls to the default, a plain Texture2D.
    switch ((mode >> kKindShift) & 3)
    {
    case 1: return ClassID(Cubemap);
    case 2: return ClassID(Texture3D);
    case 3: return ClassID(TextureRect);
    default: return ClassID(Texture2D);
    }
}

// Built once from a Texture2D and used for the converting reads of the other classes as well.
const TypeTree& CodeTree()
{
    static TypeTree tree;
    static bool built = false;
    if (!built)
    {
        Texture2D texture(kCreateObjectFromNonMainThread);
        GenerateTypeTree(texture, tree);
        built = true;
    }
    return tree;
}

#define Check(condition) FuzzCheckAt(condition, "texture", #condition)

GfxDevice* CreateDevice()
{
    return new GfxDevice();
}

// Reads the stream into the texture without waking it, so the caller can check the state straight
// after the read.
void Read(Texture2D& texture, int reader, const std::vector<UInt8>& bytes)
{
    const int length = int(bytes.size());
    MemoryCacherRead cacher(bytes.data(), length);
    if (reader == kStreamed)
    {
        StreamedBinaryRead<false> read;
        read.Init(0).InitRead(cacher, 0, length);
        texture.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else if (reader == kStreamedSwapped)
    {
        StreamedBinaryRead<true> read;
        read.Init(0).InitRead(cacher, 0, length);
        texture.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else
    {
        SafeBinaryRead read;
        read.Init(CodeTree(), 0, length, reader == kConvertingSwapped ? kSwapEndianess : 0).InitRead(cacher, 0, length);
        texture.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
}

void CheckLoaded(const Texture2D& texture)
{
    // A texture without pixel data is an accepted outcome, provided it reports no images and no
    // scaled form.
    if (texture.GetRawImageData() == nullptr)
    {
        Check(texture.GetImageCount() == 0);
        Check(texture.GetScaledRepresentation().data == nullptr);
        return;
    }
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    Check(width >= 0 && width <= 10000 && height >= 0 && height <= 10000);
    Check(IsValidTextureFormat(texture.GetTextureFormat()));
    Check(texture.GetImageCount() >= 1);
    const TextureFormat format = texture.GetTextureFormat();
    // The size of one image with its mip chain, not multiplied by the image count. The offset just
    // past the last level is the chain's length: an 8 x 8 Alpha8 texture has 64 + 16 + 4 + 1 = 85
    // bytes.
    const SInt64 imageSize = texture.HasMipMap() ? CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1))
                                                 : CalculateImageSize(width, height, format);
    Check(texture.GetCompleteImageSize() == imageSize);
    const Texture2D::TextureRepresentation& scaled = texture.GetScaledRepresentation();
    const Texture2D::TextureRepresentation& unscaled = texture.GetUnscaledRepresentation();
    Check(scaled.data != nullptr && unscaled.data != nullptr);
    // The scaled form has a buffer of its own exactly when the texture is not a power of two. For
    // 5 x 3 pixels the checks below ask for at least 8 x 4.
    Check(texture.IsNonPowerOfTwo() == (scaled.data != texture.GetRawImageData()));
    Check(scaled.width >= width && scaled.height >= height);
    // Only a texture with pixels gets forms of its own, at powers of two.
    if (width > 0 && height > 0)
        Check(IsPowerOfTwo(UInt32(scaled.width)) && IsPowerOfTwo(UInt32(scaled.height)));
    else
        Check(!texture.IsNonPowerOfTwo());
}
}

namespace TextureFuzz
{
void ReadTextureInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    EnsureEngineClassesRegistered();
    const int mode = data[0];
    const std::vector<UInt8> bytes(data + 1, data + size);

    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    recorder.SetIsTexture(true);
    // Set before InitGLES, which reads the capabilities, so the choice takes effect for this run.
    if (mode & kPVRTCBit)
        recorder.SetExtensions("GL_EXT_texture_format_BGRA8888 GL_IMG_texture_compression_pvrtc");
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(&CreateDevice);
    InitializeGfxDevice();

    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(KindClassID(mode)));
    Read(*texture, mode & 3, bytes);
    CheckLoaded(*texture);

    // Everything the engine does with a loaded texture stays inside its buffers.
    texture->AwakeFromLoad(kDidLoadFromDisk);
    Texture::SetMasterTextureLimit((mode >> kLimitShift) & 3);
    // 8 x 8 pixels of 4 bytes, hence rows of 32 bytes in the view. The size is fixed whatever the
    // texture's own, so extraction has to fit its output to the view.
    UInt8 extracted[8 * 8 * 4];
    ImageReference view(8, 8, 32, kTexFormatRGBA32, extracted);
    texture->ExtractImage(&view, 0);
    texture->SetFilterMode(kTexFilterTrilinear);
    texture->UpdateImageData();
    CheckLoaded(*texture);

    // What was kept writes and reads back to the same stream.
    const std::vector<UInt8> written = WriteObjectToBytes(*texture);
    // Must be of the same class as the first, or the two streams could not be compared. Unlike the
    // first, it is not woken before it is written.
    Texture2D* again = static_cast<Texture2D*>(Object::Produce(KindClassID(mode)));
    ReadObjectFromBytes(*again, written);
    Check(WriteObjectToBytes(*again) == written);

    DestroyObject(again);
    DestroyObject(texture);
    // The limit is static, so it would otherwise carry over to the next input.
    Texture::SetMasterTextureLimit(0);
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}

std::vector<std::vector<uint8_t>> TextureSeeds()
{
    EnsureEngineClassesRegistered();
    struct Shape
    {
        TextureFormat format;
        int width, height;
        bool mipMap;
    };
    // The sizes mix powers of two with others, and block formats with sides that are not multiples
    // of 4, such as DXT5 at 6 x 10.
    const Shape shapes[] = {
        {kTexFormatAlpha8, 8, 8, true},
        {kTexFormatRGB24, 5, 3, false},
        {kTexFormatRGBA32, 4, 4, true},
        {kTexFormatARGB32, 6, 4, true},
        {kTexFormatARGB4444, 4, 2, false},
        {kTexFormatRGB565, 3, 5, true},
        {kTexFormatARGBFloat, 2, 2, false},
        {kTexFormatAlpha16, 2, 2, false},
        {kTexFormatRGB24Alt, 2, 2, false},
        {kTexFormatDXT1, 12, 8, true},
        {kTexFormatDXT3, 4, 4, false},
        {kTexFormatDXT5, 6, 10, true},
        {kTexFormatPVRTC_RGB4, 8, 8, false},
        {kTexFormatPVRTC_RGBA4, 12, 12, false},
        {kTexFormatPVRTC_RGB2, 16, 8, false},
        {kTexFormatPVRTC_RGBA2, 8, 8, true},
    };
    std::vector<std::vector<uint8_t>> seeds;
    int variant = 0;
    for (const Shape& shape : shapes)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->SetName("Seed");
        texture->InitTexture(shape.width, shape.height, shape.format, shape.mipMap, 1);
        // Every byte different, so that what the readers swap shows.
        const SInt64 bytes = texture->GetCompleteImageSize();
        // As 7 is odd, the values repeat only after 256 bytes, so neighbouring bytes differ in
        // larger images too.
        for (SInt64 i = 0; i < bytes; ++i)
            texture->GetRawImageData()[i] = UInt8(i * 7 + 3);
        std::vector<UInt8> native = WriteObjectToBytes(*texture);
        std::vector<UInt8> swapped = native;
        SwapStreamToBigEndian(CodeTree(), swapped, 0, texture);
        // The limit and the class take the same number, so they vary together: variant 3 gives 3
        // << 3 | 3 << 5 = 120, limit 3 with a TextureRect. The stream is still one written by a
        // Texture2D.
        const int extras = (variant % 4) << kLimitShift | (variant % 4) << kKindShift | (IsCompressedPVRTCTextureFormat(shape.format) ? kPVRTCBit : 0);
        ++variant;
        for (int reader = kStreamed; reader <= kConvertingSwapped; ++reader)
        {
            // Swapped readers get the swapped stream, so each seed is well formed for its reader;
            // 16 shapes and 4 readers make 64 seeds.
            const std::vector<UInt8>& stream = reader == kStreamed || reader == kConverting ? native : swapped;
            std::vector<uint8_t> seed(1, uint8_t(reader | extras));
            seed.insert(seed.end(), stream.begin(), stream.end());
            seeds.push_back(seed);
        }
        DestroyObject(texture);
    }
    return seeds;
}
}
