#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// A registered manager without behaviour on this platform.
class MasterServerInterface : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MasterServerInterface, GlobalGameManager)
public:
    explicit MasterServerInterface(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

MasterServerInterface* GetMasterServerInterface();
