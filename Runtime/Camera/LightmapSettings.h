#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The scene's lightmaps.
class LightmapSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
public:
    explicit LightmapSettings(ObjectCreationMode mode) : LevelGameManager(mode) {}
};

LightmapSettings* GetLightmapSettings();
