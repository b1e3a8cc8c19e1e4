#pragma once
// The tests' own probe scripts (Tests/PlatformDependent/LinuxPlayer/Scripts), added to the sample
// through the data builder's test options, and runs of the real player on that sample.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The data builder's arguments that copy the probes' assembly into the bundle and add a behaviour
// of each named class to its scene ("SCENE:CLASS"); the bundle folder goes after them.
std::vector<std::string> ProbeArguments(const std::vector<std::string>& behaviours);

// The script log lines that begin with the prefix, each without it and without the log's file suffix.
std::vector<std::string> LogLinesAfter(const std::string& output, const std::string& prefix);

// A suite whose cases share one sample bundle, as the data builder writes it without options,
// written before the first case into a folder of the suite's own.
class SampleBundleSuite : public testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static TemporaryFolder* s_Folder;
    static std::string s_Bundle;
};

// A test with a folder of its own, the sample written there with probes, and headless runs of the
// player on it with the fixed clock and scripted touches.
class ProbedSampleTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_Folder.GetPath().empty()); }

    // Writes the sample (the showcase in level 0's place, when asked) with the probes' behaviours
    // ("SCENE:CLASS") added to it.
    void WriteBundle(const std::vector<std::string>& behaviours, bool showcase = false);
    // Runs the player for that many frames, playing the input text; more arguments go before the
    // bundle, and the environment's entries ("NAME=value") join the player's. Its exit status; it
    // must say nothing on its error output.
    int RunPlayer(int frames, const std::string& input, std::string& output, const std::vector<std::string>& more = {},
        const std::vector<std::string>& environment = {});

    TemporaryFolder m_Folder;
    std::string m_Bundle;
};
