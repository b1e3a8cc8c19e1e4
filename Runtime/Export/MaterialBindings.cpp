/*
 * Connects the scripts' Renderer, Material, Shader and MaterialPropertyBlock classes to the
 * engine. A call turns its script reference into a native object, turns a property name into an
 * integer index, and passes both on; with no native object a getter answers a default and a setter
 * does nothing. Renderer materials can be read as shared or as the renderer's own copies, and
 * reading the copies may change the slots. Global shader values go to the shared global property
 * sheet. Property blocks are native objects with a reference count, owned through a pointer in the
 * script object, and must be initialised before values are added.
 */
#include "Runtime/Export/MaterialBindings.h"

#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/keywords.h"
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <vector>

// Each holder of the block takes one reference and gives it back with Release; InitBlock takes the
// first on behalf of the script object. The lock lets holders on different threads count
// correctly.
void MonoMaterialPropertyBlock::Retain()
{
    ScopedLock lock(mutex);
    ++referenceCount;
}

// Drops one reference and deletes the block with the last one, so a caller must not touch the
// block afterwards.
void MonoMaterialPropertyBlock::Release()
{
    bool last = false;
    {
        // The inner scope ends the lock before delete this runs, because the lock still needs the
        // mutex to unlock it. The decision is kept in last, as the count may no longer be read
        // once the lock is gone.
        ScopedLock lock(mutex);
        last = --referenceCount <= 0;
    }
    if (last)
        delete this;
}

namespace
{
// Turns a script's string into the name type the shader library expects by filling in the index
// alone. The string is converted on every call, which is the cost the ID-based property block
// functions avoid.
Varnix::FastPropertyName ScriptPropertyName(MonoString* name)
{
    Varnix::FastPropertyName property;
    property.index = MonoStringToPropertyID(name);
    return property;
}

// Wraps an index without checking it, so nameID must come from MonoStringToPropertyID, which
// scripts reach through Shader_CUSTOM_PropertyToID.
Varnix::FastPropertyName PropertyOfID(int nameID)
{
    Varnix::FastPropertyName name;
    name.index = nameID;
    return name;
}

// A renderer's slot: the material it names, null when it names none or one that is gone.
Halvo::Material* SlotMaterial(Renderer& renderer, int slot)
{
    return static_cast<Halvo::Material*>(renderer.GetMaterial(slot));
}

// Slots hold instance IDs, not pointers. A null material becomes ID 0, which is an empty slot.
PPtr<Halvo::Material> MaterialSlotReference(Object* material)
{
    return PPtr<Halvo::Material>::FromInstanceID(material != nullptr ? material->GetInstanceID() : 0);
}

// The renderer's own copy of the slot's material, stored in the slot when it is new.
Halvo::Material* InstantiateSlot(Renderer& renderer, int slot)
{
    // A slot past the end is treated like an empty one and not read, so asking a renderer without
    // slots for its material is allowed.
    Halvo::Material* material = slot < renderer.GetMaterialCount() ? SlotMaterial(renderer, slot) : nullptr;
    Halvo::Material* copy = Halvo::Material::GetInstantiatedMaterial(material, renderer);
    // Getting the same pointer back means that the slot needs no update, either because it already
    // holds the renderer's own copy or because both are null. Otherwise the count must grow before
    // the slot is written: with 0 slots and slot 0 the count becomes max(0, 1) = 1, while with 3
    // slots and slot 1 it stays 3.
    if (copy != material)
    {
        renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), slot + 1));
        renderer.SetMaterial(MaterialSlotReference(copy), slot);
    }
    return copy;
}

MonoClass* ScriptMaterialClass()
{
    return GetMonoManager()->ClassIDToMonoClass(ClassID(Material));
}

