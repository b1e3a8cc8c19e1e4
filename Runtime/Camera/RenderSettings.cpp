#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(RenderSettings)

RenderSettings* GetRenderSettings()
{
    return static_cast<RenderSettings*>(GetManagerFromContext(ManagerContext::kRenderSettings));
}
