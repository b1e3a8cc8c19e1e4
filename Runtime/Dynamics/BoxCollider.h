#pragma once
#include "Runtime/Dynamics/Collider.h"

// A box collision shape.
class BoxCollider : public Collider
{
    REGISTER_DERIVED_CLASS(BoxCollider, Collider)
public:
    explicit BoxCollider(ObjectCreationMode mode) : Collider(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();
};
