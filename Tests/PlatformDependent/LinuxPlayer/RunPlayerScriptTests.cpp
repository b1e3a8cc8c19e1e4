// Tools/run-player on a tree of its own, where the set-up it runs first and the programs it starts
// only say what they were given: the player it starts in a window and headless, and the files of
// an earlier run it leaves.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool WriteProgram(const std::string& path, const std::string& text)
{
    return WriteTextFile(path, text) && chmod(path.c_str(), 0755) == 0;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}
}

// The README's goal command, in a window and headless, and headless when asked for where a display
// is set, as the player's hint for a display that does not open asks. An earlier run's wave file
// and picture are gone before the player starts: a window run writes neither, and a headless one
// may fail before it does; neither may leave files that pass for its own. A window run says where
// nothing goes, and how to run headless.
TEST(RunPlayerScript, RunsTheGoalInAWindowOrHeadlessAndLeavesNoEarlierRunsFiles)
{
    TemporaryFolder tree;
    ASSERT_FALSE(tree.GetPath().empty());
    for (const char* folder : {"Tools", ".ci", "bin", "build"})
        ASSERT_EQ(mkdir(tree.Join(folder).c_str(), 0700), 0) << folder;
    std::string script;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("Tools/run-player"), script));
    ASSERT_TRUE(WriteProgram(tree.Join("Tools/run-player"), script));
    ASSERT_TRUE(WriteProgram(tree.Join(".ci/install-deps"), "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(WriteProgram(tree.Join("bin/cmake"), "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(WriteProgram(tree.Join("build/halvo-databuilder"), "#!/bin/sh\nmkdir -p \"$1/Data\"\n"));
    // One argument a line, then the sound settings it was started with.
    const std::string given = tree.Join("player-arguments");
    ASSERT_TRUE(WriteProgram(tree.Join("build/halvo-player"),
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + given + "'\necho \"ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-}\" >> '" + given + "'\n"));

    const std::string sound = tree.Join("build/sample-bundle.wav"), shot = tree.Join("build/sample-bundle.png");
    const std::string goal = "Game/Input/ScoreAGoal.txt";
    const std::string bundle = "build/sample-bundle";
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* display;
        std::vector<std::string> player;
        std::string said;
    } cases[] = {
        {"in a window", {"--fixed-clock", "--input", goal}, "DISPLAY=:0", {"--fixed-clock", "--input", goal, bundle, "ALSOFT_DRIVERS="},
            "run-player: in a window; the sound plays and nothing is written to " + sound + " or " + shot
                + " (Tools/run-player --headless runs without a window and writes them)\n"},
        {"headless, fixed clock", {"--fixed-clock", "--input", goal}, "DISPLAY",
            {"--headless", "--frames", "300", "--screenshot", shot, "--record-sound", sound, "--fixed-clock", "--input", goal, bundle,
                "ALSOFT_DRIVERS="},
            "run-player: the sound goes to " + sound + ", the last frame to " + shot + "\n"},
        {"headless, real time", {}, "DISPLAY", {"--headless", "--frames", "300", "--screenshot", shot, bundle, "ALSOFT_DRIVERS=wave"},
            "run-player: the sound goes to " + sound + ", the last frame to " + shot + "\n"},
        {"headless asked for with a display, fixed clock", {"--fixed-clock", "--headless", "--input", goal}, "DISPLAY=:42",
            {"--headless", "--frames", "300", "--screenshot", shot, "--record-sound", sound, "--fixed-clock", "--input", goal, bundle,
                "ALSOFT_DRIVERS="},
            "run-player: the sound goes to " + sound + ", the last frame to " + shot + "\n"},
        {"headless asked for with a display, real time", {"--headless"}, "DISPLAY=:42",
            {"--headless", "--frames", "300", "--screenshot", shot, bundle, "ALSOFT_DRIVERS=wave"},
            "run-player: the sound goes to " + sound + ", the last frame to " + shot + "\n"},
    };
    const char* path = std::getenv("PATH");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTextFile(sound, "an earlier run's sound") && WriteTextFile(shot, "an earlier run's picture"));
        std::string output, errors;
        ASSERT_EQ(RunProgram(tree.Join("Tools/run-player"), c.arguments, &output, &errors,
                      {c.display, "PATH=" + tree.Join("bin") + ":" + (path != nullptr ? path : ""), "HALVO_BUILD_DIR", "ALSOFT_DRIVERS"}),
            0)
            << output << errors;
        EXPECT_EQ(output, c.said);
        EXPECT_EQ(errors, "");
        std::string arguments;
        ASSERT_TRUE(ReadWholeFile(given, arguments));
        std::string expected;
        for (const std::string& argument : c.player)
            expected += argument + "\n";
        EXPECT_EQ(arguments, expected);
        EXPECT_FALSE(Exists(sound));
        EXPECT_FALSE(Exists(shot));
    }
}
