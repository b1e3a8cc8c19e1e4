/*
 * Destroys a record once both its engine count and its script count are used up, whichever runs
 * out last. Finalizers only push records onto a queue guarded by a mutex, and draining it changes
 * the counts. A set follows the records with script references, so that those left at shutdown can
 * be dropped in one sweep.
 */
#include "Runtime/BaseClasses/RefCounted.h"

#include "Runtime/Utilities/Mutex.h"

#include <unordered_set>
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

// Every record some script handle holds, touched on the main thread only (finalizers only queue).
std::unordered_set<RefCounted*>& ScriptHeldRecords()
{
    static std::unordered_set<RefCounted*>* records = new std::unordered_set<RefCounted*>();
    return *records;
}
} // namespace

RefCounted::~RefCounted()
{
    // A record destroyed while scripts still count on it must leave the set, or the set would keep
    // a dangling pointer.
    if (m_ScriptRefCount > 0)
        ScriptHeldRecords().erase(this);
}

void RefCounted::Release()
{
    --m_EngineRefCount;
    // Cleanup runs before the delete, while the derived object is still whole. With one engine and
    // one script reference, Release calls Cleanup and leaves the delete to ReleaseScriptReference.
    if (m_EngineRefCount <= 0)
        Cleanup();
    if (m_EngineRefCount <= 0 && m_ScriptRefCount <= 0)
        delete this;
}

void RefCounted::RetainScriptReference()
{
    if (m_ScriptRefCount++ == 0)
        ScriptHeldRecords().insert(this);
}

void RefCounted::ReleaseScriptReference()
{
    --m_ScriptRefCount;
    if (m_ScriptRefCount <= 0)
        ScriptHeldRecords().erase(this);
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
        // Taking the whole queue lets the releases run outside the lock; records queued meanwhile
        // wait for the next drain.
        queued.swap(QueuedScriptReleases());
    }
    for (RefCounted* record : queued)
        record->ReleaseScriptReference();
}

void RefCounted::ReleaseScriptReferences()
{
    // What the finalizers queued names records of the set released whole below.
    {
        ScopedLock lock(QueuedScriptReleaseMutex());
        QueuedScriptReleases().clear();
    }
    std::unordered_set<RefCounted*> held;
    held.swap(ScriptHeldRecords());
    for (RefCounted* record : held)
    {
        record->m_ScriptRefCount = 0;
        if (record->m_EngineRefCount <= 0)
            delete record;
    }
}

size_t RefCounted::GetScriptHeldCount()
{
    return ScriptHeldRecords().size();
}
