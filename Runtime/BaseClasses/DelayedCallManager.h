#pragma once
// Time-ordered callbacks bound to objects, run by mask at fixed points of the frame.
#include "Runtime/BaseClasses/GameManager.h"

class DelayedCallManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)
public:
    explicit DelayedCallManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    virtual void Update(int mask);
};

DelayedCallManager* GetDelayedCallManager();
