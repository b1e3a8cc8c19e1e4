#include "Runtime/Utilities/CrashHandler.h"
#include "Runtime/Utilities/FixedText.h"
#include "Runtime/Utilities/UtilitiesTestSeams.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

// Everything below the handler's entry runs inside a signal handler, on a thread that may have
// been stopped anywhere, holding any lock: it formats by hand, writes with write(2) and takes no
// memory. Only the stack and the managed runtime can wait on a lock: naming the stack's frames
// (dladdr) takes the loader's, walking them takes the unwinder's while a JIT has code registered
// with it, and the runtime's answer to whether a fault is its own may take one of its own. The
// walk's first call, which loads the unwinder and allocates, is made at install; a report or a
// question stuck on a lock ends by the watchdog.
namespace
{
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Enough of a stack to see where the fault came from; deeper frames are rarely the cause.
const int kMaxStackFrames = 64;
// Long enough for any report on a loaded machine; a report that takes longer is stuck.
const unsigned kWatchdogSeconds = 5;
// Room for the report (the stack walk takes a few KiB) on an alternate signal stack.
const size_t kSignalStackSize = 64 * 1024;
// How far from the stack pointer an overflow's fault can lie: the largest step a frame takes into
// the guard region, as the managed runtime reckons it.
const uintptr_t kStackGuardReach = 64 * 1024;

bool NoManagedException(int, const void*, const void*, const void*)
{
    return false;
}
const CrashHandlerHooks kNoManagedRuntime = {&NoManagedException};
LayerHook<CrashHandlerHooks> gHooks(kNoManagedRuntime);

const char* gProgram = "crash";
std::atomic<bool> gInstalled(false);
// The handlers that held the signals before, which faults of managed threads go to.
struct sigaction gPrevious[NSIG];
bool gHasPrevious[NSIG];
// The thread that reports, and what it reports; 0 while nothing has crashed.
std::atomic<pid_t> gCrashingThread(0);
std::atomic<int> gCrashSignal(0);
// The threads asking the managed runtime about a fault of theirs right now, under the watchdog,
// and the last fault asked about, which the watchdog names should one of them never come back.
std::atomic<int> gFaultsInQuestion(0);
std::atomic<int> gQuestionedSignal(0);
std::atomic<uintptr_t> gQuestionedAddress(0);
void (*gReportProbe)() = nullptr;
// Set while a fault of this thread is with the previous handler, so that what it hands back is
// reported rather than handed to it again.
thread_local bool t_Forwarding = false;

pid_t CurrentThreadID()
{
    return pid_t(syscall(SYS_gettid));
}

// A line of the report, begun with the program's name.
Halvo::FixedText<257> ReportLine()
{
    Halvo::FixedText<257> line;
    line.Text(gProgram).Text(": ");
    return line;
}

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    case SIGALRM: return "SIGALRM";
    default: return "signal";
    }
}

// Faults the processor raised, as opposed to signals some process sent: only these can be the
// managed runtime's null references.
bool IsRaisedByFault(int signal, const siginfo_t* info)
{
    if (signal != SIGSEGV && signal != SIGBUS && signal != SIGFPE && signal != SIGILL)
        return false;
    return info != nullptr && info->si_code > 0;
}

// Gives the signal to the handler (or the default) and lets it reach this thread.
void HandleUnblocked(int signal, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
}

// Ends the process by the signal, as if nothing had caught it: the parent and the system's crash
// tools see a crash. The exit is for a signal that cannot end it that way.
[[noreturn]] void EndProcess(int signal)
{
    HandleUnblocked(signal, SIG_DFL);
    syscall(SYS_tgkill, getpid(), CurrentThreadID(), signal);
    _exit(128 + signal);
}

void OnWatchdog(int)
{
    const int signal = gCrashSignal.load();
    if (signal != 0)
    {
        ReportLine().Text("the crash report did not end within ").Number(kWatchdogSeconds).Text(" s; ending the process").WriteLine(STDERR_FILENO);
        EndProcess(signal);
    }
    const int questioned = gQuestionedSignal.load();
    if (gFaultsInQuestion.load() != 0 && questioned != 0)
    {
        ReportLine()
            .Text("crashed: ")
            .Text(SignalName(questioned))
            .Text(" at address ")
            .Number(static_cast<unsigned long>(gQuestionedAddress.load()), 16)
            .Text(", and asking the managed runtime whether the fault was its own did not end within ")
            .Number(kWatchdogSeconds)
            .Text(" s; ending the process")
            .WriteLine(STDERR_FILENO);
        EndProcess(questioned);
    }
    // An alarm of someone else's, after the watchdog was left in place: what it would have done.
    EndProcess(SIGALRM);
}

