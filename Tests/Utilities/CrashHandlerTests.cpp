#include "Runtime/Utilities/CrashHandler.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/UtilitiesTestSeams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

namespace
{
// In the first page, which is never mapped; not null, which the undefined-behaviour checker would
// catch before the write.
int* volatile gCrashTarget = reinterpret_cast<int*>(16);

void Fault()
{
    *gCrashTarget = 1;
}

void FaultOnNamedThread()
{
    std::thread thread([] {
        pthread_setname_np(pthread_self(), "faulting");
        Fault();
    });
    thread.join();
}

void RaiseSegv()
{
    raise(SIGSEGV);
}

// Frames the compiler can neither drop nor turn into a loop: the recursion really runs the thread
// out of stack.
volatile bool gRecurse = true;

int Recurse(int depth)
{
    volatile char frame[512];
    frame[size_t(depth) % sizeof(frame)] = 1;
    return gRecurse ? Recurse(depth + 1) + frame[0] : 0;
}

void OverflowTheStack()
{
    Recurse(0);
}

void* OverflowTheStackOnThread(void*)
{
    Recurse(0);
    return nullptr;
}

void OverflowAnEngineThreadsStack()
{
    Thread thread;
    thread.Run(&OverflowTheStackOnThread, nullptr);
    thread.WaitForExit();
}

void Stall()
{
    for (;;)
        pause();
}

// Stands for the managed runtime's handler: it turns the faults it owns into a jump to code of its
// own, as the runtime turns null references into exceptions, and hands the others to the handler
// it found in place, as the runtime's signal chaining does.
bool gRuntimeTakesFaults = false;
struct sigaction gFoundByRuntime;

void Recovered()
{
    _exit(7);
}

void RuntimeHandler(int signal, siginfo_t* info, void* context)
{
#if defined(__x86_64__)
    if (gRuntimeTakesFaults)
    {
        mcontext_t& registers = static_cast<ucontext_t*>(context)->uc_mcontext;
        registers.gregs[REG_RIP] = greg_t(&Recovered);
        // As after a call: the stack one word below a 16-byte boundary.
        registers.gregs[REG_RSP] = (registers.gregs[REG_RSP] & ~greg_t(15)) - 8;
        return;
    }
#endif
    gFoundByRuntime.sa_sigaction(signal, info, context);
}

void InstallAlone()
{
    InstallCrashHandler("crash-test");
}

// The runtime makes an exception of the write into the first page, and only of that: the hook sees
// the fault's address and the faulting thread's registers.
bool IsTheTargetsFault(int signal, const void* address, const void* instruction, const void* stack)
{
    return signal == SIGSEGV && address == gCrashTarget && instruction != nullptr && stack != nullptr;
}
const CrashHandlerHooks kTheTargetsFault = {&IsTheTargetsFault};

// The crash handler first, then the runtime over it, then the crash handler back in front: the
// order of the player's start-up.
void InstallWithRuntime(bool managedFaults, bool runtimeTakesFaults)
{
    InstallCrashHandler("crash-test");
    struct sigaction runtime;
    std::memset(&runtime, 0, sizeof(runtime));
    runtime.sa_sigaction = &RuntimeHandler;
    runtime.sa_flags = SA_SIGINFO;
    sigemptyset(&runtime.sa_mask);
    sigaction(SIGSEGV, &runtime, &gFoundByRuntime);
    gRuntimeTakesFaults = runtimeTakesFaults;
    KeepCrashHandlerFirst();
    SetCrashHandlerHooks(managedFaults ? &kTheTargetsFault : nullptr);
}

struct CrashCase
{
    const char* name;
    std::function<void()> prepare;
    void (*crash)();
    std::function<bool(int)> ending;
    const char* report;
};

// The report's first line and the stack's heading, for the crash's signal and cause.
#define CRASH_LINE(WHAT) "crash-test: crashed: " WHAT " on thread [0-9]+ \\(.*\\)\n"
#define STACK_LINE "crash-test: native stack of thread [0-9]+:\n"

TEST(CrashHandler, EndsTheProcessWithTheCrashingThreadsStack)
{
    const CrashCase cases[] = {
        {"a fault on the main thread", &InstallAlone, &Fault, testing::KilledBySignal(SIGSEGV),
            CRASH_LINE("SIGSEGV at address 0x10") STACK_LINE ".+"},
        {"a fault on another thread", &InstallAlone, &FaultOnNamedThread, testing::KilledBySignal(SIGSEGV),
            "crashed: SIGSEGV at address 0x10 on thread [0-9]+ \\(faulting\\)\n" STACK_LINE ".+"},
        {"an abort", &InstallAlone, &abort, testing::KilledBySignal(SIGABRT),
            CRASH_LINE("SIGABRT raised by the process itself") STACK_LINE ".+"},
        {"a fault inside the report", [] { InstallAlone(); TestSeams::SetCrashReportProbe(&Fault); }, &Fault,
            testing::KilledBySignal(SIGSEGV), CRASH_LINE("SIGSEGV at address 0x10") "crash-test: crashed again while reporting: SIGSEGV\n"},
        {"an abort inside the report", [] { InstallAlone(); TestSeams::SetCrashReportProbe(&abort); }, &Fault,
            testing::KilledBySignal(SIGSEGV), CRASH_LINE("SIGSEGV at address 0x10") "crash-test: crashed again while reporting: SIGABRT\n"},
        {"a report that never ends", [] { InstallAlone(); TestSeams::SetCrashReportProbe(&Stall); }, &Fault,
            testing::KilledBySignal(SIGSEGV), CRASH_LINE("SIGSEGV at address 0x10") "crash-test: the crash report did not end within 5 s"},
        {"a stack overflow on the main thread", &InstallAlone, &OverflowTheStack, testing::KilledBySignal(SIGSEGV),
            CRASH_LINE("SIGSEGV at address 0x[0-9a-f]+") STACK_LINE ".+"},
        {"a stack overflow on an engine thread", &InstallAlone, &OverflowAnEngineThreadsStack, testing::KilledBySignal(SIGSEGV),
            CRASH_LINE("SIGSEGV at address 0x[0-9a-f]+") STACK_LINE ".+"},
#if defined(__x86_64__)
        {"a fault the runtime makes an exception", [] { InstallWithRuntime(true, true); }, &Fault,
            testing::ExitedWithCode(7), ""},
#endif
        {"a fault the runtime would make an exception but hands back", [] { InstallWithRuntime(true, false); }, &Fault,
            testing::KilledBySignal(SIGSEGV), CRASH_LINE("SIGSEGV at address 0x10") STACK_LINE ".+"},
        {"a fault the runtime would not make an exception", [] { InstallWithRuntime(false, true); }, &Fault,
            testing::KilledBySignal(SIGSEGV), CRASH_LINE("SIGSEGV at address 0x10") STACK_LINE ".+"},
        {"a fault inside the report, the runtime's handler kept", [] { InstallWithRuntime(false, false); TestSeams::SetCrashReportProbe(&Fault); },
            &Fault, testing::KilledBySignal(SIGSEGV), CRASH_LINE("SIGSEGV at address 0x10") "crash-test: crashed again while reporting: SIGSEGV\n"},
        {"a fault signal that was sent, not raised by a fault", [] { InstallWithRuntime(true, true); }, &RaiseSegv,
            testing::KilledBySignal(SIGSEGV), CRASH_LINE("SIGSEGV raised by the process itself") STACK_LINE ".+"},
    };
    for (const CrashCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                c.prepare();
                c.crash();
                _exit(0);
            },
            c.ending, c.report);
    }
}
}
