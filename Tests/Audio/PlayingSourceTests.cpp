#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/StandInRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

using namespace AudioTest;

namespace
{
const int kBufferBytes = PlayingSource::kStreamBufferBytes;
// Samples of mono 16-bit PCM in one stream buffer.
const int kBufferFrames = kBufferBytes / 2;

class Voices : public AudioScene
{
};

class Streams : public AudioScene
{
protected:
    void SetUp() override
    {
        AudioScene::SetUp();
        m_Decoder.reset(new ScopedFakeDecoder());
        // The tests drive the refills themselves, one pass at a time.
        PlayingSource::SetPauseStreaming(true);
    }
    void TearDown() override
    {
        PlayingSource::SetPauseStreaming(false);
        m_Decoder.reset();
        AudioScene::TearDown();
    }

    std::unique_ptr<ScopedFakeDecoder> m_Decoder;
};

// Sizes of the buffers queued on the source, oldest first, read without touching the queue.
int QueuedBytes(const PlayingSource& voice)
{
    int bytes = 0;
    for (int i = 0; i < PlayingSource::kStreamBufferCount; ++i)
        bytes += OpenALState::GetBufferSize(voice.GetStreamBuffer(i));
    return bytes;
}
}

TEST_F(Voices, AStaticVoicePlaysItsClipOnceOrLooping)
{
    AudioClip* clip = Keep(NewToneClip("short", 441.0f, 0.05f));
    const int clipFrames = int(0.05f * kLoopbackFrequency);
    for (bool loop : {false, true})
    {
        PlayingSource voice;
        ASSERT_TRUE(voice.Setup(clip, loop));
        EXPECT_EQ(voice.GetStreamType(), AudioClip::kStaticBuffer);
        EXPECT_TRUE(voice.IsFinished()) << "a static voice has all its data at set-up";
        voice.SetLooping(loop);
        voice.Play();
        const std::vector<float> left = LeftChannel(RenderLoopbackAudio(4 * clipFrames));
        EXPECT_GT(PeakLevel(left, 0, clipFrames), 0.1f) << loop;
        // Past the clip's end: silence once, the tone again when looping.
        const float after = PeakLevel(left, clipFrames + 64, 4 * clipFrames);
        if (loop)
        {
            EXPECT_GT(after, 0.1f);
            EXPECT_TRUE(voice.IsPlaying());
            EXPECT_FALSE(voice.CleanupIfStopped());
        }
        else
        {
            EXPECT_EQ(after, 0.0f);
            EXPECT_FALSE(voice.IsPlaying());
            const unsigned name = voice.GetSourceName();
            EXPECT_TRUE(voice.CleanupIfStopped());
            EXPECT_EQ(voice.GetSourceName(), 0u);
            EXPECT_EQ(AudioManager::m_ReusableOpenALSourceIDs.back(), name);
        }
        voice.Stop();
    }
}

TEST_F(Voices, AVoiceWithoutAClipOrBufferHoldsNothing)
{
    PlayingSource voice;
    EXPECT_FALSE(voice.Setup(nullptr, false));
    EXPECT_EQ(voice.GetSourceName(), 0u);

    // A clip with no data to buffer: the name it took goes straight back to the pool.
    AudioClip* empty = Keep(new AudioClip(kCreateObjectDefault));
    EXPECT_FALSE(voice.Setup(empty, false));
    EXPECT_EQ(voice.GetSourceName(), 0u);
    ASSERT_FALSE(AudioManager::m_ReusableOpenALSourceIDs.empty());
    const unsigned pooled = AudioManager::m_ReusableOpenALSourceIDs.back();
    EXPECT_TRUE(voice.Setup(Keep(NewToneClip("tone", 440.0f, 0.01f)), false));
    EXPECT_EQ(voice.GetSourceName(), pooled);
    voice.Cleanup();
}

