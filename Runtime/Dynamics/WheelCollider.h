#pragma once
#include "Runtime/Dynamics/Collider.h"

// A vehicle wheel collision shape.
class WheelCollider : public Collider
{
    REGISTER_DERIVED_CLASS(WheelCollider, Collider)
public:
    explicit WheelCollider(ObjectCreationMode mode) : Collider(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();
};
