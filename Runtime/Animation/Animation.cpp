#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationState.h"

IMPLEMENT_CLASS_HAS_INIT(Animation)

void Animation::InitializeClass()
{
    AnimationState::InitializeClass();
}

void Animation::Deactivate(Halvo::DeactivateOperation)
{
}

void Animation::DidDestroyObjectNotification(Object*, void*)
{
}
