#pragma once
// Behaviours are components that can be switched on and off and receive per-frame calls; the
// behaviour managers are the scene managers that make those calls.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <set>
#include <utility>
#include <vector>

// An ordered set whose insertions and removals wait in a list until apply_delayed(), so that
// it can be changed while it is being walked.
template <class T, class Compare = std::less<T>>
class delayed_set
{
public:
    typedef std::set<T, Compare> container;
    typedef typename container::iterator iterator;
    typedef typename container::const_iterator const_iterator;

    void add_delayed(const T& value) { m_Pending.push_back(std::make_pair(true, value)); }
    void remove_delayed(const T& value) { m_Pending.push_back(std::make_pair(false, value)); }

    // Carries out the queued changes in the order they were made.
    void apply_delayed()
    {
        for (const std::pair<bool, T>& change : m_Pending)
        {
            if (change.first)
                m_Set.insert(change.second);
            else
                m_Set.erase(change.second);
        }
        m_Pending.clear();
    }

    iterator begin() { return m_Set.begin(); }
    iterator end() { return m_Set.end(); }
    const_iterator begin() const { return m_Set.begin(); }
    const_iterator end() const { return m_Set.end(); }
    size_t size() const { return m_Set.size(); }
    bool empty() const { return m_Set.empty(); }
    size_t pending_count() const { return m_Pending.size(); }
    bool contains(const T& value) const { return m_Set.find(value) != m_Set.end(); }

private:
    container m_Set;
    std::vector<std::pair<bool, T>> m_Pending;
};

// A component with an enabled flag that takes part in the frame while enabled and active.
class Behaviour : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Behaviour, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Behaviour(ObjectCreationMode mode) : Halvo::Component(mode), m_Enabled(true), m_IsAdded(false) {}

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual bool ShouldDisplayEnabled() { return true; }
    virtual void AddToManager();
    virtual void RemoveFromManager();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;

    // Registers with or leaves the managers when "enabled and active" changes.
    void UpdateEnabledState(bool active);

    bool GetEnabled() const { return m_Enabled; }
    bool IsAddedToManager() const { return m_IsAdded; }

protected:
    bool m_Enabled;
    bool m_IsAdded;
};

// The common base of the four per-frame behaviour managers: a set of behaviours by instance ID
// whose changes take effect at the start of the next pass.
class BaseBehaviourManager : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(BaseBehaviourManager, LevelGameManager)
public:
    typedef delayed_set<PPtr<Behaviour>> Behaviours;

    explicit BaseBehaviourManager(ObjectCreationMode mode) : LevelGameManager(mode) {}

    virtual void Update() = 0;

    void AddBehaviour(PPtr<Behaviour> behaviour) { m_Behaviours.add_delayed(behaviour); }
    void RemoveBehaviour(PPtr<Behaviour> behaviour) { m_Behaviours.remove_delayed(behaviour); }

    // For tools and tests: the set as of the last pass, and the changes still queued.
    const Behaviours& GetBehaviours() const { return m_Behaviours; }

protected:
    // One pass: apply the queued changes, then call the method on every registered behaviour
    // in ascending instance-ID order.
    void CommonUpdate(void (Behaviour::*method)());

private:
    Behaviours m_Behaviours;
    // The set resolved to objects in pass order. Resolving a reference is a table lookup, as
    // costly as a script's empty Update; the resolved list is kept while the set stays the same
    // and no object has gone away since it was made.
    std::vector<std::pair<PPtr<Behaviour>, Behaviour*>> m_Resolved;
    unsigned m_ResolvedAtDestroyedCount = 0;
    bool m_ResolvedValid = false;
};

// Calls Update on every registered behaviour.
class BehaviourManager : public BaseBehaviourManager
{
    REGISTER_DERIVED_CLASS(BehaviourManager, BaseBehaviourManager)
public:
    explicit BehaviourManager(ObjectCreationMode mode) : BaseBehaviourManager(mode) {}
    void Update() override;
};

// Calls FixedUpdate on every registered behaviour in each fixed-time step.
class FixedBehaviourManager : public BaseBehaviourManager
{
    REGISTER_DERIVED_CLASS(FixedBehaviourManager, BaseBehaviourManager)
public:
    explicit FixedBehaviourManager(ObjectCreationMode mode) : BaseBehaviourManager(mode) {}
    void Update() override;
};

// Calls LateUpdate on every registered behaviour.
class LateBehaviourManager : public BaseBehaviourManager
{
    REGISTER_DERIVED_CLASS(LateBehaviourManager, BaseBehaviourManager)
public:
    explicit LateBehaviourManager(ObjectCreationMode mode) : BaseBehaviourManager(mode) {}
    void Update() override;
};

// Calls Update on the behaviours registered with it after skinning, before the cameras render.
class UpdateManager : public BaseBehaviourManager
{
    REGISTER_DERIVED_CLASS(UpdateManager, BaseBehaviourManager)
public:
    explicit UpdateManager(ObjectCreationMode mode) : BaseBehaviourManager(mode) {}
    void Update() override;
};

BehaviourManager* GetBehaviourManager();
FixedBehaviourManager* GetFixedBehaviourManager();
LateBehaviourManager* GetLateBehaviourManager();
UpdateManager* GetUpdateManager();
