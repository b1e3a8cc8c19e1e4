#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/Rect.h"

// Keeps the cameras and renders them each frame.
class RenderManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
public:
    explicit RenderManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    void RenderCameras();

    // The screen area cameras render into; the second rectangle, when given, is the fixed
    // screen the game was laid out for.
    void SetWindowRect(const Rectf& windowRect, const Rectf* secondRect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }

private:
    Rectf m_WindowRect;
};

RenderManager* GetRenderManager();
