#include "Runtime/Camera/Camera.h"

IMPLEMENT_OBJECT_CLASS_FULL(Camera, Camera, false, &Camera::InitializeClass, nullptr)

void Camera::InitializeClass()
{
    REGISTER_MESSAGE(Camera, kTransformChanged, TransformChanged, int);
}
