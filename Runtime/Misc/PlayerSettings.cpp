#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(PlayerSettings)

PlayerSettings* GetPlayerSettings()
{
    return static_cast<PlayerSettings*>(GetManagerFromContext(ManagerContext::kPlayerSettings));
}
