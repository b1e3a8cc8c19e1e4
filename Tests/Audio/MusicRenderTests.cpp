// Music and compressed clips heard on the loopback device: the OpenAL queue on its own, then MP3
// music and Ogg Vorbis clips played by audio sources. The streaming thread is held still and its
// passes are run by the tests between the mixes, so every run hears the same samples.
#include "Runtime/Audio/OfflineAudio.h"
#include "Runtime/Audio/OggVorbisPages.h"
#include "Runtime/Audio/OpenALAudioQueue.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace AudioTest;

class MusicRender : public HeldStreamingScene
{
protected:
    // An Ogg Vorbis clip of the bytes, made by a script or stored and loaded, streamed or decoded
    // on load; the log holds only what making (or, stored, loading) it said.
    AudioClip* OggClip(const std::string& name, const std::vector<UInt8>& bytes, bool stored, bool decompress, LogCapture& log)
    {
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        clip->SetName(name);
        clip->SetDecompressOnLoad(decompress);
        if (!clip->SetOggVorbis(bytes.data(), int(bytes.size())))
            return nullptr;
        // The binding awakes what it made; a stored clip awakes as it loads.
        clip->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (stored)
        {
            const std::vector<UInt8> image = WriteObjectToBytes(*clip);
            clip = Keep(new AudioClip(kCreateObjectDefault));
            clip->Reset();
            log.Clear();
            ReadObjectFromBytes(*clip, image);
            clip->AwakeFromLoad(kDidLoadFromDisk);
        }
        return clip;
    }

    // Mixes the seconds in steps of 1024 frames, each after a pass of the streaming thread and
    // the frame's audio update; the left channel.
    std::vector<float> Hear(float seconds, bool update = true)
    {
        std::vector<float> left;
        const int steps = int(seconds * float(kLoopbackFrequency) / 1024.0f + 0.5f);
        for (int i = 0; i < steps; ++i)
        {
            PlayingSource::RunStreamingPass();
            if (update)
                m_Audio->Update();
            const std::vector<float> mixed = LeftChannel(RenderLoopbackAudio(1024));
            left.insert(left.end(), mixed.begin(), mixed.end());
        }
        return left;
    }

    // The quietest and loudest root-mean-square level of 10-ms windows over [begin, end).
    static void WindowLevels(const std::vector<float>& samples, size_t begin, size_t end, float& quietest, float& loudest)
    {
        const size_t window = kLoopbackFrequency / 100;
        quietest = 1e9f;
        loudest = 0.0f;
        for (size_t at = begin; at + window <= end && at + window <= samples.size(); at += window)
        {
            double sum = 0.0;
            for (size_t i = at; i < at + window; ++i)
                sum += double(samples[i]) * double(samples[i]);
            const float level = float(std::sqrt(sum / double(window)));
            quietest = std::min(quietest, level);
            loudest = std::max(loudest, level);
        }
    }

    static size_t Seconds(float seconds) { return size_t(seconds * float(kLoopbackFrequency)); }

    // The clip looped for a little over the passes, heard against the pass (the samples of one,
    // interleaved) repeated, sample for sample: a mono sound reaches the left side at one gain, a
    // stereo one's left channel at another, the same all through. The stream never runs dry.
    void ExpectLoopHeardAsPasses(const std::string& name, AudioClip* clip, const std::vector<SInt16>& pass, int channels, int passes)
    {
        const size_t passFrames = pass.size() / size_t(channels);
        ASSERT_GT(passFrames, 0u);
        AudioSource& source = NewSource(name, Vector3f(0.0f, 0.0f, 0.0f), clip);
        source.SetLoop(true);
        testing::internal::CaptureStdout();
        source.Play();
        const std::vector<float> heard = Hear((float(passes) + 0.2f) * float(passFrames) / float(kLoopbackFrequency));
        const std::string console = testing::internal::GetCapturedStdout();
        ASSERT_GT(heard.size(), size_t(passes) * passFrames);
        double cross = 0.0, power = 0.0;
        for (size_t i = 0; i < heard.size(); ++i)
        {
            const double expected = double(pass[(i % passFrames) * size_t(channels)]) / 32768.0;
            cross += double(heard[i]) * expected;
            power += expected * expected;
        }
        const double gain = cross / power;
        EXPECT_GT(gain, 0.5);
        size_t worst = 0;
        float largest = 0.0f;
        for (size_t i = 0; i < heard.size(); ++i)
        {
            const float expected = float(gain * double(pass[(i % passFrames) * size_t(channels)]) / 32768.0);
            if (std::fabs(heard[i] - expected) > largest)
            {
                largest = std::fabs(heard[i] - expected);
                worst = i;
            }
        }
        EXPECT_LT(largest, 1e-4f) << "at sample " << worst << " of a pass of " << passFrames;
        EXPECT_TRUE(source.IsPlaying());
        EXPECT_EQ(console.find("Relaunching"), std::string::npos) << console;
        source.Stop();
    }

    // A mono sound reaches each side of the stereo mix at this share of its level.
    static constexpr float kMonoShare = 0.595f;
};

namespace
{
// Feeds a queue of mono 16-bit linear PCM with a sine, 4410 frames a buffer, counting buffers.
struct SineFeeder
{
    AudioQueue* queue = nullptr;
    double phase = 0.0;
    int handedBack = 0;
    int runningChanges = 0;
    UInt32 lastRunning = 1;
    bool refill = true;

    void Fill(AudioQueueBuffer* buffer)
    {
        const UInt32 frames = std::min<UInt32>(4410, buffer->mAudioDataBytesCapacity / 2);
        SInt16* samples = reinterpret_cast<SInt16*>(buffer->mAudioData);
        for (UInt32 i = 0; i < frames; ++i, phase += 2.0 * M_PI * 441.0 / 44100.0)
            samples[i] = SInt16(std::lround(0.5 * 32767.0 * std::sin(phase)));
        buffer->mAudioDataByteSize = frames * 2;
        EXPECT_EQ(queue->EnqueueBuffer(buffer, 0, nullptr), kAudioQueueNoError);
    }
    static void Callback(void* user, AudioQueue*, AudioQueueBuffer* buffer)
    {
        SineFeeder& self = *static_cast<SineFeeder*>(user);
        ++self.handedBack;
        if (self.refill)
            self.Fill(buffer);
    }
    static void Listener(void* user, AudioQueue* queue, UInt32)
    {
        SineFeeder& self = *static_cast<SineFeeder*>(user);
        ++self.runningChanges;
        UInt32 size = sizeof(self.lastRunning);
        queue->GetProperty(kAudioQueuePropertyIsRunning, &self.lastRunning, size);
    }
};

AudioStreamBasicDescription MonoPCM()
{
    AudioStreamBasicDescription format;
    format.mSampleRate = 44100.0;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    format.mBytesPerPacket = format.mBytesPerFrame = 2;
    format.mFramesPerPacket = 1;
    format.mChannelsPerFrame = 1;
    format.mBitsPerChannel = 16;
    return format;
}

// A queue fed by the feeder with three buffers, started.
AudioQueue* StartFedQueue(SineFeeder& feeder)
{
    AudioQueue* queue = nullptr;
    EXPECT_EQ(NewAudioQueueOutput(MonoPCM(), &SineFeeder::Callback, &feeder, &queue), kAudioQueueNoError);
    feeder.queue = queue;
    EXPECT_EQ(queue->AddPropertyListener(kAudioQueuePropertyIsRunning, &SineFeeder::Listener, &feeder), kAudioQueueNoError);
    for (int i = 0; i < 3; ++i)
    {
        AudioQueueBuffer* buffer = nullptr;
        EXPECT_EQ(queue->AllocateBuffer(8820, &buffer), kAudioQueueNoError);
        feeder.Fill(buffer);
    }
    EXPECT_EQ(queue->Prime(), kAudioQueueNoError);
    EXPECT_EQ(queue->Start(), kAudioQueueNoError);
    return queue;
}
}

