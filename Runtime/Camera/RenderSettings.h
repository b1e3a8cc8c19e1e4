#pragma once
// The scene's lighting environment (fog, ambient light, skybox material, halo and flare strength,
// halo texture and the default spot cookie), the set of lights that are on, and the ranking of
// those lights for each object drawn: which it gets per pixel, which as fixed-function vertex
// lights and how much of the rest is folded into its ambient term, cross-faded at each boundary
// so that lights do not pop when the ranking changes.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/SortableLight.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <set>

class Light;
class Texture2D;
struct RendererNode;
namespace Halvo
{
class Material;
}

class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // A registered light with its world bounds; ordered by the light's instance ID.
    struct LightInfo
    {
        AABB bounds;
        Light* light;
        int instanceID;
        bool operator<(const LightInfo& other) const { return instanceID < other.instanceID; }
    };
    typedef std::set<LightInfo> LightSet;

    explicit RenderSettings(ObjectCreationMode mode);

    // Reads the old name of the ambient light and makes the built-in textures.
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // What a new scene's settings hold, and what a scene without any answers.
    static const ColorRGBAf kDefaultAmbientLight;
    static const ColorRGBAf kDefaultFogColor;
    static const float kDefaultFogDensity;
    static const float kDefaultHaloStrength;
    static const float kDefaultFlareStrength;

    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color);
    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog);
    // 3 (squared exponential) while fog is on, else 0.
    int GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    // How much of an object at that distance the fog hides: 0 with fog off.
    float CalcFogFactor(float distance) const;
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    PPtr<Halvo::Material> GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    void SetSkyboxMaterial(Halvo::Material* material);
    // The cookie of spot lights that have none: the scene's own, else the built-in "Soft.psd".
    Texture2D* GetDefaultSpotCookie();
    void SetSpotCookie(Texture2D* cookie);
    PPtr<Texture2D> GetHaloTexture() const { return m_HaloTexture; }
    // The falloff of every halo's glow; null takes the built-in one.
    void SetHaloTexture(Texture2D* texture);

    // The enabled, active lights of the scene.
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    // Re-reads the light's bounds; a light not listed is ignored.
    void LightHasChanged(Light& light);
    const LightSet& GetLights() const { return m_Lights; }

    // Appends to the block the lights that reach an object (its world bounds, its bounds in the
    // space of its matrix, the matrix without scale and its layer mask), strongest first within
    // each rank class; answers their number.
    int CullLights(const AABB& worldBounds, const AABB& localBounds, const Matrix4x4f& objectMatrix, UInt32 layerMask,
        DumbMemoryBlock& block) const;
    // Appends the renderer's SortableLights to the output block, using the temporary block for
    // the call only. A block that cannot grow leaves the object without lights, with a log line.
    void ClassifyLights(RendererNode& node, int pixelLightCount, bool pixelLightingAllowed, DumbMemoryBlock& output,
        DumbMemoryBlock& temporary) const;
    // Loads the vertex entries into the device's light slots and switches the other slots off.
    static void SetupVertexLights(const SortableLights& lights);
    // The per-object ambient values of the global sheet and the device's ambient colour.
    void SetupAmbient(const SortableLights& lights, const ColorRGBAf& materialColor) const;
    // Switches every device light slot off.
    static void ClearLights();
    // The current quality level's pixel light count.
    static int GetPixelLightCount();

    // Publishes ambient and fog values in the global sheet.
    void ApplyFog() const;
    void ApplyHaloTexture() const;
    void ApplyFlareAndHaloStrength() const;

private:
    void ResetDefaults();
    // A stored value fog cannot use is refused, keeping the default.
    void RefuseNonFiniteFog();

    LightSet m_Lights;
    ColorRGBAf m_AmbientLight;
    float m_HaloStrength;
    float m_FlareStrength;
    bool m_Fog;
    int m_FogMode;
    ColorRGBAf m_FogColor;
    float m_FogStart;
    float m_FogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Halvo::Material> m_SkyboxMaterial;
    PPtr<Texture2D> m_BuiltinSpotCookie;
    bool m_LookedUpBuiltinSpotCookie;
};

// Null when the scene has no render settings.
RenderSettings* GetRenderSettings();
