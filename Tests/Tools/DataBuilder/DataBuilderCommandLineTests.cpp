// The real halvo-databuilder's command line: what it refuses, and the folders it makes.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const kDataBuilder = HALVO_DATABUILDER_PATH;
const char* const kUsage = "Usage: halvo-databuilder ";

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every file and folder under the folder by its path there, a file with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        std::string bytes = "(folder)";
        if (!entry.is_directory())
        {
            EXPECT_TRUE(ReadWholeFile(entry.path().string(), bytes)) << entry.path();
        }
        contents[entry.path().string().substr(folder.size())] = bytes;
    }
    return contents;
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

// A run that fails part-way (here after it has copied the assemblies, at a test behaviour of no
// class) leaves the bundle that was there as it was, and makes no bundle where there was none,
// nor the folders above it; a later run replaces the bundle whole, as a fresh one writes it. A
// run that ended without clearing up leaves its unfinished bundle in a folder of its own inside
// the bundle, which the next run removes.
TEST(DataBuilderCommandLine, ARunThatFailsPartWayLeavesTheBundleAsItWasAndALaterOneReplacesItWhole)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(kDataBuilder, {bundle}, &output, &errors), 0) << output << errors;
    const std::map<std::string, std::string> before = Contents(bundle);
    ASSERT_EQ(before.count("/Data/mainData"), 1u);

    const std::vector<std::string> failing = {"--test-scripts", GetBuiltAssemblyPath("PlayerTestScripts.dll"), "--test-behaviour", "2:NoSuchProbe"};
    std::vector<std::string> arguments = failing;
    arguments.push_back(bundle);
    EXPECT_EQ(RunProgram(kDataBuilder, arguments, &output, &errors), 1);
    EXPECT_NE(errors.find("no class NoSuchProbe"), std::string::npos) << errors;
    EXPECT_TRUE(Contents(bundle) == before);

    arguments = failing;
    arguments.push_back(folder.Join("new/bundle"));
    EXPECT_EQ(RunProgram(kDataBuilder, arguments, &output, &errors), 1);
    EXPECT_FALSE(IsFolder(folder.Join("new")));

    // The unfinished bundle of a run whose process has ended.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string abandoned = bundle + "/.halvo-databuilder-" + std::to_string(ended);
    ASSERT_TRUE(std::filesystem::create_directories(abandoned + "/Data"));

    ASSERT_EQ(RunProgram(kDataBuilder, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
    ASSERT_EQ(RunProgram(kDataBuilder, {"--showcase", folder.Join("fresh")}, &output, &errors), 0) << output << errors;
    const std::map<std::string, std::string> replaced = Contents(bundle);
    EXPECT_TRUE(replaced == Contents(folder.Join("fresh")));
    EXPECT_FALSE(replaced == before);
}
}
