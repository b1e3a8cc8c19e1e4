/*
 * Checks how an audio clip takes in sound, fills OpenAL buffers with it, plays through voices, and
 * survives being stored and loaded. The playback tests give a clip sound with its setters or a
 * tone helper and read the outcome from OpenALState or from a PlayingSource. The loading tests
 * write a valid clip to bytes, then alter a field, swap the byte order or change the type tree,
 * and read the result into a fresh clip. Refusals show in two places, the clip's own state and the
 * captured log, so the tests of damaged data look at both.
 */
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Audio/Support/FakeAudioQueue.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/StandInRequest.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace AudioTest;

namespace
{
// NewClip and Load register what they make through Keep. A test that destroys such a clip itself
// must also take it off m_Clips, or the fixture would be left holding a pointer to a deleted
// object.
class Clips : public AudioScene
{
protected:
    // Makes a clip without sound. The name does more than tell clips apart: the log messages
    // checked below quote it, and ClipImage works out its field offsets from the name's length.
    AudioClip* NewClip(const std::string& name)
    {
        AudioClip* clip = new AudioClip(kCreateObjectDefault);
        clip->Reset();
        clip->SetName(name);
        return Keep(clip);
    }

    // A clip read from the stored bytes, awoken as the player awakes what it loads.
    AudioClip* Load(const std::string& name, const std::vector<UInt8>& bytes)
    {
        // The bytes carry a name of their own, which replaces the one given here. AwakeFromLoad
        // has to follow the read: on a load without CheckConsistency it is the step that reports
        // unusable data and drops it.
        AudioClip* clip = NewClip(name);
        ReadObjectFromBytes(*clip, bytes);
        clip->AwakeFromLoad(kDidLoadFromDisk);
        return clip;
    }
};

// Offsets in a clip's streamed image, after its name.
struct ClipImage
{
    std::vector<UInt8> bytes;
    // Byte offset of the first field after the name, which is the format.
    size_t fields;

    explicit ClipImage(AudioClip& clip) : bytes(WriteObjectToBytes(clip))
    {
        // The name is stored as a 4-byte length and its characters, padded to a multiple of four.
        // For "layout", 6 characters take 8 bytes, so the fields start at 4 + 8 = 12.
        fields = 4 + ((clip.GetName().size() + 3) & ~size_t(3));
    }
    // Overwrites one 4-byte slot in the machine's own byte order. Counting in slots works because
    // format, length, frequency and size take 4 bytes apiece; it would not hold past the bool and
    // the sound data behind them. For a clip named "layout", kSize is at 12 + 4 * 3 = 24. There is
    // no bounds check, so the slot must lie inside the image.
    void Set(size_t field, SInt32 value) { std::memcpy(&bytes[fields + 4 * field], &value, 4); }
    enum
    {
        // Positions in stored order. Slot 1 is left out because it holds the length, a float,
        // while Set writes integers.
        kFormat = 0,
        kFrequency = 2,
        kSize = 3,
    };
};

// Starts with one reference that stands for the test's own hold on this local object. A clip that
// uses the download adds a second, and its destruction must bring the count back to 1.
struct FakeDownload : public StandInRequest
{
    FakeDownload()
    {
        references = 1;
        eta = 0.0;
    }
};
}

