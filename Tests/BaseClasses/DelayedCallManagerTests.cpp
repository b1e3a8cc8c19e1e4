/*
 * Drives the DelayedCallManager with a clock set by hand and compares what ran with an expected
 * event log. Queue registers a recording call with its clean-up, At moves the time, and Pass
 * empties the log, runs one Update with a mask and returns what happened. Whole logs are compared,
 * so order, repeats and clean-ups are checked together. The log is shared by the entire program,
 * which is why SetUp and TearDown both clear it.
 */
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Log;

// What the calls did, in order: "<label>" for a run, "~<label>" for a clean-up.
Log& Events()
{
    // The callbacks are plain function pointers and cannot reach the fixture, so they write to
    // this one shared log.
    static Log events;
    return events;
}

// User data of the recording calls: a label and an optional action run inside the call.
struct Tag
{
    std::string label;
    std::function<void()> action;
};

// The label is logged before the action runs, so anything the action causes appears after it. The
// user data must be a Tag, because it is dereferenced without a null check.
void Record(Object*, void* userData)
{
    Tag* tag = static_cast<Tag*>(userData);
    Events().push_back(tag->label);
    if (tag->action)
        tag->action();
}

// A second function with the same signature, so that queries and cancels can be told apart by
// function pointer.
void OtherCall(Object*, void* userData)
{
    Events().push_back("other:" + static_cast<Tag*>(userData)->label);
}

void Cleanup(void* userData)
{
    Events().push_back("~" + static_cast<Tag*>(userData)->label);
}

// Selection test for queries and cancels: the argument must point to a std::string, and true picks
// the call.
bool LabelIs(void* userData, void* argument)
{
    return static_cast<Tag*>(userData)->label == *static_cast<std::string*>(argument);
}

class DelayedCalls : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        Events().clear();
        m_Time.reset(new ScopedTimeManager());
        // Created after the clock and released before it, so the time manager exists for as long
        // as calls can be queued or run.
        m_Calls.reset(new ScopedManager<DelayedCallManager>(ManagerContext::kDelayedCallManager));
        m_Target = NewGameObject("target");
        m_TargetID = m_Target->GetInstanceID();
    }
    void TearDown() override
    {
        // Releasing the manager runs the clean-ups of calls still queued. The tags they read are
        // alive, as m_Tags is a member, and the events they log are cleared below.
        m_Calls.reset();
        m_Time.reset();
        // Some tests destroy the target themselves; the ID then resolves to null.
        if (Object* target = Object::IDToPointer(m_TargetID))
            DestroyObject(target);
        Events().clear();
    }

    // Tags live as long as the test, so clean-ups only record.
    Tag* NewTag(const std::string& label, std::function<void()> action = nullptr)
    {
        // Each tag is allocated on its own, so the pointer handed out stays valid when the vector
        // grows.
        m_Tags.push_back(std::unique_ptr<Tag>(new Tag{label, action}));
        return m_Tags.back().get();
    }

    // Mode is a set of bits naming the passes a call may run in. A repeat rate of zero means a
    // single run.
    void Queue(const std::string& label, float delay, int mode, float repeatRate = 0.0f, std::function<void()> action = nullptr)
    {
        CallDelayed(&Record, m_Target, delay, NewTag(label, action), repeatRate, &Cleanup, mode);
    }

    // Returns a copy of the log, which therefore holds the events of this pass alone and survives
    // later clearing.
    Log Pass(int mask)
    {
        Events().clear();
        (*m_Calls)->Update(mask);
        return Events();
    }

    // Sets the time only; moving on to the next frame takes TimeManager::Update.
    void At(double time) { (*m_Time)->SetTime(time); }

    std::unique_ptr<ScopedTimeManager> m_Time;
    std::unique_ptr<ScopedManager<DelayedCallManager>> m_Calls;
    Halvo::GameObject* m_Target = nullptr;
    int m_TargetID = 0;
    std::vector<std::unique_ptr<Tag>> m_Tags;
};
}

TEST_F(DelayedCalls, DueCallsRunInTimeOrderThenInsertionOrder)
{
    Queue("c", 0.3f, 2);
    Queue("a1", 0.1f, 2);
    Queue("b", 0.2f, 2);
    Queue("a2", 0.1f, 2);
    Queue("late", 5.0f, 2);
    At(1.0);
    // The two calls due at 0.1 run in the order they were queued, and each clean-up follows its
    // own run directly. The call due at 5 stays behind, hence the count of one.
    EXPECT_EQ(Pass(2), (Log{"a1", "~a1", "a2", "~a2", "b", "~b", "c", "~c"}));
    EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), 1u);
}

