#include "Runtime/Dynamics/MeshCollider.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshCollider, MeshCollider, false, &MeshCollider::InitializeClass, nullptr)

void MeshCollider::InitializeClass()
{
    REGISTER_MESSAGE_VOID(MeshCollider, kDidDeleteMesh, DidDeleteMesh);
    REGISTER_MESSAGE(MeshCollider, kTransformChanged, TransformChanged, int);
}
