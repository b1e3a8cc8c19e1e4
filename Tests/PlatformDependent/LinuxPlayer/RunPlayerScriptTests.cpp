// Tools/run-player on a tree of its own, where the set-up it runs first and the programs it starts
// only say what they were given: the player it starts in a window and headless, and the files of
// an earlier run it leaves.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// is set, as the player's hint for a display that does not open asks. The files a run writes, its
// own or those the player is told to write, are gone before the player starts: a headless run may
// fail before it writes them, and an earlier run's must not pass for its own. Nothing else is
// touched, and the files a run says it writes are those it writes: a window run says where nothing
// goes, and how to run headless; --help only lists the player's options. With only a Wayland
// display, the run says why it is headless.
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
    const std::string mySound = tree.Join("build/mine.wav"), myShot = tree.Join("build/mine.png");
    const std::string goal = "Game/Input/ScoreAGoal.txt";
    const std::string bundle = "build/sample-bundle";
    const std::string writes = "run-player: the sound goes to ";
    const std::string wayland = "run-player: headless: WAYLAND_DISPLAY is set but DISPLAY is not, and this script opens its window on an "
                                "X display (set DISPLAY, as XWayland gives it, for a window)\n";
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> display;
        std::vector<std::string> player;
        std::string said;
        // The files left as they were, of the run's own two and the two the player may be told of.
        std::vector<std::string> kept;
    } cases[] = {
        {"in a window", {"--fixed-clock", "--input", goal}, {"DISPLAY=:0"}, {"--fixed-clock", "--input", goal, bundle, "ALSOFT_DRIVERS="},
            "run-player: in a window; the sound plays and nothing is written to " + sound + " or " + shot
                + " (Tools/run-player --headless runs without a window and writes them)\n",
            {sound, shot, mySound, myShot}},
        {"headless, fixed clock", {"--fixed-clock", "--input", goal}, {"DISPLAY"},
            {"--headless", "--frames", "300", "--screenshot", shot, "--record-sound", sound, "--fixed-clock", "--input", goal, bundle,
                "ALSOFT_DRIVERS="},
            writes + sound + ", the last frame to " + shot + "\n", {mySound, myShot}},
        {"headless, real time", {}, {"DISPLAY"}, {"--headless", "--frames", "300", "--screenshot", shot, bundle, "ALSOFT_DRIVERS=wave"},
            writes + sound + ", the last frame to " + shot + "\n", {mySound, myShot}},
        {"headless asked for with a display, fixed clock", {"--fixed-clock", "--headless", "--input", goal}, {"DISPLAY=:42"},
            {"--headless", "--frames", "300", "--screenshot", shot, "--record-sound", sound, "--fixed-clock", "--input", goal, bundle,
                "ALSOFT_DRIVERS="},
            writes + sound + ", the last frame to " + shot + "\n", {mySound, myShot}},
        {"headless asked for with a display, real time", {"--headless"}, {"DISPLAY=:42"},
            {"--headless", "--frames", "300", "--screenshot", shot, bundle, "ALSOFT_DRIVERS=wave"},
            writes + sound + ", the last frame to " + shot + "\n", {mySound, myShot}},
        {"the player's options", {"--help"}, {"DISPLAY"}, {"--help", "ALSOFT_DRIVERS="}, "", {sound, shot, mySound, myShot}},
        {"the player's options, headless asked for", {"--headless", "--fixed-clock", "--help"}, {"DISPLAY=:0"}, {"--help", "ALSOFT_DRIVERS="},
            "", {sound, shot, mySound, myShot}},
        {"a picture of its own, fixed clock", {"--fixed-clock", "--screenshot", myShot}, {"DISPLAY"},
            {"--headless", "--frames", "300", "--record-sound", sound, "--fixed-clock", "--screenshot", myShot, bundle, "ALSOFT_DRIVERS="},
            writes + sound + ", the last frame to " + myShot + "\n", {shot, mySound}},
        {"a picture of its own, real time", {"--screenshot", myShot}, {"DISPLAY"},
            {"--headless", "--frames", "300", "--screenshot", myShot, bundle, "ALSOFT_DRIVERS=wave"},
            writes + sound + ", the last frame to " + myShot + "\n", {shot, mySound}},
        {"a recording of its own", {"--fixed-clock", "--record-sound", mySound}, {"DISPLAY"},
            {"--headless", "--frames", "300", "--screenshot", shot, "--fixed-clock", "--record-sound", mySound, bundle, "ALSOFT_DRIVERS="},
            writes + mySound + ", the last frame to " + shot + "\n", {sound, myShot}},
        {"a picture of its own in a window", {"--screenshot", myShot}, {"DISPLAY=:0"}, {"--screenshot", myShot, bundle, "ALSOFT_DRIVERS="},
            "run-player: in a window; the sound plays, the last frame goes to " + myShot + "\n", {sound, shot, mySound}},
        {"a Wayland display alone", {}, {"DISPLAY", "WAYLAND_DISPLAY=wayland-0"},
            {"--headless", "--frames", "300", "--screenshot", shot, bundle, "ALSOFT_DRIVERS=wave"},
            wayland + writes + sound + ", the last frame to " + shot + "\n", {mySound, myShot}},
    };
    const char* path = std::getenv("PATH");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const std::string& file : {sound, shot, mySound, myShot})
            ASSERT_TRUE(WriteTextFile(file, "an earlier run's " + file));
        std::vector<std::string> environment = {"WAYLAND_DISPLAY", "PATH=" + tree.Join("bin") + ":" + (path != nullptr ? path : ""),
            "HALVO_BUILD_DIR", "ALSOFT_DRIVERS"};
        environment.insert(environment.end(), c.display.begin(), c.display.end());
        std::string output, errors;
        ASSERT_EQ(RunProgram(tree.Join("Tools/run-player"), c.arguments, &output, &errors, environment), 0) << output << errors;
        EXPECT_EQ(output, c.said);
        EXPECT_EQ(errors, "");
        std::string arguments;
        ASSERT_TRUE(ReadWholeFile(given, arguments));
        std::string expected;
        for (const std::string& argument : c.player)
            expected += argument + "\n";
        EXPECT_EQ(arguments, expected);
        for (const std::string& file : {sound, shot, mySound, myShot})
        {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), file) != c.kept.end();
            std::string text;
            EXPECT_EQ(ReadWholeFile(file, text) && text == "an earlier run's " + file, kept) << file;
            EXPECT_EQ(Exists(file), kept) << file;
        }
    }
}
