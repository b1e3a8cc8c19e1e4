#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(AnimationManager)

void AnimationManager::Update()
{
}

AnimationManager* GetAnimationManager()
{
    return static_cast<AnimationManager*>(GetManagerFromContext(ManagerContext::kAnimationManager));
}
