#pragma once
// The renderer of a mesh that code draws for one frame: not a component, it carries its own
// matrix, mesh, material and layer, and its own scene node and slot, so that cullers treat it
// like a filed renderer without the spatial tree. While it lives it is on its mesh's list of
// one-frame users, so that a mesh that goes away leaves it drawing nothing.
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <vector>

class Camera;
class MaterialPropertyBlock;

class IntermediateRenderer : public BaseRenderer, public MeshIntermediateUser
{
public:
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Halvo::Material> material, int layer, bool castShadows,
        bool receiveShadows, int subMeshIndex);
    ~IntermediateRenderer() override;

    // Renderers come from a pool of their own.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Keeps a copy of the block, applied to the material before each draw.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

    void Render(int subsetIndex) override;
    void BeforeRender(int subsetIndex) override;
    void GetRenderData(Matrix4x4f& objectToWorld, Matrix4x4f& worldToObject) override;
    void GetObjectToWorldMatrix(Matrix4x4f& matrix) const override { matrix = m_Slot.m_ObjectMatrix; }
    void GetWorldAABB(AABB& result) override;
    void GetLocalAABB(AABB& result) override;
    void FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags) override;
    UInt32 GetLayerMask() const override;
    int GetLayer() const override { return m_Layer; }
    int GetRendererType() const override { return kRendererIntermediate; }
    int GetMaterialCount() const override { return 1; }
    // The one material, whatever the index.
    PPtr<Halvo::Material> GetMaterial(int) const override { return m_Material; }

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    // The renderer's own copy; null when it was given none.
    const MaterialPropertyBlock* GetPropertyBlock() const { return m_PropertyBlock; }
    RendererNode& GetNode() { return m_Node; }
    SceneSlot& GetSlot() { return m_Slot; }

    // The mesh is being destroyed: forget it.
    void OnMeshDeleted() override { m_Mesh = nullptr; }
    void OnMeshBoundsChanged() override {}

    static MemoryPool s_PoolAllocator;

private:
    RendererNode m_Node;
    SceneSlot m_Slot;
    ListNode_<MeshIntermediateUser> m_MeshNode;
    PPtr<Halvo::Material> m_Material;
    Mesh* m_Mesh;
    MaterialPropertyBlock* m_PropertyBlock;
    int m_Layer;
    int m_SubMeshIndex;
};

// Queues the renderer for the camera's next render, or for every camera until the scene clears
// its list when the camera is null. The list takes the renderer.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
// Destroys the renderers from start on (null entries are skipped) and shrinks the list to start.
void ClearIntermediateRendererList(std::vector<IntermediateRenderer*>& renderers, unsigned start);
