#include "Runtime/Filters/Mesh/MeshFilter.h"

IMPLEMENT_CLASS(MeshFilter)

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    SetDirty();
}
