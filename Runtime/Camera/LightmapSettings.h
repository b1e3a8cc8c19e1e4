#pragma once
// The scene's lightmap textures, named by the renderers' lightmap indices. A flat cache of the
// textures' instance IDs lets the render queue pick a renderer's lightmap with one guarded read.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <vector>

class Texture2D;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;

    DECLARE_SERIALIZE(LightmapData)
};

class LightmapSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LightmapSettings(ObjectCreationMode mode) : LevelGameManager(mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Takes a copy and rebuilds the cache, so the next renderer drawn sees the new list.
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // Resolves every entry's texture again.
    void Rebuild();
    // The instance ID of lightmap index, or 0 for an index beyond the cache or an entry without
    // a texture.
    int GetLightmapTexture(int index) const
    {
        return index >= 0 && index < int(m_Cache.size()) ? m_Cache[size_t(index)] : 0;
    }

private:
    std::vector<int> m_Cache;
    std::vector<LightmapData> m_Lightmaps;
};

// Null when the scene has none.
LightmapSettings* GetLightmapSettings();
