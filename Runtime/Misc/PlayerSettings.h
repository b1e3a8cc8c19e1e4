#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Project-wide settings of the player.
class PlayerSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
public:
    explicit PlayerSettings(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

PlayerSettings* GetPlayerSettings();
