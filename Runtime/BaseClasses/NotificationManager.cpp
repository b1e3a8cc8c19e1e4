#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(NotificationManager)

NotificationManager* GetNotificationManager()
{
    return static_cast<NotificationManager*>(GetManagerFromContext(ManagerContext::kNotificationManager));
}
