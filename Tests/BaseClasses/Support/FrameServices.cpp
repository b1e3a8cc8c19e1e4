/*
 * Provides a hand-set clock, a time manager installed for one scope, and behaviours that record
 * their update calls. The records go into one list shared by the process, which nothing here
 * empties, so earlier entries remain until a caller clears them.
 */
#include "Tests/BaseClasses/Support/FrameServices.h"

#include "Runtime/Input/TimeManager.h"
#include "Tests/Support/SceneSupport.h"

double ManualClock::s_Now = 0.0;

ScopedTimeManager::ScopedTimeManager()
    : m_Manager(static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager))))
{
    // The clock is zeroed and connected before ResetTime, so the manager starts from manual time.
    ManualClock::s_Now = 0.0;
    TestSeams::SetRealtimeClock(*m_Manager, &ManualClock::Read);
    m_Manager->ResetTime();
    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = m_Manager;
}

ScopedTimeManager::~ScopedTimeManager()
{
    DestroyObject(m_Manager);
}

std::vector<BehaviourCall>& BehaviourCalls()
{
    static std::vector<BehaviourCall> calls;
    return calls;
}

std::vector<std::string> BehaviourCallNames(const std::string& what)
{
    std::vector<std::string> names;
    for (const BehaviourCall& call : BehaviourCalls())
    {
        if (call.what == what)
            names.push_back(call.name);
    }
    return names;
}

RecordingBehaviour::RecordingBehaviour(const std::string& label)
    : Behaviour(kCreateObjectDefault)
    , m_Label(label)
{
}

void RecordingBehaviour::Update()
{
    // Recorded before the hook runs, so this entry precedes any the hook causes. An unset hook is
    // skipped.
    BehaviourCalls().push_back({m_Label, "Update"});
    if (m_OnUpdate)
        m_OnUpdate();
}

void RecordingBehaviour::FixedUpdate()
{
    BehaviourCalls().push_back({m_Label, "FixedUpdate"});
}

void RecordingBehaviour::LateUpdate()
{
    BehaviourCalls().push_back({m_Label, "LateUpdate"});
}

RecordingBehaviour* NewRecordingBehaviour(const std::string& label, bool activeGameObject)
{
    Halvo::GameObject* gameObject = NewGameObject(label);
    // Deactivated before the behaviour is attached, so it joins an already inactive object.
    if (!activeGameObject)
        gameObject->Deactivate(Halvo::kNormalDeactivate);
    RecordingBehaviour* behaviour = new RecordingBehaviour(label);
    gameObject->AddComponent(behaviour);
    return behaviour;
}
