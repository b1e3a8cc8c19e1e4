// The real halvo-databuilder's command line: what it refuses, and the folders it makes.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
const char* const kDataBuilder = HALVO_DATABUILDER_PATH;
const char* const kUsage = "Usage: halvo-databuilder ";

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Each says what is wrong, naming the option or argument at fault, then how to write the command;
// nothing is written.
TEST(DataBuilderCommandLine, ABadCommandLineIsNamedThenTheUsageFollowsWithStatus2)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    const struct
    {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{}, "no BUNDLE_DIR is given"},
        {{"--bogus", bundle}, "unknown option '--bogus'"},
        {{"--bogus", "x"}, "unknown option '--bogus'"},
        {{"--showcase"}, "no BUNDLE_DIR is given"},
        {{"--test-scripts"}, "--test-scripts takes ASSEMBLY, and none is given"},
        {{"--test-scripts", "", bundle}, "--test-scripts takes the ASSEMBLY's file, not an empty name"},
        {{"--test-scripts", "a.dll", "--test-behaviour", "menu", bundle},
            "--test-behaviour takes SCENE:CLASS, a scene's number and a class name, not 'menu'"},
        {{"--test-behaviour", "1:Probe", bundle}, "--test-behaviour needs --test-scripts, which names the assembly of its class"},
        {{bundle, "--showcase"}, "BUNDLE_DIR comes last, but '--showcase' follows '" + bundle + "'"},
        {{""}, "BUNDLE_DIR is an empty name"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.problem);
        std::string output, errors;
        EXPECT_EQ(RunProgram(kDataBuilder, c.arguments, &output, &errors), 2);
        const std::string line = "halvo-databuilder: " + c.problem + "\n";
        EXPECT_EQ(errors.compare(0, line.size(), line), 0) << errors;
        EXPECT_EQ(errors.find(kUsage), line.size()) << errors;
        EXPECT_EQ(output, "");
        EXPECT_FALSE(IsFolder(bundle));
    }

    std::string output;
    EXPECT_EQ(RunProgram(kDataBuilder, {"--showcase", "--help"}, &output), 0);
    EXPECT_EQ(output.find(kUsage), 0u) << output;
}

// The bundle folder is made with the folders above it that are missing.
TEST(DataBuilderCommandLine, TheBundleFolderIsMadeWithItsMissingParents)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("new/a/b");
    std::string output, errors;
    ASSERT_EQ(RunProgram(kDataBuilder, {bundle}, &output, &errors), 0) << output << errors;
    EXPECT_TRUE(IsFolder(bundle + "/Data"));
    struct stat info;
    EXPECT_EQ(stat((bundle + "/Data/mainData").c_str(), &info), 0);
}
}
