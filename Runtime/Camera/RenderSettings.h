#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The scene's fog, ambient light and skybox settings.
class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
public:
    explicit RenderSettings(ObjectCreationMode mode) : LevelGameManager(mode) {}
};

RenderSettings* GetRenderSettings();