// Takes format codes 1 to 4 through SetData and compares the channels and sample width that OpenAL
// reports for the filled buffer.
TEST_F(Clips, EachPCMFormatBecomesItsOpenALBufferFormat)
{
    const struct
    {
        int format;
        int channels;
        int bits;
    } cases[] = {{1, 1, 8}, {2, 1, 16}, {3, 2, 8}, {4, 2, 16}};
    for (const auto& c : cases)
    {
        AudioClip* clip = NewClip("format " + std::to_string(c.format));
        // 48 bytes divide evenly into frames of 1, 2 and 4 bytes, so one block of data suits the
        // four formats. As 16-bit stereo it is 12 frames.
        const std::vector<UInt8> data(48, 0x40);
        ASSERT_TRUE(clip->SetData(c.format, 22050, int(data.size()), 0.001f, data.data()));
        // Filled lazily, on first use.
        EXPECT_EQ(clip->GetCurrentBuffer(), 0u);
        // GetBufferID creates and fills the buffer when there is none yet; GetCurrentBuffer only
        // reports what exists, which is why it gave 0 just before.
        const unsigned buffer = clip->GetBufferID();
        ASSERT_NE(buffer, 0u) << c.format;
        EXPECT_EQ(OpenALState::GetBufferChannels(buffer), c.channels) << c.format;
        EXPECT_EQ(OpenALState::GetBufferBits(buffer), c.bits) << c.format;
        EXPECT_EQ(OpenALState::GetBufferSize(buffer), 48) << c.format;
        EXPECT_EQ(OpenALState::GetBufferFrequency(buffer), 22050) << c.format;
        EXPECT_EQ(clip->GetStreamType(), AudioClip::kStaticBuffer);
    }
}

// The stream type follows the clip's present state: the same Ogg clip changes from a decoded
// stream to a static buffer when its flag is set. A static type does not promise a buffer, so
// callers still have to handle a buffer name of 0.
TEST_F(Clips, HowAVoicePlaysEachKindOfClip)
{
    // OpenAL Soft decodes no Ogg Vorbis itself: such a clip is a decoded stream unless it is
    // decoded whole on load.
    AudioClip* ogg = NewClip("ogg");
    // The four letters that open an Ogg page and nothing more. SetData stores them without trying
    // to decode, so it succeeds here where SetOggVorbis would not.
    const UInt8 oggBytes[4] = {'O', 'g', 'g', 'S'};
    ASSERT_TRUE(ogg->SetData(AudioClip::kFormatOggVorbis, 44100, 4, 1.0f, oggBytes));
    EXPECT_EQ(ogg->GetStreamType(), AudioClip::kDecodedStream);
    EXPECT_EQ(ogg->GetBufferID(), 0u);

    // Decoding on load fails with this build's decoder: there is no buffer to give, rather than
    // a silent one.
    ogg->SetDecompressOnLoad(true);
    EXPECT_EQ(ogg->GetStreamType(), AudioClip::kStaticBuffer);
    EXPECT_EQ(ogg->GetBufferID(), 0u);
    EXPECT_EQ(ogg->GetCurrentBuffer(), 0u);

    FakeDownload download;
    AudioClip* streamed = Keep(new AudioClip(kCreateObjectDefault, &download));
    EXPECT_EQ(streamed->GetStreamType(), AudioClip::kDownloadStream);
    EXPECT_TRUE(streamed->IsStreamedFromDownload());
    // One reference is the test's, the other the clip's.
    EXPECT_EQ(download.references, 2);
    DestroyObject(streamed);
    // Keep registered this clip last, so the entry at the back is the one just destroyed.
    m_Clips.pop_back();
    EXPECT_EQ(download.references, 1);
}

// A clip without a download is ready at once. With one, estimates of 0.0, 0.5 and 1000 seconds
// give the same answer, so an estimate of zero must not be taken to mean that the download has
// finished.
TEST_F(Clips, ADownloadIsNeverReadyWhileItsExpectedLengthIsUnknown)
{
    EXPECT_TRUE(NewClip("plain")->ReadyToPlay());
    FakeDownload download;
    // Not given to Keep, so the test destroys it at the end. The download is a local object and
    // has to outlive the clip that holds a reference to it.
    AudioClip* streamed = new AudioClip(kCreateObjectDefault, &download);
    for (double eta : {0.0, 0.5, 1000.0})
    {
        download.eta = eta;
        EXPECT_FALSE(streamed->ReadyToPlay()) << eta;
    }
    DestroyObject(streamed);
}

