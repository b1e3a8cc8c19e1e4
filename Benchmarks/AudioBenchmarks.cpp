// Compressed sound on one core: decoding 44.1 kHz stereo MP3 and Ogg Vorbis (the streaming
// thread's work, reported as how many times faster than real time), and the music's work per
// frame on the main thread (the queue's buffers handed back and refilled) and on the streaming
// thread, with the music playing on the loopback device; the pages of an Ogg file of many
// streams sorted out before libvorbisfile reads its Vorbis; and what an Ogg Vorbis clip of six
// seconds, ten minutes or an hour, whole or with pages lost, costs: its load from a download, its
// awakening from a level, a streamed voice's open and a seek, each beside libvorbisfile's own
// open or seek on the same bytes in memory, the pages read on the clip loading thread, and what
// a streamed hour holds. The machine is shared: the open and load are compared in instructions,
// under callgrind, as well as in time.
#include "Benchmarks/Support/EngineSetUp.h"
#include "Benchmarks/Support/QuietConsole.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/ClipLoading.h"
#include "Runtime/Audio/NativeAudioDecoder.h"
#include "Runtime/Audio/OpenALAudioQueue.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LoopbackAudio.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/StandInRequest.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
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

// Six seconds of the music with a hiss under it, which takes nearly three times the bytes: the
// sound the clip benchmarks load, open and seek in, repeated to make long files.
const std::vector<UInt8>& OggBusyMusic6s()
{
    static const std::vector<UInt8> ogg = [] {
        std::vector<SInt16> samples = MusicSamples();
        samples.resize(size_t(6 * kRate) * 2);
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

// The lengths the clip benchmarks take (argument 0): six seconds of the music with a hiss under it,
// then that sound repeated to ten minutes and to an hour, as a long file is made of it at once
// (RepeatedOggVorbis). Argument 1 is 0 for the file whole, 1 for it with three pages lost (one
// near the start, one in the middle and one near the end), 2 for it whole in pages of 34 KB, 3 for
// it whole multiplexed with a video stream (a page a frame) that begins beside it and goes on past
// its last page, 4 for it whole chained to a second link of its own length.
const int kLengths[] = {1, 100, 600};

const std::vector<UInt8>& ClipOgg(benchmark::State& state)
{
    static std::vector<UInt8> files[3][5];
    const int length = int(state.range(0));
    const int kind = int(state.range(1));
    std::vector<UInt8>& file = files[length][kind];
    if (file.empty())
    {
        const std::vector<UInt8>& six = OggBusyMusic6s();
        const int pageBytes = kind == 2 ? 34000 : 0;
        const std::vector<UInt8> whole = kLengths[length] == 1 && pageBytes == 0 ? six : AudioTest::RepeatedOggVorbis(six, kLengths[length], pageBytes);
        const size_t pages = AudioTest::OggPages(whole).size();
        if (kind == 1)
            file = AudioTest::WithoutOggPages(whole, {5, pages / 2, pages - 4});
        else if (kind == 3)
        {
            std::vector<std::string> frames(pages + 40, "a frame");
            frames.insert(frames.begin(), {std::string("\x80theora\3\2\1", 10), std::string("\x81theora", 7), std::string("\x82theora", 7)});
            file = AudioTest::MultiplexedOgg({AudioTest::OggStreamOfPackets(0x7EEA, frames), whole});
        }
        else if (kind == 4)
            file = AudioTest::Joined(whole, AudioTest::WithOggSerial(whole, 0x1234));
        else
            file = whole;
    }
    return file;
}

void ClipArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int length = 0; length < 3; ++length)
    {
        for (int lossy = 0; lossy < 2; ++lossy)
            benchmark->Args({length, lossy});
    }
}

// The lengths whole, then multiplexed, then chained: what opening a file costs with a stream
// beside its sound, or a link after it.
void OpenArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int kind : {0, 3, 4})
    {
        for (int length = 0; length < 3; ++length)
            benchmark->Args({length, kind});
    }
}

// A web request that has downloaded the bytes: a script's clip takes them from it.
struct DownloadedRequest : StandInRequest
{
    explicit DownloadedRequest(const std::vector<UInt8>& bytes)
        : file(bytes)
    {
        done = true;
    }
    const UInt8* GetData() override { return file.data(); }
    size_t GetSize() override { return file.size(); }
    const std::vector<UInt8>& file;
};

AudioClip& NewBenchmarkClip()
{
    InstallLoopbackAudioDevice();
    SetUpEngineClassesAndMessages();
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    return *clip;
}

// Each pass of the open, load and awakening benchmarks is a function of its own, so that
// callgrind counts the instructions of the pass alone: valgrind --tool=callgrind
// --collect-atstart=no --toggle-collect='*OpenedByLibVorbisFile*' (or LoadedClip, OpenedStream,
// AwakenedClip, SoughtByLibVorbisFile, SoughtStream), over its calls.
__attribute__((noinline)) bool OpenedByLibVorbisFile(const std::vector<UInt8>& ogg)
{
    MemoryFile file{&ogg, 0};
    OggVorbis_File vorbis;
    const bool opened = ov_open_callbacks(&file, &vorbis, nullptr, 0, kMemoryCallbacks) == 0;
    if (opened)
        ov_clear(&vorbis);
    return opened;
}

