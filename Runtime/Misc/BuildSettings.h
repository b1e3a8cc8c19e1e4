#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The scenes and options the player was built with.
class BuildSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
public:
    explicit BuildSettings(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

BuildSettings* GetBuildSettings();
