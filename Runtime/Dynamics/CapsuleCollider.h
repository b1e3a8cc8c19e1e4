#pragma once
#include "Runtime/Dynamics/Collider.h"

// A capsule collision shape.
class CapsuleCollider : public Collider
{
    REGISTER_DERIVED_CLASS(CapsuleCollider, Collider)
public:
    explicit CapsuleCollider(ObjectCreationMode mode) : Collider(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();
};
