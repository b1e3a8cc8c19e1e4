#include "Runtime/Dynamics/RaycastCollider.h"

IMPLEMENT_OBJECT_CLASS_FULL(RaycastCollider, RaycastCollider, false, &RaycastCollider::InitializeClass, nullptr)

void RaycastCollider::InitializeClass()
{
    REGISTER_MESSAGE(RaycastCollider, kTransformChanged, TransformChanged, int);
}
