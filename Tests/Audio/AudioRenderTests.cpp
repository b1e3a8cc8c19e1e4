// What the voices sound like: samples mixed by the loopback device.
#include "Runtime/BaseClasses/Transform.h"
#include "Tests/Audio/Support/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace AudioTest;

namespace
{
// A tenth of a second.
const int kWindow = kLoopbackFrequency / 10;

// Fixture that measures the mixed output itself. Levels are compared as ratios to a reference
// peak, so the tests do not depend on how loud a tone is in absolute terms.
class Rendered : public AudioScene
{
protected:
    // The peak of the left channel over the next window.
    static float NextPeak() { return PeakLevel(LeftChannel(RenderLoopbackAudio(kWindow))); }

    AudioSource& NewToneSource(const std::string& name, const Vector3f& position, float hertz = 441.0f)
    {
        return NewSource(name, position, Keep(NewToneClip(name, hertz, 1.0f)));
    }
};
}

TEST_F(Rendered, TheLevelFollowsTheGain)
{
    AudioSource& source = NewToneSource("tone", Vector3f(0.0f, 0.0f, 0.0f));
    source.Play();
    const float full = NextPeak();
    // Every ratio below is divided by this peak, so a silent voice has to end the test here.
    ASSERT_GT(full, 0.05f);
    const struct
    {
        float volume;
        float master;
        float ratio;
    } cases[] = {{0.5f, 1.0f, 0.5f}, {0.25f, 1.0f, 0.25f}, {1.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.25f}, {0.0f, 1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // Both volumes are set in every case, so no case inherits one from the case before: 0.5
        // times 0.5 must give a quarter of the full peak.
        source.SetVolume(c.volume);
        m_Audio->SetVolume(c.master);
        // The first window still fades from the old gain.
        NextPeak();
        EXPECT_NEAR(NextPeak() / full, c.ratio, 0.01f) << c.volume << " " << c.master;
    }
}

TEST_F(Rendered, TwiceThePitchGivesTwiceTheZeroCrossings)
{
    AudioSource& source = NewToneSource("tone", Vector3f(0.0f, 0.0f, 0.0f));
    source.Play();
    const int normal = CountZeroCrossings(LeftChannel(RenderLoopbackAudio(kWindow)));
    // 441 Hz: two crossings a period, 44.1 periods a window.
    EXPECT_NEAR(normal, 88, 2);
    source.SetPitch(2.0f);
    // These 256 frames are thrown away so that the count starts after the pitch change; about 176
    // crossings are then due.
    RenderLoopbackAudio(256);
    const int doubled = CountZeroCrossings(LeftChannel(RenderLoopbackAudio(kWindow)));
    EXPECT_NEAR(doubled, 2 * normal, 3);
}

TEST_F(Rendered, ALoopingClipSoundsPastItsEnd)
{
    // The clip lasts half a window, so the five windows below need about ten passes of it.
    AudioSource& source = NewSource("loop", Vector3f(0.0f, 0.0f, 0.0f), Keep(NewToneClip("loop", 441.0f, 0.05f)));
    source.SetLoop(true);
    source.Play();
    const std::vector<float> left = LeftChannel(RenderLoopbackAudio(kWindow * 5));
    for (int window = 0; window < 5; ++window)
        EXPECT_GT(PeakLevel(left, size_t(window * kWindow), size_t((window + 1) * kWindow)), 0.05f) << window;

    source.SetLoop(false);
    // The pass under way when looping ends has at most 0.05 s left, so it runs out within this
    // window and the next one is exactly silent.
    RenderLoopbackAudio(kWindow);
    EXPECT_EQ(NextPeak(), 0.0f);
}

TEST_F(Rendered, ElevenUnitsAwayWithRolloffATenthIsHalfAsLoud)
{
    NewListener("ears", Vector3f(0.0f, 0.0f, 0.0f));
    AudioSource& near = NewToneSource("near", Vector3f(0.0f, 0.0f, 0.0f));
    // With an inverse distance model and a reference distance of 1, the gain is 1 / (1 + 0.1 * (11
    // - 1)) = 0.5.
    AudioSource& far = NewToneSource("far", Vector3f(0.0f, 0.0f, 11.0f));
    ASSERT_FLOAT_EQ(far.GetRolloffFactor(), 0.1f);

    near.Play();
    const float atListener = NextPeak();
    near.Stop();
    far.Play();
    // Dropped, so that only the settled level of the far voice is measured.
    NextPeak();
    const float away = NextPeak();
    ASSERT_GT(atListener, 0.05f);
    EXPECT_NEAR(away / atListener, 0.5f, 0.005f);
}

TEST_F(Rendered, PauseSilencesAndPlayResumesWhereItWasStopStartsAgain)
{
    AudioSource& source = NewToneSource("tone", Vector3f(0.0f, 0.0f, 0.0f));
    source.Play();
    EXPECT_GT(NextPeak(), 0.05f);
    const unsigned name = source.GetMainVoice().GetSourceName();

    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(NextPeak(), 0.0f);
    const int offset = OpenALState::GetSourceSampleOffset(name);
    // One window was played before the pause, and the silent window after it must not move the
    // offset.
    EXPECT_NEAR(offset, kWindow, 64);

    source.Play();
    EXPECT_EQ(source.GetMainVoice().GetSourceName(), name);
    EXPECT_GT(NextPeak(), 0.05f);
    EXPECT_GT(OpenALState::GetSourceSampleOffset(name), offset);

    source.Stop();
    // Stopping gives the voice up, and name 0 stands for having none; the Play that follows begins
    // again near sample 0.
    EXPECT_EQ(source.GetMainVoice().GetSourceName(), 0u);
    EXPECT_EQ(NextPeak(), 0.0f);
    source.Play();
    EXPECT_LT(OpenALState::GetSourceSampleOffset(source.GetMainVoice().GetSourceName()), 64);

    // The manager's pause silences everything, its resume brings the voice back.
    m_Audio->SetPause(true);
    EXPECT_EQ(NextPeak(), 0.0f);
    m_Audio->SetPause(false);
    NextPeak();
    EXPECT_GT(NextPeak(), 0.05f);
}
