#include "Tests/Support/TestProgram.h"

#include "Runtime/Utilities/FixedText.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace Halvo
{
namespace
{
using Clock = std::chrono::steady_clock;

// The status a program ends with when its watchdog ends it, as `timeout` has it.
constexpr int kHungProgramStatus = 124;

// What runs now and by when it must be over. Never destroyed: the watchdog thread waits on it
// while the program's exit handlers run.
struct Watch
{
    std::mutex mutex;
    std::condition_variable changed;
    std::string running;
    Clock::time_point started;
    // When what runs last said it moved on; the time it started until it says so.
    Clock::time_point progressed;
    bool saidProgress = false;
    Clock::time_point deadline;
    int limitSeconds = kTestCaseLimitSeconds;
    // The standard error the program started with: a death test sends the waiting parent's own
    // to a file while its child runs, and reads it only when the child has ended.
    int reportTo = STDERR_FILENO;
};

Watch* gWatch = nullptr;

// The way out of a hung program puts its text together in fixed buffers.
using FixedLine = FixedText<1024>;

struct Descendants
{
    pid_t pids[4096];
    size_t count = 0;
};

void CollectDescendants(pid_t pid, Descendants& into)
{
    FixedLine tasks;
    tasks.Text("/proc/").Number(static_cast<unsigned long>(pid)).Text("/task");
    const int folder = open(tasks.CString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(dirent64) char listing[1024];
    ssize_t size;
    while ((size = getdents64(folder, listing, sizeof(listing))) > 0)
    {
        for (ssize_t at = 0; at < size;)
        {
            const dirent64* task = reinterpret_cast<const dirent64*>(listing + at);
            at += task->d_reclen;
            if (task->d_name[0] == '.')
                continue;
            FixedLine path;
            path.Text(tasks.CString()).Text("/").Text(task->d_name).Text("/children");
            const int children = open(path.CString(), O_RDONLY | O_CLOEXEC);
            if (children < 0)
                continue;
            // Space-separated process ids; a number cut at the buffer's end is carried over.
            char text[512];
            long child = 0;
            bool inNumber = false;
            ssize_t got;
            while ((got = read(children, text, sizeof(text))) > 0)
            {
                for (ssize_t i = 0; i < got; ++i)
                {
                    if (text[i] >= '0' && text[i] <= '9')
                    {
                        child = child * 10 + (text[i] - '0');
                        inNumber = true;
                    }
                    else if (inNumber)
                    {
                        if (into.count < sizeof(into.pids) / sizeof(into.pids[0]))
                            into.pids[into.count++] = static_cast<pid_t>(child);
                        CollectDescendants(static_cast<pid_t>(child), into);
                        child = 0;
                        inNumber = false;
                    }
                }
            }
            if (inNumber)
            {
                if (into.count < sizeof(into.pids) / sizeof(into.pids[0]))
                    into.pids[into.count++] = static_cast<pid_t>(child);
                CollectDescendants(static_cast<pid_t>(child), into);
            }
            close(children);
        }
    }
    close(folder);
}

// The whole tree is collected before anything is killed: a killed child's own children would be
// handed to another parent and lost from sight. System calls alone from here on, into buffers on
// the stack.
[[noreturn]] void EndHungProgram(const Watch& watch)
{
    const int limitSeconds = watch.limitSeconds;
    const int reportTo = watch.reportTo;
    FixedLine line;
    line.Text("\nHUNG TEST: ").Text(watch.running.c_str());
    if (!watch.saidProgress)
    {
        line.Text(" has run for ").Number(static_cast<unsigned long>(limitSeconds));
        line.Text(" s, the bound of one case (HALVO_TEST_CASE_LIMIT sets another); ending the test program\n");
    }
    else if (watch.deadline - watch.started >= std::chrono::seconds(limitSeconds * kProgressingCaseLimitFactor))
    {
        line.Text(" has run for ").Number(static_cast<unsigned long>(limitSeconds * kProgressingCaseLimitFactor));
        line.Text(" s, the bound of a case that makes progress (").Number(static_cast<unsigned long>(kProgressingCaseLimitFactor));
        line.Text(" times that of one case, which HALVO_TEST_CASE_LIMIT sets); ending the test program\n");
    }
    else
    {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(watch.progressed - watch.started);
        line.Text(" has made no progress for ").Number(static_cast<unsigned long>(limitSeconds)).Text(" s (the last ");
        line.Number(static_cast<unsigned long>((since.count() + 500) / 1000)).Text(" s after it began), the bound of one case");
        line.Text(" (HALVO_TEST_CASE_LIMIT sets another); ending the test program\n");
    }
    ssize_t written = write(reportTo, line.CString(), line.Length());
    (void)written;
    static Descendants descendants;
    CollectDescendants(getpid(), descendants);
    for (size_t i = 0; i < descendants.count; ++i)
        kill(descendants.pids[i], SIGKILL);
    RemoveOwnTestRunFolder();
    _exit(kHungProgramStatus);
}

void WatchForHungCases(Watch* watch)
{
    std::unique_lock<std::mutex> lock(watch->mutex);
    for (;;)
    {
        watch->changed.wait_until(lock, watch->deadline);
        if (!watch->running.empty() && Clock::now() >= watch->deadline)
            EndHungProgram(*watch);
    }
}

void Arm(const std::string& running)
{
    std::lock_guard<std::mutex> lock(gWatch->mutex);
    gWatch->running = running;
    gWatch->started = Clock::now();
    gWatch->progressed = gWatch->started;
    gWatch->saidProgress = false;
    gWatch->deadline = gWatch->started + std::chrono::seconds(gWatch->limitSeconds);
    gWatch->changed.notify_one();
}

// Every stretch of the run is watched, not the cases alone: a suite's set-up and the exit
// handlers after the last case have hung as well.
class HungCaseWatchdog : public testing::EmptyTestEventListener
{
    void OnTestProgramStart(const testing::UnitTest&) override { Arm("the program's start, before its first case"); }
    void OnTestSuiteStart(const testing::TestSuite& suite) override
    {
        Arm(std::string("the set-up of the suite ") + suite.name());
    }
    void OnTestStart(const testing::TestInfo& test) override
    {
        Arm(std::string("the case ") + test.test_suite_name() + "." + test.name());
    }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        Arm(std::string("the suite ") + test.test_suite_name() + " after its case " + test.name());
    }
    void OnTestProgramEnd(const testing::UnitTest&) override { Arm("the program's exit after its last case"); }
};

// Names the program that waits for its death tests' children, in their environment.
const char* const kDeathTestParentVariable = "HALVO_DEATH_TEST_PARENT";

// A death test's child asks to die with the program that waits for it before anything else of it
// runs: asked later, a parent ended in between (by its watchdog, by CTest's timeout) leaves the
// child running on its own. The child is the program started anew, so it asks as the executable's
// first initialiser runs, where glibc hands over the arguments. A parent gone before the ask cannot
// signal it, so the child then checks it is still its parent's.
__attribute__((constructor(101))) void DieWithTheWaitingProgram(int argc, char** argv, char**)
{
    const char kChildFlag[] = "--gtest_internal_run_death_test=";
    bool deathTestChild = false;
    for (int i = 1; i < argc && !deathTestChild; ++i)
        deathTestChild = strncmp(argv[i], kChildFlag, sizeof(kChildFlag) - 1) == 0;
    if (!deathTestChild)
        return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char* parent = getenv(kDeathTestParentVariable);
    if (parent != nullptr && *parent != '\0' && strtol(parent, nullptr, 10) != long(getppid()))
        raise(SIGKILL);
}

int CaseLimitSeconds()
{
    const char* text = getenv("HALVO_TEST_CASE_LIMIT");
    if (!text || !*text)
        return kTestCaseLimitSeconds;
    char* end = nullptr;
    const long seconds = strtol(text, &end, 10);
    if (*end != '\0' || seconds < 0 || seconds > 24 * 3600)
        return kTestCaseLimitSeconds;
    return static_cast<int>(seconds);
}
}

double SecondsLeftToWait()
{
    if (gWatch == nullptr)
        return std::numeric_limits<double>::infinity();
    std::lock_guard<std::mutex> lock(gWatch->mutex);
    const double margin = gWatch->limitSeconds / 10.0;
    return std::chrono::duration<double>(gWatch->deadline - Clock::now()).count() - margin;
}

void NoteTestProgress()
{
    if (gWatch == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gWatch->mutex);
    // The watchdog wakes at the deadline it knew and finds the later one.
    gWatch->progressed = Clock::now();
    gWatch->saidProgress = true;
    const std::chrono::seconds limit(gWatch->limitSeconds);
    gWatch->deadline = std::min(gWatch->progressed + limit, gWatch->started + limit * kProgressingCaseLimitFactor);
}

void PrepareTestProgram()
{
    // The default style forks the process as it stands, with the GL driver's, the sound device's
    // and the managed runtime's threads left behind in the parent: a child whose exit handlers
    // wait for one of them never ends. This style starts the program anew for each death test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool deathTestChild = !testing::GTEST_FLAG(internal_run_death_test).empty();
    if (!deathTestChild)
        setenv(kDeathTestParentVariable, std::to_string(getpid()).c_str(), 1);
    // Made before the first case, so that a death test's child finds it named in the environment.
    // Without it the tests would have nowhere of their own to write: the program stops (the reason
    // is on the standard error).
    if (GetTestRunFolder().empty())
        exit(1);

    const int limit = CaseLimitSeconds();
    if (limit == 0)
        return;
    gWatch = new Watch;
    gWatch->limitSeconds = limit;
    const int reportTo = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (reportTo >= 0)
        gWatch->reportTo = reportTo;
    gWatch->deadline = Clock::now() + std::chrono::hours(24);
    std::thread(WatchForHungCases, gWatch).detach();
    // googletest tells a death test's child of no event; the child runs the one case its filter
    // names, and is watched from its start.
    if (deathTestChild)
        Arm("the case " + testing::GTEST_FLAG(filter) + ", in its death test's own process");
    else
        testing::UnitTest::GetInstance()->listeners().Append(new HungCaseWatchdog);
}
}
