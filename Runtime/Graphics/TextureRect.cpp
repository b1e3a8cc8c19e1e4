/*
 * Guards the size of a rectangle texture before the base class sets it up, then sends its pixels
 * through the device's separate rectangle upload.
 */
#include "Runtime/Graphics/TextureRect.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(TextureRect)

bool TextureRect::InitTexture(int width, int height, TextureFormat format, bool mipMap, int imageCount)
{
    // The sign is tested before the casts because UInt32 turns -2147483648 into 2147483648, which
    // is a power of two.
    if (width < 0 || height < 0 || !IsPowerOfTwo(UInt32(width)) || !IsPowerOfTwo(UInt32(height)))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    return Texture2D::InitTexture(width, height, format, mipMap, imageCount);
}

void TextureRect::UploadTexture(int, bool reload)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || m_ImageData == nullptr)
        return;
    device->UploadTextureRect(GetGLTextureName(), m_ImageData, GetGLWidth(), GetGLHeight(), GetTextureFormat(), reload);
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
}
