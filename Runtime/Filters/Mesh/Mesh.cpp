/*
 * Stores a mesh's local bounds and marks the mesh as changed.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

IMPLEMENT_CLASS(Mesh)

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    SetDirty();
}