TEST_F(MusicRender, TheQueuePlaysWhatItIsFedAndHandsBuffersBackOnlyInTheAudioUpdate)
{
    SineFeeder feeder;
    AudioQueue* queue = StartFedQueue(feeder);
    const unsigned source = static_cast<OpenALAudioQueue*>(queue)->GetSourceName();
    ASSERT_NE(source, 0u);
    // Heard alike wherever the listener is: a 2D source at the queue's volume.
    EXPECT_TRUE(OpenALState::IsSourceRelative(source));
    EXPECT_EQ(queue->SetParameter(kAudioQueueParamVolume, 0.5f), kAudioQueueNoError);
    EXPECT_EQ(OpenALState::GetSourceGain(source), 0.5f);

    // The streaming thread decodes, but only the audio update calls back.
    Hear(0.5f, false);
    EXPECT_EQ(feeder.handedBack, 0);
    EXPECT_EQ(feeder.runningChanges, 0);
    DeliverAudioQueueCallbacks();
    EXPECT_GT(feeder.handedBack, 0);
    EXPECT_EQ(feeder.runningChanges, 1);
    EXPECT_EQ(feeder.lastRunning, 1u);

    // Fed in every audio update, it plays on without a break.
    const std::vector<float> heard = Hear(2.0f);
    float quietest = 0.0f, loudest = 0.0f;
    WindowLevels(heard, Seconds(0.05f), heard.size(), quietest, loudest);
    EXPECT_GT(quietest, 0.1f);
    for (size_t at = 0; at + Seconds(0.25f) <= heard.size(); at += Seconds(0.25f))
    {
        EXPECT_NEAR(ToneLevel(heard, 441.0f, kLoopbackFrequency, at, at + Seconds(0.25f)), 0.25f * kMonoShare, 0.01f) << at;
    }
    EXPECT_EQ(queue->Dispose(), kAudioQueueNoError);
    EXPECT_FALSE(OpenALState::IsSource(source));
}

TEST_F(MusicRender, AQueueStoppedAfterItsBuffersPlaysThemOutAndStoppedAtOnceFallsSilent)
{
    SineFeeder feeder;
    AudioQueue* queue = StartFedQueue(feeder);
    Hear(0.3f);
    DeliverAudioQueueCallbacks();
    feeder.refill = false;
    EXPECT_EQ(queue->Stop(false), kAudioQueueNoError);
    // What was queued still plays: the three buffers of 0.1 s and what was decoded ahead of
    // them, at most about half a second; then the queue says it stopped.
    std::vector<float> heard;
    for (int i = 0; i < 24; ++i)
    {
        const std::vector<float> more = Hear(0.05f, false);
        heard.insert(heard.end(), more.begin(), more.end());
        DeliverAudioQueueCallbacks();
    }
    EXPECT_GT(PeakLevel(heard, 0, Seconds(0.3f)), 0.25f);
    EXPECT_LT(PeakLevel(heard, Seconds(1.0f)), 0.001f);
    EXPECT_EQ(feeder.lastRunning, 0u);
    EXPECT_EQ(feeder.runningChanges, 2);

    // Started again and stopped at once: every buffer comes back before the stop returns.
    feeder.refill = true;
    feeder.handedBack = 0;
    for (int i = 0; i < 3; ++i)
    {
        AudioQueueBuffer* buffer = nullptr;
        ASSERT_EQ(queue->AllocateBuffer(8820, &buffer), kAudioQueueNoError);
        feeder.Fill(buffer);
    }
    EXPECT_EQ(queue->Start(), kAudioQueueNoError);
    Hear(0.1f, false);
    feeder.refill = false;
    EXPECT_EQ(queue->Stop(true), kAudioQueueNoError);
    EXPECT_EQ(feeder.handedBack, 3);
    EXPECT_LT(PeakLevel(Hear(0.2f)), 0.001f);
    EXPECT_EQ(feeder.lastRunning, 0u);
    queue->Dispose();
}

TEST_F(MusicRender, APausedQueueHoldsStillAndGoesOnWhereItWas)
{
    SineFeeder feeder;
    AudioQueue* queue = StartFedQueue(feeder);
    const std::vector<float> before = Hear(0.25f);
    EXPECT_EQ(queue->Pause(), kAudioQueueNoError);
    EXPECT_LT(PeakLevel(Hear(0.5f)), 0.001f);
    EXPECT_EQ(queue->Start(), kAudioQueueNoError);
    const std::vector<float> after = Hear(0.25f);
    EXPECT_NEAR(ToneLevel(after, 441.0f, kLoopbackFrequency, Seconds(0.05f)), 0.5f * kMonoShare, 0.02f);
    EXPECT_NEAR(ToneLevel(before, 441.0f, kLoopbackFrequency, Seconds(0.05f)), 0.5f * kMonoShare, 0.02f);
    queue->Dispose();
}

TEST_F(MusicRender, ALoopingMP3CarriesItsToneWithoutAGapAtTheSeam)
{
    // One second of a sine that loops as one unbroken tone: at a variable bit rate, and in free
    // format, whose headers give no frame length.
    MP3Encoding freeFormat;
    freeFormat.freeFormat = true;
    freeFormat.bitRate = 200;
    MP3Encoding variable;
    variable.variableBitRate = true;
    for (const MP3Encoding& encoding : {variable, freeFormat})
    {
        SCOPED_TRACE(encoding.freeFormat ? "free format" : "variable");
        LogCapture log;
        AudioClip* clip = Keep(NewMP3Clip("loop", SineSamples(441.0f, 1.0f, 44100, 0.5f, 2), 2, 44100, encoding));
        AudioSource& source = NewSource("music", Vector3f(3.0f, 0.0f, 0.0f), clip);
        source.SetLoop(true);
        source.Play();
        EXPECT_TRUE(source.IsPlaying());
        const std::vector<float> heard = Hear(2.6f);
        // The start waits for the first pass of the streaming thread; then the tone never dips.
        float quietest = 0.0f, loudest = 0.0f;
        WindowLevels(heard, Seconds(0.1f), heard.size(), quietest, loudest);
        EXPECT_GT(quietest, 0.3f);
        EXPECT_LT(loudest, 0.4f);
        EXPECT_NEAR(ToneLevel(heard, 441.0f, kLoopbackFrequency, Seconds(0.1f), heard.size()), 0.5f, 0.02f);
        EXPECT_LT(ToneLevel(heard, 880.0f, kLoopbackFrequency, Seconds(0.1f), heard.size()), 0.01f);
        EXPECT_TRUE(source.IsPlaying());
        source.Stop();
        EXPECT_FALSE(source.IsPlaying());
        EXPECT_LT(PeakLevel(Hear(0.2f)), 0.001f);
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    }
}

