#include "Runtime/Dynamics/CharacterController.h"

IMPLEMENT_CLASS(CharacterController)

void CharacterController::UpdateControllers()
{
}
