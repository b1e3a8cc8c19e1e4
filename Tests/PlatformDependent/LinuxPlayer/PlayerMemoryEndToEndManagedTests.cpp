// The real halvo-player drawing the match with a built-in shader of many passes: its memory stays
// flat however many frames it draws.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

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
    // The bundle with "Diffuse" of that many passes.
    std::string WriteBundle(int passes)
    {
        const std::string shader = m_Folder.Join("Diffuse" + std::to_string(passes) + ".shader");
        const std::string bundle = m_Folder.Join("bundle" + std::to_string(passes));
        EXPECT_TRUE(WriteTextFile(shader, DiffuseOfPasses(passes)));
        std::string output, errors;
        EXPECT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--test-shader", "Diffuse:" + shader, bundle}, &output, &errors), 0) << output << errors;
        return bundle;
    }

    // Plays the match for that many frames; the player's peak resident memory in KiB.
    long PeakOfMatch(const std::string& bundle, int frames, std::string& output)
    {
        const std::string input = m_Folder.Join("tap.txt");
        EXPECT_TRUE(WriteTextFile(input, kTapOnPlayButton));
        ChildProcess player;
        EXPECT_TRUE(player.Start(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input", input, bundle}));
        EXPECT_TRUE(player.Wait());
        EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStderr();
        output = player.GetStdout() + player.GetStderr();
        return player.GetPeakResidentKiB();
    }

    TemporaryFolder m_Folder;
};
}

// Mesa's software renderer keeps each frame's vertex data until it has drawn the frame, and takes
// frames as fast as they come: unless a frame waits for the one before it, as a window's swap does,
// a match of some 700 draws a frame grew the player by 3 MiB a frame.
TEST_F(PlayerMemoryTest, AMaterialOfManyPassesDrawnFrameAfterFrameKeepsThePlayersMemoryFlat)
{
    const std::string bundle = WriteBundle(64);
    std::string early, late;
    const long afterFew = PeakOfMatch(bundle, 30, early);
    const long afterMany = PeakOfMatch(bundle, 150, late);
    EXPECT_EQ(late.find("is left out"), std::string::npos) << late;
    EXPECT_GT(afterFew, 0);
    EXPECT_LT(afterMany - afterFew, 64 * 1024) << "KiB after 30 frames: " << afterFew << ", after 150: " << afterMany;
}