// The array's length becomes the slot count; elements that are null or gone empty their slot.
void SetRendererMaterials(Reference<Renderer> self, MonoArray* value)
{
    Renderer* renderer = GetReference(self);
    if (renderer == nullptr)
        return;
    if (value == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    const int count = int(mono_array_length(value));
    // The count is set before the loop so that each index written exists. Three slots given an
    // array of one element shrink to one, and an empty array removes them all.
    renderer->SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        // The raw array element is wrapped as a Reference so that it goes through the same lookup
        // as a direct argument. The optional form is used because a null element is legal here.
        Reference<Halvo::Material> element = {mono_array_get(value, MonoObject*, i)};
        renderer->SetMaterial(MaterialSlotReference(GetReferenceOptional(element)), i);
    }
}

// Slot 0 names the material by identifier alone: null or gone empties it.
void SetRendererFirstMaterial(Reference<Renderer> self, Reference<Halvo::Material> value)
{
    Renderer* renderer = GetReference(self);
    if (renderer == nullptr)
        return;
    // Grows an empty renderer to one slot but never shrinks it: with three slots, slots 1 and 2
    // keep their materials.
    renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
    renderer->SetMaterial(PPtr<Halvo::Material>::FromInstanceID(GetInstanceIDOnly(value).GetInstanceID()), 0);
}
} // namespace

// Maps a property name to the integer index that the property sheets and blocks use as their key.
// Each binding that takes a property name as a string comes through here, so its cost counts. Null
// is dealt with first because mono_string_length needs a real string.
int MonoStringToPropertyID(MonoString* name)
{
    Varnix::FastPropertyName property;
    if (name == nullptr)
    {
        property.SetName("");
        return property.index;
    }
    // Names are converted on every property call: the common short ASCII name stays on the stack.
    const int length = mono_string_length(name);
    // Lengths up to 255 leave room for the terminator at buffer[length]; a name of 256 characters
    // takes the slower route. The conversion also reports failure for text that is not ASCII, and
    // the buffer's contents are then ignored.
    char buffer[256];
    if (length < 256 && FastTestAndConvertUtf16ToAscii(buffer, reinterpret_cast<const UTF16*>(mono_string_chars(name)), length))
    {
        buffer[length] = '\0';
        property.SetName(buffer);
    }
    else
    {
        // The temporary string lives until the end of this statement, so the pointer from c_str()
        // stays valid for the whole of SetName.
        property.SetName(MonoStringToCpp(name).c_str());
    }
    return property.index;
}

// ---- Renderer ----
bool Renderer_Get_Custom_PropEnabled(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    return renderer != nullptr && renderer->GetEnabled();
}

void Renderer_Set_Custom_PropEnabled(Reference<Renderer> self, ScriptingBool value)
{
    if (Renderer* renderer = GetReference(self))
        renderer->SetEnabled(value != 0);
}

bool Renderer_Get_Custom_PropCastShadows(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    return renderer != nullptr && renderer->GetCastShadows();
}

void Renderer_Set_Custom_PropCastShadows(Reference<Renderer> self, ScriptingBool value)
{
    if (Renderer* renderer = GetReference(self))
    {
        // Unlike the enabled and lightmap index setters, this one marks the renderer dirty itself
        // after the change; the receive-shadows and tiling setters do the same.
        renderer->SetCastShadows(value != 0);
        renderer->SetDirty();
    }
}

bool Renderer_Get_Custom_PropReceiveShadows(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    return renderer != nullptr && renderer->GetReceiveShadows();
}

void Renderer_Set_Custom_PropReceiveShadows(Reference<Renderer> self, ScriptingBool value)
{
    if (Renderer* renderer = GetReference(self))
    {
        renderer->SetReceiveShadows(value != 0);
        renderer->SetDirty();
    }
}

int Renderer_Get_Custom_PropLightmapIndex(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    return renderer != nullptr ? renderer->GetLightmapIndexInt() : 0;
}

void Renderer_Set_Custom_PropLightmapIndex(Reference<Renderer> self, int value)
{
    if (Renderer* renderer = GetReference(self))
        renderer->SetLightmapIndexInt(value);
}

