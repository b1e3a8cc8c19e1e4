#include "Runtime/Mono/MonoBehaviour.h"

IMPLEMENT_OBJECT_CLASS_FULL(MonoBehaviour, MonoBehaviour, false, &MonoBehaviour::InitializeClass, &MonoBehaviour::CleanupClass)

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode)
{
}

int MonoBehaviour::CalculateSupportedMessages()
{
    // Without a script instance there is nothing to receive messages.
    return 0;
}

void MonoBehaviour::Deactivate(Halvo::DeactivateOperation)
{
}

void MonoBehaviour::AddToManager()
{
}

void MonoBehaviour::RemoveFromManager()
{
}

void MonoBehaviour::InitializeClass()
{
    Halvo::GameObject::RegisterAllMessagesHandler(ClassID(MonoBehaviour), &MonoBehaviour::HandleNotifications, &MonoBehaviour::CanHandleNotifications);
}

void MonoBehaviour::HandleNotifications(void*, int, MessageData&)
{
}

bool MonoBehaviour::CanHandleNotifications(void*, int, MessageData&)
{
    return false;
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject*)
{
    m_Script = script;
    SetDirty();
}

void MonoBehaviour::SetupAwake()
{
}

void MonoBehaviour::StopCoroutine(const char*)
{
}

void MonoBehaviour::StopAllCoroutines()
{
}