TEST_F(Streams, AStreamQueuesThreeFullBuffersAndIsRefilledAsTheyPlay)
{
    AudioClip* clip = Keep(NewStreamClip("long", 10 * kBufferBytes));
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, false));
    EXPECT_TRUE(voice.IsStream());
    EXPECT_FALSE(voice.IsFinished());
    const unsigned name = voice.GetSourceName();
    EXPECT_EQ(OpenALState::GetSourceBuffersQueued(name), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(OpenALState::GetBufferSize(voice.GetStreamBuffer(i)), kBufferBytes);
        EXPECT_EQ(OpenALState::GetBufferFrequency(voice.GetStreamBuffer(i)), 44100);
    }
    voice.Play();

    // Two buffers played: the refill pass puts them back on the queue with the next data.
    const std::vector<float> played = LeftChannel(RenderLoopbackAudio(2 * kBufferFrames + 100));
    EXPECT_GT(PeakLevel(played), 0.1f);
    EXPECT_EQ(OpenALState::GetSourceBuffersProcessed(name), 2);
    PlayingSource::UpdateStreams();
    EXPECT_EQ(OpenALState::GetSourceBuffersProcessed(name), 0);
    EXPECT_EQ(OpenALState::GetSourceBuffersQueued(name), 3);
    EXPECT_EQ(FakeDecoders().decoders, 1);
    EXPECT_GT(PeakLevel(LeftChannel(RenderLoopbackAudio(2 * kBufferFrames))), 0.1f);
    EXPECT_TRUE(voice.IsPlaying());
    voice.Stop();
    EXPECT_EQ(voice.GetSourceName(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(voice.GetStreamBuffer(i), 0u);
}

TEST_F(Streams, AStreamOnANameThatLoopedAStaticClipIsStillRefilled)
{
    PlayingSource looped;
    ASSERT_TRUE(looped.Setup(Keep(NewToneClip("looped", 440.0f, 0.1f)), true));
    looped.SetLooping(true);
    looped.Play();
    const unsigned name = looped.GetSourceName();
    looped.Stop();

    PlayingSource stream;
    ASSERT_TRUE(stream.Setup(Keep(NewStreamClip("stream", 10 * kBufferBytes)), false));
    ASSERT_EQ(stream.GetSourceName(), name);
    EXPECT_FALSE(OpenALState::GetSourceLooping(name));
    stream.Play();
    RenderLoopbackAudio(kBufferFrames + 100);
    EXPECT_EQ(OpenALState::GetSourceBuffersProcessed(name), 1);
    stream.Stop();
}

TEST_F(Streams, AStreamEndingOnABufferBoundaryFinishesAndIsCleanedUpOnceStopped)
{
    AudioClip* clip = Keep(NewStreamClip("exact", 3 * kBufferBytes));
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, false));
    EXPECT_EQ(QueuedBytes(voice), 3 * kBufferBytes);
    EXPECT_FALSE(voice.IsFinished());
    voice.Play();
    RenderLoopbackAudio(kBufferFrames + 10);
    // The refill finds no more data: the stream is finished and the empty buffer stays off the queue.
    PlayingSource::UpdateStreams();
    EXPECT_TRUE(voice.IsFinished());
    EXPECT_EQ(OpenALState::GetSourceBuffersQueued(voice.GetSourceName()), 2);
    EXPECT_FALSE(voice.CleanupIfStopped());
    RenderLoopbackAudio(2 * kBufferFrames + 10);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_TRUE(voice.CleanupIfStopped());
    EXPECT_EQ(voice.GetSourceName(), 0u);
}

TEST_F(Streams, ALoopingStreamRewindsAtMostOncePerFill)
{
    // 10000 bytes of data: each 16384-byte fill runs off the end once.
    AudioClip* clip = Keep(NewStreamClip("loop", 10000));
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, true));
    EXPECT_EQ(FakeDecoders().rewinds, 3);
    EXPECT_FALSE(voice.IsFinished());
    voice.Play();
    for (int pass = 0; pass < 5; ++pass)
    {
        RenderLoopbackAudio(kBufferFrames);
        const int refills = OpenALState::GetSourceBuffersProcessed(voice.GetSourceName());
        ASSERT_GT(refills, 0);
        const int rewinds = FakeDecoders().rewinds;
        PlayingSource::UpdateStreams();
        // Every fill runs past the end of the 10000 bytes exactly once.
        EXPECT_EQ(FakeDecoders().rewinds - rewinds, refills);
        EXPECT_EQ(OpenALState::GetSourceBuffersQueued(voice.GetSourceName()), 3);
    }
    EXPECT_TRUE(voice.IsPlaying());
    voice.Stop();
}

