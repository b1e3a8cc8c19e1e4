#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/GameObject.h"

struct MessageData;

// The component that carries a script instance.
class MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
public:
    explicit MonoBehaviour(ObjectCreationMode mode) : Behaviour(mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int CalculateSupportedMessages() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();
    static void CleanupClass() {}

    // The catch-all message callback and its can-handle test.
    static void HandleNotifications(void* receiver, int messageID, MessageData& data);
    static bool CanHandleNotifications(void* receiver, int messageID, MessageData& data);

    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance);
    // Placeholders of the script host's reload until the behaviours carry instances: dropping
    // the instance before the assemblies go, making it anew (or taking the given one) after, and
    // dropping it when its script asset is destroyed.
    void ReleaseMonoInstance() { m_Instance = nullptr; }
    void RebuildMonoInstance(MonoObject* instance) { m_Instance = instance; }
    void SetInstanceNULLAndCreateBackup() { m_Instance = nullptr; }
    void SetupAwake();
    void StopCoroutine(const char* name);
    void StopAllCoroutines();

    MonoObject* GetInstance() const { return m_Instance; }
    MonoClass* GetClass() const { return m_Class; }
    PPtr<MonoScript> GetScript() const { return m_Script; }

private:
    MonoObject* m_Instance = nullptr;
    MonoClass* m_Class = nullptr;
    PPtr<MonoScript> m_Script;
};
