#include "Runtime/Dynamics/CapsuleCollider.h"

IMPLEMENT_OBJECT_CLASS_FULL(CapsuleCollider, CapsuleCollider, false, &CapsuleCollider::InitializeClass, nullptr)

void CapsuleCollider::InitializeClass()
{
    REGISTER_MESSAGE(CapsuleCollider, kTransformChanged, TransformChanged, int);
}
