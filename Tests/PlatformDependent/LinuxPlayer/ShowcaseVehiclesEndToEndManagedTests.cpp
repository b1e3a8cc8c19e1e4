// The showcase's car and stilt through the real player, headless with the fixed clock: the car
// on its four wheel colliders drives off under its script, steers a little, brakes and rests on its
// springs; the box on its raycast collider stands the ray's length above the pitch.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
class ShowcaseVehiclesTest : public ProbedSampleTest
{
};

// "frame F car at X, Y, Z speed S" from the probe.
struct CarReport
{
    int frame = 0;
    float x = 0, y = 0, z = 0, speed = -1;
};

bool ReadCarReport(const std::string& line, CarReport& report)
{
    return std::sscanf(line.c_str(), "frame %d car at %f, %f, %f speed %f", &report.frame, &report.x, &report.y, &report.z, &report.speed) == 5;
}
}

TEST_F(ShowcaseVehiclesTest, TheCarDrivesOffAndStopsOnItsWheelsAndTheStiltStandsOnItsRay)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"0:CarProbe"}, true));
    const std::string screenshot = m_Folder.Join("vehicles.png");
    std::string output;
    ASSERT_EQ(RunPlayer(300, "", output, {"--screenshot", screenshot}), 0) << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
    EXPECT_EQ(LogLinesAfter(output, "CarDriver: "), std::vector<std::string>{"braking at t = 2"}) << output;

    const std::vector<std::string> lines = LogLinesAfter(output, "CarProbe: ");
    ASSERT_EQ(lines.size(), 3u) << output;
    CarReport early, late;
    ASSERT_TRUE(ReadCarReport(lines[0], early)) << lines[0];
    ASSERT_TRUE(ReadCarReport(lines[1], late)) << lines[1];
    EXPECT_EQ(early.frame, 60);
    EXPECT_EQ(late.frame, 300);
    // A second in, the motors have it rolling forward along +z on its springs.
    EXPECT_GT(early.z, kShowcaseCarZ + 0.2f);
    EXPECT_GT(early.speed, 0.5f);
    EXPECT_NEAR(early.y, kShowcaseCarRestHeight, 0.02f);
    // Then it has gone on at least a unit, turned a little towards +x, braked and stands still.
    EXPECT_GE(late.z - early.z, 1.0f);
    EXPECT_GT(late.x, early.x);
    EXPECT_LT(late.x - early.x, late.z - early.z);
    EXPECT_EQ(late.speed, 0.0f);
    EXPECT_NEAR(late.y, kShowcaseCarRestHeight, 0.02f);

    // The ray's end settles up to a skin width (0.01) into the pitch.
    float stilt = 0.0f;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "stilt at %f", &stilt), 1) << lines[2];
    EXPECT_NEAR(stilt, kShowcaseStiltLength, 0.02f);

    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseCarAndStilt.png", OpaqueRGBAPixels(file), file.width, file.height,
        kScreenshotTolerance));
}
