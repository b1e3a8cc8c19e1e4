#pragma once
#include "Runtime/Dynamics/Collider.h"

// A collision shape made from a mesh.
class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
public:
    explicit MeshCollider(ObjectCreationMode mode) : Collider(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; the physics subsystem gives it its work.
    void DidDeleteMesh() {}
};
