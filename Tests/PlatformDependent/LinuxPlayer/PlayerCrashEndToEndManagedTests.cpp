// How a crash ends the real player and the data builder: on any thread, at once, by the signal,
// with the crashing thread's native stack on the standard error, and never by the managed
// runtime's own report.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
const char* const kPlayer = HALVO_PLAYER_PATH;
// Logged by the showcase about half a second in, when every thread of a running player is up.
const char* const kRunningLine = "PixelPainter: thumbnail of frame 30";
// Players crashed at once, to keep the test's time down.
const size_t kRunsAtOnce = 12;

// A thread of the player, known across runs by its name and how many threads of that name were
// started before it.
struct PlayerThread
{
    std::string name;
    int ordinal;
    pid_t id;
};

std::vector<PlayerThread> ListThreads(pid_t process)
{
    std::vector<pid_t> ids;
    const std::string folder = "/proc/" + std::to_string(process) + "/task";
    if (DIR* tasks = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] != '.')
                ids.push_back(pid_t(std::stol(entry->d_name)));
        }
        closedir(tasks);
    }
    std::sort(ids.begin(), ids.end());
    std::vector<PlayerThread> threads;
    std::map<std::string, int> seen;
    for (pid_t id : ids)
    {
        std::string name;
        std::ifstream comm(folder + "/" + std::to_string(id) + "/comm");
        if (!std::getline(comm, name))
            continue;
        threads.push_back({name, seen[name]++, id});
    }
    return threads;
}

// What the program writes about a crash of the thread: the signal and the cause (its beginning),
// then the stack; and it ends by that signal.
void ExpectCrashReport(const ChildProcess& player, const std::string& cause, pid_t thread, int signal = SIGSEGV,
    const std::string& program = "halvo-player")
{
    EXPECT_FALSE(player.Exited()) << "exited with " << player.GetExitStatus() << "\n" << player.GetStderr();
    EXPECT_EQ(player.GetTermSignal(), signal) << player.GetStderr();
    const std::string& errors = player.GetStderr();
    const size_t first = errors.find(program + ": crashed: SIG" + sigabbrev_np(signal) + " " + cause);
    ASSERT_NE(first, std::string::npos) << errors;
    const std::string line = errors.substr(first, errors.find('\n', first) - first);
    EXPECT_NE(line.find(" on thread " + (thread > 0 ? std::to_string(thread) + " (" : "")), std::string::npos) << line;
    const size_t stack = errors.find(program + ": native stack of thread ");
    ASSERT_NE(stack, std::string::npos) << errors;
    const size_t frames = errors.find(":\n", stack);
    ASSERT_NE(frames, std::string::npos) << errors;
    EXPECT_GT(errors.size(), frames + 3) << "no frame under the heading\n" << errors;
    // The runtime's report is the one that hung or ended with status 0.
    EXPECT_EQ(player.GetStdout().find("Native Crash Reporting"), std::string::npos) << player.GetStdout();
    EXPECT_EQ(errors.find("Native Crash Reporting"), std::string::npos) << errors;
}

class PlayerCrashTest : public ProbedSampleTest
{
protected:
    bool StartShowcase(ChildProcess& player, const std::vector<std::string>& environment = {})
    {
        return player.Start(kPlayer, {"--headless", m_Bundle}, environment) && player.WaitForOutput(kRunningLine);
    }
};

// Sent from outside with tgkill, a SIGSEGV is no fault of the thread's own, but it is what a crash
// of that thread looks like to the process: each thread of a running showcase in turn, each in a
// fresh run (Mesa's, the managed runtime's, the sound's and the player's own).
TEST_F(PlayerCrashTest, AFaultSignalOnAnyThreadEndsThePlayerWithThatThreadsStack)
{
    WriteBundle({}, true);
    std::vector<PlayerThread> survey;
    {
        ChildProcess player;
        ASSERT_TRUE(StartShowcase(player)) << player.GetStdout() << player.GetStderr();
        survey = ListThreads(player.GetPid());
        player.Signal(SIGKILL);
        player.Wait();
    }
    // The main thread, the collector's, the finalizer, Mesa's and the sound's at the least.
    ASSERT_GE(survey.size(), 5u);

    size_t sent = 0;
    for (size_t batch = 0; batch < survey.size(); batch += kRunsAtOnce)
    {
        const size_t end = std::min(survey.size(), batch + kRunsAtOnce);
        std::vector<std::unique_ptr<ChildProcess>> players;
        for (size_t i = batch; i < end; ++i)
        {
            players.emplace_back(new ChildProcess());
            ASSERT_TRUE(players.back()->Start(kPlayer, {"--headless", m_Bundle}));
        }
        std::vector<pid_t> targets(players.size(), 0);
        for (size_t i = batch; i < end; ++i)
        {
            ChildProcess& player = *players[i - batch];
            ASSERT_TRUE(player.WaitForOutput(kRunningLine)) << player.GetStdout() << player.GetStderr();
            for (const PlayerThread& thread : ListThreads(player.GetPid()))
            {
                if (thread.name == survey[i].name && thread.ordinal == survey[i].ordinal)
                    targets[i - batch] = thread.id;
            }
            if (targets[i - batch] != 0 && syscall(SYS_tgkill, player.GetPid(), targets[i - batch], SIGSEGV) == 0)
                ++sent;
        }
        for (size_t i = batch; i < end; ++i)
        {
            SCOPED_TRACE(survey[i].name + " #" + std::to_string(survey[i].ordinal));
            ChildProcess& player = *players[i - batch];
            // A thread of the survey that this run did not start: nothing was sent.
            if (targets[i - batch] == 0)
                continue;
            ASSERT_TRUE(player.Wait()) << "still running after the signal\n" << player.GetStderr();
            ExpectCrashReport(player, "sent by process " + std::to_string(getpid()), targets[i - batch]);
        }
    }
    // A short-lived thread or two of the survey may be missing from a later run, not more.
    EXPECT_GE(sent + 2, survey.size());
}

