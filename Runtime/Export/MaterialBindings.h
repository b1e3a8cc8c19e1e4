#pragma once
// The native side of the scripts' Renderer, Material, Shader and MaterialPropertyBlock classes:
// a renderer's material slots and the per-renderer copies scripts change, material properties by
// name, the shaders' static and global properties and keywords, and the property blocks scripts
// fill. Property names cross as script strings and become property identifiers.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"

class Renderer;
class Shader;
class Texture;

// The record a script's property block holds in its native-pointer slot: the block, then the
// count of its holders, changed under the block's own lock. The script object is the only holder
// today; the last release frees it.
struct MonoMaterialPropertyBlock
{
    MaterialPropertyBlock block;
    Mutex mutex;
    int referenceCount = 0;
    // A full block says so once: scripts that overfill it usually do so every frame.
    bool reportedFull = false;

    void Retain();
    void Release();
};

// The property identifier of a script's property name: names of fewer than 256 ASCII characters
// are converted on the stack without allocating, others through UTF-8; both give the same
// identifier. A null name is the empty one.
int MonoStringToPropertyID(MonoString* name);

bool Renderer_Get_Custom_PropEnabled(Reference<Renderer> self);
void Renderer_Set_Custom_PropEnabled(Reference<Renderer> self, ScriptingBool value);
bool Renderer_Get_Custom_PropCastShadows(Reference<Renderer> self);
void Renderer_Set_Custom_PropCastShadows(Reference<Renderer> self, ScriptingBool value);
bool Renderer_Get_Custom_PropReceiveShadows(Reference<Renderer> self);
void Renderer_Set_Custom_PropReceiveShadows(Reference<Renderer> self, ScriptingBool value);
int Renderer_Get_Custom_PropLightmapIndex(Reference<Renderer> self);
void Renderer_Set_Custom_PropLightmapIndex(Reference<Renderer> self, int value);
Vector4f Renderer_Get_Custom_PropLightmapTilingOffset(Reference<Renderer> self);
void Renderer_Set_Custom_PropLightmapTilingOffset(Reference<Renderer> self, Vector4f value);
bool Renderer_Get_Custom_PropIsVisible(Reference<Renderer> self);
AABB Renderer_Get_Custom_PropBounds(Reference<Renderer> self);
MonoObject* Renderer_Get_Custom_PropSharedMaterial(Reference<Renderer> self);
MonoArray* Renderer_Get_Custom_PropSharedMaterials(Reference<Renderer> self);
MonoObject* Renderer_Get_Custom_PropMaterial(Reference<Renderer> self);
MonoArray* Renderer_Get_Custom_PropMaterials(Reference<Renderer> self);
void Renderer_Set_Custom_PropMaterial(Reference<Renderer> self, Reference<Halvo::Material> value);
void Renderer_Set_Custom_PropSharedMaterial(Reference<Renderer> self, Reference<Halvo::Material> value);
void Renderer_Set_Custom_PropMaterials(Reference<Renderer> self, MonoArray* value);
void Renderer_Set_Custom_PropSharedMaterials(Reference<Renderer> self, MonoArray* value);
void Renderer_CUSTOM_Render(Reference<Renderer> renderer, int materialIndex);

