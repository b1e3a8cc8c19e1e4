#pragma once
// Helpers for tests of the frame's services: managers placed in their context slots for the
// length of a test, a clock the test moves by hand, and a behaviour that records its calls.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"

#include <functional>
#include <string>
#include <vector>

class TimeManager;

// Produces a manager of the class into its context slot; destroys it (which clears the slot)
// when it goes.
template <class T>
class ScopedManager
{
public:
    explicit ScopedManager(int slot)
        : m_Manager(static_cast<T*>(Object::Produce(T::GetClassIDStatic())))
    {
        GetManagerContext().m_Managers[slot] = m_Manager;
    }
    ~ScopedManager() { DestroyObject(m_Manager); }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;

    T* operator->() const { return m_Manager; }
    T& operator*() const { return *m_Manager; }
    T* get() const { return m_Manager; }

private:
    T* m_Manager;
};

// Real time as the test sets it.
struct ManualClock
{
    static double s_Now;
    static double Read() { return s_Now; }
};

// A time manager in slot 7 that reads the manual clock, reset to 0.
class ScopedTimeManager
{
public:
    ScopedTimeManager();
    ~ScopedTimeManager();
    ScopedTimeManager(const ScopedTimeManager&) = delete;
    ScopedTimeManager& operator=(const ScopedTimeManager&) = delete;

    TimeManager* operator->() const { return m_Manager; }
    TimeManager& operator*() const { return *m_Manager; }

private:
    TimeManager* m_Manager;
};

// One per-frame call made on a recording behaviour.
struct BehaviourCall
{
    std::string name;
    std::string what;

    bool operator==(const BehaviourCall& other) const { return name == other.name && what == other.what; }
};

std::vector<BehaviourCall>& BehaviourCalls();
// The names of the behaviours that received the call, in order.
std::vector<std::string> BehaviourCallNames(const std::string& what);

// A behaviour that records its per-frame calls under its own label and runs an optional action
// from inside Update. It claims the class ID of Behaviour, whose class has no message handlers.
class RecordingBehaviour : public Behaviour
{
public:
    explicit RecordingBehaviour(const std::string& label);

    int GetClassID() const override { return ClassID(Behaviour); }
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    std::string m_Label;
    std::function<void()> m_OnUpdate;
};

// A live game object carrying one recording behaviour with the label.
RecordingBehaviour* NewRecordingBehaviour(const std::string& label, bool activeGameObject = true);
