#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Filters/Mesh/Mesh.h"

IntermediateRenderer::IntermediateRenderer(Mesh* mesh)
    : m_Mesh(mesh)
    , m_MeshNode(this)
{
    if (mesh != nullptr)
        mesh->AddIntermediateUser(m_MeshNode);
}
