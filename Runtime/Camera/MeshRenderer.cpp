#include "Runtime/Camera/MeshRenderer.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshRenderer, MeshRenderer, false, &MeshRenderer::InitializeClass, nullptr)

void MeshRenderer::InitializeClass()
{
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidDeleteMesh, DidDeleteMesh);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyBounds, DidModifyMeshBounds);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyMesh, DidModifyMesh);
    REGISTER_MESSAGE(MeshRenderer, kTransformChanged, TransformChanged, int);
}
