#include "Runtime/Dynamics/WheelCollider.h"

IMPLEMENT_OBJECT_CLASS_FULL(WheelCollider, WheelCollider, false, &WheelCollider::InitializeClass, nullptr)

void WheelCollider::InitializeClass()
{
    REGISTER_MESSAGE(WheelCollider, kTransformChanged, TransformChanged, int);
}
