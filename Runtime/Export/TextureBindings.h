#pragma once
// The native side of the scripts' texture classes: Texture's settings, Texture2D's creation,
// pixels, upload, PNG bytes, loading and atlases, Cubemap's faces, RenderTexture's settings and
// temporary pool, and MovieTexture, which has no movies to play here. The textures check sizes,
// formats and rectangles themselves and log what they refuse; the bindings decide what crosses.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

class AudioClip;
class Cubemap;
class RenderTexture;
class Texture;
class Texture2D;
typedef struct _MonoArray MonoArray;
typedef struct _MonoString MonoString;

// Texture.
int Texture_Get_Custom_PropMasterTextureLimit();
void Texture_Set_Custom_PropMasterTextureLimit(int value);
int Texture_Get_Custom_PropAnisotropicFiltering();
void Texture_Set_Custom_PropAnisotropicFiltering(int value);
int Texture_CUSTOM_Internal_GetWidth(Reference<Texture> mono);
int Texture_CUSTOM_Internal_GetHeight(Reference<Texture> mono);
int Texture_Get_Custom_PropFilterMode(Reference<Texture> self);
void Texture_Set_Custom_PropFilterMode(Reference<Texture> self, int value);
int Texture_Get_Custom_PropAnisoLevel(Reference<Texture> self);
void Texture_Set_Custom_PropAnisoLevel(Reference<Texture> self, int value);
int Texture_Get_Custom_PropWrapMode(Reference<Texture> self);
void Texture_Set_Custom_PropWrapMode(Reference<Texture> self, int value);
float Texture_Get_Custom_PropMipMapBias(Reference<Texture> self);
void Texture_Set_Custom_PropMipMapBias(Reference<Texture> self, float value);

// Texture2D. Compressed formats (10 to 12, 30 to 33) raise before anything is made; sizes the
// texture refuses raise after the new texture is deleted again.
void Texture2D_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int format, ScriptingBool mipmap);
int Texture2D_Get_Custom_PropMipmapCount(Reference<Texture2D> self);
int Texture2D_Get_Custom_PropFormat(Reference<Texture2D> self);
void Texture2D_CUSTOM_SetPixel(Reference<Texture2D> self, int x, int y, const ColorRGBAf& color);
void Texture2D_CUSTOM_GetPixel(Reference<Texture2D> self, int x, int y, ColorRGBAf* value);
void Texture2D_CUSTOM_GetPixelBilinear(Reference<Texture2D> self, float u, float v, ColorRGBAf* value);
void Texture2D_CUSTOM_SetPixels(Reference<Texture2D> self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors, int miplevel);
MonoArray* Texture2D_CUSTOM_GetPixels(Reference<Texture2D> self, int x, int y, int blockWidth, int blockHeight, int miplevel);
// Compressed textures keep their stored mip levels whatever is asked.
void Texture2D_CUSTOM_Apply(Reference<Texture2D> self, ScriptingBool updateMipmaps);
bool Texture2D_CUSTOM_Resize(Reference<Texture2D> self, int width, int height, int format, ScriptingBool hasMipMap);
bool Texture2D_CUSTOM_Internal_ResizeWH(Reference<Texture2D> self, int width, int height);
// The rectangle's values are truncated toward zero.
void Texture2D_CUSTOM_ReadPixels(Reference<Texture2D> self, const Rectf& source, int destX, int destY, ScriptingBool recalculateMipMaps);
bool Texture2D_CUSTOM_LoadImage(Reference<Texture2D> self, MonoArray* data);
// Null, with an error and without raising, for a null or destroyed texture.
MonoArray* Texture2D_CUSTOM_EncodeToPNG(Reference<Texture2D> self);
MonoArray* Texture2D_CUSTOM_PackTextures(Reference<Texture2D> self, MonoArray* textures, int padding, int maximumAtlasSize);

