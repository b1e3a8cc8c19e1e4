#pragma once
// Delivers named notifications to the observers registered for them.
#include "Runtime/BaseClasses/GameManager.h"

class NotificationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NotificationManager, GlobalGameManager)
public:
    explicit NotificationManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

NotificationManager* GetNotificationManager();