Vector4f Renderer_Get_Custom_PropLightmapTilingOffset(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    return renderer != nullptr ? renderer->GetLightmapTilingOffset() : Vector4f();
}

void Renderer_Set_Custom_PropLightmapTilingOffset(Reference<Renderer> self, Vector4f value)
{
    if (Renderer* renderer = GetReference(self))
    {
        renderer->SetLightmapTilingOffset(value);
        renderer->SetDirty();
    }
}

bool Renderer_Get_Custom_PropIsVisible(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    return renderer != nullptr && renderer->IsVisibleInScene();
}

AABB Renderer_Get_Custom_PropBounds(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    // The box is computed for the whole game object rather than asked of the renderer, so a
    // renderer without a game object gives a default AABB.
    Halvo::GameObject* gameObject = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? CalculateWorldAABB(*gameObject) : AABB();
}

MonoObject* Renderer_Get_Custom_PropSharedMaterial(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    // The count is tested first because slot 0 does not exist on a renderer without materials.
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    return ObjectToMonoObjectImpl(SlotMaterial(*renderer, 0));
}

MonoArray* Renderer_Get_Custom_PropSharedMaterials(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    if (renderer == nullptr)
        return nullptr;
    std::vector<Object*> materials;
    // One entry is added per slot, empty ones included, so an index in the script's array matches
    // the slot index. Nothing is copied, and a change to one of these materials shows on every
    // renderer that shares it.
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
        materials.push_back(SlotMaterial(*renderer, i));
    return ContainerToMonoObjectArray(materials, ClassID(Material));
}

MonoObject* Renderer_Get_Custom_PropMaterial(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    // Reading this property can write to the renderer: InstantiateSlot may replace slot 0 with the
    // renderer's own copy, and creates the slot if there is none. Code that only wants to look
    // should use the shared material.
    return renderer != nullptr ? ObjectToMonoObjectImpl(InstantiateSlot(*renderer, 0)) : nullptr;
}

MonoArray* Renderer_Get_Custom_PropMaterials(Reference<Renderer> self)
{
    Renderer* renderer = GetReference(self);
    if (renderer == nullptr)
        return nullptr;
    // Reading the count once is enough: InstantiateSlot raises it only for a slot at or beyond the
    // end, and i stays below it. Each slot may be replaced by a copy during the loop.
    const int count = renderer->GetMaterialCount();
    MonoArray* array = mono_array_new(mono_domain_get(), ScriptMaterialClass(), count);
    for (int i = 0; i < count; ++i)
    {
        MonoObject* twin = ObjectToMonoObjectImpl(InstantiateSlot(*renderer, i));
        mono_array_setref(array, i, twin);
    }
    return array;
}

void Renderer_Set_Custom_PropMaterial(Reference<Renderer> self, Reference<Halvo::Material> value)
{
    // Assigning through material or sharedMaterial is the same operation. The two differ only when
    // read, since copies are made by the getters and never by the setters.
    SetRendererFirstMaterial(self, value);
}

void Renderer_Set_Custom_PropSharedMaterial(Reference<Renderer> self, Reference<Halvo::Material> value)
{
    SetRendererFirstMaterial(self, value);
}

void Renderer_Set_Custom_PropMaterials(Reference<Renderer> self, MonoArray* value)
{
    // As with the single material, the plain and shared arrays are set in the same way; no copies
    // are made here.
    SetRendererMaterials(self, value);
}

void Renderer_Set_Custom_PropSharedMaterials(Reference<Renderer> self, MonoArray* value)
{
    SetRendererMaterials(self, value);
}

