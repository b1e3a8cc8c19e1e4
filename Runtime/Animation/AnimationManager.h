#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Advances every playing animation.
class AnimationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AnimationManager, GlobalGameManager)
public:
    explicit AnimationManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    void Update();
};

AnimationManager* GetAnimationManager();
