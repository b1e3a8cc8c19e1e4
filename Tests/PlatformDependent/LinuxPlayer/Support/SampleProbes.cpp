/*
 * Prepares sample bundles for two test fixtures by running the data builder, and runs the player
 * on them. One fixture shares a plain bundle among the cases of a suite; the other writes a bundle
 * with probe behaviours into the test's own folder. There WriteBundle has to come before
 * RunPlayer, since it sets the bundle path that ends the player's command line.
 */
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"

#include "Tools/AssetWriter/ManagedAssemblies.h"

// The option is repeated for each behaviour: {"0:A", "0:B"} gives --test-scripts, the assembly's
// path, --test-behaviour 0:A, --test-behaviour 0:B.
std::vector<std::string> ProbeArguments(const std::vector<std::string>& behaviours)
{
    std::vector<std::string> arguments = {"--test-scripts", GetBuiltAssemblyPath("PlayerTestScripts.dll")};
    for (const std::string& behaviour : behaviours)
    {
        arguments.push_back("--test-behaviour");
        arguments.push_back(behaviour);
    }
    return arguments;
}

std::vector<std::string> LogLinesAfter(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines = LinesAfter(output, prefix);
    // A line without the suffix stays whole, as find then gives npos and substr runs to the end.
    for (std::string& line : lines)
        line = line.substr(0, line.find(" (Filename:"));
    return lines;
}

TemporaryFolder* SampleBundleSuite::s_Folder = nullptr;
std::string SampleBundleSuite::s_Bundle;

void SampleBundleSuite::SetUpTestSuite()
{
    s_Folder = new TemporaryFolder();
    s_Bundle = s_Folder->Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {s_Bundle}, &output, &errors), 0) << output << errors;
}

void SampleBundleSuite::TearDownTestSuite()
{
    // Held by pointer so that the folder goes when the suite ends and not at the exit of the
    // process.
    delete s_Folder;
    s_Folder = nullptr;
}

void ProbedSampleTest::WriteBundle(const std::vector<std::string>& behaviours, bool showcase)
{
    m_Bundle = m_Folder.Join("bundle");
    std::vector<std::string> arguments = ProbeArguments(behaviours);
    // Put in front, which leaves the option and value pairs together and the bundle path last.
    if (showcase)
        arguments.insert(arguments.begin(), "--showcase");
    arguments.push_back(m_Bundle);
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, arguments, &output, &errors), 0) << output << errors;
    // The probes reach the engine's calls the shipped interface leaves out through this one.
    std::string error;
    ASSERT_TRUE(CopyAssemblyFile(GetBuiltAssemblyPath("PlayerTestEngineCalls.dll"), m_Bundle + "/Data", &error)) << error;
}

int ProbedSampleTest::RunPlayer(int frames, const std::string& input, std::string& output, const std::vector<std::string>& more,
    const std::vector<std::string>& environment)
{
    const std::string inputFile = m_Folder.Join("input.txt");
    // EXPECT and not ASSERT in this method: gtest's ASSERT macros return without a value, which a
    // method returning int cannot do.
    EXPECT_TRUE(WriteTextFile(inputFile, input));
    std::vector<std::string> arguments = {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input", inputFile};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(m_Bundle);
    std::string errors;
    const int status = RunProgram(HALVO_PLAYER_PATH, arguments, &output, &errors, environment);
    EXPECT_EQ(errors, "");
    return status;
}
