// Mesa's software renderer in the real halvo-player draws on the player's own thread unless the
// user asks for rasterizer threads: llvmpipe can free a fence that such a thread still holds. A
// probe loaded into the player (Preload/RasterizerThreadProbe.c) names the rasterizer threads Mesa
// starts and can hold back their broadcasts, which opens that window wide.
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kPlayer = HALVO_PLAYER_PATH;
const char* const kRiskLine = " gives Mesa's software renderer threads of its own, and Mesa can free a fence that such a thread still holds";

class GLDriverThreadsTest : public SampleBundleSuite
{
protected:
    // The environment of a player with the probe loaded, writing to the report file and holding
    // back the first rasterizer thread's broadcasts by the delay; the case's own entries follow.
    static std::vector<std::string> ProbedEnvironment(const std::string& report, int delayMicroseconds,
        const std::vector<std::string>& more)
    {
        std::vector<std::string> environment = {std::string("LD_PRELOAD=") + HALVO_RASTERIZER_THREAD_PROBE_PATH,
            "HALVO_RASTERIZER_PROBE_REPORT=" + report, "HALVO_RASTERIZER_PROBE_DELAY_US=" + std::to_string(delayMicroseconds)};
#if HALVO_ADDRESS_SANITIZER
        // The probe comes before the sanitizer's runtime, which would otherwise refuse to start.
        environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
        environment.insert(environment.end(), more.begin(), more.end());
        return environment;
    }

    // The probe's report, one line an entry.
    static std::vector<std::string> ReportLines(const std::string& report)
    {
        std::string text;
        ReadWholeFile(report, text);
        return LinesAfter(text, "");
    }

    static size_t Count(const std::vector<std::string>& lines, const std::string& prefix)
    {
        size_t count = 0;
        for (const std::string& line : lines)
            count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }
};
}

// Whatever LP_NUM_THREADS holds, the player reads it as Mesa does: Mesa itself, through the probe,
// says which values start rasterizer threads, and the player warns of the risk exactly then, once.
TEST_F(GLDriverThreadsTest, ThePlayerDrawsOnItsOwnThreadUnlessTheUserAsksForThreadsAndThenSaysTheRisk)
{
    const struct
    {
        const char* name;
        // "LP_NUM_THREADS" alone takes the variable away.
        std::string entry;
        // -1: Mesa's default, a thread per core of the machine.
        int threads;
    } cases[] = {
        {"unset", "LP_NUM_THREADS", 0},
        {"empty", "LP_NUM_THREADS=", 0},
        {"none", "LP_NUM_THREADS=0", 0},
        {"none in hexadecimal", "LP_NUM_THREADS=0x0", 0},
        {"one", "LP_NUM_THREADS=1", 1},
        {"three", "LP_NUM_THREADS=3", 3},
        {"no number", "LP_NUM_THREADS=many", -1},
    };
    std::vector<std::unique_ptr<ChildProcess>> players;
    for (const auto& c : cases)
    {
        players.emplace_back(new ChildProcess());
        const std::string report = s_Folder->Join(std::string("threads-") + c.name + ".txt");
        ASSERT_TRUE(players.back()->Start(kPlayer, {"--headless", "--fixed-clock", "--frames", "3", s_Bundle},
            ProbedEnvironment(report, 0, {c.entry})));
    }
    for (size_t i = 0; i < players.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        ChildProcess& player = *players[i];
        ASSERT_TRUE(player.Wait());
        EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStderr();
        const std::vector<std::string> report = ReportLines(s_Folder->Join(std::string("threads-") + c.name + ".txt"));
        ASSERT_EQ(Count(report, "loaded"), 1u) << "the probe was not loaded";
        const size_t started = Count(report, "started llvmpipe-");
        if (c.threads >= 0)
            EXPECT_EQ(started, size_t(c.threads));
        else
            EXPECT_GT(started, 0u);
        const std::vector<std::string> risks = LinesAfter(player.GetStderr(), "halvo-player: ");
        if (started == 0)
        {
            EXPECT_EQ(player.GetStderr(), "");
            continue;
        }
        ASSERT_EQ(risks.size(), 1u) << player.GetStderr();
        EXPECT_EQ(risks[0].compare(0, c.entry.size() + std::string(kRiskLine).size(), c.entry + kRiskLine), 0) << risks[0];
        EXPECT_NE(risks[0].find("set it to 0"), std::string::npos) << risks[0];
    }
}

// Held back 2 ms at each broadcast, the first rasterizer thread leaves the fences it signals done
// but still locked while the drawing thread goes on. Started as the player and run-player start
// it, the player with the probe runs no rasterizer thread, holds nothing back and plays a match
// out. The control, the same player asked for one rasterizer thread, shows that the probe's hold
// acts: its thread is held back, in every frame it draws but the first few when it plays its
// frames out. Whether Mesa then frees a fence that thread still holds is a race, and a Mesa
// without that fault plays on: the control may crash on freed memory in the C library's
// allocator or hang (as most such players did within a few hundred frames, on this machine's
// Mesa), or play out, and passes either way. Both play at once.
TEST_F(GLDriverThreadsTest, AHeldBackFenceSignalHoldsAPlayerWithRasterizerThreadsButNotOneStartedAsUsual)
{
    const int frames = 500;
    // The control needs to run only until its hold has acted, frame after frame.
    const int threadedFrames = 60;
    const std::string input = SourceTreePath("Game/Input/TenGoals.txt");
    const std::string usualReport = s_Folder->Join("held-back-usual.txt");
    const std::string threadedReport = s_Folder->Join("held-back-threaded.txt");
    const auto start = std::chrono::steady_clock::now();
    ChildProcess usual, threaded;
    ASSERT_TRUE(usual.Start(kPlayer, {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input", input, s_Bundle},
        ProbedEnvironment(usualReport, 2000, {"LP_NUM_THREADS"})));
    ASSERT_TRUE(threaded.Start(kPlayer,
        {"--headless", "--fixed-clock", "--frames", std::to_string(threadedFrames), "--input", input, s_Bundle},
        ProbedEnvironment(threadedReport, 2000, {"LP_NUM_THREADS=1"})));

    ASSERT_TRUE(usual.Wait());
    const double usualSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(usual.GetExitStatus(), 0) << usual.GetStderr();
    EXPECT_EQ(usual.GetStderr(), "");
    EXPECT_EQ(ReportLines(usualReport), std::vector<std::string>{"loaded"});

    // One that hangs waits on the fence for ever; one that crashes does so within a second or two.
    const bool ended = threaded.WaitAtMost(std::max(usualSeconds, 10.0));
    if (!ended)
    {
        threaded.Signal(SIGKILL);
        threaded.Wait();
    }
    const std::vector<std::string> report = ReportLines(threadedReport);
    EXPECT_EQ(Count(report, "started llvmpipe-"), 1u);
    const size_t holds = Count(report, "held back llvmpipe-0");
    EXPECT_GE(holds, 1u) << "the hold never acted";
    const bool crashed = !LinesAfter(threaded.GetStderr(), "halvo-player: crashed: ").empty();
    if (ended && !crashed)
    {
        EXPECT_EQ(threaded.GetExitStatus(), 0) << threaded.GetStderr();
        EXPECT_GE(holds, size_t(threadedFrames - 5)) << "the hold did not act in every frame";
    }
}
