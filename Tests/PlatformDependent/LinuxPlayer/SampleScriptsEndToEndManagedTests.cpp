// The sample's game scripts, run by the real halvo-player on the bundle the data builder wrote.
#include "Runtime/Animation/AnimationCurve.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/WalkwayMeshes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

class SampleScriptsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.GetPath().empty());
        m_Bundle = m_Folder.Join("bundle");
        std::string output, errors;
        ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_Bundle}, &output, &errors), 0) << output << errors;
        // Writing the sample runs no script method but the constructors.
        EXPECT_EQ(output.find("Mover:"), std::string::npos) << output;
    }

    // Runs the player headless on the sample for that many frames with a fixed clock.
    int RunSample(int frames, std::vector<std::string> extra, std::string& output)
    {
        std::vector<std::string> arguments = {"--headless", "--fixed-clock", "--frames", std::to_string(frames)};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(m_Bundle);
        std::string errors;
        const int status = RunProgram(HALVO_PLAYER_PATH, arguments, &output, &errors);
        EXPECT_EQ(errors, "");
        return status;
    }

    TemporaryFolder m_Folder;
    std::string m_Bundle;
};

// The stored speed (2, where the class says 1) comes through the load; the behaviour wakes once,
// walks along x each frame and reports once a second from a coroutine, and hears the quit.
TEST_F(SampleScriptsTest, TheStartUpMoverWalksAtItsStoredSpeedAndReportsEverySecond)
{
    std::string output;
    ASSERT_EQ(RunSample(300, {}, output), 0) << output;
    EXPECT_EQ(LinesAfter(output, "Mover: awake, speed ").size(), 1u) << output;
    EXPECT_EQ(LinesAfter(output, "Mover: awake, speed 2").size(), 1u) << output;

    const std::vector<std::string> reports = LinesAfter(output, "Mover: x = ");
    ASSERT_GE(reports.size(), 4u) << output;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(std::atof(reports[i].c_str()), kSampleMoverSpeed * float(i + 1), 0.05) << reports[i];
    // Nothing is reported before the awake line, and the quit comes last.
    EXPECT_LT(output.find("Mover: awake"), output.find("Mover: x = "));
    const std::vector<std::string> quit = LinesAfter(output, "Mover: last x = ");
    ASSERT_EQ(quit.size(), 1u) << output;
    EXPECT_GT(output.find("Mover: last x = "), output.rfind("Mover: x = "));
    // 300 frames of 1/60 s.
    EXPECT_NEAR(std::atof(quit[0].c_str()), kSampleMoverSpeed * 5.0f, 0.05) << quit[0];
}

// "Walker" walks its character controller from the pitch up the walkway's ramp and its two steps
// onto the platform, reporting every second, and stands there grounded where it stopped; the last
// frame shows it on the platform beside the crate and the ball at rest.
TEST_F(SampleScriptsTest, TheWalkerClimbsTheWalkwayOntoThePlatformAndStandsThere)
{
    const std::string screenshot = m_Folder.Join("walker.png");
    std::string output;
    ASSERT_EQ(RunSample(300, {"--screenshot", screenshot}, output), 0) << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
    const std::vector<std::string> reports = LinesAfter(output, "Walker: x = ");
    ASSERT_GE(reports.size(), 4u) << output;
    // The capsule's centre stands half its height and the controller's skin above what it stands on.
    const float skin = 0.5f * 0.16f;
    const float standing = kSampleWalkerScale * 1.0f + skin;
    float lastX = -1e9f;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        SCOPED_TRACE(reports[i]);
        float x = 0.0f, y = 0.0f;
        char grounded[8] = {};
        ASSERT_EQ(std::sscanf(reports[i].c_str(), "%f, y = %f, grounded %7s", &x, &y, grounded), 3);
        EXPECT_STREQ(grounded, "True");
        EXPECT_GE(x, lastX) << "it never walks back";
        lastX = x;
        if (i + 1 == reports.size())
        {
            EXPECT_NEAR(x, kSampleWalkerStopX, 0.05f);
            EXPECT_NEAR(y, kWalkwayPlatformHeight + standing, 0.05f);
        }
        else if (i == 0)
        {
            EXPECT_NEAR(y, standing, 0.05f) << "a second in, it still walks on the pitch";
        }
    }
    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseWalkerOnPlatform.png", OpaqueRGBAPixels(file), file.width, file.height,
        kScreenshotTolerance));
}

