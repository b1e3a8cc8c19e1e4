/*
 * Lets scripts read and change lights, the scene's render settings, the quality levels and the
 * lightmap list through native functions called by the managed runtime. Simple values get their
 * get and set pairs from macros; object references, arrays and level steps are written out by
 * hand. Each call looks its light or manager up again, so no native pointer is kept between calls.
 * Where the target is missing, a getter answers a default and a setter does nothing. Lightmaps
 * cross as an array of managed records, which is read completely before the scene's list is
 * replaced.
 */
#include "Runtime/Export/LightBindings.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <vector>

namespace
{
// Looked up again on each call. Null when there is no MonoManager, which LightmapField passes on,
// so callers need to test only the field.
MonoClass* LightmapPackClass()
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetBuiltinMonoClass("LightmapPack") : nullptr;
}

MonoClassField* LightmapField(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_field_from_name(klass, "lightmap") : nullptr;
}
} // namespace

// Read and Write are pasted after light->, and Write refers to the setter's parameter by the name
// value, so that name must not change. The outer Type(...) turns what the light returns into the
// type scripts see: a culling mask of 0xFFFFFFFF reads as -1, and setting -1 turns back into all
// 32 bits through UInt32(value). With no light the getter returns Type(), which is 0 or false for
// the numeric and bool properties.
#define HALVO_LIGHT_PROPERTY(Name, Type, SetType, Read, Write) \
    Type Light_Get_Custom_Prop##Name(Reference<Light> self) \
    { \
        Light* light = GetReference(self); \
        return light != nullptr ? Type(light->Read) : Type(); \
    } \
    void Light_Set_Custom_Prop##Name(Reference<Light> self, SetType value) \
    { \
        if (Light* light = GetReference(self)) \
            light->Write; \
    }
HALVO_LIGHT_PROPERTY(Type, int, int, GetType(), SetType(value))
HALVO_LIGHT_PROPERTY(Color, ColorRGBAf, ColorRGBAf, GetColor(), SetColor(value))
HALVO_LIGHT_PROPERTY(Intensity, float, float, GetIntensity(), SetIntensity(value))
// Written so that NaN becomes 0 too.
HALVO_LIGHT_PROPERTY(Range, float, float, GetRange(), SetRange(value > 0.0f ? value : 0.0f))
HALVO_LIGHT_PROPERTY(SpotAngle, float, float, GetSpotAngle(), SetSpotAngleChecked(value))
HALVO_LIGHT_PROPERTY(Attenuate, bool, ScriptingBool, GetAttenuate(), SetAttenuate(value != 0))
HALVO_LIGHT_PROPERTY(RenderMode, int, int, GetRenderMode(), SetRenderMode(value))
HALVO_LIGHT_PROPERTY(CullingMask, int, int, GetCullingMask(), SetCullingMask(UInt32(value)))
#undef HALVO_LIGHT_PROPERTY

// The shadow settings are only stored: nothing clamps them until the light is checked again.
#define HALVO_LIGHT_SHADOW_PROPERTY(Name, Type, Field) \
    Type Light_Get_Custom_Prop##Name(Reference<Light> self) \
    { \
        Light* light = GetReference(self); \
        return light != nullptr ? light->GetShadows().Field : Type(); \
    } \
    void Light_Set_Custom_Prop##Name(Reference<Light> self, Type value) \
    { \
        if (Light* light = GetReference(self)) \
        { \
            Light::ShadowSettings shadows = light->GetShadows(); \
            shadows.Field = value; \
            light->SetShadows(shadows); \
        } \
    }
HALVO_LIGHT_SHADOW_PROPERTY(Shadows, int, m_Type)
HALVO_LIGHT_SHADOW_PROPERTY(ShadowStrength, float, m_Strength)
HALVO_LIGHT_SHADOW_PROPERTY(ShadowConstantBias, float, m_ConstantBias)
HALVO_LIGHT_SHADOW_PROPERTY(ShadowObjectSizeBias, float, m_ObjectSizeBias)
#undef HALVO_LIGHT_SHADOW_PROPERTY

MonoObject* Light_Get_Custom_PropCookie(Reference<Light> self)
{
    Light* light = GetReference(self);
    return light != nullptr ? ObjectToMonoObjectImpl(light->GetCookie()) : nullptr;
}

void Light_Set_Custom_PropCookie(Reference<Light> self, Reference<Texture> value)
{
    // Two kinds of lookup meet here: a missing light drops the call, while a missing cookie is
    // handed on as null.
    if (Light* light = GetReference(self))
        light->SetCookie(GetReferenceOptional(value));
}

