#include "Runtime/Dynamics/Rigidbody.h"

IMPLEMENT_CLASS(Rigidbody)

void Rigidbody::SupportedMessagesDidChange(int)
{
}

void Rigidbody::Activate()
{
}
