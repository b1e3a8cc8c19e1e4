#include "Runtime/BaseClasses/DelayedCallManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(DelayedCallManager)

void DelayedCallManager::Update(int)
{
}

DelayedCallManager* GetDelayedCallManager()
{
    return static_cast<DelayedCallManager*>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}
