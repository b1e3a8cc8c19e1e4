#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Finds the assets that scripts load by path.
class ResourceManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
public:
    explicit ResourceManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

ResourceManager* GetResourceManager();
