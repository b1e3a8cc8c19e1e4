#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

// Says which mesh its game object shows, and keeps the mesh renderer and the mesh particle
// emitter of the game object pointed at that mesh.
class MeshFilter : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MeshFilter(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // Accepts the field's old name and type, and registers the add-component handler.
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A component added to the game object may be the renderer or emitter to tell.
    void DidAddComponent(Halvo::Component*) { AssignMeshToRenderer(); }

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and hands it to the renderer and the emitter, changed or not.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetInstantiatedMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }
    // The filter's own copy of its mesh, made on first request; never null.
    Mesh* GetInstantiatedMesh();
    // Hands the mesh to the renderer and the emitter where theirs differs.
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};
