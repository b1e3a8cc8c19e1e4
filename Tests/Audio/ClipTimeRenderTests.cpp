// A playing clip's time heard on the loopback device: what a script reads is the sample being
// mixed, not how far a decoder has read ahead of it. The streaming thread is held still and its
// passes are run between the mixes, so every run hears the same samples.
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Tests/Audio/Support/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AudioTest;

namespace
{
const int kStepFrames = 1024;

class ClipTime : public AudioScene
{
protected:
    void SetUp() override
    {
        AudioScene::SetUp();
        PlayingSource::SetPauseStreaming(true);
    }
    void TearDown() override
    {
        SoundEngine_Teardown();
        AudioScene::TearDown();
        PlayingSource::SetPauseStreaming(false);
    }

    // A pass of the streaming thread and the frame's audio update, as the player makes them
    // between two mixes.
    void Between()
    {
        PlayingSource::RunStreamingPass();
        m_Audio->Update();
    }
};

// What a script does to the source once the given seconds have been mixed.
struct Action
{
    enum Kind
    {
        kSetTime,
        kPause,
        kPlay,
    };
    float at;
    Kind kind;
    float seconds;
};

// One step of a run: the time read after the mix, and the samples mixed.
struct Heard
{
    std::vector<float> times;
    std::vector<float> left;
};
}

