#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_ABSTRACT_CLASS(Behaviour)
IMPLEMENT_ABSTRACT_CLASS(BaseBehaviourManager)
IMPLEMENT_CLASS(BehaviourManager)
IMPLEMENT_CLASS(FixedBehaviourManager)
IMPLEMENT_CLASS(UpdateManager)
IMPLEMENT_CLASS(LateBehaviourManager)

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    SetDirty();
}

BehaviourManager* GetBehaviourManager()
{
    return static_cast<BehaviourManager*>(GetManagerFromContext(ManagerContext::kBehaviourManager));
}

FixedBehaviourManager* GetFixedBehaviourManager()
{
    return static_cast<FixedBehaviourManager*>(GetManagerFromContext(ManagerContext::kFixedBehaviourManager));
}

LateBehaviourManager* GetLateBehaviourManager()
{
    return static_cast<LateBehaviourManager*>(GetManagerFromContext(ManagerContext::kLateBehaviourManager));
}

UpdateManager* GetUpdateManager()
{
    return static_cast<UpdateManager*>(GetManagerFromContext(ManagerContext::kUpdateManager));
}
