#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Keeps the frame, fixed-step and real time.
class TimeManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
public:
    explicit TimeManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

TimeManager* GetTimeManager();