// Whatever the report then runs into (a lock held by the stopped code, a fault of its own), the
// process ends within the watchdog's time.
void ArmWatchdog()
{
    HandleUnblocked(SIGALRM, &OnWatchdog);
    alarm(kWatchdogSeconds);
}

void WriteHeader(int signal, const siginfo_t* info, pid_t thread)
{
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    Halvo::FixedText<257> line = ReportLine();
    line.Text("crashed: ").Text(SignalName(signal));
    if (IsRaisedByFault(signal, info))
        line.Text(" at address ").Number(reinterpret_cast<unsigned long>(info->si_addr), 16);
    else if (info != nullptr && info->si_code <= 0 && info->si_pid == getpid())
        line.Text(" raised by the process itself");
    else if (info != nullptr && info->si_code <= 0)
        line.Text(" sent by process ").Number(static_cast<unsigned long>(info->si_pid));
    line.Text(" on thread ").Number(static_cast<unsigned long>(thread)).Text(" (").Text(name).Text(")").WriteLine(STDERR_FILENO);
}

// The frames from the one that took the signal down; the handler's own are left out.
void WriteStack(pid_t thread, const void* context)
{
    ReportLine().Text("native stack of thread ").Number(static_cast<unsigned long>(thread)).Text(":").WriteLine(STDERR_FILENO);
    void* frames[kMaxStackFrames];
    const int count = backtrace(frames, kMaxStackFrames);
    int first = 0;
#if defined(__x86_64__)
    if (context != nullptr)
    {
        const void* faultAddress = reinterpret_cast<const void*>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
        for (int i = 0; i < count; ++i)
        {
            if (frames[i] == faultAddress)
            {
                first = i;
                break;
            }
        }
    }
#else
    (void)context;
#endif
    backtrace_symbols_fd(frames + first, count - first, STDERR_FILENO);
}

[[noreturn]] void ReportAndEnd(int signal, const siginfo_t* info, const void* context)
{
    const pid_t thread = CurrentThreadID();
    pid_t reporting = 0;
    if (!gCrashingThread.compare_exchange_strong(reporting, thread))
    {
        if (reporting == thread)
        {
            ReportLine().Text("crashed again while reporting: ").Text(SignalName(signal)).WriteLine(STDERR_FILENO);
            EndProcess(gCrashSignal.load());
        }
        // Another thread reports and ends the process; its watchdog covers this one too.
        for (;;)
            pause();
    }
    gCrashSignal = signal;
    ArmWatchdog();
    WriteHeader(signal, info, thread);
    if (gReportProbe != nullptr)
        gReportProbe();
    WriteStack(thread, context);
    EndProcess(signal);
}

// While a thread asks the managed runtime about its fault: that may wait on a lock the faulting code
// holds, so it runs under the watchdog, which the last thread to finish its question disarms. The
// watchdog's handler holds SIGALRM from the install on, and whichever thread the alarm reaches
// ends the process: arming it is one call, which every fault the runtime makes an exception pays.
class QuestionedFault
{
public:
    QuestionedFault(int signal, const void* address)
    {
        gQuestionedAddress = reinterpret_cast<uintptr_t>(address);
        gQuestionedSignal = signal;
        gFaultsInQuestion.fetch_add(1);
        alarm(kWatchdogSeconds);
    }
    ~QuestionedFault()
    {
        if (gFaultsInQuestion.fetch_sub(1) != 1)
            return;
        alarm(0);
        // A thread that began its question after the count fell, or began to report a crash, may
        // have had its alarm cancelled.
        if (gFaultsInQuestion.load() != 0 || gCrashingThread.load() != 0)
            alarm(kWatchdogSeconds);
    }
    QuestionedFault(const QuestionedFault&) = delete;
    QuestionedFault& operator=(const QuestionedFault&) = delete;
};

// Whether the byte at the address can be read, asked of the kernel: reading it here would fault
// again. Unknown (no pipe to be had) counts as readable.
bool IsReadable(const void* address)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return true;
    const bool readable = write(ends[1], address, 1) == 1;
    close(ends[0]);
    close(ends[1]);
    return readable;
}

// Whether the managed runtime makes an exception of the fault, from the address it names and the
// thread's registers.
bool IsManagedException(int signal, const siginfo_t* info, const void* context)
{
    const void* instruction = nullptr;
    const void* stack = nullptr;
#if defined(__x86_64__)
    const greg_t* registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    instruction = reinterpret_cast<const void*>(registers[REG_RIP]);
    stack = reinterpret_cast<const void*>(registers[REG_RSP]);
#else
    (void)context;
#endif
    QuestionedFault question(signal, info->si_addr);
    return gHooks->isManagedException(signal, info->si_addr, instruction, stack);
}