// Cubemap: the face is the image.
void Cubemap_CUSTOM_Internal_Create(MonoObject* self, int size, int format, ScriptingBool mipmap);
int Cubemap_Get_Custom_PropFormat(Reference<Cubemap> self);
void Cubemap_CUSTOM_SetPixel(Reference<Cubemap> self, int face, int x, int y, const ColorRGBAf& color);
void Cubemap_CUSTOM_GetPixel(Reference<Cubemap> self, int face, int x, int y, ColorRGBAf* value);
void Cubemap_CUSTOM_Apply(Reference<Cubemap> self, ScriptingBool updateMipmaps);

// RenderTexture. Depth buffers cross as bit counts: 0, 16 or 24.
void RenderTexture_CUSTOM_Internal_CreateRenderTexture(MonoObject* self);
MonoObject* RenderTexture_CUSTOM_GetTemporary(int width, int height, int depthBuffer, int format);
void RenderTexture_CUSTOM_ReleaseTemporary(Reference<RenderTexture> texture);
MonoObject* RenderTexture_Get_Custom_PropActive();
void RenderTexture_Set_Custom_PropActive(Reference<RenderTexture> value);
bool RenderTexture_Get_Custom_PropEnabled();
void RenderTexture_Set_Custom_PropEnabled(ScriptingBool value);
int RenderTexture_CUSTOM_Internal_GetWidth(Reference<RenderTexture> mono);
void RenderTexture_CUSTOM_Internal_SetWidth(Reference<RenderTexture> mono, int width);
int RenderTexture_CUSTOM_Internal_GetHeight(Reference<RenderTexture> mono);
void RenderTexture_CUSTOM_Internal_SetHeight(Reference<RenderTexture> mono, int height);
int RenderTexture_Get_Custom_PropDepth(Reference<RenderTexture> self);
void RenderTexture_Set_Custom_PropDepth(Reference<RenderTexture> self, int value);
int RenderTexture_Get_Custom_PropFormat(Reference<RenderTexture> self);
void RenderTexture_Set_Custom_PropFormat(Reference<RenderTexture> self, int value);
bool RenderTexture_Get_Custom_PropIsPowerOfTwo(Reference<RenderTexture> self);
void RenderTexture_Set_Custom_PropIsPowerOfTwo(Reference<RenderTexture> self, ScriptingBool value);
bool RenderTexture_Get_Custom_PropUseMipMap(Reference<RenderTexture> self);
void RenderTexture_Set_Custom_PropUseMipMap(Reference<RenderTexture> self, ScriptingBool value);
bool RenderTexture_Get_Custom_PropIsCubemap(Reference<RenderTexture> self);
void RenderTexture_Set_Custom_PropIsCubemap(Reference<RenderTexture> self, ScriptingBool value);
bool RenderTexture_CUSTOM_Create(Reference<RenderTexture> self);
void RenderTexture_CUSTOM_Release(Reference<RenderTexture> self);
bool RenderTexture_CUSTOM_IsCreated(Reference<RenderTexture> self);
void RenderTexture_CUSTOM_SetGlobalShaderProperty(Reference<RenderTexture> self, MonoString* propertyName);
void RenderTexture_CUSTOM_SetBorderColor(Reference<RenderTexture> self, const ColorRGBAf& color);
// Half a texel where the device offsets by half a texel, else (0, 0) without looking at the texture.
void RenderTexture_CUSTOM_Internal_GetTexelOffset(Reference<RenderTexture> texture, Vector2f* offset);
// The depth format code of a bit count, and back.
int DepthFormatFromBits(int bits);
int BitsFromDepthFormat(int format);

// MovieTexture: nothing plays; every call still needs a live texture (the engine makes no movie
// textures, so any texture stands for one).
void MovieTexture_CUSTOM_Play(Reference<Texture> self);
void MovieTexture_CUSTOM_Stop(Reference<Texture> self);
void MovieTexture_CUSTOM_Pause(Reference<Texture> self);
void MovieTexture_Set_Custom_PropLoop(Reference<Texture> self, ScriptingBool value);
bool MovieTexture_Get_Custom_PropIsPlaying(Reference<Texture> self);
bool MovieTexture_Get_Custom_PropLoop(Reference<Texture> self);
bool MovieTexture_Get_Custom_PropIsReadyToPlay(Reference<Texture> self);
MonoObject* MovieTexture_Get_Custom_PropAudioClip(Reference<Texture> self);
