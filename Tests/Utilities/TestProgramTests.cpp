// The test programs' own watchdog (Tests/Support/TestProgram.cpp), checked in the smallest program
// that has it: a death test's child is started anew with a bound of one second and never ends.
#include "Tests/Support/TestProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
class TestProgramDeathTest : public testing::Test
{
protected:
    // The child runs the case from its start again: it takes the file the parent named.
    void SetUp() override
    {
        setenv("HALVO_TEST_CASE_LIMIT", "1", 1);
        const std::string file = testing::TempDir() + "hung-case-child-" + std::to_string(getpid());
        setenv("HUNG_CASE_CHILD_FILE", file.c_str(), 0);
        m_PidFile = getenv("HUNG_CASE_CHILD_FILE");
    }
    void TearDown() override
    {
        unlink(m_PidFile.c_str());
        unsetenv("HUNG_CASE_CHILD_FILE");
        unsetenv("HALVO_TEST_CASE_LIMIT");
    }
    std::string m_PidFile;
};

// The line names the case, and the run ends with the status `timeout` gives, even when the case
// waits on a process of its own: that one is ended too, so it cannot hold the run's output open.
TEST_F(TestProgramDeathTest, AHungCaseIsEndedAndNamedWithWhatItStarted)
{
    EXPECT_EXIT(
        {
            const pid_t child = fork();
            if (child == 0)
            {
                for (;;)
                    pause();
            }
            std::ofstream(m_PidFile) << child;
            for (;;)
                pause();
        },
        testing::ExitedWithCode(124), "HUNG TEST: the case TestProgramDeathTest\\.AHungCaseIsEndedAndNamedWithWhatItStarted");

    pid_t child = 0;
    std::ifstream(m_PidFile) >> child;
    ASSERT_GT(child, 0);
    // Killed at once: gone, or left for the init process to reap.
    auto gone = [child] {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    EXPECT_TRUE(gone()) << "the hung case's own process " << child << " outlived it";
}
}
