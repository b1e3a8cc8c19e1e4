#pragma once
// Uploads 2D textures with their mip chains to OpenGL ES 1.1. What the device cannot take is
// converted on the way through one scratch buffer per upload: DXT is decoded, ARGB32 and
// ARGB4444 are brought to a byte order the device reads, PVRTC is decoded where the device lacks
// its extension. Formats the device takes as they are reach GL without a copy.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"

class GfxDevice;

// Uploads mipCount levels of a width x height texture, binding it as `name` on unit 0. The
// largest masterTextureLimit levels are skipped (never all of them; a negative limit counts as
// 0) and the rest become device levels 0 and up. Refuses, with an error, a dimension other than
// 2D, a size above the device's maximum and formats the device has no upload for.
void UploadTexture2DGLES(GfxDevice& device, unsigned name, TextureDimension dimension, const UInt8* data, int width, int height,
    TextureFormat format, int mipCount, bool reload, int masterTextureLimit);
// Rectangle textures do not exist on this device: nothing happens.
void UploadTextureRectGLES(unsigned name, const UInt8* data, int width, int height, TextureFormat format, bool reload);

// For a PVRTC format, the device's compressed internal format and the bytes of a width x height
// level; false for any other format.
bool GetCompressedTextureFormat(TextureFormat format, int width, int height, int* internalFormat, int* byteSize);