// The bobber's height curve comes through the data builder, the stored script field and the load:
// every second the sphere stands where the test's own curve of the same keys puts it.
TEST_F(SampleScriptsTest, TheCurveBobberRidesItsStoredCurve)
{
    std::string output;
    ASSERT_EQ(RunSample(300, {}, output), 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    AnimationCurve height;
    for (const float* key : kSampleBobberKeys)
        height.AddKey(KeyframeTpl<float>(key[0], key[1], key[2], key[3]));
    height.SetPreInfinity(kWrapBounce);
    height.SetPostInfinity(kWrapBounce);
    const std::vector<std::string> reports = LinesAfter(output, "CurveBobber: y = ");
    ASSERT_GE(reports.size(), 4u) << output;
    float lastTime = 0.0f;
    for (const std::string& report : reports)
    {
        const size_t at = report.find(" at t = ");
        ASSERT_NE(at, std::string::npos) << report;
        const float y = float(std::atof(report.c_str()));
        const float time = float(std::atof(report.c_str() + at + 8));
        // Once a second, on the frame that ends the wait.
        EXPECT_NEAR(time, lastTime + 1.0f, 0.05f) << report;
        lastTime = time;
        EXPECT_NEAR(y, height.Evaluate(time), 0.0001f) << report;
    }
    // The curve ping-pongs past its last key at 2.5 s: the height after 3 s comes from the way back.
    EXPECT_NEAR(height.Evaluate(3.0f), height.Evaluate(2.0f), 1e-6f);
}

// "Swinger" plays its looping clip from the start: the clip's beat reaches the cube's script once
// in each loop, a loop apart, and the frame shows the cube where the clip has it.
TEST_F(SampleScriptsTest, TheSwingerPlaysItsLoopingClipAndItsScriptHearsEveryBeat)
{
    const std::string screenshot = m_Folder.Join("swinger.png");
    std::string output;
    ASSERT_EQ(RunSample(250, {"--screenshot", screenshot}, output), 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
    const std::vector<std::string> beats = LinesAfter(output, "SwayEvents: Beat at t = ");
    // Beats at 1 s and 3 s into the 250 frames of 1/60 s.
    ASSERT_EQ(beats.size(), 2u) << output;
    const double frame = 1.0 / 60.0;
    std::vector<double> times;
    for (const std::string& beat : beats)
        times.push_back(std::atof(beat.c_str()));
    EXPECT_NEAR(times[0], kSampleSwayBeatTime, frame) << beats[0];
    EXPECT_NEAR(times[1] - times[0], kSampleSwayLoopSeconds, frame + 1e-4) << beats[1];
    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseSwingerSwaying.png", OpaqueRGBAPixels(file), file.width,
        file.height, kScreenshotTolerance));
}

