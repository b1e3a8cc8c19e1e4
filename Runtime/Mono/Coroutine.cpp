#include "Runtime/Mono/Coroutine.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace
{
int sLiveCoroutines = 0;

// Releases handed over by the finalizer thread. Never destroyed: the runtime still finalizes
// handles while the process exits, after static destructors have run.
Mutex& QueuedGCCleanupMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

std::vector<Coroutine*>& QueuedGCCleanups()
{
    static std::vector<Coroutine*>* queue = new std::vector<Coroutine*>();
    return *queue;
}

// Records a script handle holds, on the main thread only. A handle's release finds its record here
// or was beaten to it by the runtime's shut-down, which released the record already. Never
// destroyed: a process that quits without shutting the runtime down still owns, through these,
// the records of handles that live to its end.
std::unordered_set<Coroutine*>& HandleHeldRecords()
{
    static std::unordered_set<Coroutine*>* records = new std::unordered_set<Coroutine*>();
    return *records;
}

bool IsKindOf(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, false));
}

// Breaks the wait of waiter on the coroutine it waits for, on both sides.
void UnlinkWait(Coroutine* waiter)
{
    Coroutine* awaited = waiter->m_WaitingFor;
    if (awaited != nullptr)
        awaited->m_ContinueWhenFinished = nullptr;
    waiter->m_WaitingFor = nullptr;
}
}

Coroutine::Coroutine(MonoObject* enumerator, MonoMethod* method, MonoMethod* moveNext, MonoMethod* current, MonoBehaviour* owner)
    : m_CoroutineEnumerator(enumerator)
    , m_CoroutineEnumeratorGCHandle(PinScriptObject(enumerator))
    , m_CoroutineMethod(method)
    , m_MoveNext(moveNext)
    , m_Current(current)
    , m_Behaviour(owner)
    , m_RefCount(1)
    , m_IsReferencedByMono(false)
    , m_ContinueWhenFinished(nullptr)
    , m_WaitingFor(nullptr)
{
    ++sLiveCoroutines;
}

Coroutine::~Coroutine()
{
    UnpinScriptObject(m_CoroutineEnumeratorGCHandle);
    --sLiveCoroutines;
}

int Coroutine::GetLiveCount()
{
    return sLiveCoroutines;
}

void Coroutine::Run()
{
    MonoObject* exception = nullptr;
    MonoObject* more = mono_runtime_invoke(m_MoveNext, m_CoroutineEnumerator, nullptr, &exception);
    if (exception != nullptr)
    {
        LogException(exception, m_Behaviour);
        return;
    }
    if (more == nullptr || *static_cast<MonoBoolean*>(mono_object_unbox(more)) == 0)
    {
        if (Coroutine* waiting = m_ContinueWhenFinished)
        {
            UnlinkWait(waiting);
            if (waiting->m_Behaviour != nullptr)
                waiting->Run();
            CleanupCoroutine(waiting);
        }
        return;
    }
    // Stopped during the step: what it yielded no longer matters.
    if (m_Behaviour == nullptr)
        return;

    MonoObject* yielded = mono_runtime_invoke(m_Current, m_CoroutineEnumerator, nullptr, &exception);
    if (exception != nullptr)
    {
        LogException(exception, m_Behaviour);
        return;
    }
    ScheduleContinuation(yielded);
}

void Coroutine::ScheduleContinuation(MonoObject* yielded)
{
    const CommonMonoClasses* common = GetCommonMonoClassesPtr();
    MonoClass* klass = yielded != nullptr ? mono_object_get_class(yielded) : nullptr;
    float delay = 0.0f;
    int mode = kRunDynamicFrameRate | kWaitForNextFrame;
    if (klass != nullptr && common != nullptr)
    {
        if (IsKindOf(klass, common->waitForSeconds))
        {
            void* iterator = nullptr;
            if (MonoClassField* seconds = mono_class_get_fields(common->waitForSeconds, &iterator))
                mono_field_get_value(yielded, seconds, &delay);
        }
        else if (IsKindOf(klass, common->waitForFixedUpdate))
            mode = kRunFixedFrameRate;
        else if (IsKindOf(klass, common->waitForEndOfFrame))
            mode = kEndOfFrame;
        else if (IsKindOf(klass, common->coroutine))
        {
            // A released handle holds no record: there is nothing to wait for, and this coroutine
            // is not resumed.
            Coroutine* awaited = static_cast<Coroutine*>(GetValueWrapperPtr(yielded));
            if (awaited == nullptr)
                return;
            if (awaited->m_ContinueWhenFinished != nullptr)
            {
                LogStringObject("Another coroutine is already waiting for this coroutine!\n"
                                "Currently only one coroutine can wait for another coroutine!",
                    m_Behaviour);
                return;
            }
            awaited->m_ContinueWhenFinished = this;
            m_WaitingFor = awaited;
            ++m_RefCount;
            return;
        }
        else if (IsKindOf(klass, common->www))
        {
            if (WWW* request = static_cast<WWW*>(GetValueWrapperPtr(yielded)))
            {
                ++m_RefCount;
                WWW::CallWhenDone(request, &Coroutine::ContinueCoroutine, m_Behaviour, this, &Coroutine::CleanupCoroutine);
                return;
            }
        }
    }
    // The hold is taken before queueing: a refused call runs its clean-up at once.
    ++m_RefCount;
    CallDelayed(&Coroutine::ContinueCoroutine, m_Behaviour, delay, this, 0.0f, &Coroutine::CleanupCoroutine, mode);
}

