#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/BuiltinTextures.h"

IMPLEMENT_CLASS_HAS_INIT(RenderSettings)

void RenderSettings::InitializeClass()
{
    builtintex::GenerateBuiltinTextures();
}

RenderSettings* GetRenderSettings()
{
    return static_cast<RenderSettings*>(GetManagerFromContext(ManagerContext::kRenderSettings));
}
