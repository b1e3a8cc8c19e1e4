// Compressed sound on one core: decoding 44.1 kHz stereo MP3 and Ogg Vorbis (the streaming
// thread's work, reported as how many times faster than real time), and the music's work per
// frame on the main thread (the queue's buffers handed back and refilled) and on the streaming
// thread, with the music playing on the loopback device; the pages of an Ogg file of many
// streams sorted out before libvorbisfile reads its Vorbis; and what an Ogg Vorbis clip's load,
// a streamed voice's open and a seek in a ten-minute stream (with a page lost or none) cost, each
// beside libvorbisfile's own open or seek on the same bytes in memory. The machine is shared:
// the open and load are compared in instructions, under callgrind, as well as in time.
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
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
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

// The music with a hiss under it: ten seconds in nearly three times the bytes, whose pages a load reads
// all of while libvorbisfile's open reads a few.
const std::vector<UInt8>& OggBusyMusic()
{
    static const std::vector<UInt8> ogg = [] {
        std::vector<SInt16> samples = MusicSamples();
        UInt32 state = 1;
        for (SInt16& sample : samples)
        {
            state = state * 1664525u + 1013904223u;
            sample = SInt16(sample + int(state >> 16) / 4096 - 8);
        }
        return EncodeOggVorbis(samples, 2, kRate, 0.5f);
    }();
    return ogg;
}

