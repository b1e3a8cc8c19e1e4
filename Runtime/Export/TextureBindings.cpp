/*
 * Carries script calls on textures over to the engine's texture objects, and carries the answers
 * back as plain values, script arrays or wrapped objects. A call on an existing texture resolves
 * the script reference to an engine pointer first; with no pointer it ends in zero, false, null or
 * no action, otherwise a texture method does the work. Creation runs the other way: an engine
 * object is produced, reset and set up, and only then tied to the script object. Nothing is stored
 * here between calls; state lives in the textures, the texture classes' statics, the temporary
 * buffer pool and the global shader properties.
 */
#include "Runtime/Export/TextureBindings.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Export/MaterialBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <vector>

#include <mono/metadata/object.h>

namespace
{
// Supplies the element classes (color, byteClass, rect) for the script arrays made below. They are
// fetched again on each call, so no class pointer is held here.
const CommonMonoClasses& Classes()
{
    return GetMonoManager()->GetCommonClasses();
}

// Scripts can neither make textures in these nor have their mip maps rebuilt.
bool IsScriptCompressedFormat(int format)
{
    // Both ranges include their ends: 10, 12, 30 and 33 match, while 13 and 29 do not. Creation
    // and Apply share this test, so a format added here changes both.
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 33);
}

// Gives the address of the first element inside the script array itself, not a copy, so it is good
// only while that array lives. T must have the size and layout of the array's elements. A null or
// empty array gives nullptr, so callers pass the length beside it.
template <class T>
T* Elements(MonoArray* array)
{
    return MonoArrayLengthOrZero(array) > 0 ? reinterpret_cast<T*>(mono_array_addr_with_size(array, int(sizeof(T)), 0)) : nullptr;
}

// Values past what an int holds are no rectangle anyone drew: they become 0, which refuses nothing
// but reads nothing either.
int TruncateToInt(float value)
{
    // The test comes before the cast because converting a float that an int cannot hold is
    // undefined in C++. So 3.9 gives 3 and -3.9 gives -3, while 2147483648.0 gives 0. NaN fails
    // both comparisons and also gives 0.
    return value > -2147483648.0f && value < 2147483648.0f ? int(value) : 0;
}
}

// ---- Texture ----

int Texture_Get_Custom_PropMasterTextureLimit()
{
    // The limit is a static of the texture class, so reading or setting it needs no texture and
    // concerns no single one.
    return Texture::GetMasterTextureLimit();
}

void Texture_Set_Custom_PropMasterTextureLimit(int value)
{
    Texture::SetMasterTextureLimit(value);
}

// The script's anisotropic filtering value is the texture class's aniso limit, passed in both
// directions without conversion.
int Texture_Get_Custom_PropAnisotropicFiltering()
{
    return Texture::GetAnisoLimit();
}

void Texture_Set_Custom_PropAnisotropicFiltering(int value)
{
    Texture::SetAnisoLimit(value);
}

