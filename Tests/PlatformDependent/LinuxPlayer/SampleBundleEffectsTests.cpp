// The showcase's moving effects, loaded from the bundle the data builder writes and run by the
// real halvo-player headless with the fixed clock: the ball's trail and sparks in mid-fall, the
// waving line, and the fountain's drops bouncing on the pitch and counted by their script.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace LoadingTest;

namespace
{

class SampleBundleEffectsTest : public DataFolderTest
{
protected:
    void WriteShowcase()
    {
        std::string output, errors;
        ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_BundleFolder}, &output, &errors), 0) << output << errors;
    }

    int RunShowcase(int frames, std::vector<std::string> extra, std::string& output)
    {
        std::vector<std::string> arguments = {"--headless", "--fixed-clock", "--frames", std::to_string(frames)};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(m_BundleFolder);
        std::string errors;
        const int status = RunProgram(HALVO_PLAYER_PATH, arguments, &output, &errors);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
        return status;
    }
};
}

TEST_F(SampleBundleEffectsTest, TheEffectsLoadWithTheirComponents)
{
    WriteShowcase();
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;

    Halvo::GameObject* trail = FindGameObject("Ball Trail");
    Halvo::GameObject* sparks = FindGameObject("Ball Sparks");
    Halvo::GameObject* fountain = FindGameObject("Fountain");
    Halvo::GameObject* wave = FindGameObject("Waving Line");
    ASSERT_TRUE(trail != nullptr && sparks != nullptr && fountain != nullptr && wave != nullptr);
    // Both ride on the ball.
    EXPECT_EQ(trail->QueryComponent<Transform>()->GetParent()->GetGameObject().GetName(), std::string("Ball"));
    EXPECT_EQ(sparks->QueryComponent<Transform>()->GetParent()->GetGameObject().GetName(), std::string("Ball"));
    TrailRenderer* trailRenderer = trail->QueryComponent<TrailRenderer>();
    ASSERT_NE(trailRenderer, nullptr);
    EXPECT_EQ(trailRenderer->GetColors()[4].a, 0) << "the trail fades out";
    MeshParticleEmitter* emitter = sparks->QueryComponent<MeshParticleEmitter>();
    ASSERT_NE(emitter, nullptr);
    Mesh* sphere = emitter->GetMesh();
    ASSERT_NE(sphere, nullptr);
    EXPECT_FALSE(sphere->GetTangentSpace().empty()) << "the sparks are pushed along the sphere's normals";
    EXPECT_GT(emitter->GetMinNormalVelocity(), 0.0f);
    WorldParticleCollider* collider = fountain->QueryComponent<WorldParticleCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->GetSendCollisionMessage());
    LineRenderer* line = wave->QueryComponent<LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->GetUseWorldSpace());
}

// A third of a second in, the ball falls toward the crate with its trail and sparks behind it. A
// second run draws the very same frame.
TEST_F(SampleBundleEffectsTest, TheBallTrailsAndShedsSparksInMidFallTheSameOnEveryRun)
{
    WriteShowcase();
    std::vector<uint8_t> first;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const std::string screenshot = m_BundleFolder + "/mid-fall-" + std::to_string(run) + ".png";
        std::string output;
        ASSERT_EQ(RunShowcase(20, {"--screenshot", screenshot}, output), 0) << output;
        EXPECT_EQ(LinesAfter(output, "WavingLine: 12 points").size(), 1u) << output;
        PNGFile png;
        ASSERT_TRUE(ReadPNGFile(screenshot, png)) << screenshot;
        const std::vector<uint8_t> pixels = OpaqueRGBAPixels(png);
        if (run == 0)
        {
            EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseBallMidFall.png", pixels, png.width, png.height,
                kScreenshotTolerance));
            first = pixels;
        }
        else
            EXPECT_TRUE(pixels == first) << "a second run drew another frame";
    }
}

