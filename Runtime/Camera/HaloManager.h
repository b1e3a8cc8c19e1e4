#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Keeps the scene's halos.
class HaloManager : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(HaloManager, LevelGameManager)
public:
    explicit HaloManager(ObjectCreationMode mode) : LevelGameManager(mode) {}
};

HaloManager* GetHaloManager();
