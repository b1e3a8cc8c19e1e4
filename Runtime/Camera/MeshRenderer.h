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

    // Message handlers of the mesh's notices.
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void DidModifyMeshBounds() { BoundsChanged(); }
    // Placeholder until scaled copies of the mesh are drawn.
    void DidModifyMesh() {}

    // The cached mesh's bounds, or the empty box at the origin without a mesh.
    void GetLocalAABB(AABB& result) override;
    // Placeholder: draws nothing until the mesh drawing utility arrives.
    void Render(int) override {}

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
