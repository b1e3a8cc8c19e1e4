#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

IMPLEMENT_ABSTRACT_CLASS(Behaviour)
IMPLEMENT_ABSTRACT_CLASS(BaseBehaviourManager)
IMPLEMENT_CLASS(BehaviourManager)
IMPLEMENT_CLASS(FixedBehaviourManager)
IMPLEMENT_CLASS(UpdateManager)
IMPLEMENT_CLASS(LateBehaviourManager)

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    UpdateEnabledState(IsActive());
    SetDirty();
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool wanted = active && m_Enabled;
    if (wanted == m_IsAdded)
        return;
    // The flag changes first: a pass under way reads it to skip a behaviour whose removal is
    // still queued.
    m_IsAdded = wanted;
    if (wanted)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Activate()
{
    UpdateEnabledState(true);
}

void Behaviour::Deactivate(Halvo::DeactivateOperation)
{
    UpdateEnabledState(false);
}

void Behaviour::AddToManager()
{
    if (BehaviourManager* manager = GetBehaviourManager())
        manager->AddBehaviour(this);
}

void Behaviour::RemoveFromManager()
{
    if (BehaviourManager* manager = GetBehaviourManager())
        manager->RemoveBehaviour(this);
}

void BaseBehaviourManager::CommonUpdate(void (Behaviour::*method)())
{
    if (m_Behaviours.pending_count() != 0)
        m_ResolvedValid = false;
    m_Behaviours.apply_delayed();
    if (!m_ResolvedValid || m_ResolvedAtDestroyedCount != Object::GetDestroyedObjectCount())
    {
        m_Resolved.clear();
        for (Behaviours::iterator it = m_Behaviours.begin(); it != m_Behaviours.end(); ++it)
        {
            Behaviour* behaviour = *it;
            if (behaviour == nullptr)
            {
                // Destroyed without leaving the managers: the entry could never be called again,
                // so it goes with the next pass instead of being resolved every frame for ever.
                m_Behaviours.remove_delayed(*it);
                continue;
            }
            m_Resolved.emplace_back(*it, behaviour);
        }
        m_ResolvedAtDestroyedCount = Object::GetDestroyedObjectCount();
        m_ResolvedValid = m_Behaviours.pending_count() == 0;
    }
    // Walked by index: a call that starts another pass of this manager may rebuild the list.
    for (size_t i = 0; i < m_Resolved.size(); ++i)
    {
        // Once a call has destroyed an object, a behaviour still to come may be gone: from then on
        // each is looked up.
        Behaviour* behaviour = Object::GetDestroyedObjectCount() == m_ResolvedAtDestroyedCount
            ? m_Resolved[i].second
            : static_cast<Behaviour*>(m_Resolved[i].first);
        if (behaviour == nullptr)
        {
            m_Behaviours.remove_delayed(m_Resolved[i].first);
            continue;
        }
        if (!behaviour->IsAddedToManager())
            continue;
        (behaviour->*method)();
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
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
