#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_CLASS_HAS_INIT(RenderSettings)

void RenderSettings::InitializeClass()
{
    builtintex::GenerateBuiltinTextures();
}

RenderSettings::RenderSettings(ObjectCreationMode mode)
    : LevelGameManager(mode)
    , m_LookedUpBuiltinSpotCookie(false)
{
    Reset();
}

void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_SpotCookie = PPtr<Texture2D>();
    m_SkyboxMaterial = PPtr<Halvo::Material>();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    SetDirty();
}

void RenderSettings::SetSkyboxMaterial(Halvo::Material* material)
{
    m_SkyboxMaterial = material;
    SetDirty();
}

void RenderSettings::SetSpotCookie(Texture2D* cookie)
{
    m_SpotCookie = cookie;
    SetDirty();
}

void RenderSettings::AddLight(Light& light)
{
    const LightInfo info = {light.GetWorldBoundingBox(), &light, light.GetInstanceID()};
    m_Lights.erase(info);
    m_Lights.insert(info);
}

void RenderSettings::RemoveLight(Light& light)
{
    const LightInfo key = {AABB(), &light, light.GetInstanceID()};
    m_Lights.erase(key);
}

void RenderSettings::LightHasChanged(Light& light)
{
    LightInfo key = {AABB(), &light, light.GetInstanceID()};
    if (m_Lights.erase(key) == 0)
        return;
    key.bounds = light.GetWorldBoundingBox();
    m_Lights.insert(key);
}

Texture2D* RenderSettings::GetDefaultSpotCookie()
{
    if (Texture2D* cookie = dynamic_instanceID_cast<Texture2D*>(m_SpotCookie.GetInstanceID()))
        return cookie;
    // Looked up once: a resources file without it says so once, not at every light change.
    if (!m_LookedUpBuiltinSpotCookie)
    {
        m_LookedUpBuiltinSpotCookie = true;
        m_BuiltinSpotCookie = GetBuiltinResourceManager().GetResource<Texture2D>("Soft.psd", 0);
    }
    return dynamic_instanceID_cast<Texture2D*>(m_BuiltinSpotCookie.GetInstanceID());
}

RenderSettings* GetRenderSettings()
{
    return static_cast<RenderSettings*>(GetManagerFromContext(ManagerContext::kRenderSettings));
}
