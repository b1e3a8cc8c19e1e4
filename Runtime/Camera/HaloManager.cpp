#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(HaloManager)

HaloManager* GetHaloManager()
{
    return static_cast<HaloManager*>(GetManagerFromContext(ManagerContext::kHaloManager));
}
