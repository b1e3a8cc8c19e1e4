// The showcase's joints in the real halvo-player, headless with the fixed clock: a probe of the
// tests, added to the showcase through the data builder's test options, says at frame 210 how
// the paddle turns, where the weight hangs, how the limb bends and where the block stands; the
// frame shows them.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using ShowcaseJointsTest = ProbedSampleTest;

TEST_F(ShowcaseJointsTest, AtFrame210TheJointsHoldTheirBodiesAsTheirSettingsSay)
{
    WriteBundle({"0:JointProbe"}, true);
    const std::string screenshot = m_Folder.Join("joints.png");
    std::string output;
    ASSERT_EQ(RunPlayer(210, "", output, {"--screenshot", screenshot}), 0) << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    // The paddle turns at its motor's speed, within 10 %.
    const std::vector<std::string> paddle = LogLinesAfter(output, "JointProbe: paddle speed ");
    ASSERT_EQ(paddle.size(), 1u) << output;
    EXPECT_NEAR(std::atof(paddle[0].c_str()), kSamplePaddleSpeed, kSamplePaddleSpeed * 0.1f) << paddle[0];

    // The weight bobs below where it started, within its band.
    const std::vector<std::string> weight = LogLinesAfter(output, "JointProbe: weight at ");
    ASSERT_EQ(weight.size(), 1u) << output;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(weight[0].c_str(), "%f, %f, %f", &x, &y, &z), 3) << weight[0];
    const float hanging = std::sqrt((x - kSampleWeightX) * (x - kSampleWeightX) + (y - kSampleWeightY) * (y - kSampleWeightY)
        + (z - kSampleJointRowZ) * (z - kSampleJointRowZ));
    EXPECT_LE(hanging, kSampleWeightMaxDistance + 0.02f) << weight[0];
    EXPECT_GT(kSampleWeightY - y, 0.0f) << "the weight hangs below its hook";

    // Each limb hangs within its swing limit, give or take the 3 degrees a loaded limit gives.
    const std::vector<std::string> limb = LogLinesAfter(output, "JointProbe: limb bends ");
    ASSERT_EQ(limb.size(), 1u) << output;
    float upper = 0, lower = 0;
    ASSERT_EQ(std::sscanf(limb[0].c_str(), "%f, %f", &upper, &lower), 2) << limb[0];
    EXPECT_LE(upper, kSampleLimbSwingLimit + 3.0f) << limb[0];
    EXPECT_LE(lower, kSampleLimbSwingLimit + 3.0f) << limb[0];
    EXPECT_GT(upper, kSampleLimbSwingLimit - 10.0f) << "the limb swung down to its limit";

    // The drive has slid the block to its target, flipped at 2 s to the other side.
    const std::vector<std::string> block = LogLinesAfter(output, "JointProbe: block x ");
    ASSERT_EQ(block.size(), 1u) << output;
    float blockX = 0, aimed = 0;
    ASSERT_EQ(std::sscanf(block[0].c_str(), "%f, aimed at %f", &blockX, &aimed), 2) << block[0];
    EXPECT_EQ(aimed, -kSampleBlockTarget);
    EXPECT_NEAR(blockX, kSampleBlockX + aimed, 0.05f) << block[0];

    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseJoints.png", OpaqueRGBAPixels(file), file.width, file.height,
        kScreenshotTolerance));
}
