#include "Runtime/Filters/Misc/TrailRenderer.h"

IMPLEMENT_OBJECT_CLASS_FULL(TrailRenderer, TrailRenderer, false, &TrailRenderer::InitializeClass, nullptr)

void TrailRenderer::InitializeClass()
{
    REGISTER_MESSAGE(TrailRenderer, kTransformChanged, TransformChanged, int);
}
