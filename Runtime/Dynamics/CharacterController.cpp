#include "Runtime/Dynamics/CharacterController.h"

IMPLEMENT_OBJECT_CLASS_FULL(CharacterController, CharacterController, false, &CharacterController::InitializeClass, nullptr)

void CharacterController::UpdateControllers()
{
}

void CharacterController::InitializeClass()
{
    REGISTER_MESSAGE(CharacterController, kTransformChanged, TransformChanged, int);
}
