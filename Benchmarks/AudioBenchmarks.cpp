// Compressed sound on one core: decoding 44.1 kHz stereo MP3 and Ogg Vorbis (the streaming
// thread's work, reported as how many times faster than real time), and the music's work per
// frame on the main thread (the queue's buffers handed back and refilled) and on the streaming
// thread, with the music playing on the loopback device; and the pages of an Ogg file of many
// streams sorted out before libvorbisfile reads its Vorbis.
#include "Benchmarks/Support/EngineSetUp.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/NativeAudioDecoder.h"
#include "Runtime/Audio/OpenALAudioQueue.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LoopbackAudio.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace
{
const int kRate = 44100;
const float kMusicSeconds = 10.0f;
const int kFrameSamples = kRate / 60;

// Ten seconds of stereo music-like sound: two voices changing note every half second.
std::vector<SInt16> MusicSamples()
{
    const int frames = int(kMusicSeconds * float(kRate));
    const double notes[] = {261.6, 329.6, 392.0, 523.3, 440.0, 349.2};
    std::vector<SInt16> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / kRate;
        const int step = int(t * 2.0);
        const double low = std::sin(2.0 * M_PI * notes[step % 6] * t);
        const double high = std::sin(2.0 * M_PI * notes[(step + 2) % 6] * 2.0 * t);
        samples[2 * size_t(i)] = SInt16(std::lround(9000.0 * (low + 0.5 * high)));
        samples[2 * size_t(i) + 1] = SInt16(std::lround(9000.0 * (0.7 * low + high)));
    }
    return samples;
}

AudioClip& MusicClip()
{
    static AudioClip* clip = nullptr;
    if (clip == nullptr)
    {
        InstallLoopbackAudioDevice();
        SetUpEngineClassesAndMessages();
        clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
        clip->Reset();
        MP3Encoding encoding;
        encoding.bitRate = 192;
        std::string error;
        SetMP3ClipData(*clip, EncodeMP3(MusicSamples(), 2, kRate, encoding), kMusicSeconds, error);
    }
    return *clip;
}

const std::vector<UInt8>& OggMusic()
{
    static const std::vector<UInt8> ogg = EncodeOggVorbis(MusicSamples(), 2, kRate, 0.5f);
    return ogg;
}

void BM_DecodeMP3Stereo44k(benchmark::State& state)
{
    const AudioClip& clip = MusicClip();
    std::vector<SInt16> pcm;
    pcm.reserve(size_t(kMusicSeconds * kRate * 2) + 4096);
    for (auto _ : state)
    {
        std::unique_ptr<NativeAudioDecoder> decoder(NewNativeAudioDecoder(clip.GetAudioStreamDescription()));
        decoder->SetMagicCookie(clip.GetMagicCookie().data(), clip.GetMagicCookie().size());
        pcm.clear();
        for (const AudioStreamPacketDescription& packet : clip.GetPacketDescriptions())
            decoder->Decode(clip.GetCompressedAudioData().data() + packet.mStartOffset, packet.mDataByteSize, pcm);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["xRealTime"] = benchmark::Counter(kMusicSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMP3Stereo44k)->Unit(benchmark::kMillisecond);

void BM_DecodeOggVorbisStereo44k(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = OggMusic();
    char block[16384];
    for (auto _ : state)
    {
        VorbisStream stream;
        stream.Init(ogg.data(), int(ogg.size()));
        int section = 0;
        while (stream.Read(block, int(sizeof(block)), &section) > 0)
            benchmark::DoNotOptimize(block[0]);
    }
    state.counters["xRealTime"] = benchmark::Counter(kMusicSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeOggVorbisStereo44k)->Unit(benchmark::kMillisecond);

// The looping music mixed a frame at a time; the streaming thread's pass and the main thread's
// audio-update work are timed apart, each per frame of 1/60 s.
void RunMusicFrames(benchmark::State& state, bool mainThread)
{
    const AudioClip& clip = MusicClip();
    PlayingSource::SetPauseStreaming(true);
    SoundEngine_LoadBackgroundMusicTrack(clip, false);
    SoundEngine_SetBackgroundMusicLooping(true);
    SoundEngine_StartBackgroundMusic();
    float peak = 0.0f;
    for (auto _ : state)
    {
        const auto before = std::chrono::steady_clock::now();
        if (mainThread)
            DeliverAudioQueueCallbacks();
        else
            UpdateAudioQueues();
        const auto after = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(after - before).count());
        if (mainThread)
            UpdateAudioQueues();
        else
            DeliverAudioQueueCallbacks();
        const std::vector<float> mixed = RenderLoopbackAudio(kFrameSamples);
        for (float sample : mixed)
            peak = std::max(peak, std::fabs(sample));
    }
    // The music was heard all along (its peak level), not a queue that played nothing.
    state.counters["peak"] = peak;
    SoundEngine_Teardown();
}

void BM_MusicMainThreadPerFrame(benchmark::State& state)
{
    RunMusicFrames(state, true);
}
BENCHMARK(BM_MusicMainThreadPerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

void BM_MusicStreamingPassPerFrame(benchmark::State& state)
{
    RunMusicFrames(state, false);
}
BENCHMARK(BM_MusicStreamingPassPerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

// Three seconds of Ogg Vorbis in one link with, when the argument is not 0, that many one-page
// streams of another codec begun and ended in front of it and as many pages after it of a stream
// never begun. A clip is read this way twice as it loads (checked, then measured).
std::vector<UInt8> OggAmongStreams(int streams)
{
    std::vector<UInt8> ogg;
    for (int i = 0; i < streams; ++i)
    {
        const std::vector<UInt8> other = AudioTest::OggStreamOfPackets(0x10000 + i, {"not Vorbis"});
        ogg.insert(ogg.end(), other.begin(), other.end());
    }
    const std::vector<UInt8> vorbis = EncodeOggVorbis(AudioTest::SineSamples(440.0f, 3.0f, kRate, 0.5f, 1), 1, kRate, 0.4f);
    ogg.insert(ogg.end(), vorbis.begin(), vorbis.end());
    if (streams > 0)
    {
        const std::vector<UInt8> unbegun = AudioTest::OggStreamOfPackets(0x7777, std::vector<std::string>(size_t(streams) + 1, "never begun"));
        const std::vector<UInt8> pages = AudioTest::WithoutOggPages(unbegun, {0});
        ogg.insert(ogg.end(), pages.begin(), pages.end());
    }
    return ogg;
}

void BM_OggVorbisAmongStreamsLoad(benchmark::State& state)
{
    const std::vector<UInt8> ogg = OggAmongStreams(int(state.range(0)));
    float length = 0.0f;
    for (auto _ : state)
    {
        std::string problem;
        int frequency = 0;
        VorbisStream::Check(ogg.data(), int(ogg.size()), problem);
        VorbisStream::CalculateLengthAndFrequency(ogg.data(), int(ogg.size()), length, frequency);
    }
    // The Vorbis stream was read: its three seconds, not a refusal.
    state.counters["seconds"] = length;
    state.counters["MB"] = double(ogg.size()) / 1e6;
}
BENCHMARK(BM_OggVorbisAmongStreamsLoad)->Arg(0)->Arg(80000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