TEST_F(Streams, AnEmptyStreamDoesNotSpin)
{
    // Looping: the first fill reads nothing, rewinds once and reads nothing again: there is
    // nothing to play, so nothing is queued and the stream is finished, rather than relaunched
    // with empty buffers for ever.
    AudioClip* clip = Keep(NewStreamClip("empty", 0));
    PlayingSource looping;
    ASSERT_TRUE(looping.Setup(clip, true));
    EXPECT_EQ(FakeDecoders().reads, 2);
    EXPECT_EQ(FakeDecoders().rewinds, 1);
    EXPECT_EQ(OpenALState::GetSourceBuffersQueued(looping.GetSourceName()), 0);
    EXPECT_TRUE(looping.IsFinished());
    looping.Play();
    RenderLoopbackAudio(64);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(looping.CleanupIfStopped());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Not looping: the first fill finds the end at once; nothing is queued and the stream is finished.
    PlayingSource once;
    ASSERT_TRUE(once.Setup(clip, false));
    EXPECT_TRUE(once.IsFinished());
    EXPECT_EQ(OpenALState::GetSourceBuffersQueued(once.GetSourceName()), 0);
    once.Play();
    RenderLoopbackAudio(64);
    EXPECT_TRUE(once.CleanupIfStopped());
}

TEST_F(Streams, ADecoderErrorEndsTheStreamWithALine)
{
    AudioClip* clip = Keep(NewStreamClip("broken", -1));
    PlayingSource voice;
    LogCapture log;
    ASSERT_TRUE(voice.Setup(clip, true));
    EXPECT_TRUE(voice.IsFinished());
    voice.Play();
    RenderLoopbackAudio(64);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(voice.CleanupIfStopped());
    ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    EXPECT_EQ(log.Reports()[0].message, "AudioClip 'broken' stops: its sound could not be decoded further");
    EXPECT_EQ(log.Reports()[0].context, clip);

    // A stream that plays to its end says nothing.
    AudioClip* whole = Keep(NewStreamClip("whole", kBufferBytes));
    ASSERT_TRUE(voice.Setup(whole, false));
    voice.Play();
    RenderLoopbackAudio(kBufferFrames + 64);
    EXPECT_TRUE(voice.CleanupIfStopped());
    EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
}

TEST_F(Streams, AStreamWhoseDecoderFailsPlaysOutWhatIsQueuedAndStops)
{
    // Looping, with a read error four buffers in that the decoder would read past.
    AudioClip* clip = Keep(NewStreamClip("failing", 10 * kBufferBytes, 4 * kBufferBytes));
    PlayingSource voice;
    LogCapture log;
    ASSERT_TRUE(voice.Setup(clip, true));
    voice.Play();
    RenderLoopbackAudio(2 * kBufferFrames + 100);
    PlayingSource::UpdateStreams();
    EXPECT_TRUE(voice.IsFinished());
    // The buffer whose refill failed is off the queue; nothing is refilled past the error.
    EXPECT_EQ(OpenALState::GetSourceBuffersQueued(voice.GetSourceName()), 2);
    const int reads = FakeDecoders().reads;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GT(PeakLevel(LeftChannel(RenderLoopbackAudio(kBufferFrames / 2))), 0.1f) << i;
        PlayingSource::UpdateStreams();
    }
    EXPECT_EQ(FakeDecoders().reads, reads);
    RenderLoopbackAudio(kBufferFrames);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_TRUE(voice.CleanupIfStopped());
    EXPECT_EQ(log.CountContaining("AudioClip 'failing' stops: its sound could not be decoded further"), 1)
        << testing::PrintToString(log.Messages());
}

TEST_F(Streams, AStarvedStreamStillCountsAsPlayingAndIsRelaunched)
{
    AudioClip* clip = Keep(NewStreamClip("starved", 10 * kBufferBytes));
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, false));
    voice.Play();
    // Nothing refills the queue: OpenAL runs dry and stops the source.
    RenderLoopbackAudio(3 * kBufferFrames + 100);
    EXPECT_EQ(OpenALState::GetSourceState(voice.GetSourceName()), OpenALState::kStopped);
    EXPECT_TRUE(voice.IsPlaying());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(voice.CleanupIfStopped());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Relaunching Vorbis sound\n");
    EXPECT_EQ(OpenALState::GetSourceState(voice.GetSourceName()), OpenALState::kPlaying);
    voice.Stop();
}

