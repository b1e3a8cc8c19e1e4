#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(InputManager)

InputManager* GetInputManager()
{
    return static_cast<InputManager*>(GetManagerFromContext(ManagerContext::kInputManager));
}
