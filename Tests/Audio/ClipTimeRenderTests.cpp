// A playing clip's time heard on the loopback device: what a script reads is the sample being
// mixed, not how far a decoder has read ahead of it.
#include "Runtime/Audio/PlayingSource.h"
#include "Tests/Audio/Support/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace AudioTest;

namespace
{
const int kStepFrames = 1024;
const double kStepSeconds = double(kStepFrames) / double(kLoopbackFrequency);

typedef std::function<std::vector<UInt8>(const std::vector<UInt8>&, int frequency)> Positions;

// The file's pages of sound from the given one on (counted from 0) claim positions the seconds on.
Positions Shifted(double seconds, size_t from)
{
    return [=](const std::vector<UInt8>& ogg, int frequency) {
        const std::vector<size_t> sound = SoundPageIndexes(ogg);
        EXPECT_GT(sound.size(), from + 1);
        const SInt64 by = SInt64(seconds * frequency);
        return WithOggGranules(ogg, [&](const OggPage& page, size_t index) {
            return sound.size() > from && index >= sound[from] && page.granule > 0 ? page.granule + by : page.granule;
        });
    };
}

// The file's pages of sound from the place (counted from 0) claim positions the frames on, up to
// the page before the last, against whose position libvorbis cuts the end of the sound; the last
// two tell the truth again.
Positions Lying(size_t place, SInt64 frames)
{
    return [=](const std::vector<UInt8>& ogg, int) {
        const std::vector<size_t> sound = SoundPageIndexes(ogg);
        EXPECT_GT(sound.size(), place + 2);
        return WithOggGranules(ogg, [&](const OggPage& page, size_t index) {
            return sound.size() > place + 2 && index >= sound[place] && index < sound[sound.size() - 2] ? page.granule + frames : page.granule;
        });
    };
}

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

// A clip of one second played and listened to for a while, as a script drives it.
struct TimedCase
{
    const char* name;
    int channels;
    int frequency;
    bool loop;
    float listen;
    std::vector<Action> actions;
    // What the file's pages claim as sample positions in place of the encoder's, page by page
    // (the pages of sound given in order); the encoder's when null.
    Positions positions = nullptr;
    // Pages of sound close once they hold this many bytes.
    int pageBytes = 150;

    int Steps() const { return int(listen * float(kLoopbackFrequency) / float(kStepFrames)); }
};

// A run, mix by mix: the time read after each mix, and the samples mixed.
struct Heard
{
    std::vector<float> times;
    std::vector<float> left;
};

class ClipTime : public HeldStreamingScene
{
protected:
    // A pass of the streaming thread and the frame's audio update, as the player makes them
    // between two mixes.
    void Between()
    {
        PlayingSource::RunStreamingPass();
        m_Audio->Update();
    }

    // Plays the clip as the case says, reading its time after every mix.
    Heard Listen(const TimedCase& c, AudioClip* clip)
    {
        Heard heard;
        AudioSource& source = NewSource(c.name, Vector3f(0.0f, 0.0f, 0.0f), clip);
        source.SetLoop(c.loop);
        source.Play();
        size_t next = 0;
        for (int step = 0; step < c.Steps(); ++step)
        {
            Between();
            for (; next < c.actions.size() && c.actions[next].at <= float(step * kStepSeconds); ++next)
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
            heard.left.insert(heard.left.end(), left.begin(), left.end());
            heard.times.push_back(source.GetSecPosition());
        }
        EXPECT_TRUE(source.IsPlaying());
        source.Stop();
        EXPECT_EQ(source.GetSecPosition(), 0.0f);
        return heard;
    }