// A missing texture reads as 0 here and in the other numeric getters. 0 can also be a real
// setting, so the number alone does not tell the two cases apart.
int Texture_CUSTOM_Internal_GetWidth(Reference<Texture> mono)
{
    Texture* texture = GetReference(mono);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

int Texture_CUSTOM_Internal_GetHeight(Reference<Texture> mono)
{
    Texture* texture = GetReference(mono);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}

int Texture_Get_Custom_PropFilterMode(Reference<Texture> self)
{
    Texture* texture = GetReference(self);
    return texture != nullptr ? texture->GetSettings().m_FilterMode : 0;
}

void Texture_Set_Custom_PropFilterMode(Reference<Texture> self, int value)
{
    // The setters hand the value on as it came; no range is checked on this side.
    if (Texture* texture = GetReference(self))
        texture->SetFilterMode(value);
}

int Texture_Get_Custom_PropAnisoLevel(Reference<Texture> self)
{
    Texture* texture = GetReference(self);
    return texture != nullptr ? texture->GetSettings().m_Aniso : 0;
}

void Texture_Set_Custom_PropAnisoLevel(Reference<Texture> self, int value)
{
    if (Texture* texture = GetReference(self))
        texture->SetAnisoLevel(value);
}

int Texture_Get_Custom_PropWrapMode(Reference<Texture> self)
{
    Texture* texture = GetReference(self);
    return texture != nullptr ? texture->GetSettings().m_WrapMode : 0;
}

void Texture_Set_Custom_PropWrapMode(Reference<Texture> self, int value)
{
    if (Texture* texture = GetReference(self))
        texture->SetWrapMode(value);
}

float Texture_Get_Custom_PropMipMapBias(Reference<Texture> self)
{
    Texture* texture = GetReference(self);
    return texture != nullptr ? texture->GetSettings().m_MipBias : 0.0f;
}

void Texture_Set_Custom_PropMipMapBias(Reference<Texture> self, float value)
{
    if (Texture* texture = GetReference(self))
        texture->SetMipMapBias(value);
}

// ---- Texture2D ----

void Texture2D_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int format, ScriptingBool mipmap)
{
    // Checked before anything is produced, so a refused format leaves no engine object to clean
    // up. Format 12 stops here, format 13 goes on to InitTexture.
    if (IsScriptCompressedFormat(format))
    {
        RaiseMonoException("Failed to create texture (can't create with compressed format).");
        return;
    }
    // Without a script object there would be nothing to tie the new texture to, so this is settled
    // before one is produced.
    if (self == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    // The last argument is the image count: one for a flat texture, where a cubemap passes six.
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap != 0, 1))
    {
        // The script object does not hold the texture yet, so it has to be destroyed here or
        // nothing would own it. This comes before the raise, and the return keeps the failed
        // texture from being wrapped.
        DestroyObject(texture);
        RaiseMonoException("Failed to create texture because of invalid parameters.");
        return;
    }
    // Tied last, so a script object only ever receives a texture whose setup succeeded.
    SetWrappedPtr(self, texture);
}

int Texture2D_Get_Custom_PropMipmapCount(Reference<Texture2D> self)
{
    Texture2D* texture = GetReference(self);
    return texture != nullptr ? texture->CountDataMipmaps() : 0;
}

int Texture2D_Get_Custom_PropFormat(Reference<Texture2D> self)
{
    Texture2D* texture = GetReference(self);
    return texture != nullptr ? int(texture->GetTextureFormat()) : 0;
}

// Pixel calls on a Texture2D use image 0, the only image it is created with.
void Texture2D_CUSTOM_SetPixel(Reference<Texture2D> self, int x, int y, const ColorRGBAf& color)
{
    if (Texture2D* texture = GetReference(self))
        texture->SetPixel(0, x, y, color);
}

// The color comes back through the pointer. With no texture nothing is written, and the caller's
// value stays as it was.
void Texture2D_CUSTOM_GetPixel(Reference<Texture2D> self, int x, int y, ColorRGBAf* value)
{
    if (Texture2D* texture = GetReference(self))
        *value = texture->GetPixel(0, x, y);
}

void Texture2D_CUSTOM_GetPixelBilinear(Reference<Texture2D> self, float u, float v, ColorRGBAf* value)
{
    if (Texture2D* texture = GetReference(self))
        *value = texture->GetPixelBilinear(0, u, v);
}

// The array's length travels with its data pointer, so the texture can compare it with the block
// size. A null array arrives as length 0 with a null pointer.
void Texture2D_CUSTOM_SetPixels(Reference<Texture2D> self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors, int miplevel)
{
    if (Texture2D* texture = GetReference(self))
        texture->SetPixels(x, y, blockWidth, blockHeight, MonoArrayLengthOrZero(colors), Elements<ColorRGBAf>(colors), miplevel);
}