// Unlike SetData, SetOggVorbis examines the bytes before it accepts them. On failure it returns
// false and the clip stays without format or sound.
TEST_F(Clips, SetOggVorbisFailsOnBytesThatAreNoOggVorbisFile)
{
    AudioClip* clip = NewClip("ogg");
    // Begins like an Ogg page but stops after 8 bytes, while a page header alone takes at least
    // 27.
    const UInt8 bytes[8] = {'O', 'g', 'g', 'S', 0, 2, 0, 0};
    EXPECT_FALSE(clip->SetOggVorbis(bytes, 8));
    EXPECT_EQ(clip->GetFormat(), AudioClip::kFormatNone);
    EXPECT_EQ(clip->GetSize(), 0);
}

// Format 6 is one past Ogg Vorbis, the highest code. Sizes must be whole frames: 7 bytes do not
// divide by the 2 of 16-bit mono, 6 not by the 4 of 16-bit stereo, 5 not by the 2 of 8-bit stereo.
// The last two cases are a negative size and a null pointer with a size of 4.
TEST_F(Clips, SetDataRefusesWhatOpenALCouldNotPlay)
{
    const UInt8 bytes[8] = {};
    const struct
    {
        int format;
        int frequency;
        int size;
        const void* data;
    } cases[] = {
        {0, 44100, 8, bytes}, {6, 44100, 8, bytes}, {-1, 44100, 8, bytes}, {2, 0, 8, bytes}, {2, -44100, 8, bytes},
        {2, 44100, 7, bytes}, {4, 44100, 6, bytes}, {3, 44100, 5, bytes}, {1, 44100, -1, bytes}, {1, 44100, 4, nullptr},
    };
    for (const auto& c : cases)
    {
        AudioClip* clip = NewClip("refused");
        // Made anew for each case, so that a message left by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_FALSE(clip->SetData(c.format, c.frequency, c.size, 1.0f, c.data)) << c.format << " " << c.frequency << " " << c.size;
        EXPECT_TRUE(log.Contains("AudioClip 'refused'")) << c.format;
        EXPECT_EQ(clip->GetFormat(), AudioClip::kFormatNone);
        EXPECT_EQ(clip->GetBufferID(), 0u);
    }
}

// Replaces the sound of a clip while a voice is playing it. The voice is cut off, but the clip
// refills the same OpenAL buffer instead of making another, so the buffer name stays valid.
TEST_F(Clips, NewDataReachesABufferThatVoicesAlreadyHold)
{
    AudioClip* clip = Keep(NewToneClip("tone", 440.0f, 0.5f));
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, false));
    const unsigned buffer = clip->GetBufferID();
    voice.Play();

    const std::vector<UInt8> louder = SampleBytes(SineSamples(440.0f, 0.25f, kLoopbackFrequency, 0.9f, 2));
    ASSERT_TRUE(clip->SetData(AudioClip::kFormatStereo16, kLoopbackFrequency, int(louder.size()), 0.25f, louder.data()));
    // The voice has given up its source. OpenAL accepts no new data for a buffer that is still
    // attached to a source, so the voices have to let go before the refill.
    EXPECT_EQ(voice.GetSourceName(), 0u);
    // Asked before the size and channels are read, so that the buffer has been filled by then even
    // if that is left to first use.
    EXPECT_EQ(clip->GetBufferID(), buffer);
    EXPECT_EQ(OpenALState::GetBufferChannels(buffer), 2);
    EXPECT_EQ(OpenALState::GetBufferSize(buffer), int(louder.size()));
}

