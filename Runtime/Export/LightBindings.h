#pragma once
// The native side of the scripts' Light, RenderSettings, QualitySettings and LightmapSettings
// classes. A light setter counts as one change of the light, so its vertex-light cache is loaded
// again; the scene and quality settings go through their managers. A scene without render or
// lightmap settings answers what new ones would hold and ignores what a script sets.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Color.h"

class Flare;
class Light;
class Texture;
namespace Halvo
{
class Material;
}

#define HALVO_LIGHT_PROPERTY(Name, Type, SetType) \
    Type Light_Get_Custom_Prop##Name(Reference<Light> self); \
    void Light_Set_Custom_Prop##Name(Reference<Light> self, SetType value);
HALVO_LIGHT_PROPERTY(Type, int, int)
HALVO_LIGHT_PROPERTY(Color, ColorRGBAf, ColorRGBAf)
// Kept within 0 to 8.
HALVO_LIGHT_PROPERTY(Intensity, float, float)
// Anything but a positive range is taken as 0.
HALVO_LIGHT_PROPERTY(Range, float, float)
// The light is checked whole afterwards: the angle comes within 1 to 179 degrees and the shadow
// biases within their ranges.
HALVO_LIGHT_PROPERTY(SpotAngle, float, float)
HALVO_LIGHT_PROPERTY(Attenuate, bool, ScriptingBool)
HALVO_LIGHT_PROPERTY(Shadows, int, int)
HALVO_LIGHT_PROPERTY(ShadowStrength, float, float)
HALVO_LIGHT_PROPERTY(ShadowConstantBias, float, float)
HALVO_LIGHT_PROPERTY(ShadowObjectSizeBias, float, float)
HALVO_LIGHT_PROPERTY(RenderMode, int, int)
HALVO_LIGHT_PROPERTY(CullingMask, int, int)
#undef HALVO_LIGHT_PROPERTY
MonoObject* Light_Get_Custom_PropCookie(Reference<Light> self);
void Light_Set_Custom_PropCookie(Reference<Light> self, Reference<Texture> value);
MonoObject* Light_Get_Custom_PropFlare(Reference<Light> self);
void Light_Set_Custom_PropFlare(Reference<Light> self, Reference<Flare> value);
// The scene's active lights of the type that light the layer, in the scene's order; empty for a
// layer of 32 or more.
MonoArray* Light_CUSTOM_GetLights(int type, int layer);
// The same value as the quality settings' pixel light count.
int Light_Get_Custom_PropPixelLightCount();
void Light_Set_Custom_PropPixelLightCount(int value);

bool RenderSettings_Get_Custom_PropFog();
void RenderSettings_Set_Custom_PropFog(ScriptingBool value);
ColorRGBAf RenderSettings_Get_Custom_PropFogColor();
void RenderSettings_Set_Custom_PropFogColor(ColorRGBAf value);
float RenderSettings_Get_Custom_PropFogDensity();
void RenderSettings_Set_Custom_PropFogDensity(float value);
ColorRGBAf RenderSettings_Get_Custom_PropAmbientLight();
void RenderSettings_Set_Custom_PropAmbientLight(ColorRGBAf value);
float RenderSettings_Get_Custom_PropHaloStrength();
void RenderSettings_Set_Custom_PropHaloStrength(float value);
float RenderSettings_Get_Custom_PropFlareStrength();
void RenderSettings_Set_Custom_PropFlareStrength(float value);
MonoObject* RenderSettings_Get_Custom_PropSkybox();
void RenderSettings_Set_Custom_PropSkybox(Reference<Halvo::Material> value);

// Levels are kept within the selectable ones; the choice is remembered in the preferences.
int QualitySettings_Get_Custom_PropCurrentLevel();
void QualitySettings_Set_Custom_PropCurrentLevel(int value);
void QualitySettings_CUSTOM_IncreaseLevel();
void QualitySettings_CUSTOM_DecreaseLevel();
// The current level's values.
int QualitySettings_Get_Custom_PropPixelLightCount();
void QualitySettings_Set_Custom_PropPixelLightCount(int value);
int QualitySettings_Get_Custom_PropShadowCascades();
void QualitySettings_Set_Custom_PropShadowCascades(int value);
float QualitySettings_Get_Custom_PropShadowDistance();
void QualitySettings_Set_Custom_PropShadowDistance(float value);
bool QualitySettings_Get_Custom_PropSoftVegetation();
void QualitySettings_Set_Custom_PropSoftVegetation(ScriptingBool value);

// New records on every read: changing one changes nothing until they are set back.
MonoArray* LightmapSettings_Get_Custom_PropLightmaps();
// A null array or element raises and leaves the scene's list as it was.
void LightmapSettings_Set_Custom_PropLightmaps(MonoArray* value);