__attribute__((noinline)) bool LoadedClip(AudioClip& clip, WWW& request)
{
    return clip.SetOggVorbis(request);
}

__attribute__((noinline)) bool OpenedStream(const AudioClip& clip)
{
    VorbisStream stream;
    return stream.InitForClip(clip);
}

__attribute__((noinline)) void AwakenedClip(AudioClip& clip)
{
    clip.AwakeFromLoad(kDidLoadFromDisk);
}

// libvorbisfile alone opening the bytes in memory, as a seekable file: what the engine's own
// load, open and awakening are held to.
void BM_LibVorbisFileOpen(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = ClipOgg(state);
    for (auto _ : state)
    {
        if (!OpenedByLibVorbisFile(ogg))
            state.SkipWithError("libvorbisfile refuses the music");
    }
    state.counters["MB"] = double(ogg.size()) / 1e6;
}
BENCHMARK(BM_LibVorbisFileOpen)->Apply(ClipArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibVorbisFileOpen)->Name("BM_LibVorbisFileOpenOfKinds")->Apply(OpenArguments)->Unit(benchmark::kMicrosecond);

// A script's clip taking a downloaded file (WWW.oggVorbis): its bytes shared with the request,
// read by their first pages and their last when long, all of them when short. The clip loading
// thread, which reads a long file's other pages, is held still: this is the main thread's cost.
void BM_OggVorbisClipLoad(benchmark::State& state)
{
    const QuietConsole quiet;
    const std::vector<UInt8>& ogg = ClipOgg(state);
    DownloadedRequest request(ogg);
    AudioClip& clip = NewBenchmarkClip();
    ClipLoading::SetPaused(true);
    for (auto _ : state)
    {
        if (!LoadedClip(clip, request))
            state.SkipWithError("the clip refuses the music");
    }
    ClipLoading::SetPaused(false);
    state.counters["seconds"] = clip.GetLength();
    state.counters["MB"] = double(ogg.size()) / 1e6;
    DestroyObject(&clip);
}
BENCHMARK(BM_OggVorbisClipLoad)->Apply(ClipArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OggVorbisClipLoad)->Name("BM_OggVorbisClipLoadOfKinds")->Apply(OpenArguments)->Unit(benchmark::kMicrosecond);

// The rest of a long file's pages read on the clip loading thread after its load (for a short
// file, what the load itself reads): off the main thread, once a clip.
void BM_OggVorbisPageRead(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = ClipOgg(state);
    float seconds = 0.0f;
    for (auto _ : state)
    {
        std::string reason;
        const SharedOggVorbisPages pages = VorbisStream::ReadPages(ogg.data(), int(ogg.size()), reason);
        if (pages == nullptr)
            state.SkipWithError("the pages cannot be read");
        else
            seconds = VorbisStream::PlayedSeconds(*pages);
    }
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_OggVorbisPageRead)->Apply(ClipArguments)->Unit(benchmark::kMillisecond);

// A streamed voice's decoder opened over the clip, as its first Play() opens it once the clip's
// pages are read.
void BM_OggVorbisStreamOpen(benchmark::State& state)
{
    const QuietConsole quiet;
    const std::vector<UInt8>& ogg = ClipOgg(state);
    DownloadedRequest request(ogg);
    AudioClip& clip = NewBenchmarkClip();
    clip.SetOggVorbis(request);
    clip.GetOggVorbisPages();
    for (auto _ : state)
    {
        if (!OpenedStream(clip))
            state.SkipWithError("the stream does not open");
    }
    state.counters["MB"] = double(ogg.size()) / 1e6;
    DestroyObject(&clip);
}
BENCHMARK(BM_OggVorbisStreamOpen)->Apply(ClipArguments)->Unit(benchmark::kMicrosecond);

__attribute__((noinline)) bool SetUpVoice(PlayingSource& voice, AudioClip& clip)
{
    return voice.Setup(&clip, false);
}

// The first Play() of a streamed voice of a script's clip just taken, its pages not read yet
// (the clip loading thread held still): the voice's set-up on the main thread, timed alone.
void BM_OggVorbisStreamFirstPlay(benchmark::State& state)
{
    const QuietConsole quiet;
    const std::vector<UInt8>& ogg = ClipOgg(state);
    DownloadedRequest request(ogg);
    PlayingSource::SetPauseStreaming(true);
    for (auto _ : state)
    {
        AudioClip& clip = NewBenchmarkClip();
        LoadedClip(clip, request);
        PlayingSource voice;
        const auto before = std::chrono::steady_clock::now();
        if (!SetUpVoice(voice, clip))
            state.SkipWithError("the voice does not set up");
        const auto after = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(after - before).count());
        voice.Cleanup();
        DestroyObject(&clip);
    }
    PlayingSource::SetPauseStreaming(false);
}
BENCHMARK(BM_OggVorbisStreamFirstPlay)->Apply(OpenArguments)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

