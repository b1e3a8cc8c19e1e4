#pragma once
// The reference-counted base of engine records that are not objects but can be held by scripts.
// The engine and scripts keep separate counts; the record goes when both have let go.
#include <cstddef>
#include <cstdint>

class RefCounted
{
public:
    RefCounted() : m_EngineRefCount(0), m_ScriptRefCount(0) {}
    virtual ~RefCounted();

    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    // Called when the last engine reference is dropped; the record may live on for scripts.
    virtual void Cleanup() = 0;

    void Retain() { ++m_EngineRefCount; }
    void Release();
    void RetainScriptReference();
    // Drops a script reference; unlike Release it never calls Cleanup.
    void ReleaseScriptReference();
    // Script handles are finalized on the collector's own thread: their release waits in a queue
    // that the main thread drains once per frame, so the counts are only ever touched there.
    static void QueueScriptRelease(RefCounted* record);
    static void ProcessQueuedScriptReleases();
    // Once the managed runtime is gone, drops every script reference left: handles the runtime
    // never finalized, and releases queued for a frame that will not come. A record no engine
    // reference holds either goes; the others go with their last engine reference.
    static void ReleaseScriptReferences();
    // Records some script handle holds.
    static size_t GetScriptHeldCount();

    int32_t GetEngineRefCount() const { return m_EngineRefCount; }
    int32_t GetScriptRefCount() const { return m_ScriptRefCount; }

private:
    int32_t m_EngineRefCount;
    int32_t m_ScriptRefCount;
};
