#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(RenderManager)

void RenderManager::RenderCameras()
{
}

RenderManager* GetRenderManager()
{
    return static_cast<RenderManager*>(GetManagerFromContext(ManagerContext::kRenderManager));
}