TEST_F(Clips, VoicesOfOneClipShareItsBufferWhichLastsAsLongAsTheClip)
{
    // Not given to Keep, because the test destroys it midway.
    AudioClip* clip = NewToneClip("shared", 440.0f, 0.1f);
    PlayingSource first, second;
    ASSERT_TRUE(first.Setup(clip, false));
    ASSERT_TRUE(second.Setup(clip, true));
    // Setup has already made the buffer, so GetCurrentBuffer is enough here. The second voice
    // attaches to it rather than filling one of its own.
    const unsigned buffer = clip->GetCurrentBuffer();
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(OpenALState::GetSourceBuffer(first.GetSourceName()), buffer);
    EXPECT_EQ(OpenALState::GetSourceBuffer(second.GetSourceName()), buffer);

    // A voice that is cleaned up lets go of the buffer but does not delete it; the buffer belongs
    // to the clip.
    first.Cleanup();
    EXPECT_TRUE(OpenALState::IsBuffer(buffer));
    EXPECT_EQ(clip->GetBufferID(), buffer);

    // A clip destroyed while a voice still plays it stops that voice and takes its buffer along.
    second.Play();
    // Read before the clip goes, since the voice forgets its source name when it is stopped. The
    // name itself lives on: it is reset and put at the back of the pool for the next voice.
    const unsigned name = second.GetSourceName();
    DestroyObject(clip);
    EXPECT_EQ(second.GetSourceName(), 0u);
    EXPECT_EQ(OpenALState::GetSourceState(name), OpenALState::kInitial);
    EXPECT_FALSE(OpenALState::IsBuffer(buffer));
    EXPECT_EQ(AudioManager::m_ReusableOpenALSourceIDs.back(), name);
}

// Pins the order, names and types of the stored fields. The converting reader finds fields by
// name, so the leading spaces in " m_PacketDesc" and " m_MaxPacketsize" and the spelling
// "comressed audio data" are part of the format. Correcting them would cut off data that is
// already stored.
TEST_F(Clips, StoredLayout)
{
    AudioClip* clip = NewClip("layout");
    TypeTree tree;
    GenerateTypeTree(*clip, tree);
    // Version 1 is the layout that called the frequency m_Freq; OlderDataNamesTheFrequencyMFreq
    // reads it.
    EXPECT_EQ(tree.m_Version, 2);
    ExpectStoredFields(tree, {
        {"m_Name", "string", -1},
        {"m_Format", "SInt32", 16},
        {"m_Length", "float", 16},
        {"m_Frequency", "int", 16},
        {"m_Size", "int", 16},
        {"m_DecompressOnLoad", "bool", 16 | kAlignBytesFlag},
        {"audio data", "TypelessData", -1},
        {"m_AppleNative", "int", 16},
        {"m_AudioStreamDescription", "AudioClip_AudioStreamBasicDescription", 17},
        {"magic cookie data", "TypelessData", -1},
        {"channel layout data", "TypelessData", -1},
        {" m_PacketDesc", "vector", -1},
        {" m_MaxPacketsize", "UInt32", 17},
        {"comressed audio data", "TypelessData", -1},
    });
    const TypeTree* description = FindAttributeInTypeTree(tree, "m_AudioStreamDescription");
    ASSERT_NE(description, nullptr);
    ASSERT_EQ(description->m_Children.size(), 9u);
    EXPECT_EQ(description->m_Children.front().m_Type, "double");
    EXPECT_EQ(description->m_Children.back().m_Name, "mReserved");
    // The path goes through the vector's array to its element type. The space in front belongs to
    // the field's name.
    const TypeTree* packet = FindAttributeInTypeTree(tree, " m_PacketDesc.Array.data");
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->m_Type, "AudioClip_AudioStreamPacketDescription");
    ASSERT_EQ(packet->m_Children.size(), 3u);
    EXPECT_EQ(packet->m_Children.front().m_Type, "SInt64");
}

