#include "Runtime/Dynamics/Rigidbody.h"

IMPLEMENT_OBJECT_CLASS_FULL(Rigidbody, Rigidbody, false, &Rigidbody::InitializeClass, nullptr)

void Rigidbody::SupportedMessagesDidChange(int)
{
}

void Rigidbody::Activate()
{
}

void Rigidbody::InitializeClass()
{
    REGISTER_MESSAGE(Rigidbody, kTransformChanged, TransformChanged, int);
}