// Each second the spawner copies the marker and the copy starts after the spawn is reported; each
// copy is destroyed 2.5 s after it was made, so from the third copy on one copy goes for each one
// that comes and the markers alive (the original too) never pass 4.
TEST_F(SampleScriptsTest, TheSpawnerCopiesTheMarkerEverySecondAndTheDestroyedCopiesGo)
{
    std::string output;
    ASSERT_EQ(RunSample(300, {}, output), 0) << output;

    // The spawner's and the markers' lines in the order they came, without the log's file suffix.
    std::vector<std::string> lines;
    for (const std::string& line : LinesAfter(output, ""))
    {
        if (line.compare(0, 9, "Spawner: ") == 0 || line.compare(0, 8, "Marker: ") == 0)
            lines.push_back(line.substr(0, line.find(" (Filename:")));
    }
    ASSERT_FALSE(lines.empty()) << output;
    EXPECT_EQ(lines[0], "Marker: Marker started") << output;

    std::vector<int> counts;
    for (size_t i = 1; i < lines.size(); i += 2)
    {
        const std::string spawnPrefix = "Spawner: Marker(Clone), ";
        ASSERT_EQ(lines[i].compare(0, spawnPrefix.size(), spawnPrefix), 0) << lines[i] << "\n" << output;
        ASSERT_EQ(lines[i].compare(lines[i].size() - 8, 8, " markers"), 0) << lines[i];
        counts.push_back(std::atoi(lines[i].c_str() + spawnPrefix.size()));
        // A copy made in the last frame has no frame left to start in.
        if (i + 1 < lines.size())
        {
            EXPECT_EQ(lines[i + 1], "Marker: Marker(Clone) started") << output;
        }
    }
    // Spawns at 1, 2, 3 and 4 s; the first copy went at 3.5 s.
    ASSERT_GE(counts.size(), 4u) << output;
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(counts[2], 4);
    EXPECT_EQ(counts[3], 4);
    for (int count : counts)
        EXPECT_LE(count, 4) << output;
}

// The first tap leaves the showcase scene for the menu, which says when it was loaded and where
// each later tap began; the tap that loaded it is not one of them.
TEST_F(SampleScriptsTest, TheFirstTapLoadsTheMenuWhichReportsTheLaterTaps)
{
    const std::string input = m_Folder.Join("taps.txt");
    ASSERT_TRUE(WriteTextFile(input,
        "frame 30 touch-begin id=1 x=160 y=240\n"
        "frame 32 touch-end id=1\n"
        "frame 60 touch-begin id=2 x=40 y=400\n"
        "frame 62 touch-end id=2\n"
        "frame 90 touch-begin id=3 x=300 y=20\n"
        "frame 92 touch-end id=3\n"));
    std::string output;
    ASSERT_EQ(RunSample(120, {"--input", input}, output), 0) << output;

    const std::vector<std::string> loaded = LinesAfter(output, "Menu: level 1 loaded at t = ");
    ASSERT_EQ(loaded.size(), 1u) << output;
    // Loaded at the end of the tap's frame, half a second in.
    EXPECT_NEAR(std::atof(loaded[0].c_str()), 0.5, 0.02) << loaded[0];
    const std::vector<std::string> taps = LinesAfter(output, "Menu: touch ");
    ASSERT_EQ(taps.size(), 2u) << output;
    // Scripts see screen points from the bottom left of the 320 x 480 screen, and a finger by the
    // slot it took: each tap here is the only finger down.
    EXPECT_EQ(taps[0].substr(0, taps[0].find(" (Filename:")), "0 began at 40, 80");
    EXPECT_EQ(taps[1].substr(0, taps[1].find(" (Filename:")), "0 began at 300, 460");
    EXPECT_LT(output.find("Menu: level 1"), output.find("Menu: touch "));
    // The showcase scene went with its Mover before its first report.
    EXPECT_EQ(output.find("Mover: x = "), std::string::npos) << output;
    EXPECT_EQ(output.find("Mover: last x"), std::string::npos) << output;
}

// The game itself, without the showcase: its start-up sets the device up and gives way to the
// menu at the end of the first frame, with no input and nothing raised: the second frame already
// shows the title page as it stands later (GameMenuEndToEndManagedTests).
TEST(SampleGameStartUp, OpensTheMenuWithoutInput)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    const std::string screenshot = folder.Join("second-frame.png");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {bundle}, &output, &errors), 0) << output << errors;
    ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "2", "--screenshot", screenshot, bundle}, &output,
                  &errors),
        0)
        << output << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    EXPECT_EQ(output.find("Mover:"), std::string::npos) << output;
    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    const size_t channels = file.hasAlpha ? 4 : 3;
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i + channels <= file.pixels.size(); i += channels)
        pixels.insert(pixels.end(), {file.pixels[i], file.pixels[i + 1], file.pixels[i + 2], 255});
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/GameMenuTitlePage.png", pixels, file.width, file.height,
        kScreenshotTolerance));
}
}
