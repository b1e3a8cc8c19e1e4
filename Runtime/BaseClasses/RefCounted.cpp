#include "Runtime/BaseClasses/RefCounted.h"

#include "Runtime/Utilities/Mutex.h"

#include <vector>

namespace
{
// Never destroyed: the collector still finalizes handles while the process exits.
Mutex& QueuedScriptReleaseMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

std::vector<RefCounted*>& QueuedScriptReleases()
{
    static std::vector<RefCounted*>* queue = new std::vector<RefCounted*>();
    return *queue;
}
} // namespace

void RefCounted::Release()
{
    --m_EngineRefCount;
    if (m_EngineRefCount <= 0)
        Cleanup();
    if (m_EngineRefCount <= 0 && m_ScriptRefCount <= 0)
        delete this;
}

void RefCounted::ReleaseScriptReference()
{
    --m_ScriptRefCount;
    if (m_EngineRefCount <= 0 && m_ScriptRefCount <= 0)
        delete this;
}

void RefCounted::QueueScriptRelease(RefCounted* record)
{
    if (record == nullptr)
        return;
    ScopedLock lock(QueuedScriptReleaseMutex());
    QueuedScriptReleases().push_back(record);
}

void RefCounted::ProcessQueuedScriptReleases()
{
    std::vector<RefCounted*> queued;
    {
        ScopedLock lock(QueuedScriptReleaseMutex());
        queued.swap(QueuedScriptReleases());
    }
    for (RefCounted* record : queued)
        record->ReleaseScriptReference();
}
