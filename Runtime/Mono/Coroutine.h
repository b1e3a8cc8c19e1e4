#pragma once
// The native record of a running script coroutine. Its owner lists it; every pending
// continuation (a delayed call, a web request's callback, a wait on another coroutine) holds it
// once, and a script handle keeps it, unlinked, until the handle is collected or the runtime
// shuts down.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

class MonoBehaviour;
class Object;

class Coroutine
{
public:
    // A record whose first step has not run: the starter holds it once.
    Coroutine(MonoObject* enumerator, MonoMethod* method, MonoMethod* moveNext, MonoMethod* current, MonoBehaviour* owner);
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // One step: runs the enumerator to its next yield and schedules the continuation it asks for.
    void Run();

    // The callback of every continuation.
    static void ContinueCoroutine(Object* owner, void* coroutine);
    // The clean-up of every continuation: releases one hold.
    static void CleanupCoroutine(void* coroutine);
    // The script handle of the record was collected; nothing for a record whose handle the
    // runtime's shut-down released already.
    static void CleanupCoroutineGC(void* coroutine);
    // Whether the coroutine was started by the method of that name.
    static bool CompareCoroutineMethodName(void* coroutine, void* name);

    // The collector finalizes script handles on its own thread: the release waits in a queue
    // until the main thread drains it, once per frame, so the record is never touched by two
    // threads.
    static void QueueCleanupCoroutineGC(Coroutine* coroutine);
    static void ProcessQueuedCleanups();

    // The runtime is shutting down: every handle lets go of its record, whose finalizer may never
    // run or may run after the record is gone. Records that only handles held are freed; those a
    // behaviour still runs stay with it. Called once the scripts' domain has unloaded, while the
    // runtime can still take back the records' pins.
    static void ReleaseScriptHandles();

    // Records alive in the process, and those a script handle holds, for leak checks.
    static int GetLiveCount();
    static int GetHandleHeldCount();

    MonoObject* m_CoroutineEnumerator;
    uint32_t m_CoroutineEnumeratorGCHandle;
    MonoMethod* m_CoroutineMethod;
    MonoMethod* m_MoveNext;
    MonoMethod* m_Current;
    MonoBehaviour* m_Behaviour;
    int m_RefCount;
    bool m_IsReferencedByMono;
    Coroutine* m_ContinueWhenFinished;
    Coroutine* m_WaitingFor;

private:
    // The handle lets go of the record, which goes if nothing else holds it.
    static void ReleaseHandleHold(Coroutine* coroutine);
    // Schedules what the yielded value asks for, adding the hold it takes.
    void ScheduleContinuation(MonoObject* yielded);
    void RemoveFromOwner();
};

// The script handle of a record: a new managed Coroutine holding it.
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);

// Bindings of the script side.
MonoObject* MonoBehaviour_CUSTOM_StartCoroutine_Auto(Reference<MonoBehaviour> self, MonoObject* routine);
MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(Reference<MonoBehaviour> self, MonoString* methodName, MonoObject* value);
void MonoBehaviour_CUSTOM_StopCoroutine(Reference<MonoBehaviour> self, MonoString* methodName);
void MonoBehaviour_CUSTOM_StopAllCoroutines(Reference<MonoBehaviour> self);
void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self);