// The ten seconds of music (argument 0), with the hiss (1), or the ten minutes below (2).
const std::vector<UInt8>& LongOgg(bool hole);
const std::vector<UInt8>& BenchmarkOgg(benchmark::State& state)
{
    return state.range(0) == 0 ? OggMusic() : state.range(0) == 1 ? OggBusyMusic() : LongOgg(false);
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
// never begun. A clip reads it this way once as it loads.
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
        VorbisStream::Check(ogg.data(), int(ogg.size()), problem, &length);
    }
    // The Vorbis stream was read: its three seconds, not a refusal.
    state.counters["seconds"] = length;
    state.counters["MB"] = double(ogg.size()) / 1e6;
}
BENCHMARK(BM_OggVorbisAmongStreamsLoad)->Arg(0)->Arg(80000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// libvorbisfile reading bytes in memory, as the engine's decoder does.
struct MemoryFile
{
    const std::vector<UInt8>* bytes = nullptr;
    size_t position = 0;

    static size_t Read(void* out, size_t size, size_t count, void* file)
    {
        MemoryFile& from = *static_cast<MemoryFile*>(file);
        const size_t items = size == 0 ? 0 : std::min(count, (from.bytes->size() - from.position) / size);
        std::memcpy(out, from.bytes->data() + from.position, items * size);
        from.position += items * size;
        return items;
    }
    static int Seek(void* file, ogg_int64_t offset, int whence)
    {
        MemoryFile& from = *static_cast<MemoryFile*>(file);
        const ogg_int64_t base = whence == SEEK_CUR ? ogg_int64_t(from.position) : whence == SEEK_END ? ogg_int64_t(from.bytes->size()) : 0;
        if (base + offset < 0 || base + offset > ogg_int64_t(from.bytes->size()))
            return -1;
        from.position = size_t(base + offset);
        return 0;
    }
    static long Tell(void* file) { return long(static_cast<MemoryFile*>(file)->position); }
};
const ov_callbacks kMemoryCallbacks = {&MemoryFile::Read, &MemoryFile::Seek, nullptr, &MemoryFile::Tell};

// Ten minutes of the music, stereo, and the same with one page lost near its start.
const std::vector<UInt8>& LongOgg(bool hole)
{
    static const std::vector<UInt8> whole = [] {
        const std::vector<SInt16> music = MusicSamples();
        std::vector<SInt16> samples;
        samples.reserve(music.size() * 60);
        for (int i = 0; i < 60; ++i)
            samples.insert(samples.end(), music.begin(), music.end());
        return EncodeOggVorbis(samples, 2, kRate, 0.3f);
    }();
    static const std::vector<UInt8> holed = AudioTest::WithoutOggPages(whole, {12});
    return hole ? holed : whole;
}

AudioClip& NewBenchmarkClip()
{
    InstallLoopbackAudioDevice();
    SetUpEngineClassesAndMessages();
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    return *clip;
}

// libvorbisfile alone opening the ten seconds of music in memory: what the engine's own open and
// load are held to.
// Each pass of the open and load benchmarks is a function of its own, so that callgrind counts
// the instructions of the pass alone: valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*OpenedByLibVorbisFile*' (or LoadedClip, OpenedStream), over its calls.
__attribute__((noinline)) bool OpenedByLibVorbisFile(const std::vector<UInt8>& ogg)
{
    MemoryFile file{&ogg, 0};
    OggVorbis_File vorbis;
    const bool opened = ov_open_callbacks(&file, &vorbis, nullptr, 0, kMemoryCallbacks) == 0;
    if (opened)
        ov_clear(&vorbis);
    return opened;
}

__attribute__((noinline)) bool LoadedClip(AudioClip& clip, const std::vector<UInt8>& ogg)
{
    return clip.SetOggVorbis(ogg.data(), int(ogg.size()));
}

__attribute__((noinline)) bool OpenedStream(const AudioClip& clip)
{
    VorbisStream stream;
    return stream.InitForClip(clip);
}

void BM_LibVorbisFileOpen(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = BenchmarkOgg(state);
    for (auto _ : state)
    {
        if (!OpenedByLibVorbisFile(ogg))
            state.SkipWithError("libvorbisfile refuses the music");
    }
    state.counters["KB"] = double(ogg.size()) / 1e3;
}
BENCHMARK(BM_LibVorbisFileOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A clip taking the ten seconds of music: its bytes read, checked, measured and kept once.
void BM_OggVorbisClipLoad(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = BenchmarkOgg(state);
    AudioClip& clip = NewBenchmarkClip();
    for (auto _ : state)
    {
        if (!LoadedClip(clip, ogg))
            state.SkipWithError("the clip refuses the music");
    }
    state.counters["seconds"] = clip.GetLength();
    DestroyObject(&clip);
}
BENCHMARK(BM_OggVorbisClipLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A streamed voice's decoder opened over the clip, as its first Play() opens it: over the ten
// minutes it costs what it does over ten seconds.
void BM_OggVorbisStreamOpen(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = BenchmarkOgg(state);
    AudioClip& clip = NewBenchmarkClip();
    clip.SetOggVorbis(ogg.data(), int(ogg.size()));
    for (auto _ : state)
    {
        if (!OpenedStream(clip))
            state.SkipWithError("the stream does not open");
    }
    state.counters["KB"] = double(ogg.size()) / 1e3;
    DestroyObject(&clip);
}
BENCHMARK(BM_OggVorbisStreamOpen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Seeks in the ten-minute stream, to 555.5 s and back to 100.25 s in turn, each timed, with one
// page lost near its start (argument 1) or none: the costs are the same.
void BM_OggVorbisLongStreamSeek(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = LongOgg(state.range(0) != 0);
    AudioClip& clip = NewBenchmarkClip();
    clip.SetOggVorbis(ogg.data(), int(ogg.size()));
    VorbisStream stream;
    stream.InitForClip(clip);
    bool far = true;
    for (auto _ : state)
    {
        stream.SetTimePosition(far ? 555.5 : 100.25);
        far = !far;
    }
    state.counters["seconds"] = clip.GetLength();
    DestroyObject(&clip);
}
BENCHMARK(BM_OggVorbisLongStreamSeek)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// libvorbisfile's own seek to the same times in the whole ten-minute stream.
void BM_LibVorbisFileLongSeek(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = LongOgg(false);
    MemoryFile file{&ogg, 0};
    OggVorbis_File vorbis;
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, kMemoryCallbacks) != 0)
        state.SkipWithError("libvorbisfile refuses the stream");
    bool far = true;
    for (auto _ : state)
    {
        ov_pcm_seek(&vorbis, ogg_int64_t((far ? 555.5 : 100.25) * kRate));
        far = !far;
    }
    ov_clear(&vorbis);
}
BENCHMARK(BM_LibVorbisFileLongSeek)->Unit(benchmark::kMillisecond);
}
