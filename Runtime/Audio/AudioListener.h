#pragma once
// The ears of the scene: feeds the OpenAL listener its game object's position, velocity and
// orientation. Of several enabled listeners, the one enabled last is heard through.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Vector3.h"

class AudioListener : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioListener, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AudioListener(ObjectCreationMode mode);
    ~AudioListener() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // 0 decides again at the next update; see AudioManager::VelocityUpdateMode.
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

private:
    void DoUpdate();

    int m_VelocityUpdateMode;
    ListNode_<AudioListener> m_Node;
    Vector3f m_LastPosition;
};