void Material_CUSTOM_Internal_CreateWithString(MonoObject* mono, MonoString* contents);
void Material_CUSTOM_Internal_CreateWithShader(MonoObject* self, Reference<Shader> shader);
void Material_CUSTOM_Internal_CreateWithMaterial(MonoObject* self, Reference<Halvo::Material> source);
MonoObject* Material_Get_Custom_PropShader(Reference<Halvo::Material> self);
void Material_Set_Custom_PropShader(Reference<Halvo::Material> self, Reference<Shader> value);
int Material_Get_Custom_PropPassCount(Reference<Halvo::Material> self);
int Material_Get_Custom_PropRenderQueue(Reference<Halvo::Material> self);
void Material_Set_Custom_PropRenderQueue(Reference<Halvo::Material> self, int value);
bool Material_CUSTOM_SetPass(Reference<Halvo::Material> material, int pass);
bool Material_CUSTOM_HasProperty(Reference<Halvo::Material> self, MonoString* propertyName);
float Material_CUSTOM_GetFloat(Reference<Halvo::Material> self, MonoString* propertyName);
void Material_CUSTOM_SetFloat(Reference<Halvo::Material> self, MonoString* propertyName, float value);
ColorRGBAf Material_CUSTOM_GetColor(Reference<Halvo::Material> self, MonoString* propertyName);
void Material_CUSTOM_SetColor(Reference<Halvo::Material> self, MonoString* propertyName, const ColorRGBAf* color);
Matrix4x4f Material_CUSTOM_GetMatrix(Reference<Halvo::Material> self, MonoString* propertyName);
void Material_CUSTOM_SetMatrix(Reference<Halvo::Material> self, MonoString* propertyName, const Matrix4x4f* matrix);
MonoObject* Material_CUSTOM_GetTexture(Reference<Halvo::Material> self, MonoString* propertyName);
void Material_CUSTOM_SetTexture(Reference<Halvo::Material> self, MonoString* propertyName, Reference<Texture> texture);
void Material_CUSTOM_SetTextureScale(Reference<Halvo::Material> self, MonoString* propertyName, const Vector2f* scale);
void Material_CUSTOM_SetTextureOffset(Reference<Halvo::Material> self, MonoString* propertyName, const Vector2f* offset);
void Material_CUSTOM_Internal_GetTextureScale(Reference<Halvo::Material> self, MonoString* propertyName, Vector2f* result);
void Material_CUSTOM_Internal_GetTextureOffset(Reference<Halvo::Material> self, MonoString* propertyName, Vector2f* result);
MonoString* Material_CUSTOM_GetTag(Reference<Halvo::Material> material, MonoString* tag, ScriptingBool searchFallbacks, MonoString* defaultValue);
void Material_CUSTOM_CopyPropertiesFromMaterial(Reference<Halvo::Material> self, Reference<Halvo::Material> other);
void Material_CUSTOM_Lerp(Reference<Halvo::Material> self, Reference<Halvo::Material> start, Reference<Halvo::Material> end, float t);

MonoObject* Shader_CUSTOM_Find(MonoString* name);
void Shader_CUSTOM_ClearAll();
int Shader_Get_Custom_PropGlobalMaximumLOD();
void Shader_Set_Custom_PropGlobalMaximumLOD(int value);
bool Shader_Get_Custom_PropIsSupported(Reference<Shader> self);
int Shader_Get_Custom_PropMaximumLOD(Reference<Shader> self);
void Shader_Set_Custom_PropMaximumLOD(Reference<Shader> self, int value);
int Shader_Get_Custom_PropRenderQueue(Reference<Shader> self);
int Shader_CUSTOM_PropertyToID(MonoString* name);
void Shader_CUSTOM_EnableKeyword(MonoString* keyword);
void Shader_CUSTOM_DisableKeyword(MonoString* keyword);
float Shader_CUSTOM_GetStaticFloat(Reference<Shader> self, MonoString* propertyName);
void Shader_CUSTOM_SetStaticFloat(Reference<Shader> self, MonoString* propertyName, float value);
ColorRGBAf Shader_CUSTOM_GetStaticColor(Reference<Shader> self, MonoString* propertyName);
void Shader_CUSTOM_SetStaticColor(Reference<Shader> self, MonoString* propertyName, const ColorRGBAf* color);
MonoObject* Shader_CUSTOM_GetStaticTexture(Reference<Shader> self, MonoString* propertyName);
void Shader_CUSTOM_SetStaticTexture(Reference<Shader> self, MonoString* propertyName, Reference<Texture> texture);
void Shader_CUSTOM_SetGlobalFloat(MonoString* propertyName, float value);
void Shader_CUSTOM_SetGlobalColor(MonoString* propertyName, const ColorRGBAf* color);
void Shader_CUSTOM_SetGlobalMatrix(MonoString* propertyName, const Matrix4x4f* matrix);
void Shader_CUSTOM_SetGlobalTexture(MonoString* propertyName, Reference<Texture> texture);
void Shader_CUSTOM_SetGlobalTexGenMode(MonoString* propertyName, int mode);
void Shader_CUSTOM_SetGlobalTextureMatrixName(MonoString* propertyName, MonoString* matrixName);

void MaterialPropertyBlock_CUSTOM_InitBlock(MonoObject* self);
void MaterialPropertyBlock_CUSTOM_DestroyBlock(MonoObject* self);
void MaterialPropertyBlock_CUSTOM_Clear(MonoObject* self);
void MaterialPropertyBlock_CUSTOM_AddFloat(MonoObject* self, int nameID, float value);
void MaterialPropertyBlock_CUSTOM_AddVector(MonoObject* self, int nameID, const Vector4f* vector);
void MaterialPropertyBlock_CUSTOM_AddColor(MonoObject* self, int nameID, const ColorRGBAf* color);
void MaterialPropertyBlock_CUSTOM_AddMatrix(MonoObject* self, int nameID, const Matrix4x4f* matrix);

// The record of a script's property block; null after raising the null-reference exception for a
// null block or one that holds none.
MonoMaterialPropertyBlock* GetScriptPropertyBlock(MonoObject* block);
