#pragma once
#include "Runtime/Dynamics/Collider.h"

// A sphere collision shape.
class SphereCollider : public Collider
{
    REGISTER_DERIVED_CLASS(SphereCollider, Collider)
public:
    explicit SphereCollider(ObjectCreationMode mode) : Collider(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();
};