// Gives the blocks of native codec data different lengths and fill values, 5 of 7, 3 of 9 and 150
// of 1, so that two blocks swapped or cut short cannot go unnoticed. The second packet starts at
// 100 and holds 50 bytes, which ends it exactly at the 150 bytes of compressed data.
TEST_F(Clips, ARoundTripKeepsEveryBlock)
{
    AudioClip* clip = NewToneClip("round trip", 440.0f, 0.01f);
    Keep(clip);
    clip->SetAppleNative(true);
    clip->GetAudioStreamDescription().mSampleRate = 44100.0;
    clip->GetAudioStreamDescription().mFramesPerPacket = 1024;
    clip->GetMagicCookie().assign(5, 7);
    clip->GetChannelLayout().assign(3, 9);
    clip->GetPacketDescriptions().resize(2);
    clip->GetPacketDescriptions()[1].mStartOffset = 100;
    clip->GetPacketDescriptions()[1].mDataByteSize = 50;
    clip->SetMaxPacketSize(100);
    clip->GetCompressedAudioData().assign(150, 1);

    AudioClip* copy = NewClip("copy");
    const std::vector<UInt8> bytes = WriteObjectToBytes(*clip);
    // The read returns the number of bytes it consumed; anything less than the full size would
    // mean that a field was skipped.
    EXPECT_EQ(ReadObjectFromBytes(*copy, bytes), int(bytes.size()));
    // The copy was made under another name, yet the bytes agree, because the stored name is read
    // along with the rest.
    EXPECT_EQ(WriteObjectToBytes(*copy), bytes);
    EXPECT_EQ(copy->GetAudioData(), clip->GetAudioData());
    EXPECT_EQ(copy->GetPacketDescriptions()[1].mStartOffset, 100);
    EXPECT_EQ(copy->GetMaxPacketSize(), 100u);
}

// 5, Ogg Vorbis, is the highest format code; 7 is written straight into the image because SetData
// would refuse it.
TEST_F(Clips, AStoredFormatAboveFiveLoadsAsNoneWithNoBuffer)
{
    AudioClip* valid = Keep(NewToneClip("format seven", 440.0f, 0.01f));
    ClipImage image(*valid);
    image.Set(ClipImage::kFormat, 7);

    // With the consistency check, and without it (the player's load): no buffer either way.
    for (bool checked : {true, false})
    {
        AudioClip* clip = NewClip("format seven");
        // The read happens before the log is captured, so the single report expected below comes
        // from the check or the awakening. With both run, the second must not report again, which
        // holds because the first has already set the format to none.
        ReadObjectFromBytes(*clip, image.bytes);
        LogCapture log;
        if (checked)
            clip->CheckConsistency();
        clip->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(clip->GetFormat(), AudioClip::kFormatNone) << checked;
        EXPECT_EQ(clip->GetCurrentBuffer(), 0u) << checked;
        EXPECT_EQ(log.CountContaining("AudioClip 'format seven' has the unknown sample format 7"), 1) << checked;
        PlayingSource voice;
        // With no buffer to attach, a voice refuses the clip instead of playing silence.
        EXPECT_FALSE(voice.Setup(clip, false));
    }
}

