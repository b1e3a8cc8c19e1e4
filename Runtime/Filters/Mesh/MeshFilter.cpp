/*
 * Stores the shared mesh reference, marking the filter as changed, and registers the class's
 * handler for the added-component message.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshFilter, MeshFilter, false, &MeshFilter::InitializeClass, nullptr)

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    SetDirty();
}

void MeshFilter::InitializeClass()
{
    REGISTER_MESSAGE(MeshFilter, Halvo::kDidAddComponent, DidAddComponent, Halvo::Component*);
}
