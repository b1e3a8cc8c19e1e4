#pragma once
#include "Runtime/Dynamics/Collider.h"

// Moves a character by sweeps instead of forces.
class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
public:
    explicit CharacterController(ObjectCreationMode mode) : Collider(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Per-frame update of every character controller.
    static void UpdateControllers();
};
