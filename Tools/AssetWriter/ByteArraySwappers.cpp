#include "Tools/AssetWriter/ByteArraySwappers.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

namespace
{
// Each index turned over by the width the mesh stores them in.
void SwapMeshIndices(Object& object, UInt8* bytes, size_t count)
{
    const int width = static_cast<Mesh&>(object).GetUse16BitIndices() ? 2 : 4;
    SwapEndianArray(bytes, width, count / size_t(width));
}

// Samples of 16 bits in the 16-bit formats; 8-bit samples and Ogg Vorbis data are plain bytes.
void SwapClipSamples(Object& object, UInt8* bytes, size_t count)
{
    const int format = static_cast<AudioClip&>(object).GetFormat();
    if (format == AudioClip::kFormatMono16 || format == AudioClip::kFormatStereo16)
        SwapEndianArray(bytes, 2, count / 2);
}

// Swapping is its own inverse: the reader's conversion also makes the other order.
void SwapTexturePixels(Object& object, UInt8* bytes, size_t count)
{
    ConvertTextureEndianessRead(static_cast<Texture2D&>(object).GetTextureFormat(), bytes, SInt64(count));
}

struct ByteArraySwapper
{
    int classID;
    const char* fieldName;
    SwapByteArrayFunction* swap;
};

const ByteArraySwapper kByteArraySwappers[] = {
    {ClassID(Mesh), "m_IndexBuffer", &SwapMeshIndices},
    {ClassID(AudioClip), "audio data", &SwapClipSamples},
    {ClassID(Texture2D), "image data", &SwapTexturePixels},
};
}

namespace
{
SwapByteArrayFunction* FindEngineByteArraySwapper(const Object& object, const std::string& fieldName)
{
    for (const ByteArraySwapper& swapper : kByteArraySwappers)
    {
        if (object.IsDerivedFrom(swapper.classID) && fieldName == swapper.fieldName)
            return swapper.swap;
    }
    return nullptr;
}
}

void InstallEngineByteArraySwappers()
{
    SetByteArraySwapperLookup(&FindEngineByteArraySwapper);
}