void Renderer_CUSTOM_Render(Reference<Renderer> renderer, int materialIndex)
{
    Renderer* target = GetReference(renderer);
    if (target == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The push and pop must stay paired around the draw, so that the renderer's transform does not
    // leak into whatever is drawn next. The missing-renderer return comes before the push for the
    // same reason. Without a Transform the renderer is drawn with the matrix already set on the
    // device.
    device.PushMatrix();
    if (Transform* transform = target->QueryComponent<Transform>())
        GLSetupMatrix(*transform);
    target->Render(materialIndex);
    device.PopMatrix();
}

// ---- Material ----
// The new material belongs to the script object that asked for it: without one it would be made
// for nobody.
void Material_CUSTOM_Internal_CreateWithString(MonoObject* mono, MonoString* contents)
{
    if (mono == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // The text is converted into a temporary that lasts until CreateMaterial has returned.
    // SetWrappedPtr then ties the new native material to the script object that is being
    // constructed.
    SetWrappedPtr(mono, Halvo::Material::CreateMaterial(MonoStringToCpp(contents).c_str(), 0));
}

void Material_CUSTOM_Internal_CreateWithShader(MonoObject* self, Reference<Shader> shader)
{
    if (self == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // Without a shader no material is made and the script object's native pointer is left alone.
    if (Shader* source = GetReference(shader))
        SetWrappedPtr(self, Halvo::Material::CreateMaterial(*source, 0));
}

void Material_CUSTOM_Internal_CreateWithMaterial(MonoObject* self, Reference<Halvo::Material> source)
{
    if (self == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // The source is only read as a template: the script object receives a new material, not a
    // second link to the original.
    if (Halvo::Material* original = GetReference(source))
        SetWrappedPtr(self, Halvo::Material::CreateMaterial(*original, 0));
}

MonoObject* Material_Get_Custom_PropShader(Reference<Halvo::Material> self)
{
    Halvo::Material* material = GetReference(self);
    return material != nullptr ? ObjectToMonoObjectImpl(material->GetShader()) : nullptr;
}

void Material_Set_Custom_PropShader(Reference<Halvo::Material> self, Reference<Shader> value)
{
    if (Halvo::Material* material = GetReference(self))
        material->SetShader(GetReferenceOptional(value));
}

int Material_Get_Custom_PropPassCount(Reference<Halvo::Material> self)
{
    Halvo::Material* material = GetReference(self);
    return material != nullptr ? material->GetPassCount() : 0;
}

int Material_Get_Custom_PropRenderQueue(Reference<Halvo::Material> self)
{
    // The getter asks for the queue actually in use, while the setter below stores a custom one,
    // so do not assume the two read and write a single field.
    Halvo::Material* material = GetReference(self);
    return material != nullptr ? material->GetActualRenderQueue() : 0;
}

void Material_Set_Custom_PropRenderQueue(Reference<Halvo::Material> self, int value)
{
    if (Halvo::Material* material = GetReference(self))
        material->SetCustomRenderQueue(value);
}

bool Material_CUSTOM_SetPass(Reference<Halvo::Material> material, int pass)
{
    Halvo::Material* target = GetReference(material);
    if (target == nullptr)
        return false;
    // The setup step sees the same pass index and runs before the pass is applied. The result of
    // SetPass goes back to the script, and a missing material gives false without either step.
    HandlePassSetup(pass, target);
    return target->SetPass(pass);
}

bool Material_CUSTOM_HasProperty(Reference<Halvo::Material> self, MonoString* propertyName)
{
    Halvo::Material* material = GetReference(self);
    return material != nullptr && material->HasProperty(ScriptPropertyName(propertyName));
}

float Material_CUSTOM_GetFloat(Reference<Halvo::Material> self, MonoString* propertyName)
{
    Halvo::Material* material = GetReference(self);
    return material != nullptr ? material->GetFloat(ScriptPropertyName(propertyName)) : 0.0f;
}

void Material_CUSTOM_SetFloat(Reference<Halvo::Material> self, MonoString* propertyName, float value)
{
    if (Halvo::Material* material = GetReference(self))
        material->SetFloat(ScriptPropertyName(propertyName), value);
}

ColorRGBAf Material_CUSTOM_GetColor(Reference<Halvo::Material> self, MonoString* propertyName)
{
    Halvo::Material* material = GetReference(self);
    return material != nullptr ? material->GetColor(ScriptPropertyName(propertyName)) : ColorRGBAf();
}

void Material_CUSTOM_SetColor(Reference<Halvo::Material> self, MonoString* propertyName, const ColorRGBAf* color)
{
    // The colour arrives by address and is dereferenced without a test, so callers must pass a
    // valid pointer; the matrix, scale and offset setters share this precondition.
    if (Halvo::Material* material = GetReference(self))
        material->SetColor(ScriptPropertyName(propertyName), *color);
}

Matrix4x4f Material_CUSTOM_GetMatrix(Reference<Halvo::Material> self, MonoString* propertyName)
{
    Halvo::Material* material = GetReference(self);
    return material != nullptr ? material->GetMatrix(ScriptPropertyName(propertyName)) : Matrix4x4f();
}

void Material_CUSTOM_SetMatrix(Reference<Halvo::Material> self, MonoString* propertyName, const Matrix4x4f* matrix)
{
    if (Halvo::Material* material = GetReference(self))
        material->SetMatrix(ScriptPropertyName(propertyName), *matrix);
}

MonoObject* Material_CUSTOM_GetTexture(Reference<Halvo::Material> self, MonoString* propertyName)
{
    Halvo::Material* material = GetReference(self);
    return material != nullptr ? ObjectToMonoObjectImpl(material->GetTexture(ScriptPropertyName(propertyName))) : nullptr;
}

void Material_CUSTOM_SetTexture(Reference<Halvo::Material> self, MonoString* propertyName, Reference<Texture> texture)
{
    // The texture lookup is the optional one, so a null texture is passed on to the material.
    // Shader_CUSTOM_SetGlobalTexture differs: there a missing texture leaves the old value in
    // place.
    if (Halvo::Material* material = GetReference(self))
        material->SetTexture(ScriptPropertyName(propertyName), GetReferenceOptional(texture));
}

void Material_CUSTOM_SetTextureScale(Reference<Halvo::Material> self, MonoString* propertyName, const Vector2f* scale)
{
    if (Halvo::Material* material = GetReference(self))
        material->SetTextureScale(ScriptPropertyName(propertyName), *scale);
}

void Material_CUSTOM_SetTextureOffset(Reference<Halvo::Material> self, MonoString* propertyName, const Vector2f* offset)
{
    if (Halvo::Material* material = GetReference(self))
        material->SetTextureOffset(ScriptPropertyName(propertyName), *offset);
}

void Material_CUSTOM_Internal_GetTextureScale(Reference<Halvo::Material> self, MonoString* propertyName, Vector2f* result)
{
    // Writes through result only when the material exists. Otherwise the caller's variable keeps
    // what it held, so it should be initialised before the call; the offset version works alike.
    if (Halvo::Material* material = GetReference(self))
        *result = material->GetTextureScale(ScriptPropertyName(propertyName));
}

void Material_CUSTOM_Internal_GetTextureOffset(Reference<Halvo::Material> self, MonoString* propertyName, Vector2f* result)
{
    if (Halvo::Material* material = GetReference(self))
        *result = material->GetTextureOffset(ScriptPropertyName(propertyName));
}

// Searching the fallbacks means not keeping to the current subshader.
MonoString* Material_CUSTOM_GetTag(Reference<Halvo::Material> material, MonoString* tag, ScriptingBool searchFallbacks, MonoString* defaultValue)
{
    Halvo::Material* target = GetReference(material);
    if (target == nullptr)
        return nullptr;
    // The flag is inverted on the way: searchFallbacks true passes false for the argument that
    // would restrict the search to the current subshader. The default is used only by GetTag, as a
    // missing material has already returned null.
    return MonoStringNew(target->GetTag(MonoStringToCpp(tag), searchFallbacks == 0, MonoStringToCpp(defaultValue)));
}

void Material_CUSTOM_CopyPropertiesFromMaterial(Reference<Halvo::Material> self, Reference<Halvo::Material> other)
{
    Halvo::Material* material = GetReference(self);
    if (material == nullptr)
        return;
    // Only the runtime property sheet is copied by this call, and a missing source leaves the
    // target's values as they were.
    if (Halvo::Material* source = GetReference(other))
        material->CopyRuntimeSheetFrom(*source);
}

void Material_CUSTOM_Lerp(Reference<Halvo::Material> self, Reference<Halvo::Material> start, Reference<Halvo::Material> end, float t)
{
    Halvo::Material* material = GetReference(self);
    if (material == nullptr)
        return;
    // All three materials must be found before anything is written, so a missing start or end
    // leaves the target unchanged.
    Halvo::Material* from = GetReference(start);
    if (from == nullptr)
        return;
    Halvo::Material* to = GetReference(end);
    if (to == nullptr)
        return;
    // Written so that a blend factor that is not a number takes the start.
    const float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    // The factor is within 0 to 1 by now: 1.7 becomes 1, -0.2 becomes 0 and 0.25 passes through.
    // The blended values are written into the target's own properties, and the start and end are
    // only read.
    material->GetProperties().LerpProperties(from->GetProperties(), to->GetProperties(), clamped);
}

// ---- Shader ----
MonoObject* Shader_CUSTOM_Find(MonoString* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? ObjectToMonoObjectImpl(mapper->GetShader(MonoStringToCpp(name))) : nullptr;
}

void Shader_CUSTOM_ClearAll()
{
    Shader::ReloadAllShaders();
}

int Shader_Get_Custom_PropGlobalMaximumLOD()
{
    return Shader::GetGlobalMaximumShaderLOD();
}

void Shader_Set_Custom_PropGlobalMaximumLOD(int value)
{
    Shader::SetGLobalMaximumShaderLOD(value);
}

bool Shader_Get_Custom_PropIsSupported(Reference<Shader> self)
{
    Shader* shader = GetReference(self);
    return shader != nullptr && shader->IsSupported();
}

int Shader_Get_Custom_PropMaximumLOD(Reference<Shader> self)
{
    Shader* shader = GetReference(self);
    if (shader == nullptr)
        return 0;
    // The limit lives on the parsed shader, which may be absent even when the Shader object
    // exists; the getter then answers 0 and the setter below ignores the value.
    Varnix::IntShader* parsed = shader->GetRuntimeShader();
    return parsed != nullptr ? parsed->GetMaximumShaderLOD() : 0;
}

void Shader_Set_Custom_PropMaximumLOD(Reference<Shader> self, int value)
{
    Shader* shader = GetReference(self);
    if (shader == nullptr)
        return;
    if (Varnix::IntShader* parsed = shader->GetRuntimeShader())
        parsed->SetMaximumShaderLOD(value);
}

int Shader_Get_Custom_PropRenderQueue(Reference<Shader> self)
{
    Shader* shader = GetReference(self);
    return shader != nullptr ? shader->GetQueue() : 0;
}

int Shader_CUSTOM_PropertyToID(MonoString* name)
{
    // The number returned is what the MaterialPropertyBlock functions expect as nameID, so a
    // script can convert a name once and reuse the result.
    return MonoStringToPropertyID(name);
}

void Shader_CUSTOM_EnableKeyword(MonoString* keyword)
{
    keywords::Enable(keywords::Create(MonoStringToCpp(keyword)));
}

void Shader_CUSTOM_DisableKeyword(MonoString* keyword)
{
    keywords::Disable(keywords::Create(MonoStringToCpp(keyword)));
}

float Shader_CUSTOM_GetStaticFloat(Reference<Shader> self, MonoString* propertyName)
{
    Shader* shader = GetReference(self);
    return shader != nullptr ? shader->GetStaticFloat(ScriptPropertyName(propertyName)) : 0.0f;
}

void Shader_CUSTOM_SetStaticFloat(Reference<Shader> self, MonoString* propertyName, float value)
{
    if (Shader* shader = GetReference(self))
        shader->SetStaticFloat(ScriptPropertyName(propertyName), value);
}

ColorRGBAf Shader_CUSTOM_GetStaticColor(Reference<Shader> self, MonoString* propertyName)
{
    Shader* shader = GetReference(self);
    return shader != nullptr ? shader->GetStaticColor(ScriptPropertyName(propertyName)) : ColorRGBAf();
}

void Shader_CUSTOM_SetStaticColor(Reference<Shader> self, MonoString* propertyName, const ColorRGBAf* color)
{
    if (Shader* shader = GetReference(self))
        shader->SetStaticColor(ScriptPropertyName(propertyName), *color);
}

MonoObject* Shader_CUSTOM_GetStaticTexture(Reference<Shader> self, MonoString* propertyName)
{
    Shader* shader = GetReference(self);
    return shader != nullptr ? ObjectToMonoObjectImpl(shader->GetStaticTexture(ScriptPropertyName(propertyName))) : nullptr;
}

void Shader_CUSTOM_SetStaticTexture(Reference<Shader> self, MonoString* propertyName, Reference<Texture> texture)
{
    if (Shader* shader = GetReference(self))
        shader->SetStaticTexture(ScriptPropertyName(propertyName), GetReferenceOptional(texture));
}

void Shader_CUSTOM_SetGlobalFloat(MonoString* propertyName, float value)
{
    Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->SetFloat(ScriptPropertyName(propertyName), value);
}

void Shader_CUSTOM_SetGlobalColor(MonoString* propertyName, const ColorRGBAf* color)
{
    // Global colours are stored as plain four-component vectors in the order r, g, b, a. This
    // binding applies no colour conversion of its own.
    const float four[4] = {color->r, color->g, color->b, color->a};
    Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->SetVector(ScriptPropertyName(propertyName), four);
}

void Shader_CUSTOM_SetGlobalMatrix(MonoString* propertyName, const Matrix4x4f* matrix)
{
    Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->SetMatrix(ScriptPropertyName(propertyName), *matrix);
}

void Shader_CUSTOM_SetGlobalTexture(MonoString* propertyName, Reference<Texture> texture)
{
    // A null or missing texture is ignored, so a script cannot clear a global texture this way;
    // the previous one stays set.
    if (Texture* global = GetReference(texture))
        Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->SetTexture(ScriptPropertyName(propertyName), global);
}

// A property without a texture environment in the global sheet has nothing to change.
void Shader_CUSTOM_SetGlobalTexGenMode(MonoString* propertyName, int mode)
{
    // The texture environment has to exist already, which makes the order matter: set the global
    // texture before its generation mode. The cast checks nothing, so mode must be a TexGenMode
    // value.
    if (Varnix::TexEnv* environment = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->GetTexEnv(ScriptPropertyName(propertyName)))
        environment->SetTexGen(TexGenMode(mode));
}

void Shader_CUSTOM_SetGlobalTextureMatrixName(MonoString* propertyName, MonoString* matrixName)
{
    // Two names are involved: the first finds the texture environment, the second is stored in it
    // as the matrix to use. The second is converted only when the environment exists.
    if (Varnix::TexEnv* environment = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->GetTexEnv(ScriptPropertyName(propertyName)))
        environment->SetMatrixName(ScriptPropertyName(matrixName));
}

// ---- MaterialPropertyBlock ----
MonoMaterialPropertyBlock* GetScriptPropertyBlock(MonoObject* block)
{
    // Used where a block is required. InitBlock and DestroyBlock use GetValueWrapperPtr instead,
    // because for them a script object without a block is an ordinary case.
    return static_cast<MonoMaterialPropertyBlock*>(GetValueWrapperPtrThrowing(block));
}

void MaterialPropertyBlock_CUSTOM_InitBlock(MonoObject* self)
{
    if (self == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // A second start lets go of the first block rather than leaking it.
    MonoMaterialPropertyBlock* previous = static_cast<MonoMaterialPropertyBlock*>(GetValueWrapperPtr(self));
    // The new block is installed and retained before the previous one is released, so the script
    // object never points at a block that may already be deleted. The previous pointer has to be
    // fetched first, since SetValueWrapperPtr overwrites it.
    MonoMaterialPropertyBlock* block = new MonoMaterialPropertyBlock();
    SetValueWrapperPtr(self, block);
    block->Retain();
    if (previous != nullptr)
        previous->Release();
}

void MaterialPropertyBlock_CUSTOM_DestroyBlock(MonoObject* self)
{
    if (self == nullptr)
        return;
    MonoMaterialPropertyBlock* block = static_cast<MonoMaterialPropertyBlock*>(GetValueWrapperPtr(self));
    if (block == nullptr)
        return;
    // The pointer is cleared before the reference is dropped, so a second destroy finds null and
    // returns instead of releasing twice. Other holders that called Retain keep the block alive.
    SetValueWrapperPtr(self, nullptr);
    block->Release();
}

void MaterialPropertyBlock_CUSTOM_Clear(MonoObject* self)
{
    // Empties the values but leaves reportedFull set, so a block that is cleared and refilled does
    // not report dropped values again.
    if (MonoMaterialPropertyBlock* block = GetScriptPropertyBlock(self))
        block->block.Clear();
}

namespace
{
// A full block keeps what it has; the first record it cannot take is reported, once per block.
void ReportDroppedBlockRecord(MonoMaterialPropertyBlock& block, bool added, int nameID)
{
    // Called with the result of the add itself, so the value has already been stored or refused by
    // the time this runs.
    if (added || block.reportedFull)
        return;
    block.reportedFull = true;
    // The index is turned back into its name here so that the message shows the property the
    // script's author knows, not a number.
    ErrorString(std::string("A MaterialPropertyBlock holds ") + std::to_string(int(MaterialPropertyBlock::kBufferSize)) +
        " bytes of values: \"" + PropertyOfID(nameID).GetName() + "\" does not fit and is dropped, as is any later value that does not fit");
}
} // namespace

void MaterialPropertyBlock_CUSTOM_AddFloat(MonoObject* self, int nameID, float value)
{
    // A name that was never converted through PropertyToID must not be passed: nameID is used as
    // it stands, both as the key of the record and for the name in the error message.
    if (MonoMaterialPropertyBlock* block = GetScriptPropertyBlock(self))
        ReportDroppedBlockRecord(*block, block->block.AddFloat(PropertyOfID(nameID), value), nameID);
}

void MaterialPropertyBlock_CUSTOM_AddVector(MonoObject* self, int nameID, const Vector4f* vector)
{
    if (MonoMaterialPropertyBlock* block = GetScriptPropertyBlock(self))
    {
        // The components are copied into an array in the order x, y, z, w because AddVector takes
        // four consecutive floats.
        const float four[4] = {vector->x, vector->y, vector->z, vector->w};
        ReportDroppedBlockRecord(*block, block->block.AddVector(PropertyOfID(nameID), four), nameID);
    }
}

void MaterialPropertyBlock_CUSTOM_AddColor(MonoObject* self, int nameID, const ColorRGBAf* color)
{
    if (MonoMaterialPropertyBlock* block = GetScriptPropertyBlock(self))
        ReportDroppedBlockRecord(*block, block->block.AddColor(PropertyOfID(nameID), *color), nameID);
}

void MaterialPropertyBlock_CUSTOM_AddMatrix(MonoObject* self, int nameID, const Matrix4x4f* matrix)
{
    // A matrix carries sixteen floats, so it can be refused where a single float added later still
    // fits. The reported flag therefore means that something was dropped, not that the block
    // accepts nothing more.
    if (MonoMaterialPropertyBlock* block = GetScriptPropertyBlock(self))
        ReportDroppedBlockRecord(*block, block->block.AddMatrix(PropertyOfID(nameID), *matrix), nameID);
}
