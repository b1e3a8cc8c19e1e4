#pragma once
// Helpers of the audio tests: a scene with an audio manager, a time manager on a manual clock
// and the delayed-call manager in their slots, the loopback device open; generated PCM clips;
// and a stream decoder that makes its PCM up, for the streamed voices.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Vector3.h"
#include "Tests/Support/LoopbackAudio.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;

namespace AudioTest
{
// Samples of a sine tone as 16-bit PCM, one or two channels alike.
std::vector<SInt16> SineSamples(float hertz, float seconds, int frequency, float amplitude, int channels = 1);
// The bytes of 16-bit samples in this machine's order.
std::vector<UInt8> SampleBytes(const std::vector<SInt16>& samples);
// The samples or bytes of the first, then those of the second.
template <class T>
std::vector<T> Joined(std::vector<T> first, const std::vector<T>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
// A live clip holding the tone as mono 16-bit PCM.
AudioClip* NewToneClip(const std::string& name, float hertz, float seconds, float amplitude = 0.5f, int frequency = kLoopbackFrequency);
// A live native-codec clip of linear PCM holding the tone (16-bit, one packet a frame).
AudioClip* NewNativeToneClip(const std::string& name, float hertz, float seconds, int channels = 1, int frequency = kLoopbackFrequency);
// A live native-codec MP3 clip of the samples (interleaved), encoded by LAME.
AudioClip* NewMP3Clip(const std::string& name, const std::vector<SInt16>& samples, int channels, int frequency, bool variableBitRate = true);
AudioClip* NewMP3Clip(const std::string& name, const std::vector<SInt16>& samples, int channels, int frequency, const MP3Encoding& encoding);
// A live Ogg Vorbis clip (format 5) of the samples, encoded by libvorbisenc.
AudioClip* NewOggClip(const std::string& name, const std::vector<SInt16>& samples, int channels, int frequency, bool decompressOnLoad = false);
// A live Ogg Vorbis clip of the file's bytes.
AudioClip* NewOggClip(const std::string& name, const std::vector<UInt8>& ogg, bool decompressOnLoad);
// The power of the frequency in the samples (a Goertzel filter), as the amplitude of a sine
// that would give it: about 0.5 for a sine of peak 0.5 at that frequency, near 0 for others.
float ToneLevel(const std::vector<float>& samples, float hertz, int frequency = kLoopbackFrequency, size_t begin = 0, size_t end = size_t(-1));
// One page of an Ogg file: the bytes it spans, its stream's serial number, its sequence number
// in that stream, its granule position (the end of its last whole packet's samples, -1 for none)
// and whether it begins or ends its stream.
struct OggPage
{
    size_t begin = 0;
    size_t end = 0;
    int serial = 0;
    long number = 0;
    SInt64 granule = 0;
    bool first = false;
    bool last = false;
};
std::vector<OggPage> OggPages(const std::vector<UInt8>& ogg);
// The indexes (into OggPages) of the pages that carry sound: a granule position past 0.
std::vector<size_t> SoundPageIndexes(const std::vector<UInt8>& ogg);
// What a whole decode of Ogg Vorbis bytes gives, interleaved; nothing when they are refused.
std::vector<SInt16> DecodedOgg(const std::vector<UInt8>& ogg);
// The Ogg file with the pages at the given indexes (into OggPages) lost whole; nothing else changes.
std::vector<UInt8> WithoutOggPages(const std::vector<UInt8>& ogg, const std::vector<size_t>& lost);
// The Ogg file with its pages moved to another stream serial number, their checksums made anew:
// files that are chained must not share one.
std::vector<UInt8> WithOggSerial(const std::vector<UInt8>& ogg, int serial);
// The Ogg file with the page at the index (into OggPages) changed by the function, which gets the
// page's bytes; its checksum is made anew, or left as it was so that the page reads as damaged.
std::vector<UInt8> WithOggPageChanged(const std::vector<UInt8>& ogg, size_t index, const std::function<void(UInt8* page, size_t bytes)>& change,
    bool newChecksum = true);
// The page at the index given another page number, its checksum made anew.
std::vector<UInt8> WithOggPageNumber(const std::vector<UInt8>& ogg, size_t index, UInt32 number);
// Two bytes of the page's body changed: its checksum fails.
std::vector<UInt8> WithOggPageDamaged(const std::vector<UInt8>& ogg, size_t index);
// The pages at the index and the one after it change places.
std::vector<UInt8> WithOggPagesSwapped(const std::vector<UInt8>& ogg, size_t index);
// The Ogg file with every page given the number the function makes of it (it gets the page and
// its index into OggPages), checksums made anew.
std::vector<UInt8> WithOggPageNumbers(const std::vector<UInt8>& ogg, const std::function<UInt32(const OggPage& page, size_t index)>& number);
// The Ogg file with every page given the sample position the function makes of it (it gets the
// page and its index into OggPages), checksums made anew.
std::vector<UInt8> WithOggGranules(const std::vector<UInt8>& ogg, const std::function<SInt64(const OggPage& page, size_t index)>& granule);
// The Ogg file with its pages cut into pages of at most the given count of lacing segments, so
// that packets span pages: each new page keeps its page's sample position where it ends that page
// and has none (-1) elsewhere, begins or ends the stream where its page did, and the pages of each
// stream are numbered anew from its first page's number.
std::vector<UInt8> OggPagedBySegments(const std::vector<UInt8>& ogg, size_t segments);
// One stream of Ogg pages under the serial number, a page a packet: the first begins the stream
// and the last ends it. Other codecs' streams are made of their first packets' magic this way.
std::vector<UInt8> OggStreamOfPackets(int serial, const std::vector<std::string>& packets);
// The streams of the files (each one stream) as one link: their first pages in turn, then their
// other pages in turn.
std::vector<UInt8> MultiplexedOgg(const std::vector<std::vector<UInt8>>& files);

// An Ogg Vorbis file whose sound is that of the file (one stream) the given number of times in a
// row: its packets repeated, in pages of libogg's own size, with sample positions counted from the
// packets. Minutes of sound are made this way in a moment where encoding them takes seconds. Its
// pages close once they hold pageBytes, when that is not 0.
std::vector<UInt8> RepeatedOggVorbis(const std::vector<UInt8>& ogg, int times, int pageBytes = 0);

// A live clip of format 5 whose bytes the fake decoder reads: see FakeDecoder.
AudioClip* NewStreamClip(const std::string& name, int pcmBytes, int failOnceAt = -1);

// The decoder of streamed voices in these tests: its "compressed" data is a 4-byte count of PCM
// bytes to produce (mono 16-bit at 44100 Hz, a square wave), or the count -1 for a read error;
// then, when present, the byte from which the next read fails once, after which it goes on.
// Every decoder made counts its reads and rewinds in the shared record.
struct FakeDecoderRecord
{
    int decoders = 0;
    int reads = 0;
    int rewinds = 0;
};
FakeDecoderRecord& FakeDecoders();
// Installs the fake decoder for the life of the object.
class ScopedFakeDecoder
{
public:
    ScopedFakeDecoder();
    ~ScopedFakeDecoder();
    ScopedFakeDecoder(const ScopedFakeDecoder&) = delete;
    ScopedFakeDecoder& operator=(const ScopedFakeDecoder&) = delete;
};

// Makes sure the loopback device is open (a test may have closed it).
void EnsureLoopbackAudioOpen();

// A scene for audio: the managers in their slots for the length of a test, the loopback device
// open, and helpers that make game objects it destroys afterwards.
class AudioScene : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a transform at the position and the named components.
    Halvo::GameObject& NewObject(const std::string& name, const Vector3f& position, const std::vector<std::string>& components = {});
    AudioSource& NewSource(const std::string& name, const Vector3f& position, AudioClip* clip, bool playOnAwake = false);
    AudioListener& NewListener(const std::string& name, const Vector3f& position);
    // Kept until the end of the test.
    AudioClip* Keep(AudioClip* clip);

    // One frame of the given length: the clock moves, then the audio manager updates.
    void Frame(float seconds = 1.0f / 60.0f);
    // Runs the delayed calls of the frame's update point.
    void RunUpdateCalls();

    AudioManager* m_Audio = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
    // Destroying a game object takes its children along: the scene's objects are found by
    // identifier when the test ends.
    std::vector<int> m_Objects;
    std::vector<AudioClip*> m_Clips;
};

// An audio scene whose streaming thread is held still: the tests run its passes between the
// mixes, so every run hears the same samples. The music player is torn down afterwards.
class HeldStreamingScene : public AudioScene
{
protected:
    void SetUp() override;
    void TearDown() override;
};

using SerializeTest::ExpectStoredFields;
using SerializeTest::StoredField;
}