namespace
{
// What the probes below tell pixels apart by, loosely, as the screenshot is RGB565: white, the
// streaks' gold and violet, and ground the shadow darkens (dark and grey, where the pitch's dark
// squares are green).
enum PixelKind
{
    kWhite,
    kGold,
    kViolet,
    kShaded,
};

bool IsKind(const uint8_t* pixel, PixelKind kind)
{
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    switch (kind)
    {
    case kWhite:
        return std::min({r, g, b}) >= 225;
    case kGold:
        return r >= 200 && g >= 140 && g <= 225 && b <= 120;
    case kViolet:
        return b >= 200 && r <= 215 && g <= 140;
    case kShaded:
        return std::max({r, g, b}) <= 60 && g - r <= 10;
    }
    return false;
}

struct PixelBox
{
    int left, top, right, bottom;
};

int CountPixels(const std::vector<uint8_t>& pixels, int width, const PixelBox& box, PixelKind kind)
{
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            count += IsKind(&pixels[(size_t(y) * size_t(width) + size_t(x)) * 4], kind) ? 1 : 0;
    return count;
}
}

// The streaks keep their own colours over the lit pitch and the pale sky, where blending them
// additively turned them white: the waving line runs from gold at its first point to violet at
// its last, and the falling ball's trail is white at the ball and gold behind it. Once the ball
// rests on the pitch, the projector's shadow darkens the ground beside and before it, which the
// camera sees at a slant past the ball.
TEST_F(SampleBundleEffectsTest, TheStreaksShowTheirOwnColoursAndTheBallsShadowShows)
{
    const int kMany = 1 << 20;
    const PixelBox lineStart = {236, 288, 254, 304}, lineEnd = {266, 288, 284, 304};
    const PixelBox trailBehind = {154, 205, 167, 221}, trailAtBall = {154, 222, 167, 226};
    const PixelBox shadow = {115, 274, 150, 284};
    const struct
    {
        const char* what;
        int frame;
        PixelBox box;
        PixelKind kind;
        int least, most;
    } probes[] = {
        {"the line's first points are gold", 35, lineStart, kGold, 15, kMany},
        {"the line's first points are not white", 35, lineStart, kWhite, 0, 0},
        {"the line's last points are violet", 35, lineEnd, kViolet, 15, kMany},
        {"the line's last points are not white", 35, lineEnd, kWhite, 0, 0},
        {"the trail is gold behind the ball", 35, trailBehind, kGold, 40, kMany},
        {"the trail is not white behind the ball", 35, trailBehind, kWhite, 0, 0},
        {"the trail is white at the ball", 35, trailAtBall, kWhite, 4, kMany},
        {"the shadow darkens the pitch round the resting ball", 120, shadow, kShaded, 40, kMany},
    };
    WriteShowcase();
    std::map<int, std::vector<uint8_t>> frames;
    for (const auto& probe : probes)
        frames[probe.frame];
    for (auto& frame : frames)
    {
        const std::string screenshot = m_BundleFolder + "/frame-" + std::to_string(frame.first) + ".png";
        std::string output;
        ASSERT_EQ(RunShowcase(frame.first, {"--screenshot", screenshot}, output), 0) << output;
        PNGFile png;
        ASSERT_TRUE(ReadPNGFile(screenshot, png)) << screenshot;
        ASSERT_EQ(png.width, 320);
        ASSERT_EQ(png.height, 480);
        frame.second = OpaqueRGBAPixels(png);
    }
    for (const auto& probe : probes)
    {
        const int count = CountPixels(frames[probe.frame], 320, probe.box, probe.kind);
        EXPECT_TRUE(count >= probe.least && count <= probe.most) << probe.what << " at frame " << probe.frame << ": " << count << " pixels";
    }
}

// Four seconds: the fountain's drops come down on the pitch, bounce, and their script says at the
// quit how many did.
TEST_F(SampleBundleEffectsTest, TheFountainsDropsBounceOnThePitchAndAreCounted)
{
    WriteShowcase();
    std::string output;
    ASSERT_EQ(RunShowcase(240, {}, output), 0) << output;
    const std::vector<std::string> counts = LinesAfter(output, "DropCounter: ");
    ASSERT_EQ(counts.size(), 1u) << output;
    EXPECT_GT(std::atoi(counts[0].c_str()), 0) << counts[0];
}