void Coroutine::ContinueCoroutine(Object* owner, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (owner != nullptr && owner == coroutine->m_Behaviour)
        coroutine->Run();
    else
        ErrorString("Coroutine continue failure");
}

void Coroutine::RemoveFromOwner()
{
    if (m_Behaviour == nullptr)
        return;
    MonoBehaviour::Coroutines& list = m_Behaviour->GetActiveCoroutines();
    MonoBehaviour::Coroutines::iterator found = std::find(list.begin(), list.end(), this);
    if (found != list.end())
        list.erase(found);
}

void Coroutine::CleanupCoroutine(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        UnlinkWait(waiter);
        CleanupCoroutine(waiter);
    }
    UnlinkWait(coroutine);
    coroutine->RemoveFromOwner();
    coroutine->m_Behaviour = nullptr;
    if (!coroutine->m_IsReferencedByMono)
        delete coroutine;
}

void Coroutine::CleanupCoroutineGC(void* userData)
{
    // Only the pointer is looked up: a record released with the runtime may be gone.
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (HandleHeldRecords().erase(coroutine) == 0)
        return;
    ReleaseHandleHold(coroutine);
}

void Coroutine::ReleaseHandleHold(Coroutine* coroutine)
{
    coroutine->m_IsReferencedByMono = false;
    if (coroutine->m_RefCount != 0)
        return;
    // A coroutine that yielded this finished one waits for nothing that will come.
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        UnlinkWait(waiter);
        CleanupCoroutine(waiter);
    }
    delete coroutine;
}

void Coroutine::ReleaseScriptHandles()
{
    // What the finalizers queued names records of the registry, which is released whole below.
    {
        ScopedLock lock(QueuedGCCleanupMutex());
        QueuedGCCleanups().clear();
    }
    std::unordered_set<Coroutine*> released;
    released.swap(HandleHeldRecords());
    // A waiter released through a finished record is deleted here only once its own handle has
    // let go of it, so no record of the set is freed before its turn.
    for (Coroutine* coroutine : released)
        ReleaseHandleHold(coroutine);
}

int Coroutine::GetHandleHeldCount()
{
    return int(HandleHeldRecords().size());
}

bool Coroutine::CompareCoroutineMethodName(void* userData, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine->m_CoroutineMethod == nullptr)
        return false;
    return std::strcmp(mono_method_get_name(coroutine->m_CoroutineMethod), static_cast<const char*>(name)) == 0;
}

void Coroutine::QueueCleanupCoroutineGC(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    ScopedLock lock(QueuedGCCleanupMutex());
    QueuedGCCleanups().push_back(coroutine);
}

void Coroutine::ProcessQueuedCleanups()
{
    std::vector<Coroutine*> queued;
    {
        ScopedLock lock(QueuedGCCleanupMutex());
        queued.swap(QueuedGCCleanups());
    }
    for (Coroutine* coroutine : queued)
        CleanupCoroutineGC(coroutine);
}

MonoObject* CreateManagedCoroutine(Coroutine* coroutine)
{
    const CommonMonoClasses* common = GetCommonMonoClassesPtr();
    if (coroutine == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    MonoObject* handle = mono_object_new(mono_domain_get(), common->coroutine);
    if (handle == nullptr)
        return nullptr;
    SetValueWrapperPtr(handle, coroutine);
    coroutine->m_IsReferencedByMono = true;
    HandleHeldRecords().insert(coroutine);
    return handle;
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine_Auto(Reference<MonoBehaviour> self, MonoObject* routine)
{
    MonoBehaviour* behaviour = GetReference(self);
    if (behaviour == nullptr)
        return nullptr;
    if (routine == nullptr)
    {
        RaiseNullException("routine is null");
        return nullptr;
    }
    return behaviour->StartCoroutineManaged2(routine);
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(Reference<MonoBehaviour> self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour* behaviour = GetReference(self);
    if (behaviour == nullptr)
        return nullptr;
    return behaviour->StartCoroutineManaged(MonoStringToCpp(methodName).c_str(), value);
}

void MonoBehaviour_CUSTOM_StopCoroutine(Reference<MonoBehaviour> self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = GetReference(self))
        behaviour->StopCoroutine(MonoStringToCpp(methodName).c_str());
}

void MonoBehaviour_CUSTOM_StopAllCoroutines(Reference<MonoBehaviour> self)
{
    if (MonoBehaviour* behaviour = GetReference(self))
        behaviour->StopAllCoroutines();
}

void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self)
{
    if (self == nullptr)
        return;
    // The finalizer releases the handle, and so may anything that reaches the call: the record
    // leaves the handle with the first release, so that a second one, the finalizer after it, or
    // a coroutine yielding the released handle finds nothing instead of a record freed meanwhile.
    Coroutine::QueueCleanupCoroutineGC(static_cast<Coroutine*>(TakeValueWrapperPtr(self)));
}
