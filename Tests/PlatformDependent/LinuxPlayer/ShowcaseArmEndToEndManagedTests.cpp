// The showcase's arm through the real player, headless with the fixed clock: its looping clip
// holds the elbow straight through the first second and bent by 90 degrees through the third
// (the clip plays only while the arm's renderer is seen), and the skinned tube follows its two
// bones on screen.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/ShowcaseArm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class ShowcaseArmTest : public ProbedSampleTest
{
};
}

TEST_F(ShowcaseArmTest, TheArmIsDrawnStraightAndThenBentByItsClip)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"0:ArmProbe"}, true));
    // The probe's frames, each inside a stretch where the clip holds the elbow still.
    ASSERT_LT(30.0f / 60.0f, kShowcaseArmLoopSeconds / 4.0f);
    ASSERT_GT(150.0f / 60.0f, kShowcaseArmLoopSeconds / 2.0f);
    ASSERT_LT(150.0f / 60.0f, kShowcaseArmLoopSeconds * 3.0f / 4.0f);
    struct Shot
    {
        int frames;
        const char* line;
        const char* golden;
    };
    const Shot shots[] = {
        {30, "frame 30 elbow 0.0", "ShowcaseArmStraight"},
        {150, "frame 150 elbow 90.0", "ShowcaseArmBent"},
    };
    for (const Shot& shot : shots)
    {
        SCOPED_TRACE(shot.golden);
        const std::string screenshot = m_Folder.Join(std::string(shot.golden) + ".png");
        std::string output;
        ASSERT_EQ(RunPlayer(shot.frames, "", output, {"--screenshot", screenshot}), 0) << output;
        EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
        EXPECT_EQ(output.find("bind poses"), std::string::npos) << output;
        const std::vector<std::string> lines = LogLinesAfter(output, "ArmProbe: ");
        ASSERT_FALSE(lines.empty()) << output;
        EXPECT_EQ(lines.back(), shot.line) << output;

        PNGFile file;
        ASSERT_TRUE(ReadPNGFile(screenshot, file));
        EXPECT_TRUE(MatchesGolden(std::string("PlatformDependent/LinuxPlayer/Goldens/") + shot.golden + ".png", OpaqueRGBAPixels(file), file.width,
            file.height, kScreenshotTolerance));
    }
}
