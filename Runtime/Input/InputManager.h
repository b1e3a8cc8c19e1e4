#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The input axes, key states and the quit request.
class InputManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(InputManager, GlobalGameManager)
public:
    explicit InputManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

InputManager* GetInputManager();