// Starts from a clip that SetData accepted and spoils a single stored field in its image, so that
// the reason logged can only come from that field. Loading must log once, drop the sound and leave
// the clip without format or buffer.
TEST_F(Clips, StoredDataThatCannotBeWhatItClaimsIsRefused)
{
    const std::vector<UInt8> six(6, 0x11), five(5, 0x11), eight(8, 0x11), sixteen(16, 0x11), thirtyTwo(32, 0x11);
    const struct
    {
        // Also the clip's name, and so part of the message expected.
        const char* name;
        int format;
        const std::vector<UInt8>* data;
        // The slot to overwrite and its new value. The sound block carries its own length, so
        // changing kSize makes the claim disagree with the 6 bytes really there, whether it claims
        // 8 or 4.
        int field;
        SInt32 value;
        const char* reason;
    } cases[] = {
        {"negative format", 1, &six, ClipImage::kFormat, -3, "has the unknown sample format -3"},
        {"no frequency", 1, &six, ClipImage::kFrequency, 0, "has a frequency of 0 Hz"},
        {"negative frequency", 1, &six, ClipImage::kFrequency, -8000, "has a frequency of -8000 Hz"},
        {"frequency past any recording", 1, &six, ClipImage::kFrequency, 192001, "has a frequency of 192001 Hz"},
        {"largest frequency", 1, &six, ClipImage::kFrequency, INT_MAX, "has a frequency of 2147483647 Hz"},
        {"truncated", 1, &six, ClipImage::kSize, 8, "holds 6 bytes of sound where it claims 8"},
        {"overlong", 1, &six, ClipImage::kSize, 4, "holds 6 bytes of sound where it claims 4"},
        {"odd sixteen bit", 1, &five, ClipImage::kFormat, 2, "holds 5 bytes, not a whole number of 2-byte sample frames"},
        {"ragged stereo", 1, &six, ClipImage::kFormat, 4, "holds 6 bytes, not a whole number of 4-byte sample frames"},
        // 8 frames of 0.001 s at 8000 Hz: a format of the other width contradicts size and length.
        {"sixteen bit stored as eight", 2, &sixteen, ClipImage::kFormat, 1,
            "is stored as 8-bit mono, but its 16 bytes and its length of 0.001 s at 8000 Hz are those of 16-bit mono"},
        {"eight bit stored as sixteen", 1, &eight, ClipImage::kFormat, 2,
            "is stored as 16-bit mono, but its 8 bytes and its length of 0.001 s at 8000 Hz are those of 8-bit mono"},
        {"stereo sixteen bit stored as eight", 4, &thirtyTwo, ClipImage::kFormat, 3,
            "is stored as 8-bit stereo, but its 32 bytes and its length of 0.001 s at 8000 Hz are those of 16-bit stereo"},
        {"ogg without frequency", 5, &six, ClipImage::kFrequency, 0, "has a frequency of 0 Hz"},
        {"ogg of other bytes", 5, &six, ClipImage::kFrequency, 8000, "cannot be read as Ogg Vorbis: its bytes are no Ogg Vorbis data"},
    };
    for (const auto& c : cases)
    {
        AudioClip* valid = NewClip(c.name);
        // At 8000 Hz, 0.001 s is 8 frames. The 16 bytes of the 16-bit mono case make 8 frames at 2
        // bytes each, which fits, but 16 frames or 0.002 s when read as 8-bit. The 8 bytes of the
        // opposite case read as 16-bit make only 4 frames, 0.0005 s. That mismatch is what gives a
        // wrong width away.
        ASSERT_TRUE(valid->SetData(c.format, 8000, int(c.data->size()), 0.001f, c.data->data()));
        ClipImage image(*valid);
        image.Set(c.field, c.value);
        LogCapture log;
        AudioClip* clip = Load(c.name, image.bytes);
        ASSERT_EQ(log.Count(), 1u) << c.name;
        // The whole message is compared, so a change of wording in the clip's checks has to be
        // made here too.
        EXPECT_EQ(log.Reports()[0].message, std::string("AudioClip '") + c.name + "' " + c.reason + " and plays nothing");
        EXPECT_EQ(log.Reports()[0].mode, 1);
        // The report names the loaded clip as its context, not the valid one it was derived from.
        EXPECT_EQ(log.Reports()[0].context, clip);
        EXPECT_EQ(clip->GetFormat(), AudioClip::kFormatNone) << c.name;
        EXPECT_TRUE(clip->GetAudioData().empty()) << c.name;
        EXPECT_EQ(clip->GetCurrentBuffer(), 0u) << c.name;
    }
}

namespace
{
// Reads a big-endian image of a clip the way the loader does for a file of the other byte
// order: with the swapping streamed reader, or with the converting reader and its swap flag.
enum ForeignReader
{
    kSwappedStream,
    kConverting,
};

// Both ways of reading must give the same clip. The converting reader is led by the type tree; the
// swapping stream ignores the tree and relies on the image having the current layout.
void ReadForeign(AudioClip& clip, const std::vector<UInt8>& bigEndian, const TypeTree& tree, ForeignReader reader)
{
    if (reader == kConverting)
    {
        SafeReadObjectFromBytes(clip, tree, bigEndian, kSwapEndianess);
        return;
    }
    MemoryCacherRead cacher(bigEndian.data(), int(bigEndian.size()));
    // ReadObjectFromBytes reads the machine's own byte order, so the swapping reader is set up by
    // hand over the whole image, from offset 0 to its end.
    StreamedBinaryRead<true> read;
    read.Init(0).InitRead(cacher, 0, int(bigEndian.size()));
    clip.VirtualRedirectTransfer(read);
    read.GetCache().End();
}

class ForeignByteOrder : public Clips, public testing::WithParamInterface<ForeignReader>
{
protected:
    // The image the asset writer makes of the clip for a file of the other byte order.
    std::vector<UInt8> BigEndianImage(AudioClip& clip, TypeTree& tree)
    {
        // The tree tells the swap where each value lies and how wide it is. It is also handed back
        // to the caller, because the converting reader needs the same description.
        GenerateTypeTree(clip, tree);
        std::vector<UInt8> bytes = WriteObjectToBytes(clip);
        EXPECT_TRUE(SwapStreamToBigEndian(tree, bytes, 0, &clip));
        return bytes;
    }
};
}

