#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/CrashHandler.h"
#include "Runtime/Utilities/FloatConversion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <ctime>

Thread::Thread()
    : m_Thread()
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_State(std::make_shared<SharedState>())
    , m_HandleHeld(false)
{
}

Thread::~Thread()
{
    // A thread that frees its owner on its way out is finishing, not left behind.
    if (IsRunning() && !IsCurrentThread())
        printf_console("***Thread was not cleaned up!***");
    // The thread is left to run, but its resources are returned once it ends.
    ReleaseHandle();
}

void Thread::ReleaseHandle()
{
    if (m_HandleHeld)
        pthread_detach(m_Thread);
    m_HandleHeld = false;
}

void* Thread::RunThreadWrapper(void* arg)
{
    // A cancel that arrives before the entry function runs waits until the handover is done.
    int previousState;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previousState);
    std::shared_ptr<SharedState>* handover = static_cast<std::shared_ptr<SharedState>*>(arg);
    std::shared_ptr<SharedState> state = *handover;
    delete handover;
    pthread_setcancelstate(previousState, nullptr);

    // An overflow of this thread's stack is then still reported.
    CrashSignalStack signalStack;
    void* result = state->entry(state->userData);
    state->running = false;
    return result;
}

int Thread::Run(EntryFunction* entry, void* userData)
{
    // A previous thread that was never joined keeps running on its own state.
    ReleaseHandle();

    m_EntryPoint = entry;
    m_UserData = userData;
    m_State = std::make_shared<SharedState>();
    m_State->entry = entry;
    m_State->userData = userData;
    m_State->quitRequested = false;
    m_State->running = true;

    std::shared_ptr<SharedState>* handover = new std::shared_ptr<SharedState>(m_State);
    int result = pthread_create(&m_Thread, nullptr, RunThreadWrapper, handover);
    if (result != 0)
    {
        // No thread exists, so nothing will ever clear the flag or need joining.
        delete handover;
        m_State->running = false;
        return result;
    }
    m_HandleHeld = true;
    return result;
}

void Thread::WaitForExit()
{
    if (!IsRunning())
        return;

    m_State->quitRequested = true;
    if (pthread_join(m_Thread, nullptr) != 0)
        ErrorString("Error joining threads");
    else
        m_HandleHeld = false;

    if (m_State->running)
        ErrorString("Thread shouldn't be running anymore");
    m_State->running = false;
}

void Thread::Cancel()
{
    if (!IsRunning())
        return;
    pthread_cancel(m_Thread);
    m_State->running = false;
    ReleaseHandle();
}

bool Thread::IsRunning() const
{
    return m_State->running;
}

bool Thread::IsCurrentThread() const
{
    return m_HandleHeld && pthread_equal(pthread_self(), m_Thread) != 0;
}

bool Thread::IsQuitSignaled() const
{
    return m_State->quitRequested;
}

SleepTime Thread::SplitSleepTime(double seconds)
{
    // Past this the float conversion would leave the range of a 32-bit integer.
    const double kMaxSleepSeconds = 2147483520.0;
    if (!(seconds > 0.0))
        return SleepTime{0, 0};
    if (seconds > kMaxSleepSeconds)
        seconds = kMaxSleepSeconds;

    SleepTime time;
    time.seconds = FloorfToInt((float)seconds);
    time.nanoseconds = (long)((seconds - time.seconds) * 1000000.0) * 1000;
    // Rounding to float can land a whole second above or below the value; keep the
    // nanoseconds within [0, 1e9) or the system refuses to sleep at all.
    while (time.nanoseconds < 0 && time.seconds > 0)
    {
        time.seconds -= 1;
        time.nanoseconds += 1000000000L;
    }
    if (time.nanoseconds < 0)
        time.nanoseconds = 0;
    while (time.nanoseconds >= 1000000000L)
    {
        time.seconds += 1;
        time.nanoseconds -= 1000000000L;
    }
    return time;
}

void Thread::Sleep(double seconds)
{
    SleepTime split = SplitSleepTime(seconds);
    timespec request;
    request.tv_sec = split.seconds;
    request.tv_nsec = split.nanoseconds;
    timespec remaining;
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}
