#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

IMPLEMENT_CLASS(SkinnedMeshRenderer)

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes()
{
}