TEST_F(DelayedCalls, ModesChooseThePasses)
{
    struct Case
    {
        int mode;
        std::vector<int> runsIn;
    };
    const Case cases[] = {
        {kRunFixedFrameRate | kRunDynamicFrameRate, {1, 2}},
        {kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame, {1, 2, 4}},
        {kRunStartupFrame, {4}},
        {kAfterLoadingCompleted, {16}},
        {kEndOfFrame, {32}},
        {kRunDynamicFrameRate | kEndOfFrame, {2, 32}},
    };
    // Bit 8 is absent because kWaitForNextFrame restricts when a call may run and does not name a
    // pass.
    const int masks[] = {1, 2, 4, 16, 32};
    for (const Case& c : cases)
    {
        for (int mask : masks)
        {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mask " << mask);
            (*m_Calls)->ClearAll();
            // The time is put back before queuing. Left at 0.5 by the previous round, it would
            // make the call due at 1.0 and no mask would run it.
            At(0.0);
            Queue("x", 0.5f, c.mode);
            // The call is due at exactly 0.5, so this also shows that a due time equal to the
            // current time counts.
            At(0.5);
            const bool runs = std::find(c.runsIn.begin(), c.runsIn.end(), mask) != c.runsIn.end();
            EXPECT_EQ(Pass(mask), runs ? (Log{"x", "~x"}) : (Log{}));
        }
    }
}

TEST_F(DelayedCalls, AHalfSecondDelayWaitsForTheTimeToCome)
{
    At(10.0);
    Queue("x", 0.5f, kRunFixedFrameRate | kRunDynamicFrameRate);
    At(10.49);
    EXPECT_EQ(Pass(1), Log{});
    EXPECT_EQ(Pass(2), Log{});
    At(10.5);
    // The call is due now, but its mode does not include mask 4, so it stays queued for the fixed
    // pass that follows.
    EXPECT_EQ(Pass(4), Log{});
    EXPECT_EQ(Pass(1), (Log{"x", "~x"}));
}

TEST_F(DelayedCalls, CallsThatDoNotMatchStayInPlaceWithoutHoldingUpLaterOnes)
{
    Queue("start", 0.1f, kRunStartupFrame);
    Queue("update", 0.2f, kRunDynamicFrameRate);
    At(1.0);
    EXPECT_EQ(Pass(2), (Log{"update", "~update"}));
    EXPECT_EQ(Pass(4), (Log{"start", "~start"}));
}

TEST_F(DelayedCalls, AZeroDelayIsDueAtOnceButNeverInThePassThatQueuedIt)
{
    // The clock stands still throughout, so time cannot be what separates the two calls. Without
    // the hold until the next pass, a callback that queues itself with no delay would keep one
    // pass going for ever.
    Queue("outer", 0.0f, kRunDynamicFrameRate, 0.0f, [this] { Queue("inner", 0.0f, kRunDynamicFrameRate); });
    // Queued from the scripts' Update: runs in the pass after it.
    EXPECT_EQ(Pass(2), (Log{"outer", "~outer"}));
    // Queued from inside that pass: runs in the pass after the late update.
    EXPECT_EQ(Pass(2), (Log{"inner", "~inner"}));
}

TEST_F(DelayedCalls, WaitingForTheNextFrameSkipsTheRestOfThisOne)
{
    TimeManager& time = **m_Time;
    Queue("coroutine", 0.0f, kRunDynamicFrameRate | kWaitForNextFrame);
    EXPECT_EQ(Pass(2), Log{});
    EXPECT_EQ(Pass(2), Log{});
    // The frame changes here, and that alone releases the call; the two earlier passes belonged to
    // the frame it was queued in.
    time.Update();
    EXPECT_EQ(Pass(2), (Log{"coroutine", "~coroutine"}));
}

TEST_F(DelayedCalls, RepeatingCallsCatchUpAfterALongFrame)
{
    // Due at 0.1, 0.2 and 0.3 by the time 0.35 is reached, so one pass runs it three times. The
    // next due time is 0.4.
    Queue("tick", 0.1f, kRunFixedFrameRate | kRunDynamicFrameRate, 0.1f);
    At(0.35);
    EXPECT_EQ(Pass(2), (Log{"tick", "tick", "tick"}));
    EXPECT_EQ(Pass(2), Log{});
    At(0.4);
    EXPECT_EQ(Pass(1), Log{"tick"});
    EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), 1u);
    // Repeating calls keep their user data until they are cancelled.
    (*m_Calls)->CancelCallDelayed(m_Target, &Record, nullptr, nullptr);
    EXPECT_EQ(Events().back(), "~tick");
    EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCalls, AnAlwaysDuePollRunsOncePerFrame)
{
    TimeManager& time = **m_Time;
    // The web request's completion poll: its time only falls, and bit 8 holds it to one frame.
    Queue("poll", 0.0f, kRunDynamicFrameRate | kWaitForNextFrame, -1.0f);
    // Each run lowers the due time by 1, so the call is due in every pass. One run per frame
    // followed by an empty second pass shows that the frame condition is what stops it.
    for (int frame = 0; frame < 3; ++frame)
    {
        time.Update();
        EXPECT_EQ(Pass(2), Log{"poll"});
        EXPECT_EQ(Pass(2), Log{});
    }
}

