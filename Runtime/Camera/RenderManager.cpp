#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(RenderManager)

void RenderManager::RenderCameras()
{
}

void RenderManager::SetWindowRect(const Rectf& windowRect, const Rectf*)
{
    m_WindowRect = windowRect;
}

RenderManager* GetRenderManager()
{
    return static_cast<RenderManager*>(GetManagerFromContext(ManagerContext::kRenderManager));
}
