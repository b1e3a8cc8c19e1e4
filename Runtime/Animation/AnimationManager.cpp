#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"

IMPLEMENT_CLASS(AnimationManager)

AnimationManager::~AnimationManager()
{
    m_UpdateList.clear();
    m_FixedUpdateList.clear();
}

void AnimationManager::Link(Animation& animation, bool fixedStep)
{
    (fixedStep ? m_FixedUpdateList : m_UpdateList).push_back(animation.GetManagerNode());
    animation.m_LinkedToFixedList = fixedStep;
}

void AnimationManager::Update()
{
    TimeManager* timeManager = GetTimeManager();
    if (timeManager == nullptr)
        return;
    const double time = timeManager->GetCurTime();
    const bool fixedStep = timeManager->IsUsingFixedTimeStep();
    AnimationList& list = fixedStep ? m_FixedUpdateList : m_UpdateList;

    // A nested step (a script stepping time from an event) walks a list of its own.
    std::vector<std::pair<Animation*, int>> nested;
    std::vector<std::pair<Animation*, int>>& stepping = m_Stepping.empty() ? m_Stepping : nested;
    for (AnimationList::iterator it = list.begin(); it != list.end(); ++it)
    {
        Animation& animation = **it;
        stepping.push_back(std::make_pair(&animation, animation.GetInstanceID()));
    }

    const unsigned destroyedBefore = Object::GetDestroyedObjectCount();
    for (size_t i = 0; i < stepping.size(); ++i)
    {
        Animation* animation = stepping[i].first;
        // Once something was destroyed, each component still to come is looked up again.
        if (Object::GetDestroyedObjectCount() != destroyedBefore)
            animation = dynamic_instanceID_cast<Animation*>(stepping[i].second);
        // One unlinked or moved to the other list since the walk began is left alone.
        if (animation == nullptr || !animation->IsInManagerList() || animation->m_LinkedToFixedList != fixedStep)
            continue;
        animation->UpdateAnimation(time);
    }
    stepping.clear();
    SetDirty();
}

AnimationManager* GetAnimationManager()
{
    return static_cast<AnimationManager*>(GetManagerFromContext(ManagerContext::kAnimationManager));
}