// A stored clip awakening as its level loads: its bytes read from the level file beforehand
// (not timed), then checked and measured by the awakening, which is timed alone.
void BM_OggVorbisClipAwakening(benchmark::State& state)
{
    const QuietConsole quiet;
    const std::vector<UInt8>& ogg = ClipOgg(state);
    AudioClip& stored = NewBenchmarkClip();
    stored.SetOggVorbis(ogg.data(), int(ogg.size()));
    const std::vector<UInt8> image = WriteObjectToBytes(stored);
    DestroyObject(&stored);
    AudioClip& clip = NewBenchmarkClip();
    ClipLoading::SetPaused(true);
    for (auto _ : state)
    {
        ReadObjectFromBytes(clip, image);
        const auto before = std::chrono::steady_clock::now();
        AwakenedClip(clip);
        const auto after = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(after - before).count());
    }
    ClipLoading::SetPaused(false);
    state.counters["seconds"] = clip.GetLength();
    DestroyObject(&clip);
}
BENCHMARK(BM_OggVorbisClipAwakening)->Apply(ClipArguments)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

__attribute__((noinline)) void SoughtStream(VorbisStream& stream, double seconds)
{
    stream.SetTimePosition(seconds);
}

__attribute__((noinline)) void SoughtByLibVorbisFile(OggVorbis_File& vorbis, double seconds)
{
    ov_pcm_seek(&vorbis, ogg_int64_t(seconds * 44100.0));
}

// Seeks in the ten-minute and the hour-long stream, to 80% of its length and back to 15% in turn,
// each timed, whole, with pages lost, or in pages of 34 KB.
void BM_OggVorbisLongStreamSeek(benchmark::State& state)
{
    const QuietConsole quiet;
    const std::vector<UInt8>& ogg = ClipOgg(state);
    DownloadedRequest request(ogg);
    AudioClip& clip = NewBenchmarkClip();
    clip.SetOggVorbis(request);
    VorbisStream stream;
    stream.InitForClip(clip);
    const double length = clip.GetLength();
    bool far = true;
    for (auto _ : state)
    {
        SoughtStream(stream, (far ? 0.8 : 0.15) * length);
        far = !far;
    }
    state.counters["seconds"] = clip.GetLength();
    stream.Cleanup();
    DestroyObject(&clip);
}
BENCHMARK(BM_OggVorbisLongStreamSeek)->Args({1, 0})->Args({1, 1})->Args({1, 2})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

// libvorbisfile's own seek to the same places in the whole streams.
void BM_LibVorbisFileLongSeek(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = ClipOgg(state);
    MemoryFile file{&ogg, 0};
    OggVorbis_File vorbis;
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, kMemoryCallbacks) != 0)
        state.SkipWithError("libvorbisfile refuses the stream");
    const double length = ov_time_total(&vorbis, -1);
    bool far = true;
    for (auto _ : state)
    {
        SoughtByLibVorbisFile(vorbis, (far ? 0.8 : 0.15) * length);
        far = !far;
    }
    ov_clear(&vorbis);
}
BENCHMARK(BM_LibVorbisFileLongSeek)->Args({1, 0})->Args({1, 2})->Args({2, 0})->Unit(benchmark::kMillisecond);

// The bytes the heap has handed out, those of blocks it maps on their own included: a copy of a
// long file is one of those, which the heap's in-use count alone leaves out.
size_t HeapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// What a streamed hour-long clip holds besides the file's bytes, which the web request keeps and
// the clip shares: its pages' record, a voice's decoder, once the pages are read and the stream
// has played a little. The heap is measured before and after.
void BM_OggVorbisStreamedHourMemory(benchmark::State& state)
{
    const QuietConsole quiet;
    const std::vector<UInt8>& ogg = ClipOgg(state);
    DownloadedRequest request(ogg);
    double held = 0.0;
    for (auto _ : state)
    {
        const size_t before = HeapInUse();
        AudioClip& clip = NewBenchmarkClip();
        clip.SetOggVorbis(request);
        VorbisStream stream;
        stream.InitForClip(clip);
        char block[16384];
        for (int i = 0; i < 8; ++i)
            stream.Read(block, int(sizeof(block)), nullptr);
        held = double(HeapInUse()) - double(before);
        stream.Cleanup();
        DestroyObject(&clip);
    }
    state.counters["fileMB"] = double(ogg.size()) / 1e6;
    state.counters["heldMB"] = held / 1e6;
    state.counters["heldToFile"] = held / double(ogg.size());
}
BENCHMARK(BM_OggVorbisStreamedHourMemory)->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
}
