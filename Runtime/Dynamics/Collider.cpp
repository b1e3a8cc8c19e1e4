#include "Runtime/Dynamics/Collider.h"

IMPLEMENT_OBJECT_CLASS_FULL(Collider, Collider, true, &Collider::InitializeClass, nullptr)

void Collider::SupportedMessagesDidChange(int)
{
}

void Collider::Reset()
{
}

void Collider::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Collider, kForceRecreateCollider, RecreateCollider);
    REGISTER_MESSAGE_VOID(Collider, Halvo::kLayerChanged, LayerChanged);
    REGISTER_MESSAGE(Collider, kTransformChanged, TransformChanged, int);
}