TEST_F(MusicRender, ADamagedMP3LoopsWithoutBurstsAtItsSeamsAndIsNamedOnce)
{
    // Two seconds of two voices changing note every half second, at about half scale.
    std::vector<SInt16> music(size_t(2 * 44100) * 2);
    const double notes[] = {261.6, 329.6, 392.0, 523.3};
    for (size_t i = 0; i < music.size() / 2; ++i)
    {
        const double t = double(i) / 44100.0;
        const int step = int(t * 2.0);
        const double value = std::sin(2.0 * M_PI * notes[step % 4] * t) + 0.5 * std::sin(2.0 * M_PI * notes[(step + 2) % 4] * 2.0 * t);
        music[2 * i] = music[2 * i + 1] = SInt16(std::lround(12000.0 * value));
    }
    const auto loopAndHear = [this](const std::string& name, const std::vector<UInt8>& bytes) {
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        clip->SetName(name);
        std::string error;
        EXPECT_TRUE(SetMP3ClipData(*clip, bytes, 1.0f, error)) << error;
        AudioSource& source = NewSource(name, Vector3f(0.0f, 0.0f, 0.0f), clip);
        source.SetLoop(true);
        source.Play();
        const std::vector<float> heard = Hear(4.0f);
        source.Stop();
        return heard;
    };
    // At 128 kbit/s, and in free format at 200, whose frames' length no header gives.
    MP3Encoding freeFormat;
    freeFormat.freeFormat = true;
    freeFormat.bitRate = 200;
    for (const MP3Encoding& encoding : {MP3Encoding(), freeFormat})
    {
        const std::string kind = encoding.freeFormat ? "free " : "";
        SCOPED_TRACE(kind);
        const std::vector<UInt8> mp3 = EncodeMP3(music, 2, 44100, encoding);
        ASSERT_GT(mp3.size(), 8000u);
        // Where the frames lie in the file: after the info frame, as the packets say.
        AudioClip* whole = Keep(new AudioClip(kCreateObjectDefault));
        std::string error;
        ASSERT_TRUE(SetMP3ClipData(*whole, mp3, 1.0f, error)) << error;
        const size_t first = whole->GetMagicCookie().size();
        const AudioClip::PacketDescriptions& packets = whole->GetPacketDescriptions();
        ASSERT_GT(packets.size(), 20u);
        const AudioStreamPacketDescription& last = packets[packets.size() - 3];
        const AudioStreamPacketDescription& middle = packets[packets.size() / 2];

        // The whole track sets the level a loop of it may reach.
        const float sourcePeak = PeakLevel(loopAndHear(kind + "whole", mp3));
        ASSERT_GT(sourcePeak, 0.3f);

        // Cut where a packet keeps 25 bytes of its frame, and with 300 bytes lost from a frame in
        // the middle: fed as they were, each broken frame was completed from the next bytes (at
        // the seam, the track's first) and burst at full scale.
        std::vector<UInt8> lostBytes = mp3;
        const size_t lostAt = first + size_t(middle.mStartOffset) + 100;
        lostBytes.erase(lostBytes.begin() + std::ptrdiff_t(lostAt), lostBytes.begin() + std::ptrdiff_t(lostAt + 300));
        const struct
        {
            std::string name;
            std::vector<UInt8> bytes;
            std::string damage;
        } cases[] = {
            {kind + "truncated", std::vector<UInt8>(mp3.begin(), mp3.begin() + std::ptrdiff_t(first + size_t(last.mStartOffset) + 25)),
                "holds a frame cut to 25 of its " + std::to_string(last.mDataByteSize) + " bytes"},
            {kind + "lost bytes", lostBytes, "holds a frame that runs into bytes of another"},
        };
        for (const auto& c : cases)
        {
            LogCapture log;
            const std::vector<float> heard = loopAndHear(c.name, c.bytes);
            EXPECT_LT(PeakLevel(heard), sourcePeak * 1.1f) << c.name;
            // It plays on through its seams.
            EXPECT_GT(PeakLevel(heard, Seconds(3.0f)), 0.2f) << c.name;
            EXPECT_EQ(log.CountContaining("damaged MP3 packet"), 1) << c.name << ": " << testing::PrintToString(log.Messages());
            // The library's own frame index may split the frames around the loss as it found them.
            EXPECT_TRUE(log.Contains("AudioClip '" + c.name + "' has ")) << testing::PrintToString(log.Messages());
            EXPECT_TRUE(log.Contains(c.damage)) << testing::PrintToString(log.Messages());
        }
    }
}

