#include "Runtime/Dynamics/Collider.h"

IMPLEMENT_ABSTRACT_CLASS(Collider)

void Collider::SupportedMessagesDidChange(int)
{
}

void Collider::Reset()
{
}