// Mesa starts its threads with the signals other than SIGSEGV and SIGSYS blocked, and a fault
// that raises a blocked one ends the process by it with no report, as the README says. Its
// rasterizer threads run only when the user asks for them.
TEST_F(PlayerCrashTest, MesasThreadsBlockTheFaultSignalsButSIGSEGV)
{
    WriteBundle({}, true);
    ChildProcess player;
    ASSERT_TRUE(StartShowcase(player, {"LP_NUM_THREADS=2"})) << player.GetStdout() << player.GetStderr();
    size_t seen = 0;
    for (const PlayerThread& thread : ListThreads(player.GetPid()))
    {
        if (thread.name.compare(0, 9, "llvmpipe-") != 0)
            continue;
        SCOPED_TRACE(thread.name);
        ++seen;
        std::ifstream status("/proc/" + std::to_string(player.GetPid()) + "/task/" + std::to_string(thread.id) + "/status");
        std::string line;
        unsigned long long blocked = 0;
        while (std::getline(status, line))
        {
            if (line.compare(0, 7, "SigBlk:") == 0)
                blocked = std::stoull(line.substr(7), nullptr, 16);
        }
        for (int signal : {SIGILL, SIGBUS, SIGFPE, SIGTRAP, SIGABRT})
            EXPECT_NE(blocked & (1ull << (signal - 1)), 0u) << sigabbrev_np(signal);
        EXPECT_EQ(blocked & (1ull << (SIGSEGV - 1)), 0u);
    }
    EXPECT_GT(seen, 0u);
    player.Signal(SIGKILL);
    player.Wait();
}

