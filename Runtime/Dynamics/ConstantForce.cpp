#include "Runtime/Dynamics/ConstantForce.h"

IMPLEMENT_CLASS(ConstantForce)

void ConstantForce::AddToManager()
{
}

void ConstantForce::RemoveFromManager()
{
}