MonoObject* Light_Get_Custom_PropFlare(Reference<Light> self)
{
    Light* light = GetReference(self);
    return light != nullptr ? ObjectToMonoObjectImpl(light->GetFlare()) : nullptr;
}

void Light_Set_Custom_PropFlare(Reference<Light> self, Reference<Flare> value)
{
    if (Light* light = GetReference(self))
        light->SetFlare(GetReferenceOptional(value));
}

MonoArray* Light_CUSTOM_GetLights(int type, int layer)
{
    // A layer beyond the mask's bits lights nothing, rather than shifting out of range.
    const UInt32 layerBit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    // Layer 3 gives the bit 8, so a light with culling mask 12 (8 + 4) is taken and one with mask
    // 4 is not. A layer bit of 0 fails the mask test for every light, and missing render settings
    // skip the loop; both end in an empty array, not null.
    std::vector<Object*> found;
    if (const RenderSettings* settings = GetRenderSettings())
        for (const RenderSettings::LightInfo& info : settings->GetLights())
            if (info.light != nullptr && info.light->GetType() == type && (info.light->GetCullingMask() & layerBit) != 0)
                found.push_back(info.light);
    return ContainerToMonoObjectArray(found, ClassID(Light));
}

int Light_Get_Custom_PropPixelLightCount()
{
    // Calls the accessor that HALVO_QUALITY_SETTING generates further down; the header declares
    // it, so the order within the file does not matter. Renaming PixelLightCount there breaks this
    // pair.
    return QualitySettings_Get_Custom_PropPixelLightCount();
}

void Light_Set_Custom_PropPixelLightCount(int value)
{
    QualitySettings_Set_Custom_PropPixelLightCount(value);
}

// Unlike the light macro, a missing manager answers with Default rather than Type(), so scripts
// see the values a fresh scene would have, such as kDefaultFogDensity instead of 0. Write again
// relies on the setter's parameter being called value.
#define HALVO_RENDER_SETTING(Name, Type, SetType, Read, Write, Default) \
    Type RenderSettings_Get_Custom_Prop##Name() \
    { \
        const RenderSettings* settings = GetRenderSettings(); \
        return settings != nullptr ? Type(settings->Read) : Type(Default); \
    } \
    void RenderSettings_Set_Custom_Prop##Name(SetType value) \
    { \
        if (RenderSettings* settings = GetRenderSettings()) \
            settings->Write; \
    }
HALVO_RENDER_SETTING(Fog, bool, ScriptingBool, GetUseFog(), SetUseFog(value != 0), false)
HALVO_RENDER_SETTING(FogColor, ColorRGBAf, ColorRGBAf, GetFogColor(), SetFogColor(value), RenderSettings::kDefaultFogColor)
HALVO_RENDER_SETTING(FogDensity, float, float, GetFogDensity(), SetFogDensity(value), RenderSettings::kDefaultFogDensity)
HALVO_RENDER_SETTING(AmbientLight, ColorRGBAf, ColorRGBAf, GetAmbientLight(), SetAmbientLight(value), RenderSettings::kDefaultAmbientLight)
HALVO_RENDER_SETTING(HaloStrength, float, float, GetHaloStrength(), SetHaloStrength(value), RenderSettings::kDefaultHaloStrength)
HALVO_RENDER_SETTING(FlareStrength, float, float, GetFlareStrength(), SetFlareStrength(value), RenderSettings::kDefaultFlareStrength)
#undef HALVO_RENDER_SETTING

MonoObject* RenderSettings_Get_Custom_PropSkybox()
{
    const RenderSettings* settings = GetRenderSettings();
    // The material is found again from its instance ID and cast to Material, rather than taken
    // from the stored reference directly.
    return settings != nullptr ? ObjectToMonoObjectImpl(dynamic_instanceID_cast<Halvo::Material*>(settings->GetSkyboxMaterial().GetInstanceID()))
                               : nullptr;
}

void RenderSettings_Set_Custom_PropSkybox(Reference<Halvo::Material> value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetSkyboxMaterial(GetReferenceOptional(value));
}

int QualitySettings_Get_Custom_PropCurrentLevel()
{
    const QualitySettings* quality = GetQualitySettings();
    return quality != nullptr ? quality->GetCurrentIndex() : 0;
}

void QualitySettings_Set_Custom_PropCurrentLevel(int value)
{
    if (QualitySettings* quality = GetQualitySettings())
        quality->SetCurrentIndex(value);
}

