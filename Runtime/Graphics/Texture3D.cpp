/*
 * Holds a volume as one base-class image a slice, after checking that all three sizes are powers
 * of two, and hands the whole stack to the device in a single call.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Texture3D)

bool Texture3D::InitTexture(int width, int height, TextureFormat format, bool mipMap, int depth)
{
    if (width < 0 || height < 0 || depth < 0 || !IsPowerOfTwo(UInt32(width)) || !IsPowerOfTwo(UInt32(height)) || !IsPowerOfTwo(UInt32(depth)))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    return Texture2D::InitTexture(width, height, format, mipMap, depth);
}

void Texture3D::UploadTexture(int, bool)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || m_ImageData == nullptr)
        return;
    // The depth takes part in the level count, as a volume's mip levels halve it along with the
    // width and height.
    const int mipCount = m_MipMap ? CalculateMipMapCount3D(GetGLWidth(), GetGLHeight(), m_ImageCount) : 1;
    device->UploadTexture3D(GetGLTextureName(), m_ImageData, GetGLWidth(), GetGLHeight(), m_ImageCount, GetTextureFormat(), mipCount);
    ApplySettings();
}
