#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Keeps the cameras and renders them each frame.
class RenderManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
public:
    explicit RenderManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    void RenderCameras();
};

RenderManager* GetRenderManager();
