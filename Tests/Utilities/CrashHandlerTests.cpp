#include "Runtime/Utilities/CrashHandler.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/UtilitiesTestSeams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <sys/mman.h>
#include <thread>
#include <time.h>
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

// The runtime's exception goes on with no watchdog left running.
void Recovered()
{
    _exit(alarm(0) == 0 ? 7 : 8);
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

// A runtime whose lookup of the faulting code waits on a lock the stopped code holds: far longer
// than the watchdog gives it, then it answers, so that a watchdog armed too late fails the case
// rather than hangs it.
bool StallOnTheQuestion(int, const void*, const void*, const void*)
{
    struct timespec wait = {20, 0};
    while (nanosleep(&wait, &wait) != 0)
        continue;
    return false;
}
const CrashHandlerHooks kStallingRuntime = {&StallOnTheQuestion};

// The crash handler first, then the runtime over it, then the crash handler back in front: the
// order of the player's start-up.
void InstallWithRuntime(bool managedFaults, bool runtimeTakesFaults, const CrashHandlerHooks* hooks = &kTheTargetsFault)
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
    SetCrashHandlerHooks(managedFaults ? hooks : nullptr);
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
        {"a question to the runtime that never ends", [] { InstallWithRuntime(true, true, &kStallingRuntime); }, &Fault,
            testing::KilledBySignal(SIGSEGV),
            "crash-test: crashed: SIGSEGV at address 0x10, and asking the managed runtime whether the fault was its own did not end within 5 s"},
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

// Only a fault in the guard under a thread's stack is an overflow: below the stack pointer, or at
// or above it once the pointer itself has stepped into the guard. Above a pointer that still
// points into the stack lies the stack's top, and what is past it.
TEST(CrashHandler, AStackOverflowIsAFaultInTheGuardUnderTheStack)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // A stack of two pages with a guard page under it.
    char* mapping = static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapping, MAP_FAILED);
    ASSERT_EQ(mprotect(mapping, page, PROT_NONE), 0);
    char* const guard = mapping;
    char* const bottom = mapping + page;
    char* const top = mapping + 3 * page;
    struct Case
    {
        const char* name;
        const char* fault;
        const char* stack;
        bool overflow;
    };
    const Case cases[] = {
        {"a call's push under the stack", bottom - 8, bottom, true},
        {"a probe at a pointer stepped into the guard", guard + 64, guard + 64, true},
        {"a frame's write above a pointer stepped into the guard", guard + 2048, guard + 16, true},
        {"a read just past the stack's top", top + 8, top - 256, false},
        {"a read a few pages past the stack's top", top + 3 * page, bottom + 16, false},
        {"far below the stack pointer", bottom - 65 * 1024, bottom, false},
        {"far above a pointer in the guard", guard + 65 * 1024, guard, false},
        {"no stack pointer known", bottom - 8, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStackGuardFault(c.fault, c.stack), c.overflow) << c.name;
    munmap(mapping, 3 * page);
}
}