void CallPrevious(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = gPrevious[signal];
    if ((previous.sa_flags & SA_SIGINFO) != 0)
        previous.sa_sigaction(signal, info, context);
    else
        previous.sa_handler(signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    if (gHasPrevious[signal] && !t_Forwarding && IsRaisedByFault(signal, info) && context != nullptr
        && IsManagedException(signal, info, context))
    {
        // The runtime makes the fault an exception and returns. Any other fault it would report
        // as its own crash; should it hand one back through its signal chaining, it comes here
        // with the flag still set.
        t_Forwarding = true;
        CallPrevious(signal, info, context);
        t_Forwarding = false;
        errno = savedErrno;
        return;
    }
    ReportAndEnd(signal, info, context);
}

bool IsOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &OnFatalSignal;
}

bool IsHandler(const struct sigaction& action)
{
    if ((action.sa_flags & SA_SIGINFO) != 0)
        return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Puts the crash handler in front of each signal; a handler found there becomes the one managed
// faults go to, and the crash handler runs as that one expects to (its stack, its blocked signals),
// re-entered by a fault inside the report all the same.
void TakeSignals()
{
    for (int signal : kFatalSignals)
    {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) != 0)
            continue;
        struct sigaction ours;
        std::memset(&ours, 0, sizeof(ours));
        ours.sa_sigaction = &OnFatalSignal;
        // A fault inside the report comes back here and ends the process at once.
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&ours.sa_mask);
        if (IsOurs(current))
            continue;
        if (IsHandler(current))
        {
            gPrevious[signal] = current;
            gHasPrevious[signal] = true;
            ours.sa_flags = current.sa_flags | SA_SIGINFO | SA_NODEFER;
            ours.sa_mask = current.sa_mask;
        }
        sigaction(signal, &ours, nullptr);
    }
}

size_t PageSize()
{
    return size_t(sysconf(_SC_PAGESIZE));
}

// Maps a signal stack with a guard page under it and makes it the calling thread's; the mapping,
// or null when the thread has a signal stack already or none could be made.
void* GiveSignalStack()
{
    stack_t current;
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return nullptr;
    const size_t guard = PageSize();
    void* mapping = mmap(nullptr, guard + kSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    stack_t stack = {};
    stack.ss_sp = static_cast<char*>(mapping) + guard;
    stack.ss_size = kSignalStackSize;
    if (mprotect(mapping, guard, PROT_NONE) != 0 || sigaltstack(&stack, nullptr) != 0)
    {
        munmap(mapping, guard + kSignalStackSize);
        return nullptr;
    }
    return mapping;
}
}

void SetCrashHandlerHooks(const CrashHandlerHooks* hooks)
{
    gHooks.Install(hooks);
}

bool IsStackGuardFault(const void* address, const void* stack)
{
    const uintptr_t fault = reinterpret_cast<uintptr_t>(address);
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(stack);
    if (pointer == 0)
        return false;
    if (fault < pointer)
        return pointer - fault < kStackGuardReach;
    return fault - pointer < kStackGuardReach && !IsReadable(stack);
}

void InstallCrashHandler(const char* program)
{
    gProgram = program;
    // The first backtrace loads the unwinder, which allocates and takes the loader's lock: not
    // inside a signal handler.
    void* frame[1];
    backtrace(frame, 1);
    // The installing thread is the program's main thread, which keeps its stack to the end.
    GiveSignalStack();
    struct sigaction watchdog;
    std::memset(&watchdog, 0, sizeof(watchdog));
    watchdog.sa_handler = &OnWatchdog;
    sigemptyset(&watchdog.sa_mask);
    sigaction(SIGALRM, &watchdog, nullptr);
    TakeSignals();
    gInstalled = true;
}

bool IsCrashHandlerInstalled()
{
    return gInstalled;
}

void KeepCrashHandlerFirst()
{
    if (gInstalled)
        TakeSignals();
}

CrashSignalStack::CrashSignalStack()
    : m_Mapping(GiveSignalStack())
{
}

CrashSignalStack::~CrashSignalStack()
{
    if (m_Mapping == nullptr)
        return;
    const size_t guard = PageSize();
    // A stack another took the place of (the runtime's, for a thread it was told of) stays.
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == static_cast<char*>(m_Mapping) + guard)
    {
        stack_t none = {};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
    }
    munmap(m_Mapping, guard + kSignalStackSize);
}

namespace TestSeams
{
void SetCrashReportProbe(void (*probe)())
{
    gReportProbe = probe;
}
}
