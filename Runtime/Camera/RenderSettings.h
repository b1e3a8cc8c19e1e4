#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"

#include <set>

class Light;
class Texture2D;
namespace Halvo
{
class Material;
}

// The scene's fog, ambient light and skybox settings. They are not stored yet: every scene
// starts from the defaults of Reset.
class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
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

    // Makes the built-in textures once the graphics side starts with a device.
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;

    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color);
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    PPtr<Halvo::Material> GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    void SetSkyboxMaterial(Halvo::Material* material);
    // The cookie of spot lights that have none: the scene's own, else the built-in "Soft.psd".
    Texture2D* GetDefaultSpotCookie();
    void SetSpotCookie(Texture2D* cookie);

    // The enabled, active lights of the scene.
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    // Re-reads the light's bounds; a light not listed is ignored.
    void LightHasChanged(Light& light);
    const LightSet& GetLights() const { return m_Lights; }

private:
    LightSet m_Lights;
    ColorRGBAf m_AmbientLight;
    float m_HaloStrength;
    float m_FlareStrength;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Halvo::Material> m_SkyboxMaterial;
    PPtr<Texture2D> m_BuiltinSpotCookie;
    bool m_LookedUpBuiltinSpotCookie;
};

// Null when the scene has no render settings.
RenderSettings* GetRenderSettings();
