#include "Runtime/Animation/Animation.h"

IMPLEMENT_CLASS(Animation)

void Animation::Deactivate(Halvo::DeactivateOperation)
{
}

void Animation::DidDestroyObjectNotification(Object*, void*)
{
}