TEST_P(ForeignByteOrder, SixteenBitSamplesAreSwappedEightBitOnesAreNot)
{
    // The two bytes of each sample differ, so a missing or doubled swap always changes the data.
    // 0x0102 lies in memory as 02 01 on a little-endian machine and as 01 02 in the foreign file.
    const std::vector<SInt16> samples = {0x0102, -2, 0x7F00, 0x0011, 300, -300, 12345, -12345};
    const std::vector<UInt8> bytes = SampleBytes(samples);

    const struct
    {
        int format;
        bool swaps;
    } cases[] = {{AudioClip::kFormatStereo16, true}, {AudioClip::kFormatMono16, true}, {AudioClip::kFormatMono8, false},
        {AudioClip::kFormatStereo8, false}};
    for (const auto& c : cases)
    {
        AudioClip* foreign = NewClip("foreign " + std::to_string(c.format));
        // The same 16 bytes serve as 4 frames of 16-bit stereo up to 16 of 8-bit mono. At 22050 Hz
        // neither width comes near the stated 0.1 s, and still nothing is logged on load: a length
        // that fits no width is not refused.
        ASSERT_TRUE(foreign->SetData(c.format, 22050, int(bytes.size()), 0.1f, bytes.data()));
        TypeTree tree;
        const std::vector<UInt8> image = BigEndianImage(*foreign, tree);
        // In the file, 16-bit samples are in the other byte order and 8-bit ones as they were.
        std::vector<UInt8> stored = bytes;
        for (size_t i = 0; c.swaps && i < stored.size(); i += 2)
            std::swap(stored[i], stored[i + 1]);
        // Searches the whole image, so the test need not know at which offset the sound lies.
        EXPECT_NE(std::search(image.begin(), image.end(), stored.begin(), stored.end()), image.end()) << c.format;
        AudioClip* clip = NewClip("read");
        LogCapture log;
        ReadForeign(*clip, image, tree, GetParam());
        clip->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(clip->GetFormat(), c.format);
        EXPECT_EQ(clip->GetFrequency(), 22050);
        EXPECT_EQ(std::vector<UInt8>(clip->GetAudioData().begin(), clip->GetAudioData().end()), bytes) << c.format;
    }
}

// Codec data cannot be converted, yet its descriptive fields can. The test wants one error from
// either reader, and then the remaining fields read correctly rather than abandoned.
TEST_P(ForeignByteOrder, NativeCodecDataLogsThatItCannotBeConverted)
{
    AudioClip* foreign = NewClip("native");
    foreign->SetAppleNative(true);
    foreign->GetAudioStreamDescription().mSampleRate = 44100.0;
    foreign->GetAudioStreamDescription().mFormatID = 0x61616320;
    foreign->GetPacketDescriptions().resize(1);
    // Needs more than 32 bits, so swapping it as two separate 4-byte halves would give another
    // number.
    foreign->GetPacketDescriptions()[0].mStartOffset = 0x0102030405LL;
    TypeTree tree;
    const std::vector<UInt8> image = BigEndianImage(*foreign, tree);
    AudioClip* clip = NewClip("native");
    LogCapture log;
    ReadForeign(*clip, image, tree, GetParam());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Endianess conversion is not supported for compressed audio files on iPhone!");
    EXPECT_EQ(log.Reports()[0].mode, 1);
    EXPECT_EQ(log.Reports()[0].file, "Runtime/Audio/AudioClip");
    // File and line are compared as fixed values, so the clip has to go on reporting exactly
    // these, wherever the code that logs them stands.
    EXPECT_EQ(log.Reports()[0].line, 630);
    // The rest is read on: each value in its own width.
    EXPECT_TRUE(clip->IsAppleNative());
    EXPECT_EQ(clip->GetAudioStreamDescription().mSampleRate, 44100.0);
    EXPECT_EQ(clip->GetAudioStreamDescription().mFormatID, 0x61616320u);
    ASSERT_EQ(clip->GetPacketDescriptions().size(), 1u);
    EXPECT_EQ(clip->GetPacketDescriptions()[0].mStartOffset, 0x0102030405LL);
}

