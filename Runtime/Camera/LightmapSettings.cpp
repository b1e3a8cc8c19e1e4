#include "Runtime/Camera/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(LightmapSettings)

LightmapSettings* GetLightmapSettings()
{
    return static_cast<LightmapSettings*>(GetManagerFromContext(ManagerContext::kLightmapSettings));
}