TEST_F(DelayedCalls, ACallOfADestroyedObjectIsDroppedWithItsCleanup)
{
    Queue("orphan", 0.5f, kRunDynamicFrameRate);
    // Destroying the target does not touch the queue. The record leaves only when it is due and a
    // matching pass comes by, which is why the pass at 0.4 and the one with mask 1 still leave it
    // there.
    DestroyObject(m_Target);
    At(0.4);
    EXPECT_EQ(Pass(2), Log{});
    At(0.5);
    EXPECT_EQ(Pass(1), Log{});
    EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), 1u);
    EXPECT_EQ(Pass(2), Log{"~orphan"});
    EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCalls, CancellingTheNextCallFromACallbackMovesThePassOn)
{
    // Cancelling cleans up at once, while the first call is still running, so "~second" comes
    // before "~first". The pass must then carry on with the third call and not with the removed
    // one.
    Queue("first", 0.1f, 2, 0.0f, [this] {
        std::string victim = "second";
        (*m_Calls)->CancelCallDelayed(m_Target, &Record, &LabelIs, &victim);
    });
    Queue("second", 0.2f, 2);
    Queue("third", 0.3f, 2);
    At(1.0);
    EXPECT_EQ(Pass(2), (Log{"first", "~second", "~first", "third", "~third"}));
}

TEST_F(DelayedCalls, QueriesAndCancelsSelectByObjectCallAndTest)
{
    // The four calls differ in label, function or target, so each selection below can be seen to
    // match on all of its criteria.
    Halvo::GameObject* other = NewGameObject("other");
    Queue("a", 1.0f, 2);
    Queue("b", 2.0f, 2);
    CallDelayed(&OtherCall, m_Target, 1.0f, NewTag("c"), 0.0f, &Cleanup, 2);
    CallDelayed(&Record, other, 1.0f, NewTag("d"), 0.0f, &Cleanup, 2);
    DelayedCallManager& calls = **m_Calls;

    std::string b = "b", missing = "missing";
    EXPECT_TRUE(calls.HasDelayedCall(m_Target, &Record, nullptr, nullptr));
    EXPECT_TRUE(calls.HasDelayedCall(m_Target, &Record, &LabelIs, &b));
    EXPECT_FALSE(calls.HasDelayedCall(m_Target, &Record, &LabelIs, &missing));
    // An empty object reference does not act as a wildcard: calls to Record are queued, yet none
    // is found.
    EXPECT_FALSE(calls.HasDelayedCall(PPtr<Object>(), &Record, nullptr, nullptr));

    calls.CancelCallDelayed(m_Target, &Record, &LabelIs, &missing);
    EXPECT_EQ(calls.GetQueuedCallCount(), 4u);
    calls.CancelCallDelayed(m_Target, &Record, &LabelIs, &b);
    EXPECT_EQ(Events(), Log{"~b"});
    // Cancels the calls of either function on the one target. "a" goes for Record and "c" for
    // OtherCall, while "d" stays because it belongs to another object. The log keeps growing, as
    // no pass has cleared it.
    calls.CancelCallDelayed2(m_Target, &Record, &OtherCall);
    EXPECT_EQ(Events(), (Log{"~b", "~a", "~c"}));
    EXPECT_TRUE(calls.HasDelayedCall(other, &Record, nullptr, nullptr));

    calls.ClearAll();
    EXPECT_EQ(Events().back(), "~d");
    EXPECT_EQ(calls.GetQueuedCallCount(), 0u);
    DestroyObject(other);
}

TEST_F(DelayedCalls, DestroyingTheManagerCleansUp)
{
    Queue("a", 1.0f, 2);
    Queue("b", 1.0f, 2);
    // Without user data the clean-up is not called; Cleanup would dereference the null pointer.
    CallDelayed(&Record, m_Target, 1.0f, nullptr, 0.0f, &Cleanup, 2);
    m_Calls.reset();
    EXPECT_EQ(Events(), (Log{"~a", "~b"}));
    EXPECT_EQ(GetDelayedCallManager(), nullptr);
}

