#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The scene's fog, ambient light and skybox settings.
class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
public:
    explicit RenderSettings(ObjectCreationMode mode) : LevelGameManager(mode) {}

    // Makes the built-in textures once the graphics side starts with a device.
    static void InitializeClass();
    static void CleanupClass() {}
};

RenderSettings* GetRenderSettings();
