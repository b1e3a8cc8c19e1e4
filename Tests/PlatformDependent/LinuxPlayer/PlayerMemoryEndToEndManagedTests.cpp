// The real halvo-player drawing the match with a built-in shader of many passes: its memory stays
// flat however many frames it draws.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

// A tap on the menu's play button, which loads the match at the end of the frame it is released in.
const char* const kTapOnPlayButton = "frame 5 touch-begin id=1 x=96 y=182\nframe 6 touch-end id=1\n";

// "Diffuse", which every lit object of the match draws with, as one subshader of the given number
// of passes, each drawing the main texture again.
std::string DiffuseOfPasses(int passes)
{
    std::string text = "Shader \"Diffuse\" {\n"
                       "Properties {\n"
                       "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
                       "  _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
                       "}\n"
                       "SubShader {\n";
    for (int i = 0; i < passes; ++i)
        text += "  Pass { SetTexture [_MainTex] { combine texture } }\n";
    return text + "}\n}\n";
}

class PlayerMemoryTest : public testing::Test
{
protected:
    // The bundle with "Diffuse" of that many passes, and a probe in the match that says the player's
    // peak memory every tenth frame.
    std::string WriteBundle(int passes)
    {
        const std::string shader = m_Folder.Join("Diffuse" + std::to_string(passes) + ".shader");
        const std::string bundle = m_Folder.Join("bundle" + std::to_string(passes));
        EXPECT_TRUE(WriteTextFile(shader, DiffuseOfPasses(passes)));
        std::vector<std::string> arguments = ProbeArguments({"2:PeakMemoryProbe"});
        arguments.insert(arguments.end(), {"--test-shader", "Diffuse:" + shader, bundle});
        std::string output, errors, error;
        EXPECT_EQ(RunProgram(HALVO_DATABUILDER_PATH, arguments, &output, &errors), 0) << output << errors;
        EXPECT_TRUE(CopyAssemblyFile(GetBuiltAssemblyPath("PlayerTestEngineCalls.dll"), bundle + "/Data", &error)) << error;
        return bundle;
    }

    // Plays the match for that many frames; the player's peak resident memory in KiB after each
    // tenth frame, by frame.
    std::map<int, long> PeaksOfMatch(const std::string& bundle, int frames, std::string& output)
    {
        const std::string input = m_Folder.Join("tap.txt");
        EXPECT_TRUE(WriteTextFile(input, kTapOnPlayButton));
        ChildProcess player;
        EXPECT_TRUE(player.Start(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input", input, bundle}));
        EXPECT_TRUE(player.Wait());
        EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStderr();
        output = player.GetStdout() + player.GetStderr();
        std::map<int, long> peaks;
        for (const std::string& line : LogLinesAfter(output, "PeakMemoryProbe: frame "))
        {
            int frame = 0;
            long kib = 0;
            if (std::sscanf(line.c_str(), "%d peak %ld kB", &frame, &kib) == 2)
                peaks[frame] = kib;
        }
        return peaks;
    }

    TemporaryFolder m_Folder;
};
}

// Mesa's software renderer keeps each frame's vertex data until it has drawn the frame, and takes
// frames as fast as they come: unless a frame waits for the one before it, as a window's swap does,
// a match of some 700 draws a frame grew the player by 3 MiB a frame. One run says its peak after
// 30 frames and after 150.
TEST_F(PlayerMemoryTest, AMaterialOfManyPassesDrawnFrameAfterFrameKeepsThePlayersMemoryFlat)
{
    const std::string bundle = WriteBundle(64);
    std::string output;
    const std::map<int, long> peaks = PeaksOfMatch(bundle, 150, output);
    EXPECT_EQ(output.find("is left out"), std::string::npos) << output;
    ASSERT_EQ(peaks.count(30), 1u) << output;
    ASSERT_EQ(peaks.count(140), 1u) << output;
    const long afterFew = peaks.at(30), afterMany = peaks.rbegin()->second;
    EXPECT_GT(afterFew, 0);
    EXPECT_LT(afterMany - afterFew, 64 * 1024) << "KiB after 30 frames: " << afterFew << ", after " << peaks.rbegin()->first << ": " << afterMany;
}