MonoArray* Texture2D_CUSTOM_GetPixels(Reference<Texture2D> self, int x, int y, int blockWidth, int blockHeight, int miplevel)
{
    Texture2D* texture = GetReference(self);
    if (texture == nullptr)
        return nullptr;
    // A negative size makes no array; the texture reports it. Nor does a block larger than the
    // texture, which the texture refuses before it writes anything.
    const SInt64 count = blockWidth > 0 && blockHeight > 0 ? SInt64(blockWidth) * blockHeight : 0;
    // Tested before the allocation, so a huge request cannot ask for huge memory; the 64-bit
    // product above keeps 70000 by 70000 from overflowing an int. The bounds are those of the
    // full-size level, whatever miplevel is asked for.
    if (blockWidth > texture->GetDataWidth() || blockHeight > texture->GetDataHeight())
    {
        // One color is enough as a target because the texture refuses the block before writing.
        // The call is made only so that the texture reports the refusal. For a texture 64 wide, a
        // block 65 wide ends here with an empty array.
        ColorRGBAf unused;
        texture->GetPixels(x, y, blockWidth, blockHeight, miplevel, &unused);
        return CreateStructArray(nullptr, 0, Classes().color);
    }
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(count));
    texture->GetPixels(x, y, blockWidth, blockHeight, miplevel, pixels.data());
    // A block with no pixels still returns an array, of length 0. Null is kept for a missing
    // texture.
    return CreateStructArray(pixels.empty() ? nullptr : pixels.data(), int(count), Classes().color);
}

void Texture2D_CUSTOM_Apply(Reference<Texture2D> self, ScriptingBool updateMipmaps)
{
    Texture2D* texture = GetReference(self);
    if (texture == nullptr)
        return;
    // Both conditions must hold for a rebuild: format 12 with updateMipmaps set still takes the
    // second branch.
    if (updateMipmaps != 0 && !IsScriptCompressedFormat(int(texture->GetTextureFormat())))
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
}

bool Texture2D_CUSTOM_Resize(Reference<Texture2D> self, int width, int height, int format, ScriptingBool hasMipMap)
{
    Texture2D* texture = GetReference(self);
    return texture != nullptr && texture->Resize(width, height, TextureFormat(format), hasMipMap != 0);
}

// Passes only the new size, leaving the format and mip map choice to the texture's shorter Resize.
bool Texture2D_CUSTOM_Internal_ResizeWH(Reference<Texture2D> self, int width, int height)
{
    Texture2D* texture = GetReference(self);
    return texture != nullptr && texture->Resize(width, height);
}

void Texture2D_CUSTOM_ReadPixels(Reference<Texture2D> self, const Rectf& source, int destX, int destY, ScriptingBool recalculateMipMaps)
{
    // Each of the four values is truncated on its own, not the far edges: x 1.9 with width 2.9
    // reads from 1 for 2 pixels, although 1.9 + 2.9 is 4.8.
    if (Texture2D* texture = GetReference(self))
        texture->ReadPixels(0, TruncateToInt(source.x), TruncateToInt(source.y), TruncateToInt(source.width), TruncateToInt(source.height),
            destX, destY, false, recalculateMipMaps != 0);
}

bool Texture2D_CUSTOM_LoadImage(Reference<Texture2D> self, MonoArray* data)
{
    Texture2D* texture = GetReference(self);
    if (texture == nullptr)
        return false;
    // Null or empty data is not stopped here. It reaches the loader as a null pointer with size 0,
    // and the loader's answer is what the script gets.
    return LoadMemoryBufferIntoTexture(*texture, Elements<UInt8>(data), size_t(MonoArrayLengthOrZero(data)));
}

MonoArray* Texture2D_CUSTOM_EncodeToPNG(Reference<Texture2D> self)
{
    // Resolved with the optional form because a missing texture is answered by the log line below,
    // not by an exception.
    Texture2D* texture = GetReferenceOptional(self);
    if (texture == nullptr)
    {
        ErrorString("EncodeToPNG failed: texture is null");
        return nullptr;
    }
    std::vector<UInt8> bytes;
    // A failed encode gives the script null, not an empty array. Nothing is logged on this side
    // for it.
    if (!texture->EncodeToPNG(bytes))
        return nullptr;
    return CreateStructArray(bytes.data(), int(bytes.size()), Classes().byteClass);
}

