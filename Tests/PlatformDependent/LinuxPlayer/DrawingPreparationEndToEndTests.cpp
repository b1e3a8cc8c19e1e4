// A level's drawing preparation in the real player, with Mesa's shader cache off: the GL driver
// builds its code for a drawing state on the first draw of that state, and the driver-code probe
// (Tools/DriverCodeProbe) says each piece it builds, frame by frame. Only the frames that load a
// level may build any: play that meets a state for the first time stalls for tens of frames' time.
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The frames in which the driver built code, with the pieces each built ("fragment fs3_variant1").
std::map<int, std::vector<std::string>> DriverCodeByFrame(const std::string& report)
{
    std::map<int, std::vector<std::string>> frames;
    std::string text;
    ReadWholeFile(report, text);
    std::istringstream lines(text);
    int frame = 0;
    std::string kind, what, name;
    while (lines >> frame >> kind >> what >> name)
        if (what == "generated")
            frames[frame].push_back(kind + " " + name);
    return frames;
}
}

// Each row plays an input file from start-up on a bundle and names the frames that load a level.
// The game: the menu loads in the second frame (the start-up scene asks for it in its first), the
// match in the frame after the play button's release, and the match is played past its first
// goal, whose picture a script holds from the start. The showcase: its level is loaded before the
// first frame; in play a tap focuses the password field (a text cursor, frame 10), a script's
// picture made in Start first gets its pixels (frame 30), and a script turns the fog on and
// changes the sun and the ambient light (2 s, frame 121). The game again with a probe in the
// match that first draws a button of the built-in skin a second into play (frame 66).
TEST(DrawingPreparationEndToEnd, OnlyTheFramesThatLoadALevelBuildDriverCode)
{
    const struct
    {
        const char* name;
        std::vector<std::string> builderOptions;
        const char* input;
        int frames;
        std::set<int> loads;
    } rows[] = {
        {"game", {}, "Game/Input/ScoreAGoal.txt", 150, {2, 7}},
        {"showcase", {"--showcase"}, "Game/Input/TypeAName.txt", 140, {1}},
        {"late-button", {"--test-scripts", GetBuiltAssemblyPath("PlayerTestScripts.dll"), "--test-behaviour", "2:LateButtonProbe"},
            "Game/Input/ScoreAGoal.txt", 150, {2, 7}},
    };
    TemporaryFolder folder("drawing-preparation");
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string bundle = folder.Join(std::string(row.name) + "-bundle");
        std::vector<std::string> builder = row.builderOptions;
        builder.push_back(bundle);
        std::string output, errors;
        ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, builder, &output, &errors), 0) << output << errors;

        const std::string report = folder.Join(std::string(row.name) + "-driver-code.txt");
        std::vector<std::string> environment = {std::string("LD_PRELOAD=") + HALVO_DRIVER_CODE_PROBE_PATH,
            "HALVO_DRIVER_CODE_REPORT=" + report, "MESA_SHADER_CACHE_DISABLE=true"};
#if HALVO_ADDRESS_SANITIZER
        // The probe comes before the sanitizer's runtime, which would otherwise refuse to start.
        environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
        ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", std::to_string(row.frames), "--input",
                      SourceTreePath(row.input), bundle},
                      &output, &errors, environment),
            0)
            << output << errors;

        const std::map<int, std::vector<std::string>> code = DriverCodeByFrame(report);
        for (int load : row.loads)
            EXPECT_EQ(code.count(load), 1u) << "the load of frame " << load << " built nothing: is the probe loaded?";
        for (const auto& frame : code)
        {
            if (row.loads.count(frame.first) != 0)
                continue;
            std::string pieces;
            for (const std::string& piece : frame.second)
                pieces += " " + piece;
            ADD_FAILURE() << "frame " << frame.first << " of play built driver code:" << pieces;
        }
    }
}
