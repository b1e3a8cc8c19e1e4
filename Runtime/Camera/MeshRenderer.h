#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;

// Draws the mesh of its game object's mesh filter, one submesh per material. Objects are drawn
// with a position-and-rotation matrix, so a scaled object draws a private copy of its mesh with
// the scale baked in, made at the first draw after a scale or mesh change.
class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
public:
    explicit MeshRenderer(ObjectCreationMode mode) : Renderer(mode), m_MeshNode(this) {}
    ~MeshRenderer() override;

    // Registers the class's message handlers.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Message handlers of the mesh's and the transform's notices.
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void DidModifyMeshBounds() { BoundsChanged(); }
    void DidModifyMesh() { m_ScaledMeshDirty = true; }
    void TransformChanged(int mask);

    // The cached mesh's bounds, or the empty box at the origin without a mesh.
    void GetLocalAABB(AABB& result) override;
    void Render(int subsetIndex) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and moves the renderer from the old mesh's users to the new one's.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // The mesh the renderer hears from, or null.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The copy with the scale baked in; null while the object has no scale.
    Mesh* GetScaledMesh() const { return m_ScaledMesh; }

private:
    void UpdateCachedMesh();

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    Mesh* m_ScaledMesh = nullptr;
    bool m_ScaledMeshDirty = true;
    ListNode_<Object> m_MeshNode;
};
