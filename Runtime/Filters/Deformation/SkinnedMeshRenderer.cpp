#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

IMPLEMENT_OBJECT_CLASS_FULL(SkinnedMeshRenderer, SkinnedMeshRenderer, false, &SkinnedMeshRenderer::InitializeClass, nullptr)

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes()
{
}

void SkinnedMeshRenderer::InitializeClass()
{
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, Halvo::kBecameVisible, BecameVisibleHandler);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, Halvo::kBecameInvisible, BecameInvisibleHandler);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kDidDeleteMesh, DidDeleteMesh);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kDidModifyMesh, DidModifyMesh);
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
}
