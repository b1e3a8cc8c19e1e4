#pragma once
// The native records scripts own through their handles (curves, styles, animation events): made
// by a handle's constructor and freed by its finalizer, which runs on the runtime's own thread,
// hence the lock. A domain the runtime unloads finalizes its handles; whatever is left when the
// runtime shuts down (the root domain's handles, and those whose finalizers never ran) is freed
// then, no script being left to reach it. Never destroyed: a process ending without shutting the
// runtime down still owns its records to the last.
#include "Runtime/Utilities/Mutex.h"

#include <cstddef>
#include <unordered_set>

template <class T>
class ScriptRecordRegistry
{
public:
    static ScriptRecordRegistry& Get()
    {
        static ScriptRecordRegistry* registry = new ScriptRecordRegistry();
        return *registry;
    }

    // A new record, known to the registry.
    T* Make()
    {
        T* record = new T();
        ScopedLock lock(m_Lock);
        m_Records.insert(record);
        return record;
    }

    // Frees a record the registry knows; one it no longer knows went with the runtime already.
    void Delete(T* record)
    {
        if (record == nullptr)
            return;
        {
            ScopedLock lock(m_Lock);
            if (m_Records.erase(record) == 0)
                return;
        }
        delete record;
    }

    // Calls `visit` with each record under the lock, so that no finalizer frees one meanwhile; the
    // visit makes and frees none.
    template <class Visit>
    void ForEach(Visit visit)
    {
        ScopedLock lock(m_Lock);
        for (T* record : m_Records)
            visit(*record);
    }

    size_t Count()
    {
        ScopedLock lock(m_Lock);
        return m_Records.size();
    }

    void DeleteAll()
    {
        std::unordered_set<T*> released;
        {
            ScopedLock lock(m_Lock);
            released.swap(m_Records);
        }
        for (T* record : released)
            delete record;
    }

private:
    ScriptRecordRegistry() = default;

    Mutex m_Lock;
    std::unordered_set<T*> m_Records;
};
