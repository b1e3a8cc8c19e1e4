#include "Runtime/Dynamics/SphereCollider.h"

IMPLEMENT_OBJECT_CLASS_FULL(SphereCollider, SphereCollider, false, &SphereCollider::InitializeClass, nullptr)

void SphereCollider::InitializeClass()
{
    REGISTER_MESSAGE(SphereCollider, kTransformChanged, TransformChanged, int);
}
