#include "Runtime/Dynamics/BoxCollider.h"

IMPLEMENT_OBJECT_CLASS_FULL(BoxCollider, BoxCollider, false, &BoxCollider::InitializeClass, nullptr)

void BoxCollider::InitializeClass()
{
    REGISTER_MESSAGE(BoxCollider, kTransformChanged, TransformChanged, int);
}
