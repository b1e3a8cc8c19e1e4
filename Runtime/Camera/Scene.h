#pragma once
#include "Runtime/BaseClasses/GameManager.h"

namespace Halvo
{
// The scene's spatial tree of renderers.
class Scene : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(Scene, LevelGameManager)
public:
    explicit Scene(ObjectCreationMode mode) : LevelGameManager(mode) {}

    // Drops the renderers queued for this frame only.
    void ClearIntermediateRenderers();
};

Scene* GetScene();
}
