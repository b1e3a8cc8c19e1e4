#include "Runtime/Utilities/AddressSanitizer.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

#include <chrono>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <memory>

namespace
{
struct SleepCase
{
    double seconds;
    int wholeSeconds;
    long nanoseconds;
};

class SleepSplit : public testing::TestWithParam<SleepCase> {};

TEST_P(SleepSplit, SecondsAndNanoseconds)
{
    const SleepCase& c = GetParam();
    SleepTime split = Thread::SplitSleepTime(c.seconds);
    EXPECT_EQ(c.wholeSeconds, split.seconds);
    EXPECT_EQ(c.nanoseconds, split.nanoseconds);
}

INSTANTIATE_TEST_SUITE_P(Values, SleepSplit, testing::Values(
    SleepCase{1.5, 1, 500000000},
    SleepCase{0.0000005, 0, 0},       // under a microsecond is dropped
    SleepCase{0.0000015, 0, 1000},    // microseconds are truncated
    SleepCase{0.09287981859410431, 0, 92879000},
    SleepCase{2.0, 2, 0},
    SleepCase{0.0, 0, 0},
    // Values the system would refuse, or that overflow the float conversion, stay sleepable.
    SleepCase{-1.0, 0, 0},
    SleepCase{std::numeric_limits<double>::quiet_NaN(), 0, 0},
    SleepCase{1e12, 2147483520, 0},
    SleepCase{16777219.0, 16777219, 0}, // the float rounds up to 16777220
    SleepCase{16777217.0, 16777217, 0}  // the float rounds down to 16777216
));

struct Work
{
    Thread* thread = nullptr;
    std::atomic<int> value{0};
    std::promise<void> go;
    std::promise<void> done;
};

void* SetValue(void* userData)
{
    static_cast<Work*>(userData)->value = 42;
    return nullptr;
}

void* SpinUntilQuit(void* userData)
{
    Work* work = static_cast<Work*>(userData);
    while (!work->thread->IsQuitSignaled())
        Thread::Sleep(0.0005);
    work->value = 7;
    return nullptr;
}

TEST(Thread, RunThenWaitForExit)
{
    LogCapture capture;
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());

    Work work;
    EXPECT_EQ(0, thread.Run(SetValue, &work));
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(42, work.value);

    // Waiting again, or on a thread never started, does nothing.
    thread.WaitForExit();
    Thread never;
    never.WaitForExit();
    EXPECT_EQ(0u, capture.Count());
}

TEST(Thread, WaitForExitRaisesTheQuitRequest)
{
    Thread thread;
    Work work;
    work.thread = &thread;
    ASSERT_EQ(0, thread.Run(SpinUntilQuit, &work));
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit();
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_EQ(7, work.value);

    // A new run starts with the request cleared.
    work.value = 0;
    ASSERT_EQ(0, thread.Run(SetValue, &work));
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit();
    EXPECT_EQ(42, work.value);
}

TEST(Thread, RunningClearsWhenTheFunctionReturns)
{
    Thread thread;
    Work work;
    ASSERT_EQ(0, thread.Run(SetValue, &work));
    while (thread.IsRunning())
        Thread::Sleep(0.0005);
    EXPECT_EQ(42, work.value);
    LogCapture capture;
    thread.WaitForExit();
    EXPECT_EQ(0u, capture.Count());
}

void* JoinItself(void* userData)
{
    Work* work = static_cast<Work*>(userData);
    work->go.get_future().wait();
    work->thread->WaitForExit();
    work->done.set_value();
    return nullptr;
}

TEST(Thread, FailedJoinIsReported)
{
    LogCapture capture;
    Thread thread;
    Work work;
    work.thread = &thread;
    ASSERT_EQ(0, thread.Run(JoinItself, &work));
    work.go.set_value();
    work.done.get_future().wait();

    EXPECT_EQ(1, capture.CountContaining("Error joining threads"));
    EXPECT_EQ(1, capture.CountContaining("Thread shouldn't be running anymore"));
    EXPECT_FALSE(thread.IsRunning());
}

struct Blocked
{
    std::promise<void> release;
    std::shared_future<void> released;
    std::promise<void> finished;
    Blocked() : released(release.get_future().share()) {}
};

void* WaitForRelease(void* userData)
{
    Blocked* blocked = static_cast<Blocked*>(userData);
    blocked->released.wait();
    blocked->finished.set_value();
    return nullptr;
}

TEST(Thread, DestroyingARunningThreadWarnsAndLeavesItRunning)
{
    Blocked blocked;
    std::future<void> finished = blocked.finished.get_future();
    auto thread = std::make_unique<Thread>();
    ASSERT_EQ(0, thread->Run(WaitForRelease, &blocked));

    testing::internal::CaptureStdout();
    thread.reset();
    EXPECT_EQ("***Thread was not cleaned up!***", testing::internal::GetCapturedStdout());

    // The function still runs to its end, and clearing its running flag touches no freed memory.
    blocked.release.set_value();
    finished.wait();
}

