/*
 * Draws a mesh, substituting a copy with the transform's scale baked into its vertices when there
 * is scale. Setting a mesh or loading goes through UpdateCachedMesh, which resolves the reference
 * and joins the mesh's user list. Scale or mesh changes only mark the copy dirty, and the next
 * Render rebuilds or drops it.
 */
#include "Runtime/Camera/MeshRenderer.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

IMPLEMENT_CLASS_HAS_INIT(MeshRenderer)

namespace
{
PPtr<Mesh> GetRendererMesh(Halvo::Component& renderer)
{
    return static_cast<MeshRenderer&>(renderer).GetSharedMesh();
}

void SetRendererMesh(Halvo::Component& renderer, PPtr<Mesh> mesh)
{
    static_cast<MeshRenderer&>(renderer).SetSharedMesh(mesh);
}
}

void MeshRenderer::InitializeClass()
{
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidDeleteMesh, DidDeleteMesh);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyBounds, DidModifyMeshBounds);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyMesh, DidModifyMesh);
    REGISTER_MESSAGE(MeshRenderer, kTransformChanged, TransformChanged, int);
    MeshFilter::RegisterMeshUser({ClassID(MeshRenderer), &GetRendererMesh, &SetRendererMesh});
}

void MeshRenderer::CleanupClass()
{
    MeshFilter::UnregisterMeshUser(ClassID(MeshRenderer));
}

MeshRenderer::~MeshRenderer()
{
    // The scaled copy belongs to this renderer, so it is destroyed here, whereas the shared mesh
    // only loses its user entry.
    m_MeshNode.RemoveFromList();
    DestroyObject(m_ScaledMesh);
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::TransformChanged(int mask)
{
    Renderer::TransformChanged(mask);
    // Only scale is baked into the copy, so moving or rotating leaves it valid.
    if (mask & Transform::kScaleChanged)
        m_ScaledMeshDirty = true;
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID());
    // An unchanged mesh still needs registering again if the node has dropped out of its user
    // list.
    if (mesh == m_CachedMesh && (mesh == nullptr || m_MeshNode.IsInList()))
        return;
    m_CachedMesh = mesh;
    m_ScaledMeshDirty = true;
    // The node must leave the old mesh's list before it joins the new one.
    m_MeshNode.RemoveFromList();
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

void MeshRenderer::Render(int subsetIndex)
{
    if (m_CachedMesh == nullptr)
        return;
    if (m_ScaledMeshDirty)
    {
        Matrix4x4f scale;
        scale.SetIdentity();
        Transform* transform = GetTransformPtr();
        const TransformType type = transform != nullptr ? CalculateScaleOnlyTransform(*transform, scale) : kNoScaleTransform;
        // Without scale the copy is dropped, which makes the draw below fall back to the shared
        // mesh.
        if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
        {
            DestroyObject(m_ScaledMesh);
            m_ScaledMesh = nullptr;
        }
        else
        {
            // An existing copy is reused and refilled, so repeated scale changes do not produce
            // new Mesh objects.
            if (m_ScaledMesh == nullptr)
            {
                m_ScaledMesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
                m_ScaledMesh->SetHideFlags(13);
            }
            CopyMesh(*m_CachedMesh, scale, *m_ScaledMesh);
        }
        m_ScaledMeshDirty = false;
    }
    DrawUtil::DrawMeshRaw(m_ScaledMesh != nullptr ? *m_ScaledMesh : *m_CachedMesh, subsetIndex);
}