// A write into the never-mapped first page in native code, on the main thread (which runs managed code, so
// the runtime sees the fault first and hands it back) and on the sound streaming thread.
TEST_F(PlayerCrashTest, AFaultInNativeCodeEndsThePlayerWithThatThreadsStack)
{
    WriteBundle({}, true);
    struct Case
    {
        const char* where;
        // A function the thread's stack passes through.
        const char* frame;
    };
    const Case cases[] = {
        {"main", "HalvoHostMain"},
        {"sound", "StreamingThreadMain"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        ChildProcess player;
        ASSERT_TRUE(player.Start(kPlayer, {"--headless", m_Bundle}, {std::string("HALVO_TEST_CRASH=") + c.where}));
        ASSERT_TRUE(player.Wait()) << player.GetStdout() << player.GetStderr();
        ExpectCrashReport(player, "at address 0x10", 0);
        const std::string& errors = player.GetStderr();
        EXPECT_NE(errors.find(c.frame, errors.find("native stack of thread")), std::string::npos) << errors;
    }
}

// The faults a script raises, on the main thread in Update and on a thread it joins: those the
// runtime makes exceptions stay the script's, which catches them while the player runs on; every
// other one ends the player by its own signal with its report, never with the runtime's. An
// overflow is a fault in the guard under the stack, whether a call steps into it or a wide frame
// moves the stack pointer there first; reads past the stack's top, a few KiB above the stack
// pointer, are not. The runtime's collection of its threads' stacks signals each of them, and
// asks no one to quit.
TEST_F(PlayerCrashTest, AScriptsFaultIsAnExceptionOnlyWhereTheRuntimeMakesOne)
{
    WriteBundle({"1:ScriptFaultProbe"});
    struct Case
    {
        const char* fault;
        // The exception the script catches, or null.
        const char* caught;
        // Or the signal that ends the player, and the report's cause.
        int signal;
        const char* cause;
        // Raised on the main thread alone: past a thread's own stack lies whatever was mapped next.
        bool mainOnly;
    };
    const Case cases[] = {
        {"null-read", "NullReferenceException", 0, "", false},
        // The processor refuses the address outright and names none: to the runtime, a null.
        {"non-canonical-read", "NullReferenceException", 0, "", false},
        {"divide-by-zero", "DivideByZeroException", 0, "", false},
        {"int-min-by-minus-one", "OverflowException", 0, "", false},
        {"stack-overflow", "StackOverflowException", 0, "", false},
        {"stack-overflow-wide-frames", "StackOverflowException", 0, "", false},
        {"runtime-state-dump", nullptr, 0, "", false},
        {"wild-read", nullptr, SIGSEGV, "at address 0x12345678", false},
        {"illegal-instruction", nullptr, SIGILL, "at address 0x", false},
        // 8 bytes past the main thread's stack mapping, from any thread.
        {"read-past-stack-top", nullptr, SIGSEGV, "at address 0x", false},
        {"read-up-past-stackalloc", nullptr, SIGSEGV, "at address 0x", true},
    };
    struct Run
    {
        const Case* c;
        std::string where;
        std::unique_ptr<ChildProcess> player;
    };
    std::vector<Run> runs;
    for (const Case& c : cases)
    {
        for (const char* where : {"main", "thread"})
        {
            if (!c.mainOnly || std::string(where) == "main")
                runs.push_back({&c, where, std::unique_ptr<ChildProcess>(new ChildProcess())});
        }
    }
    for (size_t batch = 0; batch < runs.size(); batch += kRunsAtOnce)
    {
        const size_t end = std::min(runs.size(), batch + kRunsAtOnce);
        for (size_t i = batch; i < end; ++i)
        {
            const std::string order = std::string("SCRIPT_FAULT_PROBE=") + runs[i].c->fault + " " + runs[i].where;
            ASSERT_TRUE(runs[i].player->Start(kPlayer, {"--headless", "--fixed-clock", "--frames", "6", m_Bundle}, {order}));
        }
        for (size_t i = batch; i < end; ++i)
        {
            const Case& c = *runs[i].c;
            SCOPED_TRACE(std::string(c.fault) + " on " + runs[i].where);
            ChildProcess& player = *runs[i].player;
            ASSERT_TRUE(player.Wait()) << player.GetStdout() << player.GetStderr();
            const std::vector<std::string> lines = LogLinesAfter(player.GetStdout(), "ScriptFaultProbe: ");
            if (c.signal != 0)
            {
                ExpectCrashReport(player, c.cause, 0, c.signal);
                EXPECT_TRUE(lines.empty()) << player.GetStdout();
                continue;
            }
            EXPECT_TRUE(player.Exited() && player.GetExitStatus() == 0) << player.GetStdout() << player.GetStderr();
            std::vector<std::string> expected = {"frame 4 ran"};
            if (c.caught != nullptr)
                expected.insert(expected.begin(), std::string("caught ") + c.caught);
            EXPECT_EQ(lines, expected) << player.GetStdout() << player.GetStderr();
        }
    }
}

// The data builder makes the scripts' instances, running their constructors: a crash there ends it
// as one ends the player. The runtime's report once hung it.
TEST_F(PlayerCrashTest, ACrashInTheDataBuilderEndsItByTheSignalWithItsStack)
{
    struct Case
    {
        const char* fault;
        int signal;
        const char* cause;
    };
    const Case cases[] = {
        {"wild-read", SIGSEGV, "at address 0x12345678"},
        {"illegal-instruction", SIGILL, "at address 0x"},
        {"abort", SIGABRT, "raised by the process itself"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> arguments = ProbeArguments({"1:ScriptFaultProbe"});
        arguments.push_back(m_Folder.Join(c.fault));
        ChildProcess builder;
        ASSERT_TRUE(builder.Start(HALVO_DATABUILDER_PATH, arguments, {std::string("SCRIPT_FAULT_PROBE=") + c.fault + " constructor"}));
        ASSERT_TRUE(builder.Wait()) << builder.GetStdout() << builder.GetStderr();
        ExpectCrashReport(builder, c.cause, 0, c.signal, "halvo-databuilder");
    }
}

// The crash tests' seam names the thread to crash; any other value stops the player before it
// starts, as a bad command line does.
TEST_F(PlayerCrashTest, TheCrashSeamRefusesAThreadItDoesNotKnow)
{
    std::string output, errors;
    EXPECT_EQ(RunProgram(kPlayer, {"--headless", m_Folder.GetPath()}, &output, &errors, {"HALVO_TEST_CRASH=mesa"}), 2);
    EXPECT_EQ(errors, "halvo-player: HALVO_TEST_CRASH='mesa' names no thread to crash (main, sound)\n");
    EXPECT_EQ(output, "");
}

// Faults of compiled script code stay the runtime's: they are null references, caught by the
// script or logged by the engine, and the player runs on.
TEST_F(PlayerCrashTest, AScriptsNullReferenceStaysAnException)
{
    WriteBundle({"1:NullReferenceProbe"});
    std::string output;
    ASSERT_EQ(RunPlayer(20, "", output), 0) << output;
    const std::vector<std::string> lines = LogLinesAfter(output, "NullReferenceProbe: ");
    const std::vector<std::string> expected = {"caught in frame 1", "caught in frame 2"};
    EXPECT_EQ(lines, expected) << output;
    EXPECT_NE(output.find("NullReferenceException"), std::string::npos) << output;
    EXPECT_EQ(output.find("crashed"), std::string::npos) << output;
}
}
