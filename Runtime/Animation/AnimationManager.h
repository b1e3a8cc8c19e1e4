#pragma once
// Steps every running animation component: those that animate physics once in each fixed step,
// the others once per frame after the scripts' Update.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LinkedList.h"

#include <utility>
#include <vector>

class Animation;

class AnimationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AnimationManager, GlobalGameManager)
public:
    typedef List<Animation> AnimationList;

    explicit AnimationManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}
    ~AnimationManager() override;

    // Steps the fixed-step list inside the fixed step, the frame list otherwise.
    void Update();

    // Links the component into the fixed-step or the frame list, leaving any other.
    void Link(Animation& animation, bool fixedStep);

    AnimationList& GetUpdateList() { return m_UpdateList; }
    AnimationList& GetFixedUpdateList() { return m_FixedUpdateList; }

private:
    AnimationList m_UpdateList;
    AnimationList m_FixedUpdateList;
    // The list being stepped, taken apart from the list itself: the scripts that events reach may
    // unlink, relink or destroy components while it is walked. Kept to spare the frame an
    // allocation.
    std::vector<std::pair<Animation*, int>> m_Stepping;
};

AnimationManager* GetAnimationManager();
