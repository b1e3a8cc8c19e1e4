/*
 * Checks that faces are square with power-of-two sides before the base class allocates six of
 * them, and uploads the six in one call where the device supports cube maps.
 */
#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Cubemap)

namespace
{
// 0 counts as a power of two, as the texture rule has it.
bool IsPowerOfTwoSize(int size)
{
    // The sign is tested first: cast to unsigned, the lowest int would become 2^31 and pass as a
    // power of two.
    return size >= 0 && IsPowerOfTwo(UInt32(size));
}
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, bool mipMap, int)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", this);
        return false;
    }
    SetDirty();
    return Texture2D::InitTexture(width, width, format, mipMap, 6);
}

void Cubemap::UploadTexture(int, bool)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!gGraphicsCaps.hasCubeMaps || device == nullptr || m_ImageData == nullptr)
        return;
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
        ErrorString("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
    device->UploadTextureCube(GetGLTextureName(), m_ImageData, GetGLWidth(), GetTextureFormat(), CountMipmaps());
    // Without clamping, filtering at a face's border would mix in texels from its opposite border.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
}
