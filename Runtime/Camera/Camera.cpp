#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/IntermediateRenderer.h"

IMPLEMENT_OBJECT_CLASS_FULL(Camera, Camera, false, &Camera::InitializeClass, nullptr)

Camera::~Camera()
{
    ClearIntermediateRendererList(m_IntermediateRenderers, 0);
}

void Camera::InitializeClass()
{
    REGISTER_MESSAGE(Camera, kTransformChanged, TransformChanged, int);
}