// A streamed Ogg Vorbis clip against the same clip decoded on load, whose time is the OpenAL
// voice's own offset, and both against the seconds mixed: after every mix the two read the same
// time, which is the time of the sample being heard, looped or not, paused, and after a script
// set it, and they sound the same.
TEST_F(ClipTime, AStreamedClipsTimeIsTheSampleHeardAsADecodedOnesIs)
{
    const float clipSeconds = 1.0f;
    const struct
    {
        const char* name;
        int channels;
        int frequency;
        bool loop;
        float listen;
        std::vector<Action> actions;
    } cases[] = {
        {"mono at 22050 Hz, once", 1, 22050, false, 0.9f, {}},
        {"stereo at 44100 Hz, once", 2, 44100, false, 0.9f, {}},
        {"mono at 22050 Hz, looped", 1, 22050, true, 2.6f, {}},
        {"stereo at 44100 Hz, looped", 2, 44100, true, 2.6f, {}},
        {"once, set back", 1, 22050, false, 0.9f, {{0.5f, Action::kSetTime, 0.1f}}},
        {"once, set ahead", 2, 44100, false, 0.6f, {{0.2f, Action::kSetTime, 0.6f}}},
        {"looped, set near its end", 1, 22050, true, 1.6f, {{0.3f, Action::kSetTime, 0.8f}}},
        {"paused, set and played", 1, 22050, true, 1.4f,
            {{0.3f, Action::kPause, 0.0f}, {0.5f, Action::kSetTime, 0.75f}, {0.7f, Action::kPlay, 0.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SInt16> samples = SineSamples(440.0f, clipSeconds, c.frequency, 0.4f, c.channels);
        Heard runs[2];
        for (int run = 0; run < 2; ++run)
        {
            const bool streamed = run == 1;
            AudioClip* clip = Keep(NewOggClip(c.name, samples, c.channels, c.frequency, !streamed));
            ASSERT_EQ(clip->GetStreamType(), streamed ? AudioClip::kDecodedStream : AudioClip::kStaticBuffer);
            // A clip decoded on load is decoded on the streaming thread first.
            Between();
            AudioSource& source = NewSource(c.name, Vector3f(0.0f, 0.0f, 0.0f), clip);
            source.SetLoop(c.loop);
            source.Play();
            const int steps = int(c.listen * float(kLoopbackFrequency) / float(kStepFrames));
            size_t next = 0;
            for (int step = 0; step < steps; ++step)
            {
                Between();
                const float mixed = float(step * kStepFrames) / float(kLoopbackFrequency);
                for (; next < c.actions.size() && c.actions[next].at <= mixed; ++next)
                {
                    const Action& action = c.actions[next];
                    if (action.kind == Action::kSetTime)
                        source.SetSecPosition(action.seconds);
                    else if (action.kind == Action::kPause)
                        source.Pause();
                    else
                        source.Play();
                }
                const std::vector<float> left = LeftChannel(RenderLoopbackAudio(kStepFrames));
                runs[run].left.insert(runs[run].left.end(), left.begin(), left.end());
                runs[run].times.push_back(source.GetSecPosition());
            }
            source.Stop();
        }

        // The seconds mixed while the voice played, from where a script last set it.
        std::vector<float> expected;
        double position = 0.0;
        bool playing = true;
        size_t next = 0;
        const double length = double(samples.size() / size_t(c.channels)) / double(c.frequency);
        for (size_t step = 0; step < runs[0].times.size(); ++step)
        {
            const double mixed = double(step * kStepFrames) / double(kLoopbackFrequency);
            for (; next < c.actions.size() && c.actions[next].at <= mixed; ++next)
            {
                const Action& action = c.actions[next];
                if (action.kind == Action::kSetTime)
                    position = action.seconds;
                else
                    playing = action.kind == Action::kPlay;
            }
            if (playing)
                position += double(kStepFrames) / double(kLoopbackFrequency);
            expected.push_back(float(c.loop ? std::fmod(position, length) : position));
        }
        const float sample = 1.0f / float(c.frequency);
        ASSERT_EQ(runs[1].times.size(), runs[0].times.size());
        for (size_t step = 0; step < expected.size(); ++step)
        {
            EXPECT_NEAR(runs[0].times[step], expected[step], 1.5f * sample) << "decoded on load, after mix " << step;
            EXPECT_NEAR(runs[1].times[step], expected[step], 1.5f * sample) << "streamed, after mix " << step;
        }
        ASSERT_EQ(runs[1].left.size(), runs[0].left.size());
        size_t worst = 0;
        float largest = 0.0f;
        for (size_t i = 0; i < runs[0].left.size(); ++i)
        {
            if (std::fabs(runs[1].left[i] - runs[0].left[i]) > largest)
            {
                largest = std::fabs(runs[1].left[i] - runs[0].left[i]);
                worst = i;
            }
        }
        EXPECT_LT(largest, 1e-4f) << "the streamed clip sounds otherwise at sample " << worst;
    }
}

// MP3 music, looped or not, against what is mixed: a first note for half the clip, a second for
// the other half. After every mix the time is the seconds heard of the clip (each pass counted
// from 0), and the note the mix holds is the one of that time. Paused, the time holds still.
TEST_F(ClipTime, MusicsTimeIsTheSampleHeard)
{
    const float clipSeconds = 1.0f;
    const float notes[2] = {523.0f, 784.0f};
    const struct
    {
        const char* name;
        int channels;
        int frequency;
        bool loop;
        float listen;
        std::vector<Action> actions;
    } cases[] = {
        {"mono at 44100 Hz, once", 1, 44100, false, 0.9f, {}},
        {"stereo at 22050 Hz, looped", 2, 22050, true, 2.6f, {}},
        {"mono at 44100 Hz, looped and paused", 1, 44100, true, 2.0f, {{0.7f, Action::kPause, 0.0f}, {1.0f, Action::kPlay, 0.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SInt16> samples = SineSamples(notes[0], clipSeconds / 2.0f, c.frequency, 0.4f, c.channels);
        const std::vector<SInt16> second = SineSamples(notes[1], clipSeconds / 2.0f, c.frequency, 0.4f, c.channels);
        samples.insert(samples.end(), second.begin(), second.end());
        AudioClip* clip = Keep(NewMP3Clip(c.name, samples, c.channels, c.frequency));
        ASSERT_NEAR(clip->GetLength(), clipSeconds, 1e-4f);
        AudioSource& source = NewSource(c.name, Vector3f(0.0f, 0.0f, 0.0f), clip);
        source.SetLoop(c.loop);
        source.Play();
        const int steps = int(c.listen * float(kLoopbackFrequency) / float(kStepFrames));
        double position = 0.0;
        bool playing = true;
        size_t next = 0;
        for (int step = 0; step < steps; ++step)
        {
            Between();
            const float mixed = float(step * kStepFrames) / float(kLoopbackFrequency);
            for (; next < c.actions.size() && c.actions[next].at <= mixed; ++next)
            {
                playing = c.actions[next].kind == Action::kPlay;
                if (playing)
                    source.Play();
                else
                    source.Pause();
            }
            const std::vector<float> left = LeftChannel(RenderLoopbackAudio(kStepFrames));
            if (playing)
                position += double(kStepFrames) / double(kLoopbackFrequency);
            const float expected = float(std::fmod(position, double(clipSeconds)));
            const float time = source.GetSecPosition();
            EXPECT_NEAR(time, expected, 1.5f / float(c.frequency)) << "after mix " << step;
            // Away from the notes' seams, the mix holds the note of the time read.
            const float intoNote = std::fmod(time, clipSeconds / 2.0f);
            if (playing && intoNote > 0.03f && intoNote < clipSeconds / 2.0f - 0.03f)
            {
                const int note = time < clipSeconds / 2.0f ? 0 : 1;
                EXPECT_GT(ToneLevel(left, notes[note]), 0.1f) << "after mix " << step << ", at " << time << " s";
                EXPECT_LT(ToneLevel(left, notes[1 - note]), 0.05f) << "after mix " << step << ", at " << time << " s";
            }
        }
        EXPECT_TRUE(source.IsPlaying());
        source.Stop();
        EXPECT_EQ(source.GetSecPosition(), 0.0f);
    }
}
