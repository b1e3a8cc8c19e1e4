#pragma once
// Behaviours are components that can be switched on and off and receive per-frame calls; the
// behaviour managers are the scene managers that make those calls.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"

// A component with an enabled flag that takes part in the frame while enabled and active.
class Behaviour : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Behaviour, Halvo::Component)
public:
    explicit Behaviour(ObjectCreationMode mode) : Halvo::Component(mode), m_Enabled(true), m_IsAdded(false) {}

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual bool ShouldDisplayEnabled() { return true; }
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    bool GetEnabled() const { return m_Enabled; }
    bool IsAddedToManager() const { return m_IsAdded; }

protected:
    bool m_Enabled;
    bool m_IsAdded;
};

// The common base of the four per-frame behaviour managers.
class BaseBehaviourManager : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(BaseBehaviourManager, LevelGameManager)
public:
    explicit BaseBehaviourManager(ObjectCreationMode mode) : LevelGameManager(mode) {}

    virtual void Update() = 0;
};

// Calls Update on every registered behaviour.
class BehaviourManager : public BaseBehaviourManager
{
    REGISTER_DERIVED_CLASS(BehaviourManager, BaseBehaviourManager)
public:
    explicit BehaviourManager(ObjectCreationMode mode) : BaseBehaviourManager(mode) {}
    void Update() override {}
};

// Calls FixedUpdate on every registered behaviour in each fixed-time step.
class FixedBehaviourManager : public BaseBehaviourManager
{
    REGISTER_DERIVED_CLASS(FixedBehaviourManager, BaseBehaviourManager)
public:
    explicit FixedBehaviourManager(ObjectCreationMode mode) : BaseBehaviourManager(mode) {}
    void Update() override {}
};

// Calls LateUpdate on every registered behaviour.
class LateBehaviourManager : public BaseBehaviourManager
{
    REGISTER_DERIVED_CLASS(LateBehaviourManager, BaseBehaviourManager)
public:
    explicit LateBehaviourManager(ObjectCreationMode mode) : BaseBehaviourManager(mode) {}
    void Update() override {}
};

// Calls Update on the behaviours registered with it after skinning, before the cameras render.
class UpdateManager : public BaseBehaviourManager
{
    REGISTER_DERIVED_CLASS(UpdateManager, BaseBehaviourManager)
public:
    explicit UpdateManager(ObjectCreationMode mode) : BaseBehaviourManager(mode) {}
    void Update() override {}
};

BehaviourManager* GetBehaviourManager();
FixedBehaviourManager* GetFixedBehaviourManager();
LateBehaviourManager* GetLateBehaviourManager();
UpdateManager* GetUpdateManager();