// The name function puts words in place of the parameter's index in test listings. GoogleTest
// accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Readers, ForeignByteOrder, testing::Values(kSwappedStream, kConverting),
    [](const testing::TestParamInfo<ForeignReader>& info) { return info.param == kSwappedStream ? "SwappedStream" : "Converting"; });

TEST_F(Clips, OlderDataNamesTheFrequencyMFreq)
{
    AudioClip* old = Keep(NewToneClip("old", 440.0f, 0.01f, 0.5f, 11025));
    TypeTree tree;
    GenerateTypeTree(*old, tree);
    // Only the description is made older: version and field name change, while the bytes stay as
    // the current writer makes them. The reader must therefore find the frequency through the
    // tree.
    tree.m_Version = 1;
    for (TypeTree& field : tree.m_Children)
    {
        if (field.m_Name == "m_Frequency")
            field.m_Name = "m_Freq";
    }
    AudioClip* clip = NewClip("read");
    SafeReadObjectFromBytes(*clip, tree, WriteObjectToBytes(*old));
    EXPECT_EQ(clip->GetFrequency(), 11025);
    EXPECT_EQ(clip->GetAudioData(), old->GetAudioData());
}

// Follows a native codec clip from voice to music player and back. The voice holds an OpenAL
// source name as any other does, but play, volume and looping go to the SoundEngine player.
TEST_F(Clips, NativeCodecClipsPlayThroughTheBackgroundMusicPlayer)
{
    // Made before the clip is set up on a voice, and lasts until the end of the test, so that the
    // player works on fake queues throughout.
    FakeAudioQueues queues;
    AudioClip* clip = Keep(NewNativeToneClip("music", 440.0f, 0.1f));
    EXPECT_EQ(clip->GetBufferID(), 0u);
    PlayingSource voice;
    ASSERT_TRUE(voice.Setup(clip, true));
    EXPECT_NE(voice.GetSourceName(), 0u);

    voice.Play();
    BackgroundMusicState state = SoundEngine_GetState();
    EXPECT_EQ(state.clip, clip);
    EXPECT_TRUE(state.running);
    // Setup was asked to loop, so the player does not stop at the end. SetLooping(false) below
    // turns exactly this flag.
    EXPECT_FALSE(state.stopAtEnd);
    EXPECT_TRUE(voice.IsPlaying());
    // The OpenAL source of the voice stays idle.
    EXPECT_EQ(OpenALState::GetSourceState(voice.GetSourceName()), OpenALState::kInitial);

    voice.SetVolume(0.25f);
    voice.SetLooping(false);
    state = SoundEngine_GetState();
    EXPECT_EQ(state.masterVolume, 0.25f);
    EXPECT_TRUE(state.stopAtEnd);

    voice.Pause();
    // The player's running flag stays set through a pause, so it does not tell a paused track from
    // a playing one.
    EXPECT_TRUE(SoundEngine_GetState().running);
    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.GetSourceName(), 0u);

    // The player never keeps a clip that is gone.
    DestroyObject(clip);
    m_Clips.pop_back();
    EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), nullptr);
    // The volume belongs to the player and not to the clip or voice, so the 0.25 set above would
    // otherwise carry over into later tests.
    SoundEngine_SetMasterVolume(1.0f);
}