TEST(Thread, DestroyingAFinishedThreadSaysNothing)
{
    Work work;
    testing::internal::CaptureStdout();
    {
        Thread thread;
        ASSERT_EQ(0, thread.Run(SetValue, &work));
        thread.WaitForExit();
    }
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

void* SleepForever(void* userData)
{
    static_cast<std::atomic<bool>*>(userData)->store(true);
    for (;;)
        Thread::Sleep(0.001);
    return nullptr;
}

TEST(Thread, CancelStopsARunningThread)
{
#if HALVO_ADDRESS_SANITIZER
    // AddressSanitizer's runtime trips its own stack check while a cancelled thread unwinds.
    GTEST_SKIP() << "thread cancellation is not supported under AddressSanitizer";
#endif
    LogCapture capture;
    Thread thread;
    std::atomic<bool> started{false};
    ASSERT_EQ(0, thread.Run(SleepForever, &started));
    // Cancelling a thread the sanitizer runtime is still setting up is not what this tests.
    while (!started)
        Thread::Sleep(0.001);
    thread.Cancel();
    EXPECT_FALSE(thread.IsRunning());
    thread.WaitForExit();
    thread.Cancel();
    EXPECT_EQ(0u, capture.Count());
}

struct Counter
{
    Mutex mutex;
    int value = 0;
};

void* CountUnderLock(void* userData)
{
    Counter* counter = static_cast<Counter*>(userData);
    for (int i = 0; i < 20000; ++i)
    {
        counter->mutex.Lock();
        counter->mutex.Lock();
        int v = counter->value;
        counter->value = v + 1;
        counter->mutex.Unlock();
        counter->mutex.Unlock();
    }
    return nullptr;
}

TEST(Mutex, HolderMayLockAgain)
{
    Counter counter;
    counter.mutex.Lock();
    counter.mutex.Lock();
    counter.mutex.Unlock();
    counter.mutex.Unlock();
    // Unlocked as often as locked, it is free for another thread.
    Thread thread;
    ASSERT_EQ(0, thread.Run(CountUnderLock, &counter));
    thread.WaitForExit();
    EXPECT_EQ(20000, counter.value);
}

struct HeldLock
{
    Mutex mutex;
    std::atomic<bool> asking{false};
    std::atomic<bool> got{false};
};

void* TakeHeldLock(void* userData)
{
    HeldLock* held = static_cast<HeldLock*>(userData);
    held->asking = true;
    held->mutex.Lock();
    held->got = true;
    held->mutex.Unlock();
    return nullptr;
}

// Waits for the other thread to ask for the held lock, then gives it ample time to get it (as it
// would from a lock that excludes nobody); whether it did.
bool OtherGotTheHeldLock(HeldLock& held)
{
    while (!held.asking)
        std::this_thread::yield();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!held.got && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    return held.got;
}

TEST(Mutex, ExcludesOtherThreads)
{
    // The lock is held across a rendezvous with a thread that then asks for it: the overlap is
    // certain, and the other thread must wait until the lock is given up.
    HeldLock held;
    held.mutex.Lock();
    Thread other;
    ASSERT_EQ(0, other.Run(TakeHeldLock, &held));
    EXPECT_FALSE(OtherGotTheHeldLock(held));
    held.mutex.Unlock();
    other.WaitForExit();
    EXPECT_TRUE(held.got);

    // Many short turns from three threads lose no update.
    Counter counter;
    Thread a;
    Thread b;
    ASSERT_EQ(0, a.Run(CountUnderLock, &counter));
    ASSERT_EQ(0, b.Run(CountUnderLock, &counter));
    CountUnderLock(&counter);
    a.WaitForExit();
    b.WaitForExit();
    EXPECT_EQ(60000, counter.value);
}
// Holds the lock through a scoped lock and leaves the scope early or at its end.
int HoldScoped(Mutex& mutex, bool leaveEarly)
{
    ScopedLock lock(mutex);
    if (leaveEarly)
        return 1;
    return 2;
}

TEST(Mutex, AScopedLockHoldsItUntilTheScopeIsLeftWhicheverWay)
{
    HeldLock held;
    Thread other;
    {
        ScopedLock lock(held.mutex);
        // Taken again by its holder, through a second scope.
        ScopedLock again(held.mutex);
        ASSERT_EQ(0, other.Run(TakeHeldLock, &held));
        EXPECT_FALSE(OtherGotTheHeldLock(held));
    }
    other.WaitForExit();
    EXPECT_TRUE(held.got);

    // Left by an early return as by the end, the lock is free for another thread each time.
    for (bool early : {true, false})
    {
        held.asking = false;
        held.got = false;
        EXPECT_EQ(early ? 1 : 2, HoldScoped(held.mutex, early));
        Thread next;
        ASSERT_EQ(0, next.Run(TakeHeldLock, &held));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!held.got && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        EXPECT_TRUE(held.got) << early;
        // A lock left held would be this thread's: give it up so that the other can end.
        if (!held.got)
            held.mutex.Unlock();
        next.WaitForExit();
    }
}
} // namespace