// However many passes of the streaming thread come between a stream running dry and its
// relaunch, none or several, it goes on where it ran dry: nothing refilled while it stood is
// skipped, and nothing it had played is played again. A stream whose data ended while it stood
// plays what was refilled before it stops. The fake decoder's square wave tells each sample heard
// by its place in the stream.
TEST_F(Streams, AStarvedStreamGoesOnWhereItRanDryHoweverLateItIsRelaunched)
{
    const int ranDry = 3 * kBufferFrames;
    for (const int passes : {0, 1, 3})
    {
        for (const int buffers : {20, 4})
        {
            SCOPED_TRACE(testing::Message() << passes << " passes before the relaunch, " << buffers << " buffers of data");
            AudioClip* clip = Keep(NewStreamClip("starved", buffers * kBufferBytes));
            PlayingSource voice;
            ASSERT_TRUE(voice.Setup(clip, false));
            voice.Play();
            RenderLoopbackAudio(ranDry + 100);
            ASSERT_EQ(OpenALState::GetSourceState(voice.GetSourceName()), OpenALState::kStopped);
            for (int i = 0; i < passes; ++i)
                PlayingSource::UpdateStreams();
            EXPECT_FLOAT_EQ(voice.StreamTimeTell(), float(ranDry) / 44100.0f);
            EXPECT_TRUE(voice.IsPlaying());

            testing::internal::CaptureStdout();
            EXPECT_FALSE(voice.CleanupIfStopped());
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Relaunching Vorbis sound\n");
            const std::vector<float> heard = LeftChannel(RenderLoopbackAudio(kBufferFrames / 2));
            // The wave goes on from the sample where it ran dry: 50 samples high, 50 low.
            int agreeing = 0;
            for (size_t i = 0; i < heard.size(); ++i)
                agreeing += (heard[i] > 0.0f) == (((ranDry + int(i)) / 50) % 2 == 0) ? 1 : 0;
            EXPECT_GT(agreeing, int(heard.size()) * 95 / 100);
            EXPECT_FLOAT_EQ(voice.StreamTimeTell(), float(ranDry + kBufferFrames / 2) / 44100.0f);
            voice.Stop();
        }
    }
}

TEST_F(Streams, SeekAndTellGoToTheDecoder)
{
    AudioClip* clip = Keep(NewStreamClip("seek", 10 * kBufferBytes));
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, false));
    voice.StreamTimeSeek(0.5f);
    EXPECT_FLOAT_EQ(voice.StreamTimeTell(), 0.5f);
    voice.Stop();
}

TEST_F(Streams, ANonStreamedVoiceIsNeverOnTheStreamingList)
{
    // Stream type 2 (a clip over a download) queues nothing and is never refilled.
    StandInRequest download;
    AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault, &download));
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, false));
    EXPECT_EQ(voice.GetStreamType(), AudioClip::kDownloadStream);
    EXPECT_EQ(OpenALState::GetSourceBuffersQueued(voice.GetSourceName()), 0);
    voice.Play();
    PlayingSource::UpdateStreams();
    EXPECT_EQ(FakeDecoders().reads, 0);
    voice.Stop();
    DestroyObject(clip);
    m_Clips.pop_back();
}

namespace
{
bool WaitFor(const std::function<bool()>& condition, double seconds)
{
    for (double waited = 0.0; waited < seconds; waited += 0.01)
    {
        if (condition())
            return true;
        Thread::Sleep(0.01);
    }
    return condition();
}

class StreamingThread : public Streams
{
};
}

TEST_F(StreamingThread, RefillsWhileRunningAndStopsWhenPaused)
{
    PlayingSource::SetPauseStreaming(false);
    AudioClip* clip = Keep(NewStreamClip("threaded", 20 * kBufferBytes));
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, false));
    ASSERT_TRUE(PlayingSource::IsStreamingThreadRunning());
    const unsigned name = voice.GetSourceName();
    voice.Play();
    RenderLoopbackAudio(2 * kBufferFrames + 100);
    // The thread takes the played buffers off before it queues them refilled: both counts are
    // awaited, or a look between the two steps sees a buffer short.
    EXPECT_TRUE(WaitFor(
        [name] { return OpenALState::GetSourceBuffersProcessed(name) == 0 && OpenALState::GetSourceBuffersQueued(name) == 3; }, 5.0))
        << "the streaming thread refilled nothing";
    EXPECT_EQ(OpenALState::GetSourceBuffersProcessed(name), 0);
    EXPECT_EQ(OpenALState::GetSourceBuffersQueued(name), 3);

    // Paused, the thread is joined and refills nothing more.
    PlayingSource::SetPauseStreaming(true);
    EXPECT_FALSE(PlayingSource::IsStreamingThreadRunning());
    RenderLoopbackAudio(kBufferFrames + 100);
    Thread::Sleep(2 * PlayingSource::kStreamingInterval);
    EXPECT_EQ(OpenALState::GetSourceBuffersProcessed(name), 1);

    PlayingSource::SetPauseStreaming(false);
    EXPECT_TRUE(PlayingSource::IsStreamingThreadRunning());
    EXPECT_TRUE(WaitFor([name] { return OpenALState::GetSourceBuffersProcessed(name) == 0; }, 5.0));
    voice.Stop();
}

