// A case that waits for a child (a player, a data builder) while the child prints is making
// progress: the test program's watchdog lets it outlast the bound of one case, and the case still
// gives the child up when it falls silent, a tenth of the bound before the watchdog would end it.
// The case ChildUnderTest.DISABLED_PrintsThenFallsSilent runs only in the programs these tests
// start, with a bound of 3 s.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string SelfPath()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}
}

// Played by the programs the test below starts: a child prints a line every 100 ms for as many
// milliseconds as HALVO_TEST_CHILD_PRINTS_MS holds and ends, or with HALVO_TEST_CHILD_THEN_SILENT
// set then falls silent for a minute; the case waits for it as the player's tests do.
TEST(ChildUnderTest, DISABLED_PrintsThenFallsSilent)
{
    const char* printing = getenv("HALVO_TEST_CHILD_PRINTS_MS");
    const long microseconds = (printing != nullptr ? atol(printing) : 0) * 1000;
    // By the clock, not by a count of lines: a busy machine slows each line's sleep.
    std::string script = "end=$((${EPOCHREALTIME/./} + " + std::to_string(microseconds) +
                         ")); while [ ${EPOCHREALTIME/./} -lt $end ]; do echo line; sleep 0.1; done";
    if (getenv("HALVO_TEST_CHILD_THEN_SILENT") != nullptr)
        script += "; sleep 60";
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/bash", {"-c", script}));
    ASSERT_TRUE(child.Wait()) << "GAVE UP on the child";
    EXPECT_EQ(child.GetExitStatus(), 0);
}

// With the bound of a case at 3 s: a child that prints for 4 s lets its case run to the end (the
// watchdog would end it at 6 s, twice the bound, however much it printed); the case gives up one that prints for 1 s
// and falls silent 2.7 s after its last line, and one that never prints 2.7 s after it began. The
// programs run at once.
TEST(ChildProcessProgress, AChildThatPrintsKeepsItsCaseGoingAndOneThatFallsSilentHasItEnded)
{
    const struct
    {
        const char* name;
        int printsMilliseconds;
        bool thenSilent;
        int status;
        // Whatever the machine's load, no sooner than this.
        double endsAfterSeconds;
    } cases[] = {
        {"prints past the bound", 4000, false, 0, 4.0},
        {"prints, then falls silent", 1000, true, 1, 3.7},
        {"never prints", 0, true, 1, 2.7},
    };
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    std::vector<ChildProcess> programs(sizeof(cases) / sizeof(cases[0]));
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& c = cases[i];
        // The program runs the one case it is given, in a run of its own: under ctest's shards it
        // would find the case in another shard and run nothing.
        std::vector<std::string> environment = {"HALVO_TEST_CASE_LIMIT=3", "HALVO_TEST_CHILD_PRINTS_MS=" + std::to_string(c.printsMilliseconds),
            "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "HALVO_TEST_RUN_FOLDER", "TEST_TMPDIR",
            "HALVO_DEATH_TEST_PARENT"};
        environment.push_back(c.thenSilent ? "HALVO_TEST_CHILD_THEN_SILENT=1" : "HALVO_TEST_CHILD_THEN_SILENT");
        ASSERT_TRUE(programs[i].Start(self, {"--gtest_filter=ChildUnderTest.DISABLED_PrintsThenFallsSilent", "--gtest_also_run_disabled_tests"},
            environment));
    }
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(programs[i].Wait());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string printed = programs[i].GetStdout() + programs[i].GetStderr();
        EXPECT_EQ(programs[i].GetExitStatus(), c.status) << printed;
        EXPECT_GE(seconds, c.endsAfterSeconds) << printed;
        EXPECT_EQ(printed.find("HUNG TEST"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("GAVE UP on the child") != std::string::npos, c.status != 0) << printed;
    }
}