MonoArray* Texture2D_CUSTOM_PackTextures(Reference<Texture2D> self, MonoArray* textures, int padding, int maximumAtlasSize)
{
    Texture2D* atlas = GetReference(self);
    if (atlas == nullptr)
        return nullptr;
    const int count = MonoArrayLengthOrZero(textures);
    // One slot per script element, filled with null, so positions match the script's array even
    // where an element has no texture.
    std::vector<Texture2D*> list(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        Reference<Texture2D> element = {mono_array_get(textures, MonoObject*, i)};
        // The optional form lets a null element through as a null entry, so one gap in the list
        // does not end the call; the packer receives the gaps.
        list[size_t(i)] = GetReferenceOptional(element);
    }
    std::vector<Rectf> rectangles(static_cast<size_t>(count));
    // The packer fills one rectangle per slot, and they are copied out only on success. On failure
    // the script gets null, not a partly filled array.
    if (!PackTextureAtlasSimple(atlas, maximumAtlasSize, count, list.data(), rectangles.data(), padding))
        return nullptr;
    return CreateStructArray(rectangles.empty() ? nullptr : rectangles.data(), count, Classes().rect);
}

// ---- Cubemap ----

void Cubemap_CUSTOM_Internal_Create(MonoObject* self, int size, int format, ScriptingBool mipmap)
{
    if (self == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // Follows the same order as Texture2D's creation: produce, reset, set up, then wrap, with the
    // object destroyed if setup fails.
    Cubemap* cubemap = static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap)));
    cubemap->Reset();
    // The single size serves as width and height, since cube faces are square, and 6 makes one
    // image per face.
    if (!cubemap->InitTexture(size, size, TextureFormat(format), mipmap != 0, 6))
    {
        DestroyObject(cubemap);
        RaiseMonoException("Failed to create texture because of invalid parameters.");
        return;
    }
    SetWrappedPtr(self, cubemap);
}

int Cubemap_Get_Custom_PropFormat(Reference<Cubemap> self)
{
    Cubemap* cubemap = GetReference(self);
    return cubemap != nullptr ? int(cubemap->GetTextureFormat()) : 0;
}

// The face takes the place of the image index that Texture2D fixes at 0, and is passed on
// unchecked.
void Cubemap_CUSTOM_SetPixel(Reference<Cubemap> self, int face, int x, int y, const ColorRGBAf& color)
{
    if (Cubemap* cubemap = GetReference(self))
        cubemap->SetPixel(face, x, y, color);
}

void Cubemap_CUSTOM_GetPixel(Reference<Cubemap> self, int face, int x, int y, ColorRGBAf* value)
{
    if (Cubemap* cubemap = GetReference(self))
        *value = cubemap->GetPixel(face, x, y);
}

void Cubemap_CUSTOM_Apply(Reference<Cubemap> self, ScriptingBool updateMipmaps)
{
    Cubemap* cubemap = GetReference(self);
    if (cubemap == nullptr)
        return;
    if (updateMipmaps != 0)
        cubemap->UpdateImageData();
    else
        cubemap->UpdateImageDataDontTouchMipmap();
}

// ---- RenderTexture ----

int DepthFormatFromBits(int bits)
{
    // Rounds up to the next depth the formats offer: 0 or less gives 0 (no depth), 1 to 16 gives
    // 1, and anything above gives 2. So 8 bits become format 1 and 32 bits become format 2.
    return bits <= 0 ? 0 : (bits <= 16 ? 1 : 2);
}

int BitsFromDepthFormat(int format)
{
    // Not an exact inverse: 8 bits go in as format 1 and come back as 16, and 32 go in as format 2
    // and come back as 24. Any code other than 0 or 1 reads as 24.
    return format == 0 ? 0 : (format == 1 ? 16 : 24);
}