TEST(StreamingThreadStart, WaitsForTheFirstStream)
{
    // A process of its own: the thread is started once per process.
    EXPECT_EXIT(
        {
            EnsureLoopbackAudioOpen();
            ScopedFakeDecoder decoder;
            AudioClip* tone = NewToneClip("tone", 440.0f, 0.01f);
            PlayingSource staticVoice;
            const bool before = !PlayingSource::IsStreamingThreadRunning() && staticVoice.Setup(tone, false)
                && !PlayingSource::IsStreamingThreadRunning();
            PlayingSource::SetPauseStreaming(true);
            AudioClip* stream = NewStreamClip("stream", 1000);
            PlayingSource pausedStream;
            // Set up while streaming is paused: the thread waits for the resume.
            const bool paused = pausedStream.Setup(stream, false) && !PlayingSource::IsStreamingThreadRunning();
            PlayingSource::SetPauseStreaming(false);
            const bool resumed = PlayingSource::IsStreamingThreadRunning();
            pausedStream.Cleanup();
            staticVoice.Cleanup();
            std::exit(before && paused && resumed ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// A clip decoded on load while a stream plays, mixed in real time with both threads running: the
// stream's refills never wait behind the decode, which takes many times as long as its queue
// lasts, and it is never relaunched. The decode still ends, its whole sound in the clip's buffer.
TEST_F(Voices, AStreamPlaysOnBesideALongDecodeWithoutRunningDry)
{
    PlayingSource::SetPauseStreaming(false);
    std::vector<SInt16> music(size_t(6 * 44100) * 2);
    UInt32 state = 5;
    for (size_t i = 0; i < music.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        music[i] = SInt16(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * double(i / 2) / 44100.0)) + int(state >> 20) - 2048);
    }
    // Three minutes of noisy stereo: a second or more of decoding, where the mono stream's queue
    // holds about half of one.
    const std::vector<UInt8> longOgg = RepeatedOggVorbis(EncodeOggVorbis(music, 2, 44100, 0.4f), 30);
    AudioClip* streamed = Keep(NewOggClip("music", SineSamples(440.0f, 2.0f, 44100, 0.5f, 1), 1, 44100));
    ASSERT_EQ(streamed->GetStreamType(), AudioClip::kDecodedStream);
    AudioSource& source = NewSource("music", Vector3f(0.0f, 0.0f, 0.0f), streamed);
    source.SetLoop(true);
    source.Play();

    testing::internal::CaptureStdout();
    AudioClip* decoded = Keep(NewOggClip("long", longOgg, true));
    const unsigned buffer = decoded->GetBufferID();
    ASSERT_NE(buffer, 0u);
    ASSERT_TRUE(decoded->IsDecodePending());
    // A step of the mix, about as long as the step takes on the device, and the frame's update,
    // which relaunches a stream that ran dry. A step late does not make up for lost time: the mix
    // never goes faster than the sound, as a device's does not, however loaded the machine.
    const int stepFrames = 1024;
    const double step = double(stepFrames) / double(kLoopbackFrequency);
    double decodedAt = -1.0;
    const auto now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    const double start = now();
    for (double due = start + step; due - start < 20.0; due = std::max(due, now()) + step)
    {
        RenderLoopbackAudio(stepFrames);
        m_Audio->Update();
        if (decodedAt < 0.0 && !decoded->IsDecodePending())
            decodedAt = now() - start;
        if (decodedAt >= 0.0 && now() - start > decodedAt + 0.3)
            break;
        Thread::Sleep(std::max(0.0, due - now()));
    }
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_GE(decodedAt, 0.0) << "the decode never ended";
    EXPECT_GT(decodedAt, 4 * step) << "the decode took no longer than a few steps: it cannot show a stream waiting";
    EXPECT_EQ(console.find("Relaunching"), std::string::npos) << console;
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(OpenALState::GetBufferSize(buffer), int(DecodedOgg(longOgg).size() * 2));
    source.Stop();
}
