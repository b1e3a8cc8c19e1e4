#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;

// Draws the mesh of its game object's mesh filter.
class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
public:
    explicit MeshRenderer(ObjectCreationMode mode) : Renderer(mode), m_MeshNode(this) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handlers; the rendering subsystem gives them their work.
    void DidDeleteMesh() {}
    void DidModifyMeshBounds() {}
    void DidModifyMesh() {}

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and moves the renderer from the old mesh's users to the new one's.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // The mesh the renderer hears from, or null.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }

private:
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    ListNode_<Object> m_MeshNode;
};