TEST_F(DelayedCalls, DelayedDestructionRunsInFixedAndUpdatePasses)
{
    Halvo::GameObject* doomed = NewGameObject("doomed");
    const int id = doomed->GetInstanceID();
    DestroyObjectDelayed(doomed, 2.0f);
    At(2.0);
    // The call is due, but neither the startup pass nor the end-of-frame pass may run it, so the
    // object is still found afterwards.
    Pass(4);
    Pass(32);
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    Pass(1);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);

    // A null object queues a call that is simply dropped.
    DestroyObjectDelayed(nullptr, 0.0f);
    EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), 1u);
    Pass(2);
    EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCalls, CallsThatWouldStallThePassAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float delay;
        float repeatRate;
        int mode;
        bool refused;
    };
    // Refusal depends on whether adding the rate moves the time forward as a float. At 1.0e7
    // neighbouring floats are 1 apart, so adding 0.5 gives 1.0e7 again; at 1.0 a step of 1.0e-9 is
    // lost as well. Infinity plus 1 stays infinity, and minus infinity plus infinity is not a
    // number. A call without a repeat, or one held to a single run per frame, cannot loop inside a
    // pass and is accepted.
    const Case cases[] = {
        {"time not a number", nan, 0.0f, 2, true},
        {"repeat rate not a number", 1.0f, nan, 2, true},
        {"repeat rate lost in the time", 1.0e7f, 0.5f, 2, true},
        {"repeat rate far too small", 1.0f, 1.0e-9f, 2, true},
        {"negative repeat rate lost in the time", 1.0f, -1.0e-9f, 2, true},
        {"repeating at an infinite time", inf, 1.0f, 2, true},
        {"minus infinity then plus infinity", -inf, inf, 2, true},
        {"a small rate held to one run a frame", 1.0f, 1.0e-9f, kRunDynamicFrameRate | kWaitForNextFrame, false},
        {"a one-shot call at an infinite time", inf, 0.0f, 2, false},
        {"an ordinary repeat", 1.0f, 0.25f, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (*m_Calls)->ClearAll();
        // Comes after ClearAll, because clearing an accepted call of the previous case logs its
        // "~x".
        Events().clear();
        LogCapture log;
        Queue("x", c.delay, c.mode, c.repeatRate);
        EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), c.refused ? 0u : 1u);
        EXPECT_EQ(log.Count(), c.refused ? 1u : 0u);
        if (c.refused)
        {
            EXPECT_TRUE(log.Contains("Delayed call refused"));
            EXPECT_EQ(log.Reports()[0].mode, 1);
            // The user data is handed back through the clean-up.
            EXPECT_EQ(Events(), Log{"~x"});
        }
    }
}

TEST_F(DelayedCalls, ARepeatThatStopsAdvancingIsDroppedInsteadOfSpinning)
{
    // Floats are whole numbers from 2^24 on: the second step of 1 rounds back onto the time.
    Queue("tick", 16777215.0f, 2, 1.0f);
    // Later than both reachable due times, 16777215 and 16777216. The first step does advance, so
    // the call is accepted when queued and the stall only shows during the pass.
    At(20000000.0);
    LogCapture log;
    EXPECT_EQ(Pass(2), (Log{"tick", "tick", "~tick"}));
    EXPECT_EQ(log.CountContaining("Repeating delayed call dropped"), 1);
    EXPECT_EQ((*m_Calls)->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCalls, WithoutAManagerACallIsRefusedAndCleanedUp)
{
    // With no manager to hold the call, CallDelayed itself must report it and give the user data
    // back.
    m_Calls.reset();
    LogCapture log;
    Queue("x", 1.0f, 2);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(Events(), Log{"~x"});
}

TEST_F(DelayedCalls, RecordsCarryTheirTimeFrameAndStamp)
{
    TimeManager& time = **m_Time;
    time.Update();
    // The empty-mask Update that follows runs nothing but still counts as a pass, so the call is
    // queued in pass 1.
    At(3.0);
    (*m_Calls)->Update(0);
    Queue("x", 0.0f, kRunDynamicFrameRate | kWaitForNextFrame, 0.5f);
    // Queued at 3 with the effective delay -1, for the frame after frame 1, in pass 1.
    EXPECT_FALSE((*m_Calls)->HasDelayedCall(m_Target, &OtherCall, nullptr, nullptr));
    // The due time is 3 - 1 = 2, so the clock is turned back to the exact moment. Only the frame
    // number holds the call now, and after the next frame begins it runs.
    At(2.0);
    EXPECT_EQ(Pass(2), Log{});
    time.Update();
    At(2.0);
    EXPECT_EQ(Pass(2), Log{"x"});
    // The repeat moved it to 2.5 and to the next frame.
    At(2.5);
    EXPECT_EQ(Pass(2), Log{});
}
