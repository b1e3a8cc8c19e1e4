/*
 * Keeps the scene's lightmap list together with a parallel array of texture instance IDs. Loading
 * and SetLightmaps both end in Rebuild, which resolves each reference and refills the array, so
 * index lookups need not resolve objects.
 */
#include "Runtime/Camera/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"

IMPLEMENT_CLASS(LightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

template <class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
}

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
}

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Rebuild();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    SetDirty();
    Rebuild();
}

void LightmapSettings::Rebuild()
{
    // Sizing the cache to the list keeps the indices aligned: with three entries whose second has
    // no texture, slot 1 holds 0 and slot 2 still belongs to the third.
    m_Cache.assign(m_Lightmaps.size(), 0);
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        // Stored references are outside input: one naming an object of another class counts as none.
        Object* object = InstanceIDToObjectLoading(m_Lightmaps[i].m_Lightmap.GetInstanceID());
        const Texture2D* texture = dynamic_cast<Texture2D*>(object);
        m_Cache[i] = texture != nullptr ? texture->GetInstanceID() : 0;
    }
}

LightmapSettings* GetLightmapSettings()
{
    return static_cast<LightmapSettings*>(GetManagerFromContext(ManagerContext::kLightmapSettings));
}
