#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/BaseClasses/PPtr.h"

// Hands its shared mesh to the renderer of its game object.
class MeshFilter : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Halvo::Component)
public:
    explicit MeshFilter(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; the mesh subsystem gives it its work.
    void DidAddComponent(Halvo::Component*) {}

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);

private:
    PPtr<Mesh> m_Mesh;
};
