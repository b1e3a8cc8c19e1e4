#pragma once
#include "Runtime/Dynamics/Collider.h"

// A collision shape that is a single ray.
class RaycastCollider : public Collider
{
    REGISTER_DERIVED_CLASS(RaycastCollider, Collider)
public:
    explicit RaycastCollider(ObjectCreationMode mode) : Collider(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();
};
