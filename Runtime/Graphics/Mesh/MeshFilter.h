#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <vector>

// Says which mesh its game object shows, and keeps the components beside it that take its mesh
// (the mesh renderer and the mesh particle emitter) pointed at that mesh.
class MeshFilter : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MeshFilter(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // Accepts the field's old name and type, and registers the add-component handler.
    static void InitializeClass();
    static void CleanupClass() {}

    // A component class that takes the filter's mesh: how to read and how to set a component's
    // mesh. Each such class registers itself when its class initialises and leaves at clean-up.
    struct MeshUser
    {
        int classID;
        PPtr<Mesh> (*getMesh)(Halvo::Component& user);
        void (*setMesh)(Halvo::Component& user, PPtr<Mesh> mesh);
    };
    static void RegisterMeshUser(const MeshUser& user);
    static void UnregisterMeshUser(int classID);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    std::string DescribeMissingReference(const std::string& field) const override;

    // A component added to the game object may be a user to tell.
    void DidAddComponent(Halvo::Component*) { AssignMeshToRenderer(); }

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and hands it to the users beside the filter, changed or not.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetInstantiatedMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }
    // The filter's own copy of its mesh, made on first request; never null.
    Mesh* GetInstantiatedMesh();
    // Hands the mesh to the users beside the filter where theirs differs.
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};
