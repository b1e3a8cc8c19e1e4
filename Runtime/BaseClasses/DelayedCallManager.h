#pragma once
// Time-ordered callbacks bound to objects, run by mask at fixed points of the frame.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <set>

typedef void DelayedCall(Object* object, void* userData);
typedef void CleanupUserData(void* userData);
// Given a queued call's user data and the caller's argument; true selects the call.
typedef bool ShouldCancelCall(void* callUserData, void* argument);

// Mode bits: a call runs in a pass whose mask shares a bit with its mode; kWaitForNextFrame
// only restricts.
enum DelayedCallMode
{
    kRunFixedFrameRate = 1,
    kRunDynamicFrameRate = 2,
    kRunStartupFrame = 4,
    kWaitForNextFrame = 8,
    kAfterLoadingCompleted = 16,
    kEndOfFrame = 32,
};

// The game clock calls fall due by: its time and frame count. The time layer installs it; the
// default clock stands at time 0, frame 0.
struct DelayedCallClockHooks
{
    double (*time)();
    int (*frame)();
};
void SetDelayedCallClockHooks(const DelayedCallClockHooks* hooks);

// Runs callbacks bound to objects once their time has come, at the points of the frame their
// mode allows.
class DelayedCallManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)
public:
    // One queued call.
    struct Callback
    {
        float time;
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* call;
        CleanupUserData* cleanup;
        PPtr<Object> object;
        int mode;
        int timeStamp;
    };

    // Earlier first; equal times keep their order of insertion.
    struct CompareTime
    {
        bool operator()(const Callback& a, const Callback& b) const { return a.time < b.time; }
    };
    typedef std::multiset<Callback, CompareTime> Container;

    explicit DelayedCallManager(ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // One pass over the calls that are due, whose mode matches the mask and whose object lives.
    virtual void Update(int mask);

    // Queues a prepared record; false, with an error and the clean-up run, when its time or
    // repeat rate would leave it stuck at the head of the queue.
    bool Queue(const Callback& callback);

    bool HasDelayedCall(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* test, void* argument);
    void CancelCallDelayed(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* test, void* argument);
    void CancelCallDelayed2(PPtr<Object> object, DelayedCall* call1, DelayedCall* call2);
    // Runs every clean-up and forgets every queued call.
    void ClearAll();

    size_t GetQueuedCallCount() const { return m_CallObjects.size(); }
    int GetTimeStamp() const { return m_TimeStamp; }

private:
    // Erases a record; the cursor of a pass under way moves past it first.
    void Remove(Container::iterator record, bool cleanup);

    Container m_CallObjects;
    // The next record the pass under way visits; end() outside a pass.
    Container::iterator m_NextIterator;
    int m_TimeStamp;
};

DelayedCallManager* GetDelayedCallManager();

// Queues a call on the manager of the context. A delay of exactly 0 counts as -1, so that the
// call is due in the very next matching pass.
void CallDelayed(DelayedCall* call, PPtr<Object> object, float delay, void* userData, float repeatRate,
    CleanupUserData* cleanup, int mode);

// Destroys the object after the delay, at the end of a fixed step or after the scripts' updates.
void DestroyObjectDelayed(Object* object, float delay);
