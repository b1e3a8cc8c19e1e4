/*
 * Feeds raw bytes to an audio clip as its serialized form, plays the clip through the path its
 * data selects, and checks that sizes, offsets, times and formats agree along the way. An input is
 * one mode byte followed by the clip's bytes; the seed builders write the same layout that the
 * reading entry point takes apart. After loading, a clip goes to the music engine over fake audio
 * queues, to the Ogg Vorbis stream, or to a plain check of its format range. The seed builders
 * cover these paths with freshly encoded clips, and existing sound files can be wrapped into the
 * same layout.
 */
#include "Tests/Audio/Support/AudioClipFuzzTarget.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Audio/Support/FakeAudioQueue.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/CompressedAudio.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <algorithm>
#include <cstring>

namespace
{
// Passes the text of the expression along with its value. A comma outside parentheses in the
// condition would split it into two macro arguments.
#define Check(condition) FuzzCheckAt(condition, "audio clip", #condition)

// Bits of the mode byte, tested separately: 3 means swapped and looping, and higher bits are
// ignored. The loop bit matters only to clips that take the native path.
const int kSwappedBit = 1;
const int kLoopBit = 2;
// Buffers handed back before the music is stopped: a few rounds of the three.
const int kCompletions = 8;
const int kStreamBuffers = 4;
// Longer Ogg Vorbis data is only streamed, not decoded whole.
const float kLongestWholeDecode = 4.0f;

// Fills the clip from the bytes after the mode byte. The swap choice is a template argument of the
// reader, so a run-time flag needs two branches; they must otherwise stay the same.
void Read(AudioClip& clip, bool swapped, const std::vector<UInt8>& bytes)
{
    const int length = int(bytes.size());
    MemoryCacherRead cacher(bytes.data(), length);
    if (swapped)
    {
        StreamedBinaryRead<true> read;
        read.Init(0).InitRead(cacher, 0, length);
        clip.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else
    {
        StreamedBinaryRead<false> read;
        read.Init(0).InitRead(cacher, 0, length);
        clip.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
}

// Plays the clip as background music and completes buffers by hand, looking at what is enqueued
// before each completion. A refused clip ends here, after a check on the queues made.
void PlayNative(const AudioClip& clip, bool loop)
{
    AudioTest::FakeAudioQueues queues(true);
    if (SoundEngine_LoadBackgroundMusicTrack(clip, false) != 0)
    {
        // Refused clips make no queue at all.
        Check(queues.GetMadeCount() == 0 || !clip.IsNativeDataPlayable());
        return;
    }
    std::string reason;
    Check(clip.CheckNativeData(reason));
    SoundEngine_SetBackgroundMusicLooping(loop);
    SoundEngine_StartBackgroundMusic();
    for (int i = 0; i < kCompletions; ++i)
    {
        AudioTest::FakeAudioQueue* queue = queues.Current();
        if (queue == nullptr)
            break;
        // Every buffer holds whole packets inside itself, and never more than it can.
        const std::vector<UInt32>& capacities = queue->GetBufferCapacities();
        for (const AudioTest::FakeEnqueue& enqueue : queue->GetEnqueues())
        {
            // The first capacity is the bound for all enqueues, and a queue that has enqueues but
            // no buffers fails. In the packet check below, the offset is known to be non-negative
            // before it is widened to 64 bits, so adding the packet size cannot wrap round.
            Check(!capacities.empty() && enqueue.bytes.size() <= capacities.front());
            for (const AudioStreamPacketDescription& packet : enqueue.packets)
                Check(packet.mStartOffset >= 0 && UInt64(packet.mStartOffset) + packet.mDataByteSize <= enqueue.bytes.size());
        }
        // With no completion left to fire, the queue is played out and the rounds end early.
        if (!queue->FireCompletion())
        {
            queue->PlayOut();
            break;
        }
    }
    // Stopped and torn down while the fake queues, local to this function, still exist.
    SoundEngine_StopBackgroundMusic(false);
    SoundEngine_Teardown();
}

// Measures, streams, seeks and, for short sounds, decodes the same bytes whole, holding each
// result against the others.
void PlayOggVorbis(const AudioClip& clip)
{
    const SharedAudioBytes& data = clip.GetAudioData();
    float length = 0.0f;
    int frequency = 0;
    const bool measured = VorbisStream::CalculateLengthAndFrequency(data.data(), int(data.size()), length, frequency);
    if (measured)
        Check(length >= 0.0f && frequency > 0 && frequency <= 192000);
    VorbisStream stream;
    // What the pages read lay out, libvorbisfile opens: the clip checks it no further.
    const bool opened = stream.Init(data.data(), int(data.size()));
    // Measuring and opening must accept and refuse the same data, so a change to one of them has
    // to be matched in the other.
    Check(opened == measured);
    if (opened)
    {
        Check(stream.GetFormat() == AudioClip::kFormatMono16 || stream.GetFormat() == AudioClip::kFormatStereo16);
        char block[16384];
        // The time is the frames read since the start, whatever the pages claim.
        const int frameBytes = stream.GetFormat() == AudioClip::kFormatMono16 ? 2 : 4;
        // Counted from the bytes returned: a full 16384-byte read is 8192 mono frames or 4096
        // stereo ones. A read of zero or less, end or error alike, rewinds and starts the count
        // again.
        SInt64 frames = 0;
        for (int i = 0; i < kStreamBuffers; ++i)
        {
            int section = 0;
            const int read = stream.Read(block, int(sizeof(block)), &section);
            Check(read <= int(sizeof(block)));
            if (read > 0)
                frames += read / frameBytes;
            else
            {
                stream.Rewind();
                frames = 0;
            }
            Check(stream.GetTimePosition() == double(frames) / double(stream.GetFrequency()));
        }
        // A seek lands on the frame its time names, by the pages' own count.
        const double half = double(length) / 2.0;
        // The cast below drops the fraction of a frame: for a length of 0.25 s at 22050 Hz, half
        // is 0.125 s or 2756.25 frames, so the position must be that of frame 2756.
        stream.SetTimePosition(half);
        Check(stream.GetTimePosition() == double(SInt64(half * double(stream.GetFrequency()))) / double(stream.GetFrequency()));
    }
    if (measured && length <= kLongestWholeDecode)
    {
        // A failed decode is accepted; only a successful one is checked. The duration is narrowed
        // to float before the exact comparison because the measured length is a float: 44100 bytes
        // of mono at 22050 Hz must give 1.0.
        std::vector<UInt8> pcm;
        int format = 0;
        // Decoded whole, it plays as long as its length.
        if (VorbisStream::Decompress(data.data(), int(data.size()), pcm, format, frequency))
            Check(pcm.size() % 2 == 0 && float(double(pcm.size() / (format == AudioClip::kFormatMono16 ? 2 : 4)) / frequency) == length);
    }
}

// Builds an input of the mode byte and the serialized clip. It destroys the clip, so callers must
// not use it afterwards; a null clip gives the mode byte alone.
std::vector<uint8_t> Seed(int mode, AudioClip* clip)
{
    std::vector<uint8_t> seed(1, uint8_t(mode));
    if (clip == nullptr)
        return seed;
    const std::vector<UInt8> bytes = WriteObjectToBytes(*clip);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    DestroyObject(clip);
    return seed;
}

AudioClip* NewSeedClip()
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    clip->Reset();
    clip->SetName("seed");
    return clip;
}
}

namespace AudioClipFuzz
{
// Runs one input from bytes to playback. Empty input has no mode byte and is skipped, while a
// single byte still loads a clip from no data.
void ReadAudioClipInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    EnsureEngineClassesRegistered();
    const int mode = data[0];
    const std::vector<UInt8> bytes(data + 1, data + size);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    Read(*clip, (mode & kSwappedBit) != 0, bytes);
    clip->AwakeFromLoad(kDidLoadFromDisk);
    // The native test comes first, so the format is consulted only for clips that are not native.
    if (clip->IsAppleNative())
        PlayNative(*clip, (mode & kLoopBit) != 0);
    else if (clip->GetFormat() == AudioClip::kFormatOggVorbis)
        PlayOggVorbis(*clip);
    else
        Check(clip->GetFormat() >= AudioClip::kFormatNone && clip->GetFormat() <= AudioClip::kFormatStereo16);
    DestroyObject(clip);
}

std::vector<std::vector<uint8_t>> AudioClipSeeds()
{
    EnsureEngineClassesRegistered();
    std::vector<std::vector<uint8_t>> seeds;
    // The data builder's showcase clips.
    seeds.push_back(Seed(0, NewShowcasePhraseClip()));
    seeds.push_back(Seed(kLoopBit, NewShowcaseChimeClip()));

    const std::vector<SInt16> stereo = AudioTest::SineSamples(441.0f, 0.3f, 44100, 0.5f, 2);
    const std::vector<SInt16> mono = AudioTest::SineSamples(660.0f, 0.3f, 22050, 0.5f, 1);
    std::string error;
    // Two encodings in one loop: variable bit rate in stereo at 44100 Hz, then constant in mono at
    // 22050 Hz.
    for (const bool variable : {true, false})
    {
        AudioClip* clip = NewSeedClip();
        MP3Encoding encoding;
        encoding.variableBitRate = variable;
        SetMP3ClipData(*clip, EncodeMP3(variable ? stereo : mono, variable ? 2 : 1, variable ? 44100 : 22050, encoding), 0.3f, error);
        seeds.push_back(Seed(kLoopBit, clip));
    }
    // Free format, whose headers give no frame length; and a track whose sample rate changes
    // half-way, its second half's packets after the first's.
    MP3Encoding freeFormat;
    freeFormat.freeFormat = true;
    freeFormat.bitRate = 72;
    AudioClip* free = NewSeedClip();
    SetMP3ClipData(*free, EncodeMP3(mono, 1, 22050, freeFormat), 0.3f, error);
    AudioClip* changing = NewSeedClip();
    SetMP3ClipData(*changing, EncodeMP3(mono, 1, 22050, freeFormat), 0.3f, error);
    AudioClip* other = NewSeedClip();
    SetMP3ClipData(*other, EncodeMP3(AudioTest::SineSamples(660.0f, 0.2f, 16000, 0.5f, 1), 1, 16000, freeFormat), 0.2f, error);
    // Taken before the insert, while it is still the size of the first half. The second half's
    // packet offsets count from its own start, so each moves up by this much: with 2000 bytes in
    // front, offset 100 becomes 2100.
    const SInt64 joint = SInt64(changing->GetCompressedAudioData().size());
    changing->GetCompressedAudioData().insert(
        changing->GetCompressedAudioData().end(), other->GetCompressedAudioData().begin(), other->GetCompressedAudioData().end());
    for (AudioClip::TransferableAudioStreamPacketDescription packet : other->GetPacketDescriptions())
    {
        packet.mStartOffset += joint;
        changing->GetPacketDescriptions().push_back(packet);
    }
    // The joined clip has packets from both halves, so its maximum must cover the larger.
    changing->SetMaxPacketSize(std::max(changing->GetMaxPacketSize(), other->GetMaxPacketSize()));
    // This clip only lent its bytes and packets and never goes through Seed, so it is destroyed
    // here.
    DestroyObject(other);
    seeds.push_back(Seed(kLoopBit, free));
    seeds.push_back(Seed(kLoopBit, changing));

    AudioClip* pcm = NewSeedClip();
    SetLinearPCMClipData(*pcm, AudioTest::SineSamples(441.0f, 0.05f, 22050, 0.5f, 1), 1, 22050);
    seeds.push_back(Seed(kLoopBit, pcm));

    for (const bool decompress : {false, true})
    {
        AudioClip* ogg = NewSeedClip();
        ogg->SetDecompressOnLoad(decompress);
        const std::vector<UInt8> bytes = EncodeOggVorbis(mono, 1, 22050, 0.1f);
        ogg->SetOggVorbis(bytes.data(), int(bytes.size()));
        seeds.push_back(Seed(0, ogg));
    }
    // Ogg Vorbis with 150 zero bytes in its first page of sound, of the two it has; at 8000 Hz,
    // a few seconds of sound fill a page.
    std::vector<UInt8> holed = EncodeOggVorbis(AudioTest::SineSamples(440.0f, 6.0f, 8000, 0.5f, 1), 1, 8000, 0.9f);
    // The hole is placed from the end, so it moves relative to the pages if the sound or the
    // encoder settings change, and the data must be at least 1200 bytes long.
    std::fill(holed.end() - 1200, holed.end() - 1050, 0);
    AudioClip* lost = NewSeedClip();
    lost->SetOggVorbis(holed.data(), int(holed.size()));
    seeds.push_back(Seed(kLoopBit, lost));

    AudioClip* plain = NewSeedClip();
    const std::vector<UInt8> samples = AudioTest::SampleBytes(AudioTest::SineSamples(441.0f, 0.01f, 22050, 0.5f));
    plain->SetData(AudioClip::kFormatMono16, 22050, int(samples.size()), 0.01f, samples.data());
    seeds.push_back(Seed(0, plain));
    return seeds;
}

// Wraps a sound file as inputs: an Ogg file gives up to two, one for each decompress setting, and
// other data is tried as MP3 and gives at most one. Data that neither accepts gives an empty list.
std::vector<std::vector<uint8_t>> SoundFileInputs(const std::vector<uint8_t>& bytes)
{
    EnsureEngineClassesRegistered();
    std::vector<std::vector<uint8_t>> inputs;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
    {
        for (const bool decompress : {false, true})
        {
            // A new clip for each setting, since Seed destroys the one it is given; a refused clip
            // never reaches Seed and is destroyed in the else branch.
            AudioClip* clip = NewSeedClip();
            clip->SetDecompressOnLoad(decompress);
            if (clip->SetOggVorbis(bytes.data(), int(bytes.size())))
                inputs.push_back(Seed(kLoopBit, clip));
            else
                DestroyObject(clip);
        }
        return inputs;
    }
    AudioClip* clip = NewSeedClip();
    std::string error;
    if (!SetRawMP3ClipData(*clip, bytes, error))
    {
        DestroyObject(clip);
        return inputs;
    }
    inputs.push_back(Seed(kLoopBit, clip));
    return inputs;
}
}
