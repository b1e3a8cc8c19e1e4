#include "Runtime/Camera/MeshRenderer.h"

#include "Runtime/Filters/Mesh/Mesh.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshRenderer, MeshRenderer, false, &MeshRenderer::InitializeClass, nullptr)

void MeshRenderer::InitializeClass()
{
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidDeleteMesh, DidDeleteMesh);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyBounds, DidModifyMeshBounds);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyMesh, DidModifyMesh);
    REGISTER_MESSAGE(MeshRenderer, kTransformChanged, TransformChanged, int);
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    m_MeshNode.RemoveFromList();
    m_CachedMesh = dynamic_instanceID_cast<Mesh*>(mesh.GetInstanceID());
    if (m_CachedMesh != nullptr)
        m_CachedMesh->AddObjectUser(m_MeshNode);
}

void MeshRenderer::GetLocalAABB(AABB& result)
{
    if (m_CachedMesh != nullptr)
        result = m_CachedMesh->GetBounds();
    else
        result = AABB(Vector3f::zero, Vector3f::zero);
}