void QualitySettings_CUSTOM_IncreaseLevel()
{
    // No limit is tested here: at the highest level this asks for an index one past the end, and
    // it is SetCurrentIndex that must keep the level in range.
    if (QualitySettings* quality = GetQualitySettings())
        quality->SetCurrentIndex(quality->GetCurrentIndex() + 1);
}

void QualitySettings_CUSTOM_DecreaseLevel()
{
    // At level 0 this passes -1, so the lower limit rests on SetCurrentIndex as well.
    if (QualitySettings* quality = GetQualitySettings())
        quality->SetCurrentIndex(quality->GetCurrentIndex() - 1);
}

// The getter reads a field of the current level's record, but the setter goes through a method of
// the manager and never writes the field itself. A new setting therefore needs both the field and
// a setter on QualitySettings.
#define HALVO_QUALITY_SETTING(Name, Type, SetType, Field, Write) \
    Type QualitySettings_Get_Custom_Prop##Name() \
    { \
        const QualitySettings* quality = GetQualitySettings(); \
        return quality != nullptr ? Type(quality->GetCurrent().Field) : Type(); \
    } \
    void QualitySettings_Set_Custom_Prop##Name(SetType value) \
    { \
        if (QualitySettings* quality = GetQualitySettings()) \
            quality->Write; \
    }
HALVO_QUALITY_SETTING(PixelLightCount, int, int, pixelLightCount, SetPixelLightCount(value))
HALVO_QUALITY_SETTING(ShadowCascades, int, int, shadowCascades, SetShadowCascades(value))
HALVO_QUALITY_SETTING(ShadowDistance, float, float, shadowDistance, SetShadowDistance(value))
HALVO_QUALITY_SETTING(SoftVegetation, bool, ScriptingBool, softVegetation, SetSoftVegetation(value != 0))
#undef HALVO_QUALITY_SETTING

MonoArray* LightmapSettings_Get_Custom_PropLightmaps()
{
    MonoClass* klass = LightmapPackClass();
    MonoClassField* field = LightmapField(klass);
    // One test covers a missing manager, class or field, since LightmapField returns null for a
    // null class. Scripts then receive null, whereas a scene without lightmap settings gives an
    // empty array.
    if (field == nullptr)
        return nullptr;
    const LightmapSettings* settings = GetLightmapSettings();
    // With no settings the count is 0, so the loop below never dereferences the null pointer.
    const size_t count = settings != nullptr ? settings->GetLightmaps().size() : 0;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    for (size_t i = 0; i < count; ++i)
    {
        // mono_object_new allocates the record without running its constructor, so the only field
        // given a value here is the lightmap.
        MonoObject* record = mono_object_new(mono_domain_get(), klass);
        Texture2D* texture = dynamic_instanceID_cast<Texture2D*>(settings->GetLightmaps()[i].m_Lightmap.GetInstanceID());
        // For a reference field mono_field_set_value takes the object itself, not the address of a
        // variable holding it; mono_field_get_value in the setter below does need the address.
        mono_field_set_value(record, field, ObjectToMonoObjectImpl(texture));
        // Storing through mono_array_setref tells the garbage collector about the new reference,
        // which a plain write into the array's memory would not.
        mono_array_setref(array, i, record);
    }
    return array;
}

void LightmapSettings_Set_Custom_PropLightmaps(MonoArray* value)
{
    if (value == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    MonoClassField* field = LightmapField(LightmapPackClass());
    if (field == nullptr)
        return;
    // Every element is read before the scene's list changes.
    std::vector<LightmapData> lightmaps(mono_array_length(value));
    // The entries are gathered in a local vector, so a null element at index 2 raises with the
    // first two read but nothing handed to the scene. An array of length 0 skips the loop and
    // replaces the list with an empty one.
    for (size_t i = 0; i < lightmaps.size(); ++i)
    {
        MonoObject* record = mono_array_get(value, MonoObject*, i);
        if (record == nullptr)
        {
            RaiseNullException(record);
            return;
        }
        MonoObject* texture = nullptr;
        mono_field_get_value(record, field, &texture);
        // A texture that is gone or of another class leaves the entry empty.
        const int id = ResolveScriptObject(texture, ClassID(Texture2D)) != nullptr ? GetScriptObjectInstanceID(texture) : 0;
        // The entry stores an instance ID rather than a pointer; ID 0 makes it empty while keeping
        // its place, so the indices of the later lightmaps do not shift.
        lightmaps[i].m_Lightmap = PPtr<Texture2D>::FromInstanceID(id);
    }
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmaps(lightmaps);
}
