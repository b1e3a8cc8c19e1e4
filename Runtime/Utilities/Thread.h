#pragma once
// A thin wrapper over a POSIX thread for the work the engine does off its main thread
// (downloads, audio streaming).
#include <atomic>
#include <memory>
#include <pthread.h>

// Whole seconds and nanoseconds of one Thread::Sleep.
struct SleepTime
{
    int seconds;
    long nanoseconds;
};

// Starts a function on a new thread, lets its owner ask it to finish and wait for it.
class Thread
{
public:
    typedef void* EntryFunction(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The result of the thread creation: 0 on success.
    int Run(EntryFunction* entry, void* userData);
    // Raises the quit request and joins the thread when it is running.
    void WaitForExit();
    void Cancel();

    bool IsRunning() const;
    // Whether the caller runs on this thread: an owner may then be freed by its own thread.
    bool IsCurrentThread() const;
    // A long-running entry function polls this to finish early.
    bool IsQuitSignaled() const;

    static void Sleep(double seconds);
    // How Sleep divides its argument: whole seconds from the value as a 32-bit float,
    // then the truncated microseconds of the rest, in nanoseconds.
    static SleepTime SplitSleepTime(double seconds);

private:
    // The flags live apart from the Thread so that a thread outliving its owner still has
    // somewhere valid to clear its running flag.
    struct SharedState
    {
        std::atomic<bool> running{false};
        std::atomic<bool> quitRequested{false};
        EntryFunction* entry = nullptr;
        void* userData = nullptr;
    };
    static void* RunThreadWrapper(void* state);
    void ReleaseHandle();

    pthread_t m_Thread;
    void* m_UserData;
    EntryFunction* m_EntryPoint;
    std::shared_ptr<SharedState> m_State;
    bool m_HandleHeld;
};