    // The seconds mixed while the voice played, from where a script last set them, after each
    // mix; a loop counts each pass from 0.
    static std::vector<float> MixedTimes(const TimedCase& c, double length)
    {
        std::vector<float> times;
        double position = 0.0;
        bool playing = true;
        size_t next = 0;
        for (int step = 0; step < c.Steps(); ++step)
        {
            for (; next < c.actions.size() && c.actions[next].at <= float(step * kStepSeconds); ++next)
            {
                const Action& action = c.actions[next];
                if (action.kind == Action::kSetTime)
                    position = action.seconds;
                else
                    playing = action.kind == Action::kPlay;
            }
            if (playing)
                position += kStepSeconds;
            times.push_back(float(c.loop ? std::fmod(position, length) : position));
        }
        return times;
    }

    static void ExpectTimes(const std::vector<float>& times, const std::vector<float>& expected, int frequency, const char* what)
    {
        ASSERT_EQ(times.size(), expected.size()) << what;
        for (size_t step = 0; step < expected.size(); ++step)
            EXPECT_NEAR(times[step], expected[step], 1.5f / float(frequency)) << what << ", after mix " << step;
    }
};
}

// A streamed Ogg Vorbis clip against the same clip decoded on load, whose time is the OpenAL
// voice's own offset, and both against the seconds mixed: after every mix the two read the same
// time, which is the time of the sample being heard, looped or not, paused, and after a script
// set it, and they sound the same.
TEST_F(ClipTime, AStreamedClipsTimeIsTheSampleHeardAsADecodedOnesIs)
{
    const TimedCase cases[] = {
        {"mono at 22050 Hz, once", 1, 22050, false, 0.9f, {}},
        {"stereo at 44100 Hz, once", 2, 44100, false, 0.9f, {}},
        {"mono at 22050 Hz, looped", 1, 22050, true, 2.6f, {}},
        {"stereo at 44100 Hz, looped", 2, 44100, true, 2.6f, {}},
        {"once, set back", 1, 22050, false, 0.9f, {{0.5f, Action::kSetTime, 0.1f}}},
        {"once, set ahead", 2, 44100, false, 0.6f, {{0.2f, Action::kSetTime, 0.6f}}},
        {"looped, set near its end", 1, 22050, true, 1.6f, {{0.3f, Action::kSetTime, 0.8f}}},
        {"paused, set and played", 1, 22050, true, 1.4f,
            {{0.3f, Action::kPause, 0.0f}, {0.5f, Action::kSetTime, 0.75f}, {0.7f, Action::kPlay, 0.0f}}},
        // A stream saved part-way through, one cut at its start, one whose positions jump
        // half-way, and pages that lie: the time is what has been heard all the same.
        {"positions from 3600 s, looped and set", 2, 44100, true, 2.6f, {{1.2f, Action::kSetTime, 0.4f}}, Shifted(3600.0, 0)},
        {"positions from 2.3 s, looped", 1, 22050, true, 2.6f, {}, Shifted(2.3, 0)},
        {"positions jumping by 1000 s half-way, set back", 1, 22050, false, 0.9f, {{0.7f, Action::kSetTime, 0.2f}},
            Shifted(1000.0, 3)},
        {"middle pages at 2^60, paused and set", 1, 22050, true, 1.4f,
            {{0.3f, Action::kPause, 0.0f}, {0.5f, Action::kSetTime, 0.6f}, {0.7f, Action::kPlay, 0.0f}}, Lying(1, SInt64(1) << 60), 250},
        {"middle pages 0.3 s on, set to it", 2, 44100, false, 0.45f, {{0.1f, Action::kSetTime, 0.5f}}, Lying(1, 13230), 600},
    };
    for (const TimedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SInt16> samples = SineSamples(440.0f, 1.0f, c.frequency, 0.4f, c.channels);
        Heard runs[2];
        for (int run = 0; run < 2; ++run)
        {
            const bool streamed = run == 1;
            std::vector<UInt8> ogg = EncodeOggVorbis(samples, c.channels, c.frequency, 0.4f, c.pageBytes);
            if (c.positions != nullptr)
                ogg = c.positions(ogg, c.frequency);
            AudioClip* clip = Keep(NewOggClip(c.name, ogg, !streamed));
            ASSERT_NEAR(clip->GetLength(), 1.0f, 1e-6f);
            ASSERT_EQ(clip->GetStreamType(), streamed ? AudioClip::kDecodedStream : AudioClip::kStaticBuffer);
            // A clip decoded on load is decoded on the streaming thread first.
            Between();
            runs[run] = Listen(c, clip);
        }
        const std::vector<float> expected = MixedTimes(c, double(samples.size() / size_t(c.channels)) / double(c.frequency));
        ExpectTimes(runs[0].times, expected, c.frequency, "decoded on load");
        ExpectTimes(runs[1].times, expected, c.frequency, "streamed");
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
// from 0), and the mix holds the note of the time read. Paused, the time holds still.
TEST_F(ClipTime, MusicsTimeIsTheSampleHeard)
{
    const float notes[2] = {523.0f, 784.0f};
    const TimedCase cases[] = {
        {"mono at 44100 Hz, once", 1, 44100, false, 0.9f, {}},
        {"stereo at 22050 Hz, looped", 2, 22050, true, 2.6f, {}},
        {"mono at 44100 Hz, looped and paused", 1, 44100, true, 2.0f, {{0.7f, Action::kPause, 0.0f}, {1.0f, Action::kPlay, 0.0f}}},
    };
    for (const TimedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SInt16> samples = Joined(SineSamples(notes[0], 0.5f, c.frequency, 0.4f, c.channels),
            SineSamples(notes[1], 0.5f, c.frequency, 0.4f, c.channels));
        AudioClip* clip = Keep(NewMP3Clip(c.name, samples, c.channels, c.frequency));
        ASSERT_NEAR(clip->GetLength(), 1.0f, 1e-4f);
        const Heard heard = Listen(c, clip);
        ExpectTimes(heard.times, MixedTimes(c, 1.0), c.frequency, "music");
        for (size_t step = 0; step < heard.times.size(); ++step)
        {
            // Away from the notes' seams, while the music plays, the mix holds the note of the
            // time read.
            const float time = heard.times[step];
            const float intoNote = std::fmod(time, 0.5f);
            const bool paused = step > 0 && heard.times[step - 1] == time;
            if (paused || intoNote < 0.03f || intoNote > 0.47f)
                continue;
            const std::vector<float> mix(heard.left.begin() + std::ptrdiff_t(step * kStepFrames),
                heard.left.begin() + std::ptrdiff_t((step + 1) * kStepFrames));
            const int note = time < 0.5f ? 0 : 1;
            EXPECT_GT(ToneLevel(mix, notes[note]), 0.1f) << "after mix " << step << ", at " << time << " s";
            EXPECT_LT(ToneLevel(mix, notes[1 - note]), 0.05f) << "after mix " << step << ", at " << time << " s";
        }
    }
}

// Music made from an MP3 file whose rate changes half-way (three seconds at 44100 Hz in stereo,
// then three at 22050 Hz in mono, which plays resampled to the first rate): its length is all it
// plays, and its time runs on with the sound heard to the end of it, where the music stops.
TEST_F(ClipTime, MusicWhoseRateChangesHalfWayKeepsItsTimeToItsEnd)
{
    MP3Encoding encoding;
    std::vector<UInt8> file = EncodeMP3(SineSamples(523.0f, 3.0f, 44100, 0.4f, 2), 2, 44100, encoding);
    const std::vector<UInt8> later = EncodeMP3(SineSamples(784.0f, 3.06f, 22050, 0.4f, 1), 1, 22050, encoding);
    file.insert(file.end(), later.begin(), later.end());
    AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
    clip->Reset();
    clip->SetName("changing");
    std::string error;
    ASSERT_TRUE(SetRawMP3ClipData(*clip, file, error)) << error;
    const float length = clip->GetLength();
    EXPECT_GT(length, 6.06f);
    EXPECT_LT(length, 6.2f);

    AudioSource& source = NewSource("changing", Vector3f(0.0f, 0.0f, 0.0f), clip);
    source.Play();
    std::vector<float> left;
    int step = 0;
    for (; step < int(7.0 / kStepSeconds) && source.IsPlaying(); ++step)
    {
        Between();
        const std::vector<float> mix = LeftChannel(RenderLoopbackAudio(kStepFrames));
        left.insert(left.end(), mix.begin(), mix.end());
        const float time = source.GetSecPosition();
        if (double(step + 1) * kStepSeconds < double(length))
        {
            EXPECT_NEAR(time, double(step + 1) * kStepSeconds, 1.5 / kLoopbackFrequency) << "after mix " << step;
        }
    }
    // It stops once its length has been heard, and not before.
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_GE(double(step) * kStepSeconds, double(length));
    EXPECT_LE(double(step) * kStepSeconds, double(length) + 0.6);
    // The second tone is heard up to the length, as loud as the first in its middle.
    const size_t end = size_t(double(length) * kLoopbackFrequency);
    ASSERT_LE(end, left.size());
    const float first = ToneLevel(left, 523.0f, kLoopbackFrequency, 44100, 48510);
    EXPECT_GT(first, 0.1f);
    EXPECT_NEAR(ToneLevel(left, 784.0f, kLoopbackFrequency, end - 4410, end - 441), first, 0.2f * first);
}

// A time set past a clip's end puts every kind of clip at its end: a clip that does not loop stops
// there, playing or paused, and plays again from its start when played; a looping one goes on from
// its start. A clip in memory, one decoded on load and a streamed one alike.
TEST_F(ClipTime, ATimePastTheEndActsTheSameForEveryKindOfClip)
{
    const std::vector<SInt16> tone = SineSamples(440.0f, 1.0f, kLoopbackFrequency, 0.5f, 1);
    const struct
    {
        const char* name;
        AudioClip* clip;
    } kinds[] = {
        {"in memory", Keep(NewToneClip("memory", 440.0f, 1.0f))},
        {"decoded on load", Keep(NewOggClip("decoded", tone, 1, kLoopbackFrequency, true))},
        {"streamed", Keep(NewOggClip("streamed", tone, 1, kLoopbackFrequency, false))},
    };
    const auto level = [this](float seconds) {
        std::vector<float> left;
        for (int step = 0; step < int(seconds / kStepSeconds); ++step)
        {
            Between();
            const std::vector<float> mixed = LeftChannel(RenderLoopbackAudio(kStepFrames));
            left.insert(left.end(), mixed.begin(), mixed.end());
        }
        return ToneLevel(left, 440.0f);
    };
    for (const auto& kind : kinds)
    {
        for (const bool loop : {false, true})
        {
            for (const bool paused : {false, true})
            {
                SCOPED_TRACE(std::string(kind.name) + (loop ? ", looping" : "") + (paused ? ", paused" : ", playing"));
                AudioSource& source = NewSource(kind.name, Vector3f(0.0f, 0.0f, 0.0f), kind.clip);
                source.SetLoop(loop);
                source.Play();
                EXPECT_GT(level(0.2f), 0.15f);
                if (paused)
                    source.Pause();
                source.SetSecPosition(kind.clip->GetLength() + 0.5f);
                if (!paused)
                {
                    // Looping, it goes on from its start; else it has ended.
                    EXPECT_EQ(source.IsPlaying(), loop);
                    EXPECT_LT(source.GetSecPosition(), 0.05f);
                    const float heard = level(0.3f);
                    if (loop)
                    {
                        EXPECT_GT(heard, 0.15f);
                    }
                    else
                    {
                        EXPECT_LT(heard, 0.01f);
                    }
                }
                else
                {
                    EXPECT_FALSE(source.IsPlaying());
                    EXPECT_LT(level(0.2f), 0.01f);
                    // Played again, it plays from where its time is: its start.
                    source.Play();
                    EXPECT_TRUE(source.IsPlaying());
                    EXPECT_GT(level(0.3f), 0.15f);
                    EXPECT_NEAR(source.GetSecPosition(), 0.3f, 0.05f);
                }
                source.Stop();
            }
        }
    }
}