void RenderTexture_CUSTOM_Internal_CreateRenderTexture(MonoObject* self)
{
    if (self == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    texture->Reset();
    // No size or format is passed at creation. The script sets those through the separate setters
    // below, and Create is a call of its own.
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetWrappedPtr(self, texture);
}

// The buffer comes from the shared pool, not from a fresh creation, and should go back through
// ReleaseTemporary. The depth is turned from bits into a format code on the way in.
MonoObject* RenderTexture_CUSTOM_GetTemporary(int width, int height, int depthBuffer, int format)
{
    return ObjectToMonoObjectImpl(RenderBufferManager::GetTempBuffer(width, height, DepthFormatFromBits(depthBuffer), format, false, false));
}

void RenderTexture_CUSTOM_ReleaseTemporary(Reference<RenderTexture> texture)
{
    // Null is accepted here and handed on to the pool.
    RenderBufferManager::ReleaseTempBuffer(GetReferenceOptional(texture));
}

MonoObject* RenderTexture_Get_Custom_PropActive()
{
    return ObjectToMonoObjectImpl(RenderTexture::GetActive());
}

void RenderTexture_Set_Custom_PropActive(Reference<RenderTexture> value)
{
    // Null is an ordinary value for the active texture, so the optional form passes it through to
    // SetActive.
    RenderTexture::SetActive(GetReferenceOptional(value), -1);
}

bool RenderTexture_Get_Custom_PropEnabled()
{
    return RenderTexture::IsEnabled();
}

void RenderTexture_Set_Custom_PropEnabled(ScriptingBool value)
{
    // Script booleans arrive as numbers; comparing with 0 makes any other value true.
    RenderTexture::SetEnabled(value != 0);
}

int RenderTexture_CUSTOM_Internal_GetWidth(Reference<RenderTexture> mono)
{
    RenderTexture* texture = GetReference(mono);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

void RenderTexture_CUSTOM_Internal_SetWidth(Reference<RenderTexture> mono, int width)
{
    if (RenderTexture* texture = GetReference(mono))
        texture->SetWidth(width);
}

int RenderTexture_CUSTOM_Internal_GetHeight(Reference<RenderTexture> mono)
{
    RenderTexture* texture = GetReference(mono);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}

void RenderTexture_CUSTOM_Internal_SetHeight(Reference<RenderTexture> mono, int height)
{
    if (RenderTexture* texture = GetReference(mono))
        texture->SetHeight(height);
}

int RenderTexture_Get_Custom_PropDepth(Reference<RenderTexture> self)
{
    RenderTexture* texture = GetReference(self);
    return texture != nullptr ? BitsFromDepthFormat(texture->GetDepthFormat()) : 0;
}

void RenderTexture_Set_Custom_PropDepth(Reference<RenderTexture> self, int value)
{
    // The bit count is rounded to a format code before it is stored, so reading the property back
    // may give a larger number than was set, such as 16 after 8.
    if (RenderTexture* texture = GetReference(self))
        texture->SetDepthFormat(DepthFormatFromBits(value));
}

int RenderTexture_Get_Custom_PropFormat(Reference<RenderTexture> self)
{
    RenderTexture* texture = GetReference(self);
    return texture != nullptr ? texture->GetColorFormat() : 0;
}

void RenderTexture_Set_Custom_PropFormat(Reference<RenderTexture> self, int value)
{
    if (RenderTexture* texture = GetReference(self))
        texture->SetColorFormat(value);
}

bool RenderTexture_Get_Custom_PropIsPowerOfTwo(Reference<RenderTexture> self)
{
    RenderTexture* texture = GetReference(self);
    return texture != nullptr && texture->GetIsPowerOfTwo();
}

void RenderTexture_Set_Custom_PropIsPowerOfTwo(Reference<RenderTexture> self, ScriptingBool value)
{
    if (RenderTexture* texture = GetReference(self))
        texture->SetIsPowerOfTwo(value != 0);
}

bool RenderTexture_Get_Custom_PropUseMipMap(Reference<RenderTexture> self)
{
    RenderTexture* texture = GetReference(self);
    return texture != nullptr && texture->GetMipMap();
}

void RenderTexture_Set_Custom_PropUseMipMap(Reference<RenderTexture> self, ScriptingBool value)
{
    if (RenderTexture* texture = GetReference(self))
        texture->SetMipMap(value != 0);
}

bool RenderTexture_Get_Custom_PropIsCubemap(Reference<RenderTexture> self)
{
    RenderTexture* texture = GetReference(self);
    return texture != nullptr && texture->GetIsCubemap();
}

void RenderTexture_Set_Custom_PropIsCubemap(Reference<RenderTexture> self, ScriptingBool value)
{
    if (RenderTexture* texture = GetReference(self))
        texture->SetIsCubemap(value != 0);
}

// False covers both a missing texture and a failed creation.
bool RenderTexture_CUSTOM_Create(Reference<RenderTexture> self)
{
    RenderTexture* texture = GetReference(self);
    return texture != nullptr && texture->Create();
}

void RenderTexture_CUSTOM_Release(Reference<RenderTexture> self)
{
    if (RenderTexture* texture = GetReference(self))
        texture->Release();
}

bool RenderTexture_CUSTOM_IsCreated(Reference<RenderTexture> self)
{
    RenderTexture* texture = GetReference(self);
    return texture != nullptr && texture->IsCreated();
}

void RenderTexture_CUSTOM_SetGlobalShaderProperty(Reference<RenderTexture> self, MonoString* propertyName)
{
    RenderTexture* texture = GetReference(self);
    if (texture == nullptr)
        return;
    Varnix::FastPropertyName property;
    // The property is found by the numeric id of its name, and the texture is set on the global
    // shared sheet, not on one material.
    property.index = MonoStringToPropertyID(propertyName);
    Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->SetTexture(property, texture);
}

void RenderTexture_CUSTOM_SetBorderColor(Reference<RenderTexture> self, const ColorRGBAf& color)
{
    RenderTexture* texture = GetReference(self);
    if (texture == nullptr)
        return;
    // The reference is resolved before the device is asked for, so a missing texture is dealt with
    // even when there is no device. With no device the color is dropped.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetTextureBorder(texture->GetGLTextureName(), texture->GetDimension(), color.GetPtr());
}

void RenderTexture_CUSTOM_Internal_GetTexelOffset(Reference<RenderTexture> texture, Vector2f* offset)
{
    GfxDevice* device = GetGfxDevicePtr();
    // The device decides first; without one, or with one that needs no shift, the answer is zero
    // even for a null texture.
    if (device == nullptr || !device->UsesHalfTexelOffset())
    {
        *offset = Vector2f(0.0f, 0.0f);
        return;
    }
    // Only now is a live texture needed, because the shift depends on its texel size: a texel of
    // 0.01 by 0.02 gives (0.005, 0.01). With no texture the offset is left unwritten.
    RenderTexture* resolved = GetReference(texture);
    if (resolved == nullptr)
        return;
    *offset = Vector2f(resolved->GetTexelSizeX() * 0.5f, resolved->GetTexelSizeY() * 0.5f);
}

// ---- MovieTexture ----

void MovieTexture_CUSTOM_Play(Reference<Texture> self)
{
    // Called for its check of the reference alone; the result is dropped, here and in the calls
    // below.
    GetReference(self);
}

void MovieTexture_CUSTOM_Stop(Reference<Texture> self)
{
    GetReference(self);
}

void MovieTexture_CUSTOM_Pause(Reference<Texture> self)
{
    GetReference(self);
}

// The value has no name because it is not kept, so the loop getter answers false even after true
// was set.
void MovieTexture_Set_Custom_PropLoop(Reference<Texture> self, ScriptingBool)
{
    GetReference(self);
}

bool MovieTexture_Get_Custom_PropIsPlaying(Reference<Texture> self)
{
    GetReference(self);
    return false;
}

bool MovieTexture_Get_Custom_PropLoop(Reference<Texture> self)
{
    GetReference(self);
    return false;
}

// Stays false, so a script that waits for this to turn true before playing keeps waiting.
bool MovieTexture_Get_Custom_PropIsReadyToPlay(Reference<Texture> self)
{
    GetReference(self);
    return false;
}

// The answer is null for a live texture too, so scripts must expect to get no clip.
MonoObject* MovieTexture_Get_Custom_PropAudioClip(Reference<Texture> self)
{
    GetReference(self);
    return nullptr;
}