TEST_F(MusicRender, MusicThatEndsFallsSilentAndReportsNotPlaying)
{
    AudioClip* clip = Keep(NewMP3Clip("once", SineSamples(441.0f, 0.6f, 22050, 0.5f, 1), 1, 22050));
    AudioSource& source = NewSource("music", Vector3f(0.0f, 0.0f, 0.0f), clip);
    source.Play();
    const std::vector<float> heard = Hear(1.2f);
    EXPECT_NEAR(ToneLevel(heard, 441.0f, kLoopbackFrequency, Seconds(0.05f), Seconds(0.55f)), 0.5f * kMonoShare, 0.02f);
    EXPECT_LT(PeakLevel(heard, Seconds(0.8f)), 0.001f);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(MusicRender, PausedMusicGoesOnWhereItWasBySourceAndByThePlayersPause)
{
    // Two notes of a second each: where the music stands tells which one is heard.
    std::vector<SInt16> phrase = SineSamples(523.0f, 1.0f, 44100, 0.5f, 1);
    const std::vector<SInt16> second = SineSamples(659.0f, 1.0f, 44100, 0.5f, 1);
    phrase.insert(phrase.end(), second.begin(), second.end());
    AudioClip* clip = Keep(NewMP3Clip("phrase", phrase, 1, 44100));
    AudioSource& source = NewSource("music", Vector3f(0.0f, 0.0f, 0.0f), clip);
    source.Play();
    Hear(0.5f);
    source.Pause();
    EXPECT_LT(PeakLevel(Hear(1.0f)), 0.001f);
    source.Play();
    // Half a second of the first note is left, then the second.
    std::vector<float> heard = Hear(0.4f);
    EXPECT_GT(ToneLevel(heard, 523.0f, kLoopbackFrequency, Seconds(0.05f)), 0.25f);
    EXPECT_LT(ToneLevel(heard, 659.0f, kLoopbackFrequency, Seconds(0.05f)), 0.03f);

    // The player's pause holds the music still too.
    m_Audio->SetPause(true);
    EXPECT_LT(PeakLevel(Hear(1.0f)), 0.001f);
    m_Audio->SetPause(false);
    PlayingSource::SetPauseStreaming(true);
    heard = Hear(0.6f);
    EXPECT_GT(ToneLevel(heard, 523.0f, kLoopbackFrequency, 0, Seconds(0.05f)), 0.25f);
    EXPECT_GT(ToneLevel(heard, 659.0f, kLoopbackFrequency, Seconds(0.3f)), 0.25f);
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(MusicRender, OggVorbisClipsPlayStreamedAndDecodedOnLoad)
{
    const std::vector<SInt16> chime = SineSamples(880.0f, 0.5f, 44100, 0.5f, 1);
    AudioClip* streamed = Keep(NewOggClip("streamed", chime, 1, 44100));
    EXPECT_EQ(streamed->GetStreamType(), AudioClip::kDecodedStream);
    AudioSource& first = NewSource("streamed", Vector3f(0.0f, 0.0f, 0.0f), streamed);
    first.Play();
    std::vector<float> heard = Hear(0.8f);
    EXPECT_NEAR(ToneLevel(heard, 880.0f, kLoopbackFrequency, Seconds(0.05f), Seconds(0.45f)), 0.5f * kMonoShare, 0.03f);
    EXPECT_LT(PeakLevel(heard, Seconds(0.6f)), 0.001f);

    // Decoded on load: no buffer holds the sound until the streaming thread decoded it; a voice
    // asked to play before then starts once it has.
    AudioClip* decoded = Keep(NewOggClip("decoded", chime, 1, 44100, true));
    EXPECT_EQ(decoded->GetStreamType(), AudioClip::kStaticBuffer);
    const unsigned buffer = decoded->GetBufferID();
    ASSERT_NE(buffer, 0u);
    EXPECT_TRUE(decoded->IsDecodePending());
    EXPECT_EQ(OpenALState::GetBufferSize(buffer), 0);
    AudioSource& second = NewSource("decoded", Vector3f(0.0f, 0.0f, 0.0f), decoded);
    second.Play();
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_TRUE(second.GetMainVoice().IsWaitingForClip());
    EXPECT_LT(PeakLevel(LeftChannel(RenderLoopbackAudio(1024))), 0.001f);
    heard = Hear(0.8f);
    EXPECT_FALSE(decoded->IsDecodePending());
    EXPECT_EQ(OpenALState::GetBufferSize(buffer), int(chime.size() * 2));
    EXPECT_NEAR(ToneLevel(heard, 880.0f, kLoopbackFrequency, Seconds(0.05f), Seconds(0.45f)), 0.5f * kMonoShare, 0.03f);
}

// A clip reads its file's pages once, made or stored, streamed or decoded on load: awakened
// again, measured and played by two voices, it and they read what it read then, and the voices
// open over that rather than reading the file anew on the calling thread.
TEST_F(MusicRender, AnOggVorbisClipReadsItsFileOnceHoweverOftenItIsAwakenedAndPlayed)
{
    const std::vector<UInt8> ogg = EncodeOggVorbis(SineSamples(660.0f, 0.5f, 44100, 0.5f, 1), 1, 44100, 0.4f);
    for (const bool stored : {false, true})
    {
        for (const bool decompress : {false, true})
        {
            SCOPED_TRACE(std::string(stored ? "stored" : "made") + (decompress ? ", decoded on load" : ", streamed"));
            LogCapture log;
            AudioClip* clip = OggClip("once", ogg, stored, decompress, log);
            ASSERT_NE(clip, nullptr);
            const std::shared_ptr<const OggVorbisPages> pages = clip->GetOggVorbisPages();
            ASSERT_NE(pages, nullptr);
            clip->AwakeFromLoad(kDefaultAwakeFromLoad);
            EXPECT_GT(clip->GetLength(), 0.49f);
            EXPECT_EQ(clip->GetOggVorbisPages(), pages);
            AudioSource& first = NewSource("first", Vector3f(0.0f, 0.0f, 0.0f), clip);
            AudioSource& second = NewSource("second", Vector3f(0.0f, 0.0f, 0.0f), clip);
            first.Play();
            second.Play();
            if (!decompress)
            {
                // The clip, this test and each voice hold the pages.
                EXPECT_EQ(pages.use_count(), 4);
            }
            const std::vector<float> heard = Hear(0.3f);
            EXPECT_GT(ToneLevel(heard, 660.0f, kLoopbackFrequency, Seconds(0.1f), Seconds(0.3f)), 0.3f);
            EXPECT_EQ(clip->GetOggVorbisPages(), pages);
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
            first.Stop();
            second.Stop();
        }
    }
}

namespace
{
// Where each page of Ogg data ends, and whether it carries sound (a granule position past 0).
std::vector<std::pair<size_t, bool>> OggPageEnds(const std::vector<UInt8>& ogg)
{
    std::vector<std::pair<size_t, bool>> ends;
    size_t at = 0;
    while (at + 27 <= ogg.size() && std::memcmp(ogg.data() + at, "OggS", 4) == 0)
    {
        const size_t segments = ogg[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
            body += ogg[at + 27 + i];
        SInt64 granule = 0;
        std::memcpy(&granule, ogg.data() + at + 6, 8);
        at += 27 + segments + body;
        ends.push_back({at, granule > 0});
    }
    return ends;
}
}

TEST_F(MusicRender, DamagedOggVorbisIsNamedOnceAndPlaysWhatItHoldsOrNothing)
{
    // Three seconds of two voices: enough for several pages of sound.
    std::vector<SInt16> music(size_t(3 * 44100) * 2);
    for (size_t i = 0; i < music.size() / 2; ++i)
    {
        const double t = double(i) / 44100.0;
        music[2 * i] = music[2 * i + 1] = SInt16(std::lround(9000.0 * (std::sin(2.0 * M_PI * 440.0 * t) + std::sin(2.0 * M_PI * 1250.0 * t))));
    }
    const std::vector<UInt8> ogg = EncodeOggVorbis(music, 2, 44100, 0.4f);
    const std::vector<std::pair<size_t, bool>> pages = OggPageEnds(ogg);
    ASSERT_GT(pages.size(), 4u);
    ASSERT_EQ(pages.back().first, ogg.size());
    size_t headers = 0;
    for (const auto& page : pages)
    {
        if (page.second)
            break;
        headers = page.first;
    }
    ASSERT_GT(headers, 0u);
    std::vector<UInt8> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = UInt8((i * 2654435761u) >> 11);
    std::vector<UInt8> badHeader = ogg;
    badHeader[headers - 40] ^= 0x5A;

    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
        std::string report;
        bool plays;
    } cases[] = {
        // Cut, the stream also ends before its last page: the cut tells it, once.
        {"cut.ogg", std::vector<UInt8>(ogg.begin(), ogg.begin() + std::ptrdiff_t(ogg.size() * 2 / 3)), "(it is cut short in a page at byte ", true},
        {"headers.ogg", std::vector<UInt8>(ogg.begin(), ogg.begin() + std::ptrdiff_t(headers)),
            "(its stream ends at byte " + std::to_string(headers) + " before its last page): it holds no sound and plays nothing", false},
        {"garbage.ogg", garbage, "cannot be read as Ogg Vorbis: its bytes are no Ogg Vorbis data", false},
        {"header.ogg", badHeader, "cannot be read as Ogg Vorbis: ", false},
        // A first page there, damaged, is not one lost.
        {"first page damaged.ogg", WithOggPageDamaged(ogg, 0), "cannot be read as Ogg Vorbis: its first page is damaged", false},
        {"first page lost.ogg", WithoutOggPages(ogg, {0}), "cannot be read as Ogg Vorbis: its first page is lost", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        clip->SetName(c.name);
        const bool taken = clip->SetOggVorbis(c.bytes.data(), int(c.bytes.size()));
        ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_EQ(log.Reports()[0].message.rfind(std::string("AudioClip '") + c.name + "' ", 0), 0u) << log.Reports()[0].message;
        EXPECT_NE(log.Reports()[0].message.find(c.report), std::string::npos) << log.Reports()[0].message;
        // A cut is told once, not again as the stream ending before its last page.
        if (c.report.find("cut short") != std::string::npos)
        {
            EXPECT_EQ(log.Reports()[0].message.find("last page"), std::string::npos) << log.Reports()[0].message;
        }
        EXPECT_EQ(log.Reports()[0].context, clip);
        if (!taken)
            continue;

        // Looping, it plays what it holds, or nothing, and says nothing more.
        AudioSource& source = NewSource(c.name, Vector3f(0.0f, 0.0f, 0.0f), clip);
        source.SetLoop(true);
        testing::internal::CaptureStdout();
        source.Play();
        const std::vector<float> heard = Hear(3.0f);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(console.find("Relaunching"), std::string::npos) << console;
        EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        if (c.plays)
        {
            EXPECT_GT(clip->GetLength(), 1.0f);
            EXPECT_LT(clip->GetLength(), 3.0f);
            EXPECT_GT(ToneLevel(heard, 440.0f, kLoopbackFrequency, Seconds(0.1f), Seconds(2.9f)), 0.1f);
            EXPECT_TRUE(source.IsPlaying());
        }
        else
        {
            EXPECT_EQ(clip->GetLength(), 0.0f);
            EXPECT_LT(PeakLevel(heard), 0.001f);
            EXPECT_FALSE(source.IsPlaying());
        }
        source.Stop();
    }
}

TEST_F(MusicRender, AnOggVorbisLoopWithHolesOrLostPagesSkipsThemOnEveryPass)
{
    // Four seconds of 440 Hz with 150 zero bytes in a page of sound: that page is lost, and the
    // stream goes on with the next. Written over the middle page of a file of several, put into
    // it, and written over the first page of sound of a file whose only other is its last. Then
    // pages lost whole, leaving no stray byte: the first page of sound, one in the middle, three
    // apart, every other one, and all but the last.
    const std::vector<UInt8> several = EncodeOggVorbis(SineSamples(440.0f, 4.0f, 44100, 0.5f, 2), 2, 44100, 0.9f);
    const std::vector<UInt8> two = EncodeOggVorbis(SineSamples(440.0f, 4.0f, 44100, 0.5f, 1), 1, 44100, 0.4f);
    // The bytes that the pages of sound span.
    const auto soundPages = [&](const std::vector<UInt8>& ogg) {
        std::vector<std::pair<size_t, size_t>> spans;
        const std::vector<OggPage> pages = OggPages(ogg);
        for (size_t index : SoundPageIndexes(ogg))
            spans.push_back({pages[index].begin, pages[index].end});
        return spans;
    };
    const std::vector<std::pair<size_t, size_t>> severalPages = soundPages(several);
    const std::vector<std::pair<size_t, size_t>> twoPages = soundPages(two);
    ASSERT_GE(severalPages.size(), 4u);
    ASSERT_EQ(twoPages.size(), 2u);
    const std::pair<size_t, size_t> middle = severalPages[severalPages.size() / 2];
    const size_t middleAt = (middle.first + middle.second) / 2;
    std::vector<UInt8> writtenOver = several;
    std::fill(writtenOver.begin() + std::ptrdiff_t(middleAt), writtenOver.begin() + std::ptrdiff_t(middleAt + 150), 0);
    std::vector<UInt8> putIn = several;
    putIn.insert(putIn.begin() + std::ptrdiff_t(middleAt), 150, 0);
    std::vector<UInt8> firstLost = two;
    const size_t firstAt = (twoPages[0].first + twoPages[0].second) / 2;
    std::fill(firstLost.begin() + std::ptrdiff_t(firstAt), firstLost.begin() + std::ptrdiff_t(firstAt + 150), 0);

    // Pages of about 500 bytes: many of them, one or a few packets each.
    const std::vector<UInt8> paged = EncodeOggVorbis(SineSamples(440.0f, 4.0f, 44100, 0.5f, 2), 2, 44100, 0.9f, 500);
    const std::vector<size_t> sound = SoundPageIndexes(paged);
    ASSERT_GE(sound.size(), 20u);
    const size_t half = sound.size() / 2;
    std::vector<size_t> everyOther, allButLast;
    for (size_t i = 0; i + 1 < sound.size(); ++i)
    {
        if (i % 2 == 1)
            everyOther.push_back(sound[i]);
        allButLast.push_back(sound[i]);
    }
    const std::vector<UInt8> firstGone = WithoutOggPages(paged, {sound[0]});
    const std::vector<UInt8> middleGone = WithoutOggPages(paged, {sound[half]});
    const std::vector<UInt8> threeGone = WithoutOggPages(paged, {sound[1], sound[half], sound[half + 2]});
    const std::vector<UInt8> everyOtherGone = WithoutOggPages(paged, everyOther);
    const std::vector<UInt8> allButLastGone = WithoutOggPages(paged, allButLast);
    // The page that follows the first one lost begins where that one began.
    const auto lost = [&](size_t pages, size_t before) {
        const std::vector<UInt8>& bytes = pages == 1 ? (before == sound[0] ? firstGone : middleGone) : pages == 3 ? threeGone
            : pages == everyOther.size() ? everyOtherGone : allButLastGone;
        return "' holds Ogg Vorbis data damaged at byte " + std::to_string(OggPages(paged)[before].begin) + " of " + std::to_string(bytes.size())
            + " bytes (" + std::to_string(pages) + (pages == 1 ? " page of its sound is" : " pages of its sound are") + " lost)";
    };

    const struct
    {
        const char* name;
        const std::vector<UInt8>* bytes;
        int channels;
        std::string report;
        // The shortest and longest pass it may play, in seconds; nothing at all for a longest of 0.
        float shortest;
        float longest;
    } files[] = {
        {"written over.ogg", &writtenOver, 2, "' holds Ogg Vorbis data damaged at byte ", 1.0f, 3.8f},
        {"put in.ogg", &putIn, 2, "' holds Ogg Vorbis data damaged at byte ", 1.0f, 3.8f},
        {"first page lost.ogg", &firstLost, 1, "' holds Ogg Vorbis data damaged at byte ", 1.0f, 3.8f},
        {"first sound page gone.ogg", &firstGone, 2, lost(1, sound[0]), 3.5f, 3.99f},
        {"middle page gone.ogg", &middleGone, 2, lost(1, sound[half]), 3.5f, 3.99f},
        {"three pages gone.ogg", &threeGone, 2, lost(3, sound[1]), 3.0f, 3.9f},
        {"every other page gone.ogg", &everyOtherGone, 2, lost(everyOther.size(), sound[1]), 1.0f, 3.0f},
        // The last page's few packets make no sound of their own: the first after a loss only
        // primes the decoder.
        {"all but the last page gone.ogg", &allButLastGone, 2, lost(allButLast.size(), sound[0]), 0.0f, 0.0f},
    };
    for (const auto& file : files)
    {
        // What one pass holds: the sound before the hole and after it.
        std::vector<UInt8> decoded;
        int format = 0, frequency = 0;
        ASSERT_TRUE(VorbisStream::Decompress(file.bytes->data(), int(file.bytes->size()), decoded, format, frequency)) << file.name;
        std::vector<SInt16> pass(decoded.size() / 2);
        if (!decoded.empty())
            std::memcpy(pass.data(), decoded.data(), decoded.size());
        const size_t passFrames = pass.size() / size_t(file.channels);
        if (file.longest > 0.0f)
        {
            EXPECT_GT(passFrames, Seconds(file.shortest)) << file.name;
            EXPECT_LT(passFrames, Seconds(file.longest)) << file.name;
        }
        else
        {
            EXPECT_EQ(passFrames, 0u) << file.name;
        }

        // Made by a script from the bytes, or stored and loaded; streamed, or decoded on load.
        for (const bool stored : {false, true})
        {
            for (const bool decompress : {false, true})
            {
                SCOPED_TRACE(std::string(file.name) + (stored ? ", stored" : ", made") + (decompress ? ", decoded on load" : ", streamed"));
                LogCapture log;
                AudioClip* clip = OggClip(file.name, *file.bytes, stored, decompress, log);
                ASSERT_NE(clip, nullptr);
                ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
                EXPECT_NE(log.Reports()[0].message.find(file.name + file.report), std::string::npos) << log.Reports()[0].message;
                char played[64];
                std::snprintf(played, sizeof(played), "it plays the %.2f s it holds whole", double(passFrames) / 44100.0);
                EXPECT_NE(log.Reports()[0].message.find(passFrames > 0 ? played : "it holds no sound and plays nothing"), std::string::npos)
                    << log.Reports()[0].message;
                // Made or stored, its length is what plays.
                EXPECT_NEAR(clip->GetLength(), float(passFrames) / 44100.0f, 1e-4f);
                if (passFrames == 0)
                {
                    // Looping, it stays silent, stops and says nothing more.
                    AudioSource& source = NewSource(file.name, Vector3f(0.0f, 0.0f, 0.0f), clip);
                    source.SetLoop(true);
                    testing::internal::CaptureStdout();
                    source.Play();
                    EXPECT_LT(PeakLevel(Hear(1.0f)), 0.001f);
                    const std::string console = testing::internal::GetCapturedStdout();
                    EXPECT_FALSE(source.IsPlaying());
                    EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
                    EXPECT_EQ(console.find("Relaunching"), std::string::npos) << console;
                    continue;
                }

                ExpectLoopHeardAsPasses(file.name, clip, pass, file.channels, 3);
                EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
            }
        }
    }
}

TEST_F(MusicRender, AChainedOggVorbisPlaysTheLinksOfTheFirstOnesLayout)
{
    // A second of 440 Hz in mono at 22050 Hz, chained to a second of 660 Hz in stereo at 44100
    // Hz and the first again, or to one of 660 Hz in mono at 22050 Hz. The link that changes the
    // layout is left out alone, named once; those of the same layout play on.
    const std::vector<UInt8> first = EncodeOggVorbis(SineSamples(440.0f, 1.0f, 22050, 0.5f, 1), 1, 22050, 0.4f);
    std::vector<UInt8> changed = first;
    const std::vector<UInt8> stereo = WithOggSerial(EncodeOggVorbis(SineSamples(660.0f, 1.0f, 44100, 0.5f, 2), 2, 44100, 0.4f), 0x1234);
    changed.insert(changed.end(), stereo.begin(), stereo.end());
    const std::vector<UInt8> third = WithOggSerial(first, 0x5678);
    changed.insert(changed.end(), third.begin(), third.end());
    std::vector<UInt8> kept = first;
    const std::vector<UInt8> mono = WithOggSerial(EncodeOggVorbis(SineSamples(660.0f, 1.0f, 22050, 0.5f, 1), 1, 22050, 0.4f), 0x1234);
    kept.insert(kept.end(), mono.begin(), mono.end());

    const struct
    {
        const char* name;
        const std::vector<UInt8>* bytes;
        const char* report;
        float seconds;
        // What its second second plays.
        float then;
    } files[] = {
        {"changed.ogg", &changed,
            "' holds 3 chained Ogg Vorbis streams, of which stream 2 has 2 channels at 44100 Hz where the first has 1 channel at "
            "22050 Hz, so it is left out: it plays the 2.00 s it holds whole",
            2.0f, 440.0f},
        {"kept.ogg", &kept, nullptr, 2.0f, 660.0f},
    };
    for (const auto& file : files)
    {
        std::vector<UInt8> pcm;
        int format = 0, frequency = 0;
        ASSERT_TRUE(VorbisStream::Decompress(file.bytes->data(), int(file.bytes->size()), pcm, format, frequency)) << file.name;
        EXPECT_EQ(format, AudioClip::kFormatMono16) << file.name;
        EXPECT_EQ(frequency, 22050) << file.name;
        EXPECT_EQ(pcm.size(), size_t(file.seconds * 22050.0f) * 2) << file.name;

        // Made by a script from the bytes, or stored and loaded; streamed, or decoded on load;
        // played once, then looping.
        for (const bool stored : {false, true})
        {
            for (const bool decompress : {false, true})
            {
                SCOPED_TRACE(std::string(file.name) + (stored ? ", stored" : ", made") + (decompress ? ", decoded on load" : ", streamed"));
                LogCapture log;
                AudioClip* clip = OggClip(file.name, *file.bytes, stored, decompress, log);
                ASSERT_NE(clip, nullptr);
                ASSERT_EQ(log.Count(), file.report != nullptr ? 1u : 0u) << testing::PrintToString(log.Messages());
                if (file.report != nullptr)
                {
                    EXPECT_EQ(log.Reports()[0].message, std::string("AudioClip '") + file.name + file.report);
                    EXPECT_EQ(log.Reports()[0].context, clip);
                }
                EXPECT_NEAR(clip->GetLength(), file.seconds, 1e-3f);

                AudioSource& source = NewSource(file.name, Vector3f(0.0f, 0.0f, 0.0f), clip);
                testing::internal::CaptureStdout();
                source.Play();
                std::vector<float> heard = Hear(file.seconds + 0.5f);
                EXPECT_GT(ToneLevel(heard, 440.0f, kLoopbackFrequency, Seconds(0.1f), Seconds(0.9f)), 0.2f);
                EXPECT_GT(ToneLevel(heard, file.then, kLoopbackFrequency, Seconds(1.1f), Seconds(1.9f)), 0.2f);
                EXPECT_LT(PeakLevel(heard, Seconds(file.seconds + 0.2f)), 0.001f);
                EXPECT_FALSE(source.IsPlaying());

                source.SetLoop(true);
                source.Play();
                heard = Hear(2.5f * file.seconds);
                const std::string console = testing::internal::GetCapturedStdout();
                EXPECT_GT(ToneLevel(heard, 440.0f, kLoopbackFrequency, Seconds(file.seconds + 0.1f), Seconds(file.seconds + 0.9f)), 0.2f);
                EXPECT_LT(ToneLevel(heard, 660.0f, kLoopbackFrequency, Seconds(file.seconds + 0.1f), Seconds(file.seconds + 0.9f)), 0.03f);
                EXPECT_TRUE(source.IsPlaying());
                EXPECT_EQ(console.find("Relaunching"), std::string::npos) << console;
                EXPECT_EQ(log.Count(), file.report != nullptr ? 1u : 0u) << testing::PrintToString(log.Messages());
                source.Stop();
            }
        }
    }
}

TEST_F(MusicRender, OggFilesOfOtherStreamsOrLinksPlayTheirVorbisWholeAndNameOnlyWhatItLoses)
{
    // A second of 440 Hz and one of 660 Hz, in pages of about 500 bytes; the tone also in pages
    // of libogg's own size, of which it fills a few.
    const std::vector<UInt8> tone = EncodeOggVorbis(SineSamples(440.0f, 1.0f, 44100, 0.5f, 1), 1, 44100, 0.4f, 120);
    const std::vector<UInt8> other = WithOggSerial(EncodeOggVorbis(SineSamples(660.0f, 1.0f, 44100, 0.5f, 1), 1, 44100, 0.4f, 500), 0x1234);
    const std::vector<UInt8> sameSerial = EncodeOggVorbis(SineSamples(660.0f, 1.0f, 44100, 0.5f, 1), 1, 44100, 0.4f, 120);
    const std::vector<UInt8> bigPages = EncodeOggVorbis(SineSamples(440.0f, 3.0f, 44100, 0.5f, 1), 1, 44100, 0.4f);
    const std::vector<size_t> sound = SoundPageIndexes(tone);
    const std::vector<size_t> bigSound = SoundPageIndexes(bigPages);
    ASSERT_GE(sound.size(), 12u);
    ASSERT_GE(bigSound.size(), 2u);
    const size_t middle = sound[sound.size() / 2];

    // A Skeleton stream in front of the tone whose pages of sound, but for the last, are damaged;
    // two tones interleaved, the third page of each damaged; a video stream interleaved with the
    // tone, one of its pages lost.
    std::vector<UInt8> bigDamaged = bigPages;
    for (size_t i = 0; i + 1 < bigSound.size(); ++i)
        bigDamaged = WithOggPageDamaged(bigDamaged, bigSound[i]);
    const std::vector<UInt8> skeleton = OggStreamOfPackets(0x5EED, {std::string("fishead\0\3\0\0\0", 12), std::string("fisbone\0", 8), ""});
    const std::vector<UInt8> skeletonInFront = MultiplexedOgg({skeleton, bigDamaged});
    const std::vector<UInt8> toneThirdDamaged = WithOggPageDamaged(tone, 2);
    const std::vector<UInt8> twoTones = MultiplexedOgg({toneThirdDamaged, WithOggPageDamaged(other, 2)});
    const std::vector<UInt8> video = OggStreamOfPackets(0x7EEA,
        {std::string("\x80theora\3\2\1", 10), std::string("\x81theora", 7), std::string("\x82theora", 7), "a frame", "a frame", "a frame"});
    const std::vector<UInt8> withVideo = MultiplexedOgg({video, tone});
    const std::vector<UInt8> videoPageLost = WithoutOggPages(withVideo, {8});
    ASSERT_EQ(OggPages(withVideo)[8].serial, 0x7EEA);
    // Pages out of order: two swapped, one numbered 0x7FFFFFFF.
    const std::vector<UInt8> swapped = WithOggPagesSwapped(tone, middle);
    const std::vector<UInt8> renumbered = WithOggPageNumber(tone, middle, 0x7FFFFFFF);
    // Chained: the tone without its last pages, then the other whole; then the tone whole, and
    // after it the other without its first page, with its headers damaged or cut short, or a
    // link of another codec, each left out alone, before a third link or none; a link of
    // another codec first; the two under one serial number; and the other's headers alone
    // between the tone and a third link.
    const std::vector<UInt8> toneCut = WithoutOggPages(tone, std::vector<size_t>(sound.end() - 5, sound.end()));
    const std::vector<UInt8> opus = OggStreamOfPackets(0x0905, {std::string("OpusHead\1\1", 10), std::string("OpusTags", 8), "a packet"});
    const std::vector<UInt8> otherHeaders(other.begin(), other.begin() + std::ptrdiff_t(OggPages(other)[1].end));
    const std::vector<UInt8> third = WithOggSerial(sameSerial, 0x5678);
    const std::vector<UInt8> headersDamaged = WithOggPageChanged(other, 1, [](UInt8* page, size_t) { page[27 + page[26]] = 4; });

    const std::vector<SInt16> tonePass = DecodedOgg(tone);
    const std::vector<SInt16> otherPass = DecodedOgg(other);
    // Five links, the second and fourth without their last pages, or with their first damaged.
    const std::vector<UInt8> secondCut = WithOggSerial(toneCut, 0x2222);
    const std::vector<UInt8> fourthCut = WithOggSerial(toneCut, 0x4444);
    const std::vector<UInt8> twoEndsLost = Joined(Joined(Joined(Joined(tone, secondCut), third), fourthCut), other);
    const std::vector<UInt8> secondHeadDamaged = WithOggPageDamaged(WithOggSerial(tone, 0x2222), 0);
    const std::vector<UInt8> twoHeadsDamaged
        = Joined(Joined(Joined(Joined(tone, secondHeadDamaged), third), WithOggPageDamaged(WithOggSerial(tone, 0x4444), 0)), other);
    // Two damages in one link: a page lost, and a later one damaged; the same in the second and
    // fourth of five links; a page lost and its numbers jumping, with a lie in the sample position
    // after it; the file cut inside a page.
    const size_t later = sound[sound.size() - 3];
    const std::vector<UInt8> twoDamages = WithOggPageDamaged(WithoutOggPages(tone, {middle}), later - 1);
    const std::vector<UInt8> secondLost = WithoutOggPages(WithOggSerial(tone, 0x2222), {middle});
    const std::vector<UInt8> fourthDamaged = WithOggPageDamaged(WithOggSerial(tone, 0x4444), later);
    const std::vector<UInt8> fiveDamaged = Joined(Joined(Joined(Joined(tone, secondLost), third), fourthDamaged), other);
    const std::vector<UInt8> numbersJumping = WithOggPageNumbers(
        WithoutOggPages(tone, {middle}), [&](const OggPage& page, size_t index) { return UInt32(page.number) + (index >= middle ? 1000u : 0u); });
    const std::vector<UInt8> lostThenLying = WithOggGranules(numbersJumping,
        [&](const OggPage& page, size_t index) { return index == middle ? SInt64(10) : page.granule; });
    const std::vector<UInt8> cutInAPage(tone.begin(), tone.begin() + std::ptrdiff_t(OggPages(tone)[later].begin + 20));
    const auto at = [](const std::vector<UInt8>& ogg, size_t page) { return std::to_string(OggPages(ogg)[page].begin); };
    const size_t pageBytes = OggPages(tone)[later].end - OggPages(tone)[later].begin;
    // The pages from the first up to the whole one after them fail their checksums, and the
    // sound lost that many pages.
    const auto damaged = [](const std::vector<UInt8>& ogg, size_t first, size_t whole, size_t lost) {
        const std::vector<OggPage> pages = OggPages(ogg);
        return "holds Ogg Vorbis data damaged at byte " + std::to_string(pages[first].begin) + " of " + std::to_string(ogg.size()) + " bytes ("
            + std::to_string(pages[whole].begin - pages[first].begin) + " bytes belong to no whole page, and " + std::to_string(lost)
            + (lost == 1 ? " page of its sound is lost)" : " pages of its sound are lost)");
    };
    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
        // The one line that names it, after the clip's name and before what it plays; none when null.
        std::string report;
        std::vector<SInt16> pass;
    } files[] = {
        {"skeleton in front.ogg", skeletonInFront, damaged(skeletonInFront, 5, 5 + bigSound.size() - 1, bigSound.size() - 1), DecodedOgg(bigDamaged)},
        {"two tones.ogg", twoTones, damaged(twoTones, 4, 6, 1), DecodedOgg(toneThirdDamaged)},
        {"video page lost.ogg", videoPageLost, "", tonePass},
        // Put back in place, they lose nothing.
        {"swapped.ogg", swapped, "", tonePass},
        {"renumbered.ogg", renumbered, "", tonePass},
        {"first link's end lost.ogg", Joined(toneCut, other),
            "holds Ogg Vorbis data damaged at byte " + std::to_string(toneCut.size()) + " of " + std::to_string(toneCut.size() + other.size())
                + " bytes in stream 1 of its 2 chained streams (stream 1 ends at byte " + std::to_string(toneCut.size()) + " before its last page)",
            Joined(DecodedOgg(toneCut), otherPass)},
        {"two links' ends lost.ogg", twoEndsLost,
            "holds Ogg Vorbis data damaged at byte " + std::to_string(tone.size() + secondCut.size()) + " of " + std::to_string(twoEndsLost.size())
                + " bytes in streams 2 and 4 of its 5 chained streams (stream 2 ends at byte " + std::to_string(tone.size() + secondCut.size())
                + " and stream 4 at byte " + std::to_string(tone.size() + secondCut.size() + third.size() + fourthCut.size())
                + " before their last pages)",
            Joined(Joined(Joined(Joined(tonePass, DecodedOgg(secondCut)), DecodedOgg(third)), DecodedOgg(fourthCut)), otherPass)},
        // A damaged first page is told as the link it leaves out.
        {"two links' first pages damaged.ogg", twoHeadsDamaged,
            "holds 5 chained Ogg streams, of which stream 2 has a damaged first page and stream 4 has a damaged first page, so they are "
            "left out",
            Joined(Joined(tonePass, DecodedOgg(third)), otherPass)},
        {"two damages.ogg", twoDamages,
            "holds Ogg Vorbis data damaged at byte " + at(tone, middle) + " of " + std::to_string(twoDamages.size()) + " bytes ("
                + std::to_string(pageBytes) + " bytes belong to no whole page, and 2 pages of its sound are lost)",
            DecodedOgg(twoDamages)},
        {"five links, two damaged.ogg", fiveDamaged,
            "holds Ogg Vorbis data damaged at byte " + std::to_string(tone.size() + OggPages(tone)[middle].begin) + " of "
                + std::to_string(fiveDamaged.size()) + " bytes in streams 2 and 4 of its 5 chained streams (" + std::to_string(pageBytes)
                + " bytes belong to no whole page, and 2 pages of its sound are lost)",
            DecodedOgg(fiveDamaged)},
        {"a page lost, then a lying position.ogg", lostThenLying,
            "holds Ogg Vorbis data damaged at byte " + at(tone, middle) + " of " + std::to_string(lostThenLying.size())
                + " bytes (about 1 page of its sound is lost)",
            DecodedOgg(lostThenLying)},
        {"cut in a page.ogg", cutInAPage,
            "holds Ogg Vorbis data damaged at byte " + at(tone, later) + " of " + std::to_string(cutInAPage.size())
                + " bytes (it is cut short in a page at byte " + at(tone, later) + ")",
            DecodedOgg(cutInAPage)},
        {"second link's first page lost.ogg", Joined(tone, WithoutOggPages(other, {0})),
            "holds 2 chained Ogg streams, of which stream 2 has lost its first page, so it is left out", tonePass},
        {"second link's headers damaged.ogg", Joined(Joined(tone, headersDamaged), third),
            "holds 3 chained Ogg streams, of which stream 2 has damaged Vorbis headers, so it is left out", Joined(tonePass, DecodedOgg(third))},
        {"second link's headers cut.ogg", Joined(tone, WithoutOggPages(other, {1})),
            "holds 2 chained Ogg streams, of which stream 2 has its Vorbis headers cut short, so it is left out", tonePass},
        {"then opus.ogg", Joined(Joined(tone, opus), third),
            "holds 3 chained Ogg streams, of which stream 2 is Opus, not Vorbis, so it is left out", Joined(tonePass, DecodedOgg(third))},
        {"opus first.ogg", Joined(opus, tone), "holds 2 chained Ogg streams, of which stream 1 is Opus, not Vorbis, so it is left out", tonePass},
        {"two left out.ogg", Joined(Joined(Joined(tone, opus), WithoutOggPages(other, {0})), third),
            "holds 4 chained Ogg streams, of which stream 2 is Opus, not Vorbis and stream 3 has lost its first page, so they are left out",
            Joined(tonePass, DecodedOgg(third))},
        {"one serial.ogg", Joined(tone, sameSerial), "", Joined(tonePass, DecodedOgg(sameSerial))},
        {"second link's sound lost.ogg", Joined(Joined(tone, otherHeaders), third),
            "holds Ogg Vorbis data damaged at byte " + std::to_string(tone.size() + otherHeaders.size()) + " of "
                + std::to_string(tone.size() + otherHeaders.size() + third.size()) + " bytes in stream 2 of its 3 chained streams (stream 2 ends at byte "
                + std::to_string(tone.size() + otherHeaders.size()) + " before its last page)",
            Joined(tonePass, DecodedOgg(third))},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        // A whole decode gives the pass, the same samples.
        EXPECT_TRUE(DecodedOgg(file.bytes) == file.pass);
        const float seconds = float(file.pass.size()) / 44100.0f;
        char played[64];
        std::snprintf(played, sizeof(played), ": it plays the %.2f s it holds whole", double(seconds));
        for (const bool stored : {false, true})
        {
            for (const bool decompress : {false, true})
            {
                SCOPED_TRACE(std::string(stored ? "stored" : "made") + (decompress ? ", decoded on load" : ", streamed"));
                LogCapture log;
                AudioClip* clip = OggClip(file.name, file.bytes, stored, decompress, log);
                ASSERT_NE(clip, nullptr);
                EXPECT_EQ(log.Count(), file.report.empty() ? 0u : 1u) << testing::PrintToString(log.Messages());
                if (!file.report.empty() && log.Count() > 0)
                {
                    EXPECT_EQ(log.Reports()[0].message, std::string("AudioClip '") + file.name + "' " + file.report + played);
                }
                EXPECT_NEAR(clip->GetLength(), seconds, 1e-4f);
                ExpectLoopHeardAsPasses(file.name, clip, file.pass, 1, 2);
                EXPECT_EQ(log.Count(), file.report.empty() ? 0u : 1u) << testing::PrintToString(log.Messages());
            }
        }
    }
}

TEST_F(MusicRender, PlayingAStreamedClipAgainStartsItFromItsBeginning)
{
    // A quarter of a second of one note, then another for the rest of two seconds: where the
    // stream stands tells which is heard.
    std::vector<SInt16> phrase = SineSamples(523.0f, 0.25f, 44100, 0.5f, 1);
    const std::vector<SInt16> rest = SineSamples(659.0f, 1.75f, 44100, 0.5f, 1);
    phrase.insert(phrase.end(), rest.begin(), rest.end());
    AudioClip* clip = Keep(NewOggClip("phrase", phrase, 1, 44100));
    ASSERT_EQ(clip->GetStreamType(), AudioClip::kDecodedStream);
    AudioSource& source = NewSource("phrase", Vector3f(0.0f, 0.0f, 0.0f), clip);
    source.Play();
    const std::vector<float> first = Hear(1.0f);
    EXPECT_GT(ToneLevel(first, 659.0f, kLoopbackFrequency, Seconds(0.6f), Seconds(1.0f)), 0.2f);

    // Played again while it plays: the first note again, not what was queued a moment ago.
    source.Play();
    const std::vector<float> again = Hear(0.4f);
    EXPECT_GT(ToneLevel(again, 523.0f, kLoopbackFrequency, Seconds(0.02f), Seconds(0.2f)), 0.2f);
    EXPECT_LT(ToneLevel(again, 659.0f, kLoopbackFrequency, Seconds(0.02f), Seconds(0.2f)), 0.03f);
    EXPECT_GT(ToneLevel(again, 659.0f, kLoopbackFrequency, Seconds(0.3f), Seconds(0.4f)), 0.2f);

    // Paused, it goes on where it was.
    source.Pause();
    Hear(0.3f);
    source.Play();
    const std::vector<float> resumed = Hear(0.2f);
    EXPECT_GT(ToneLevel(resumed, 659.0f, kLoopbackFrequency, Seconds(0.02f), Seconds(0.2f)), 0.2f);
    EXPECT_LT(ToneLevel(resumed, 523.0f, kLoopbackFrequency, Seconds(0.02f), Seconds(0.2f)), 0.03f);
}

TEST_F(MusicRender, ALoopingOggVorbisStreamPlaysOnAndNewDataStopsItsVoiceFirst)
{
    const std::vector<SInt16> chime = SineSamples(880.0f, 0.3f, 44100, 0.5f, 1);
    AudioClip* clip = Keep(NewOggClip("loop", chime, 1, 44100));
    AudioSource& source = NewSource("loop", Vector3f(0.0f, 0.0f, 0.0f), clip);
    source.SetLoop(true);
    source.Play();
    const std::vector<float> heard = Hear(1.2f);
    EXPECT_GT(ToneLevel(heard, 880.0f, kLoopbackFrequency, Seconds(0.9f), Seconds(1.2f)), 0.25f);
    EXPECT_TRUE(source.IsPlaying());

    // The stream reads the clip's bytes: they are not replaced under it.
    const std::vector<SInt16> other = SineSamples(440.0f, 0.3f, 44100, 0.5f, 1);
    const std::vector<UInt8> ogg = EncodeOggVorbis(other, 1, 44100, 0.4f);
    ASSERT_TRUE(clip->SetOggVorbis(ogg.data(), int(ogg.size())));
    EXPECT_EQ(source.GetMainVoice().GetSourceName(), 0u);
    PlayingSource::UpdateStreams();
    EXPECT_LT(PeakLevel(Hear(0.2f)), 0.001f);
}

namespace
{
// Streaming without its thread for the length of a test, and with it again afterwards.
class ScopedThreadlessStreaming
{
public:
    ScopedThreadlessStreaming() { PlayingSource::SetStreamingThreadless(true); }
    ~ScopedThreadlessStreaming() { PlayingSource::SetStreamingThreadless(false); }
    ScopedThreadlessStreaming(const ScopedThreadlessStreaming&) = delete;
    ScopedThreadlessStreaming& operator=(const ScopedThreadlessStreaming&) = delete;
};
}

// Mixed off-line, as fast as the machine goes, the streaming thread never runs: each mix makes its
// pass first, so a streamed clip, a clip decoded on load and MP3 music all play whole, in step with
// the mix, the same samples every time. While sound is paused the mixes make no pass, and a stream
// plays out what it has queued and waits.
TEST_F(MusicRender, MixedOfflineStreamsAndMusicAreFedByTheMixesWithoutTheThread)
{
    ScopedThreadlessStreaming threadless;
    PlayingSource::SetPauseStreaming(false);
    EXPECT_FALSE(PlayingSource::IsStreamingThreadRunning());
    EXPECT_FALSE(PlayingSource::IsStreamingPaused());

    const struct
    {
        const char* name;
        float hertz;
    } sounds[] = {{"streamed", 880.0f}, {"decoded", 1320.0f}, {"music", 523.0f}};
    const float seconds = 1.0f;
    // A tick of a frame at 60 a second, as the player mixes them.
    const int tick = kLoopbackFrequency / 60;
    const int ticks = int((seconds + 0.5f) * 60.0f);
    std::vector<float> runs[2];
    for (std::vector<float>& heard : runs)
    {
        AudioSource& streamed = NewSource("streamed", Vector3f(0.0f, 0.0f, 0.0f),
            Keep(NewOggClip("streamed", SineSamples(sounds[0].hertz, seconds, 44100, 0.3f, 1), 1, 44100)));
        AudioSource& decoded = NewSource("decoded", Vector3f(0.0f, 0.0f, 0.0f),
            Keep(NewOggClip("decoded", SineSamples(sounds[1].hertz, seconds, 44100, 0.3f, 1), 1, 44100, true)));
        AudioSource& music = NewSource("music", Vector3f(0.0f, 0.0f, 0.0f),
            Keep(NewMP3Clip("music", SineSamples(sounds[2].hertz, seconds, 44100, 0.3f, 1), 1, 44100)));
        for (AudioSource* source : {&streamed, &decoded, &music})
            source->Play();
        for (int i = 0; i < ticks; ++i)
        {
            std::vector<float> mixed(size_t(tick) * 2);
            ASSERT_TRUE(MixOfflineAudio(mixed.data(), tick));
            const std::vector<float> left = LeftChannel(mixed);
            heard.insert(heard.end(), left.begin(), left.end());
            m_Audio->Update();
        }
        EXPECT_FALSE(PlayingSource::IsStreamingThreadRunning());
        for (AudioSource* source : {&streamed, &decoded, &music})
            source->Stop();
    }
    EXPECT_TRUE(runs[0] == runs[1]) << "two mixes of the same calls differ";

    // Every sound holds its pitch in each tenth of a second of its length: none ran dry.
    const std::vector<float>& heard = runs[0];
    for (const auto& sound : sounds)
    {
        for (float at = 0.1f; at + 0.1f < seconds; at += 0.1f)
            EXPECT_GT(ToneLevel(heard, sound.hertz, kLoopbackFrequency, Seconds(at), Seconds(at + 0.1f)), 0.1f)
                << sound.name << " at " << at << " s";
    }
    EXPECT_LT(PeakLevel(heard, Seconds(seconds + 0.2f)), 0.001f);

    // Paused, the mixes feed nothing: a long stream plays what is queued, then nothing more.
    AudioSource& paused = NewSource("paused", Vector3f(0.0f, 0.0f, 0.0f),
        Keep(NewOggClip("paused", SineSamples(sounds[0].hertz, 3.0f, 44100, 0.3f, 1), 1, 44100)));
    paused.Play();
    PlayingSource::SetPauseStreaming(true);
    std::vector<float> starved(size_t(kLoopbackFrequency) * 2);
    ASSERT_TRUE(MixOfflineAudio(starved.data(), kLoopbackFrequency));
    const float queuedSeconds = float(PlayingSource::kStreamBufferCount * PlayingSource::kStreamBufferBytes / 2) / float(kLoopbackFrequency);
    const std::vector<float> left = LeftChannel(starved);
    EXPECT_GT(PeakLevel(left, 0, Seconds(queuedSeconds - 0.05f)), 0.1f);
    EXPECT_LT(PeakLevel(left, Seconds(queuedSeconds + 0.05f)), 0.001f);
    PlayingSource::SetPauseStreaming(false);
    EXPECT_FALSE(PlayingSource::IsStreamingThreadRunning());
    paused.Stop();
}
