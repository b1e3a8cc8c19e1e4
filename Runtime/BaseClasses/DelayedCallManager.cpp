#include "Runtime/BaseClasses/DelayedCallManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

IMPLEMENT_CLASS(DelayedCallManager)

namespace
{
double StoppedClockTime() { return 0.0; }
int StoppedClockFrame() { return 0; }
const DelayedCallClockHooks kStoppedClock = {&StoppedClockTime, &StoppedClockFrame};
LayerHook<DelayedCallClockHooks> gClock(kStoppedClock);

double ClockTime()
{
    return gClock->time();
}

int ClockFrame()
{
    return gClock->frame();
}

// A repeating record goes back into the queue at its time plus its rate. Unless its mode holds
// it back until the next frame, a time that does not move would put the copy straight back
// under the cursor, and the pass would never end.
bool RepeatAdvances(const DelayedCallManager::Callback& record, float nextTime)
{
    if (std::isnan(nextTime))
        return false;
    if ((record.mode & kWaitForNextFrame) != 0)
        return true;
    return nextTime != record.time;
}

std::string FormatFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

// The object of a record as context of a report, without loading anything.
Object* ContextOf(const DelayedCallManager::Callback& record)
{
    return Object::IDToPointer(record.object.GetInstanceID());
}

void RunCleanup(const DelayedCallManager::Callback& record)
{
    if (record.cleanup != nullptr && record.userData != nullptr)
        record.cleanup(record.userData);
}

void DestroyDelayedCallback(Object* object, void*)
{
    DestroyObject(object);
}
}

DelayedCallManager::DelayedCallManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_NextIterator(m_CallObjects.end())
    , m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

bool DelayedCallManager::Queue(const Callback& callback)
{
    if (std::isnan(callback.time))
    {
        ErrorStringObject("Delayed call refused: its time is not a number", ContextOf(callback));
        RunCleanup(callback);
        return false;
    }
    if (callback.repeat && !RepeatAdvances(callback, callback.time + callback.repeatRate))
    {
        ErrorStringObject("Delayed call refused: a repeat rate of " + FormatFloat(callback.repeatRate)
                + " does not advance its time of " + FormatFloat(callback.time),
            ContextOf(callback));
        RunCleanup(callback);
        return false;
    }
    m_CallObjects.insert(callback);
    return true;
}

void SetDelayedCallClockHooks(const DelayedCallClockHooks* hooks)
{
    gClock.Install(hooks);
}

void DelayedCallManager::Update(int mask)
{
    const float now = float(ClockTime());
    const int frame = ClockFrame();
    ++m_TimeStamp;

    Container::iterator it = m_CallObjects.begin();
    // A record that is not yet due (or whose time is not a number) ends the pass.
    while (it != m_CallObjects.end() && it->time <= now)
    {
        m_NextIterator = std::next(it);
        const Callback& record = *it;
        if ((record.mode & mask) == 0 || record.timeStamp == m_TimeStamp || frame < record.frame)
        {
            it = m_NextIterator;
            continue;
        }

        Object* object = record.object;
        if (object == nullptr)
        {
            Remove(it, true);
            it = m_NextIterator;
            continue;
        }

        bool runOnce = !record.repeat;
        if (record.repeat)
        {
            Callback next = record;
            next.time = record.time + record.repeatRate;
            if ((record.mode & kWaitForNextFrame) != 0)
                next.frame = frame + 1;
            if (RepeatAdvances(record, next.time))
            {
                Container::iterator inserted = m_CallObjects.insert(next);
                // A copy that lands right at the cursor is the next record to visit: a repeating
                // call catches up after a long frame.
                if (std::next(inserted) == m_NextIterator)
                    m_NextIterator = inserted;
                Remove(it, false);
                next.call(object, next.userData);
            }
            else
            {
                // Its time has grown too large for its rate: this run is its last.
                ErrorStringObject("Repeating delayed call dropped: a repeat rate of " + FormatFloat(record.repeatRate)
                        + " no longer advances its time of " + FormatFloat(record.time),
                    object);
                runOnce = true;
            }
        }
        if (runOnce)
        {
            const Callback once = *it;
            Remove(it, false);
            once.call(object, once.userData);
            RunCleanup(once);
        }
        // A callback that cancelled queued calls may have moved the cursor.
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

void DelayedCallManager::Remove(Container::iterator record, bool cleanup)
{
    if (record == m_NextIterator)
        ++m_NextIterator;
    const Callback removed = *record;
    m_CallObjects.erase(record);
    if (cleanup)
        RunCleanup(removed);
}

bool DelayedCallManager::HasDelayedCall(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* test, void* argument)
{
    for (const Callback& record : m_CallObjects)
    {
        if (record.object == object && record.call == call && (test == nullptr || test(record.userData, argument)))
            return true;
    }
    return false;
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* test, void* argument)
{
    // Records are erased first and cleaned up afterwards: a clean-up that queues or cancels
    // calls must not pull the walk's next record away from under it.
    std::vector<Callback> removed;
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        Container::iterator current = it++;
        if (current->object == object && current->call == call && (test == nullptr || test(current->userData, argument)))
        {
            removed.push_back(*current);
            Remove(current, false);
        }
    }
    for (const Callback& record : removed)
        RunCleanup(record);
}

void DelayedCallManager::CancelCallDelayed2(PPtr<Object> object, DelayedCall* call1, DelayedCall* call2)
{
    std::vector<Callback> removed;
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        Container::iterator current = it++;
        if (current->object == object && (current->call == call1 || current->call == call2))
        {
            removed.push_back(*current);
            Remove(current, false);
        }
    }
    for (const Callback& record : removed)
        RunCleanup(record);
}

void DelayedCallManager::ClearAll()
{
    // Emptied before the clean-ups run, which may queue new calls; those stay queued.
    Container cleared;
    cleared.swap(m_CallObjects);
    m_NextIterator = m_CallObjects.end();
    for (const Callback& record : cleared)
        RunCleanup(record);
}

DelayedCallManager* GetDelayedCallManager()
{
    return static_cast<DelayedCallManager*>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}

void CallDelayed(DelayedCall* call, PPtr<Object> object, float delay, void* userData, float repeatRate,
    CleanupUserData* cleanup, int mode)
{
    DelayedCallManager::Callback record;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = call;
    record.cleanup = cleanup;
    record.object = object;
    record.mode = mode;

    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        ErrorString("Delayed call refused: there is no delayed call manager");
        RunCleanup(record);
        return;
    }

    const double current = ClockTime();
    const int frameCount = ClockFrame();
    const float effectiveDelay = delay == 0.0f ? -1.0f : delay;
    record.time = float(current + double(effectiveDelay));
    record.frame = (mode & kWaitForNextFrame) != 0 ? frameCount + 1 : -1;
    record.timeStamp = manager->GetTimeStamp();
    manager->Queue(record);
}

void DestroyObjectDelayed(Object* object, float delay)
{
    CallDelayed(&DestroyDelayedCallback, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
        kRunFixedFrameRate | kRunDynamicFrameRate);
}
