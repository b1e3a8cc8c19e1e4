#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collider.h"

class Mesh;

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

    // The mesh the shape is made from; scripts read texture coordinates of hits through it.
    PPtr<Mesh> GetSharedMesh() const { return m_SharedMesh; }
    void SetSharedMesh(PPtr<Mesh> mesh) { m_SharedMesh = mesh; }

private:
    PPtr<Mesh> m_SharedMesh;
};
