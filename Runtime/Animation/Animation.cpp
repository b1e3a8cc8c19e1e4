#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

IMPLEMENT_CLASS_HAS_INIT(Animation)

void Animation::InitializeClass()
{
    AnimationState::InitializeClass();
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
}

void Animation::Deactivate(Halvo::DeactivateOperation)
{
}

void Animation::DidDestroyObjectNotification(Object*, void*)
{
}
