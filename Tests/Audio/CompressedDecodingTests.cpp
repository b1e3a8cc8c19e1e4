// The decoders of compressed sound: linear PCM and MP3 packets for the music queue, Ogg Vorbis
// files for clips, on data the project's own encoders make.
#include "Runtime/Audio/NativeAudioDecoder.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace AudioTest;

namespace
{
// Decodes every packet of a native clip, passes times over.
std::vector<SInt16> DecodeClip(const AudioClip& clip, int passes, bool withCookie = true)
{
    std::unique_ptr<NativeAudioDecoder> decoder(NewNativeAudioDecoder(clip.GetAudioStreamDescription()));
    EXPECT_NE(decoder, nullptr);
    std::vector<SInt16> pcm;
    if (decoder == nullptr)
        return pcm;
    if (withCookie)
    {
        EXPECT_TRUE(decoder->SetMagicCookie(clip.GetMagicCookie().data(), clip.GetMagicCookie().size()));
    }
    for (int pass = 0; pass < passes; ++pass)
    {
        for (const AudioStreamPacketDescription& packet : clip.GetPacketDescriptions())
            decoder->Decode(clip.GetCompressedAudioData().data() + packet.mStartOffset, packet.mDataByteSize, pcm);
    }
    return pcm;
}

// The next samples a stream reads, as many as asked unless it runs out.
std::vector<SInt16> ReadSamples(AudioStreamDecoder& stream, size_t count)
{
    std::vector<SInt16> samples(count);
    size_t got = 0;
    for (int read; got < count && (read = stream.Read(reinterpret_cast<char*>(samples.data() + got), int((count - got) * 2), nullptr)) > 0;)
        got += size_t(read) / 2;
    samples.resize(got);
    return samples;
}

// The left channel of interleaved samples, as floats.
std::vector<float> LeftOf(const std::vector<SInt16>& pcm, int channels)
{
    std::vector<float> left;
    for (size_t i = 0; i < pcm.size(); i += size_t(channels))
        left.push_back(float(pcm[i]) / 32768.0f);
    return left;
}

MP3Encoding Encoding(bool variable, int freeBitRate = 0)
{
    MP3Encoding encoding;
    encoding.variableBitRate = variable;
    if (freeBitRate > 0)
    {
        encoding.freeFormat = true;
        encoding.bitRate = freeBitRate;
    }
    return encoding;
}

// The largest difference from the sine the samples were made of, over [begin, end).
float LargestErrorFromSine(const std::vector<float>& left, float hertz, int frequency, float amplitude, size_t begin, size_t end)
{
    float largest = 0.0f;
    for (size_t i = begin; i < end && i < left.size(); ++i)
    {
        const double expected = amplitude * std::sin(2.0 * M_PI * hertz * double(i % size_t(frequency)) / double(frequency));
        largest = std::max(largest, float(std::fabs(double(left[i]) - expected)));
    }
    return largest;
}
}

TEST(LinearPCMDecoding, EachLayoutBecomesSigned16BitSamples)
{
    struct Case
    {
        const char* what;
        UInt32 flags;
        UInt32 bits;
        UInt32 channels;
        std::vector<UInt8> bytes;
        std::vector<SInt16> samples;
    };
    const UInt32 kSigned = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    const Case cases[] = {
        {"16-bit little-endian", kSigned, 16, 1, {0x34, 0x12, 0xFE, 0xFF}, {0x1234, -2}},
        {"16-bit big-endian", kSigned | kLinearPCMFormatFlagIsBigEndian, 16, 1, {0x12, 0x34, 0xFF, 0xFE}, {0x1234, -2}},
        {"16-bit unsigned", kLinearPCMFormatFlagIsPacked, 16, 1, {0x00, 0x80, 0x00, 0x00}, {0, -32768}},
        {"8-bit signed", kSigned, 8, 1, {0x7F, 0x80}, {0x7F00, -32768}},
        {"8-bit unsigned", kLinearPCMFormatFlagIsPacked, 8, 1, {0x80, 0xFF, 0x00}, {0, 0x7F00, -32768}},
        {"16-bit stereo, a piece of a frame left over", kSigned, 16, 2, {1, 0, 2, 0, 3, 0}, {1, 2}},
    };
    for (const Case& c : cases)
    {
        AudioStreamBasicDescription format;
        format.mSampleRate = 22050.0;
        format.mFormatID = kAudioFormatLinearPCM;
        format.mFormatFlags = c.flags;
        format.mBitsPerChannel = c.bits;
        format.mChannelsPerFrame = c.channels;
        format.mBytesPerFrame = format.mBytesPerPacket = c.bits / 8 * c.channels;
        format.mFramesPerPacket = 1;
        std::unique_ptr<NativeAudioDecoder> decoder(NewNativeAudioDecoder(format));
        ASSERT_NE(decoder, nullptr) << c.what;
        std::vector<SInt16> pcm;
        decoder->Decode(c.bytes.data(), c.bytes.size(), pcm);
        EXPECT_EQ(pcm, c.samples) << c.what;
        EXPECT_EQ(decoder->GetChannels(), int(c.channels)) << c.what;
    }
}

TEST(NativeFormats, WhatThePlayerCannotDecodeIsRefusedWithItsReason)
{
    struct Case
    {
        const char* what;
        void (*change)(AudioStreamBasicDescription& format);
        const char* reason;
    };
    const Case cases[] = {
        {"AAC", [](AudioStreamBasicDescription& f) { f.mFormatID = FourCharCode("aac "); },
            "is in the native format 'aac ', which this player does not decode"},
        {"an unprintable format", [](AudioStreamBasicDescription& f) { f.mFormatID = 7; },
            "is in the native format 0x00000007, which this player does not decode"},
        {"floats", [](AudioStreamBasicDescription& f) { f.mFormatFlags |= kLinearPCMFormatFlagIsFloat; },
            "holds floating-point linear PCM, which this player does not play"},
        {"24 bits", [](AudioStreamBasicDescription& f) { f.mBitsPerChannel = 24; f.mBytesPerFrame = f.mBytesPerPacket = 6; },
            "holds linear PCM of 24 bits a channel where 8 or 16 can be played"},
        {"channels apart", [](AudioStreamBasicDescription& f) { f.mFormatFlags |= kLinearPCMFormatFlagIsNonInterleaved; },
            "holds linear PCM with its channels apart, which this player does not play"},
        {"frames in packets", [](AudioStreamBasicDescription& f) { f.mFramesPerPacket = 2; f.mBytesPerPacket = 8; },
            "holds linear PCM of 4 bytes a frame and 8 bytes and 2 frames a packet, not packed frames one a packet"},
        {"a rate of no number", [](AudioStreamBasicDescription& f) { f.mSampleRate = std::nan(""); }, "has the sample rate nan Hz"},
        {"a rate too high", [](AudioStreamBasicDescription& f) { f.mSampleRate = 1e9; }, "has the sample rate 1e+09 Hz"},
        {"six channels", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 6; }, "has 6 channels where 1 or 2 can be played"},
        {"MP3 at a rate MPEG has not",
            [](AudioStreamBasicDescription& f) {
                f = AudioStreamBasicDescription();
                f.mFormatID = kAudioFormatMPEGLayer3;
                f.mSampleRate = 44000.0;
                f.mChannelsPerFrame = 2;
            },
            "has the sample rate 44000 Hz, which MPEG audio does not come in"},
    };
    for (const Case& c : cases)
    {
        AudioStreamBasicDescription format;
        format.mSampleRate = 44100.0;
        format.mFormatID = kAudioFormatLinearPCM;
        format.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
        format.mBitsPerChannel = 16;
        format.mChannelsPerFrame = 2;
        format.mBytesPerFrame = format.mBytesPerPacket = 4;
        format.mFramesPerPacket = 1;
        c.change(format);
        std::string reason;
        EXPECT_FALSE(CanDecodeNativeFormat(format, &reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(NewNativeAudioDecoder(format), nullptr) << c.what;
    }
}

class MP3Decoding : public AudioScene
{
};

TEST_F(MP3Decoding, TheEncodersInfoFrameIsTheCookieAndTheFramesAreAVariablePacketTable)
{
    const std::vector<SInt16> tone = SineSamples(440.0f, 1.0f, 44100, 0.5f, 2);
    AudioClip* clip = Keep(NewMP3Clip("tone", tone, 2, 44100));
    const AudioStreamBasicDescription& format = clip->GetAudioStreamDescription();
    EXPECT_EQ(format.mFormatID, kAudioFormatMPEGLayer3);
    EXPECT_EQ(format.mSampleRate, 44100.0);
    EXPECT_EQ(format.mFramesPerPacket, 1152u);
    EXPECT_EQ(format.mBytesPerPacket, 0u);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    std::string reason;
    EXPECT_TRUE(clip->CheckNativeData(reason)) << reason;

    MP3InfoFrame info;
    ASSERT_TRUE(ParseMP3InfoFrame(clip->GetMagicCookie().data(), clip->GetMagicCookie().size(), info));
    EXPECT_EQ(info.frames, clip->GetPacketDescriptions().size());
    EXPECT_EQ(info.samplesPerFrame, 1152u);
    EXPECT_EQ(info.encoderDelay, 576u);
    EXPECT_EQ(UInt64(info.frames) * 1152, 44100u + info.encoderDelay + info.encoderPadding);

    // Packets follow one another and their sizes vary with the bit rate.
    UInt32 smallest = 0xFFFFFFFF, largest = 0;
    SInt64 next = 0;
    for (const AudioStreamPacketDescription& packet : clip->GetPacketDescriptions())
    {
        EXPECT_EQ(packet.mStartOffset, next);
        next += packet.mDataByteSize;
        smallest = std::min(smallest, packet.mDataByteSize);
        largest = std::max(largest, packet.mDataByteSize);
    }
    EXPECT_EQ(size_t(next), clip->GetCompressedAudioData().size());
    EXPECT_LT(smallest, largest);
    EXPECT_EQ(clip->GetMaxPacketSize(), largest);

    // Cut short or damaged, the info frame is not taken.
    const AudioClip::Bytes& cookie = clip->GetMagicCookie();
    for (size_t length : {size_t(0), size_t(3), size_t(36), size_t(40)})
        EXPECT_FALSE(ParseMP3InfoFrame(cookie.data(), length, info)) << length;
    std::vector<UInt8> damaged(cookie.begin(), cookie.end());
    damaged[1] = 0xE2;
    EXPECT_FALSE(ParseMP3InfoFrame(damaged.data(), damaged.size(), info));
}

namespace
{
// What libmpg123 plays of a whole MP3 file, as a player of files does: the bytes fed at once, its
// own search for the first frame, its gapless trimming by the encoder's info frame; interleaved
// 16-bit samples in the layout asked for.
std::vector<SInt16> Mpg123PlaysTheFile(const std::vector<UInt8>& file, long rate, int channels)
{
    std::vector<SInt16> samples;
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr)
        return samples;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, file.data(), file.size()) == MPG123_OK)
    {
        for (;;)
        {
            unsigned char block[16384];
            size_t done = 0;
            const int result = mpg123_read(handle, block, sizeof(block), &done);
            const size_t first = samples.size();
            samples.resize(first + done / 2);
            if (done >= 2)
                std::memcpy(samples.data() + first, block, done / 2 * 2);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
    }
    mpg123_delete(handle);
    return samples;
}
}

// An MP3 file with bytes before its first frame (of no frame, with or without 0xFF among them, an
// ID3v2 tag in front of them or after them): the data builder takes it, and it plays as libmpg123
// plays the file, sample for sample, trimmed by the encoder's info frame.
TEST_F(MP3Decoding, BytesBeforeTheFirstFramePlayAsLibmpg123PlaysTheFile)
{
    const std::vector<UInt8> stereo = EncodeMP3(SineSamples(440.0f, 6.0f, 44100, 0.5f, 2), 2, 44100, MP3Encoding());
    const std::vector<UInt8> mono = EncodeMP3(SineSamples(330.0f, 2.0f, 22050, 0.5f, 1), 1, 22050, MP3Encoding());
    std::vector<UInt8> plain(2000);
    std::vector<UInt8> sync(2000);
    UInt32 state = 7;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        plain[i] = UInt8(state >> 24) % 0xFF;
        sync[i] = UInt8(state >> 24);
    }
    // Bytes that look like the start of a frame header, at the front and among them.
    for (size_t at : {size_t(0), size_t(700), size_t(1500)})
    {
        sync[at] = 0xFF;
        sync[at + 1] = 0xFB;
    }
    std::vector<UInt8> tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    tag.resize(30, 'T');
    const struct
    {
        const char* name;
        std::vector<UInt8> file;
        long rate;
        int channels;
        float seconds;
    } files[] = {
        {"no bytes before it", stereo, 44100, 2, 6.0f},
        {"2000 bytes with FF FB among them", Joined(sync, stereo), 44100, 2, 6.0f},
        {"2000 bytes with no 0xFF", Joined(plain, stereo), 44100, 2, 6.0f},
        {"bytes, then an ID3v2 tag", Joined(Joined(sync, tag), stereo), 44100, 2, 6.0f},
        {"an ID3v2 tag, then bytes", Joined(Joined(tag, plain), stereo), 44100, 2, 6.0f},
        {"bytes before mono at 22050 Hz", Joined(plain, mono), 22050, 1, 2.0f},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        const std::vector<SInt16> reference = Mpg123PlaysTheFile(file.file, file.rate, file.channels);
        ASSERT_EQ(reference.size(), size_t(file.seconds * float(file.rate)) * size_t(file.channels)) << "libmpg123 plays it untrimmed";
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        std::string error;
        ASSERT_TRUE(SetRawMP3ClipData(*clip, file.file, error)) << error;
        EXPECT_NEAR(clip->GetLength(), file.seconds, 1e-6f);
        const std::vector<SInt16> played = DecodeClip(*clip, 1);
        EXPECT_TRUE(played == reference) << played.size() << " samples where libmpg123 plays " << reference.size();
        // Looped, each pass is as long: no encoder's silence is left at the seam.
        EXPECT_EQ(DecodeClip(*clip, 2).size(), 2 * reference.size());
    }
}

namespace
{
void AppendLittle32(std::vector<UInt8>& bytes, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(value >> (8 * i)));
}

void AppendText(std::vector<UInt8>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// An APEv2 tag as taggers and loudness tools write it after the sound: a header, two items, a
// footer; or the footer alone, as the first version of the format has it.
std::vector<UInt8> APETag(bool withHeader)
{
    std::vector<UInt8> items;
    for (const auto& item : {std::make_pair(std::string("REPLAYGAIN_TRACK_GAIN"), std::string("-6.20 dB")),
             std::make_pair(std::string("Title"), std::string("A tone"))})
    {
        AppendLittle32(items, UInt32(item.second.size()));
        AppendLittle32(items, 0);
        AppendText(items, item.first);
        items.push_back(0);
        AppendText(items, item.second);
    }
    const auto frame = [&](bool header) {
        std::vector<UInt8> bytes;
        AppendText(bytes, "APETAGEX");
        AppendLittle32(bytes, withHeader ? 2000 : 1000);
        AppendLittle32(bytes, UInt32(items.size() + 32));
        AppendLittle32(bytes, 2);
        AppendLittle32(bytes, (withHeader ? 0x80000000u : 0u) | (header ? 0x20000000u : 0u));
        bytes.resize(bytes.size() + 8, 0);
        return bytes;
    };
    std::vector<UInt8> tag = withHeader ? frame(true) : std::vector<UInt8>();
    tag.insert(tag.end(), items.begin(), items.end());
    const std::vector<UInt8> footer = frame(false);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

// A Lyrics3 tag of the second version: its fields, their size in six digits, and its end mark.
std::vector<UInt8> Lyrics3Tag()
{
    std::vector<UInt8> tag;
    AppendText(tag, "LYRICSBEGIN");
    AppendText(tag, "IND00002");
    AppendText(tag, "10");
    AppendText(tag, "LYR00017[00:01]la la la");
    char size[8];
    std::snprintf(size, sizeof(size), "%06zu", tag.size());
    AppendText(tag, size);
    AppendText(tag, "LYRICS200");
    return tag;
}

std::vector<UInt8> ID3v1Tag()
{
    std::vector<UInt8> tag;
    AppendText(tag, "TAGA tone");
    tag.resize(128, 0);
    return tag;
}

std::vector<UInt8> Junk(size_t count, bool withSync)
{
    std::vector<UInt8> junk(count);
    UInt32 state = 11;
    for (UInt8& byte : junk)
    {
        state = state * 1664525u + 1013904223u;
        byte = withSync ? UInt8(state >> 24) : UInt8(UInt8(state >> 24) % 0xFF);
    }
    return junk;
}
}

// An MP3 file with bytes after its last frame (tags, padding, bytes of no frame): the data builder
// takes its frames by their headers, and the clip plays every frame libmpg123 plays of the file,
// sample for sample, trimmed by the encoder's info frame, and loops with no break at its seams.
// A clip stored before, whose last packet runs on over a tag or padding, plays the same.
TEST_F(MP3Decoding, BytesAfterTheLastFramePlayAsLibmpg123PlaysTheFile)
{
    MP3Encoding freeFormat;
    freeFormat.freeFormat = true;
    freeFormat.bitRate = 200;
    MP3Encoding constant;
    constant.bitRate = 64;
    const struct
    {
        const char* name;
        std::vector<UInt8> mp3;
        long rate;
        int channels;
        float seconds;
    } sounds[] = {
        {"stereo at 44100 Hz, variable", EncodeMP3(SineSamples(441.0f, 2.0f, 44100, 0.5f, 2), 2, 44100, Encoding(true)), 44100, 2, 2.0f},
        {"mono at 22050 Hz, constant", EncodeMP3(SineSamples(441.0f, 1.0f, 22050, 0.5f, 1), 1, 22050, constant), 22050, 1, 1.0f},
        {"stereo free format", EncodeMP3(SineSamples(441.0f, 1.0f, 44100, 0.5f, 2), 2, 44100, freeFormat), 44100, 2, 1.0f},
    };
    struct Tail
    {
        std::string name;
        std::vector<UInt8> bytes;
        // What an older clip's last packet ran on over, and plays the same.
        bool trailing;
        // Where the sound is cut before the tail.
        size_t cut = 0;
    };
    const std::vector<Tail> tails = {
        {"an APEv2 tag", APETag(true), true},
        {"an APEv2 tag, then an ID3v1 tag", Joined(APETag(true), ID3v1Tag()), true},
        {"an ID3v1 tag, then an APEv2 tag", Joined(ID3v1Tag(), APETag(true)), true},
        {"an APE tag with no header, then an ID3v1 tag", Joined(APETag(false), ID3v1Tag()), true},
        {"a Lyrics3 tag, then an ID3v1 tag", Joined(Lyrics3Tag(), ID3v1Tag()), true},
        {"256 zero bytes", std::vector<UInt8>(256, 0), true},
        {"1000 zero bytes", std::vector<UInt8>(1000, 0), true},
        {"zero bytes, then an ID3v1 tag", Joined(std::vector<UInt8>(300, 0), ID3v1Tag()), true},
        {"700 bytes of no frame", Junk(700, false), false},
    };
    for (const auto& sound : sounds)
    {
        const std::vector<SInt16> whole = Mpg123PlaysTheFile(sound.mp3, sound.rate, sound.channels);
        ASSERT_EQ(whole.size(), size_t(sound.seconds * float(sound.rate)) * size_t(sound.channels)) << sound.name;
        // The file cut at a frame, its last ten frames lost: libmpg123 cuts nothing at its end but
        // its own delay, and so does each pass.
        std::vector<Tail> rows = tails;
        AudioClip* measured = Keep(new AudioClip(kCreateObjectDefault));
        std::string error;
        ASSERT_TRUE(SetMP3ClipData(*measured, sound.mp3, sound.seconds, error)) << error;
        const AudioClip::PacketDescriptions& frames = measured->GetPacketDescriptions();
        const size_t cut = measured->GetMagicCookie().size() + size_t(frames[frames.size() - 10].mStartOffset);
        for (Tail& row : rows)
            row.cut = sound.mp3.size();
        rows.push_back({"nothing: its last ten frames lost", {}, false, cut});
        for (const Tail& tail : rows)
        {
            SCOPED_TRACE(std::string(sound.name) + ", then " + tail.name);
            const std::vector<UInt8> file = Joined(std::vector<UInt8>(sound.mp3.begin(), sound.mp3.begin() + std::ptrdiff_t(tail.cut)), tail.bytes);
            const std::vector<SInt16> reference = Mpg123PlaysTheFile(file, sound.rate, sound.channels);
            AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
            clip->Reset();
            ASSERT_TRUE(SetRawMP3ClipData(*clip, file, error)) << error;
            const AudioClip::Bytes& data = clip->GetCompressedAudioData();
            const AudioClip::PacketDescriptions& packets = clip->GetPacketDescriptions();
            EXPECT_EQ(DescribeMP3Damage(data.data(), data.size(), packets.data(), packets.size()), "");
            EXPECT_NEAR(clip->GetLength(), float(reference.size() / size_t(sound.channels)) / float(sound.rate), 1e-6f);
            const std::vector<SInt16> played = DecodeClip(*clip, 1);
            EXPECT_TRUE(played == reference) << played.size() << " samples where libmpg123 plays " << reference.size() ;
            // Three passes are the sound three times over: no frame lost at a seam, no silence.
            EXPECT_TRUE(DecodeClip(*clip, 3) == Joined(Joined(reference, reference), reference));

            if (!tail.trailing)
                continue;
            // Stored by an older data builder: the last packet holds the tail as well.
            AudioClip* older = Keep(new AudioClip(kCreateObjectDefault));
            older->Reset();
            ASSERT_TRUE(SetRawMP3ClipData(*older, file, error)) << error;
            AudioClip::Bytes& bytes = older->GetCompressedAudioData();
            bytes.insert(bytes.end(), tail.bytes.begin(), tail.bytes.end());
            older->GetPacketDescriptions().back().mDataByteSize += UInt32(tail.bytes.size());
            older->SetMaxPacketSize(std::max(older->GetMaxPacketSize(), older->GetPacketDescriptions().back().mDataByteSize));
            EXPECT_EQ(DescribeMP3Damage(bytes.data(), bytes.size(), older->GetPacketDescriptions().data(), older->GetPacketDescriptions().size()), "");
            EXPECT_TRUE(DecodeClip(*older, 3) == Joined(Joined(reference, reference), reference));
        }
    }
}

namespace
{
// The whole frames of the MP3 stream's sound, after its info frame, from the first given on.
std::vector<UInt8> FramesOf(const std::vector<UInt8>& mp3, size_t first, size_t count)
{
    AudioClip clip(kCreateObjectDefault);
    std::string error;
    EXPECT_TRUE(SetMP3ClipData(clip, mp3, 0.0f, error)) << error;
    const AudioClip::PacketDescriptions& packets = clip.GetPacketDescriptions();
    const AudioClip::Bytes& data = clip.GetCompressedAudioData();
    if (first + count > packets.size())
        return {};
    const size_t begin = size_t(packets[first].mStartOffset), end = size_t(packets[first + count - 1].mStartOffset) + packets[first + count - 1].mDataByteSize;
    return std::vector<UInt8>(data.begin() + std::ptrdiff_t(begin), data.begin() + std::ptrdiff_t(end));
}

// Bytes of no frame with a frame header copied in every so many bytes, none of them where the one
// before ends.
std::vector<UInt8> JunkWithHeaders(size_t count, const UInt8* header, size_t every)
{
    std::vector<UInt8> junk = Junk(count, false);
    for (size_t at = 1; at + 4 <= junk.size(); at += every)
        std::memcpy(junk.data() + at, header, 4);
    return junk;
}
}

// An MP3 file that ends in bytes with frame headers among them that are no frames of its run (a
// header every 97 bytes, of the stream's own kind or of another), or whose last frames are of
// another rate and layout and follow on from its own: the clip keeps its first frame's rate and
// channels, its sound is the stream's own frames (and frames of another rate that follow on,
// resampled to the first), and it plays as libmpg123 plays the file, sample for sample, with no
// damage named and every pass of a loop alike.
TEST_F(MP3Decoding, TheClipKeepsItsFirstFramesRateAndFramesThatOnlyLookLikeFramesAreNoSound)
{
    const std::vector<UInt8> stereo = EncodeMP3(SineSamples(441.0f, 3.0f, 44100, 0.5f, 2), 2, 44100, Encoding(true));
    const std::vector<UInt8> mono12k = EncodeMP3(SineSamples(300.0f, 3.0f, 12000, 0.5f, 1), 1, 12000, MP3Encoding());
    const std::vector<UInt8> mono22k = EncodeMP3(SineSamples(331.0f, 1.0f, 22050, 0.5f, 1), 1, 22050, MP3Encoding());
    const std::vector<UInt8> stereoFrame = FramesOf(stereo, 10, 1), monoFrame = FramesOf(mono22k, 10, 1);
    ASSERT_FALSE(stereoFrame.empty());
    ASSERT_FALSE(monoFrame.empty());
    const std::vector<UInt8> strayFrames = Joined(stereo, FramesOf(mono22k, 10, 3));
    const struct
    {
        const char* name;
        std::vector<UInt8> file;
        // The file up to the end of its sound.
        std::vector<UInt8> sound;
        long rate;
        int channels;
    } files[] = {
        {"stereo, then 3000 bytes with its own headers", Joined(stereo, JunkWithHeaders(3000, stereoFrame.data(), 97)), stereo, 44100, 2},
        {"stereo, then 3000 bytes with headers of 22050 Hz mono", Joined(stereo, JunkWithHeaders(3000, monoFrame.data(), 97)), stereo, 44100, 2},
        {"12000 Hz mono, then 3000 bytes with headers of 44100 Hz stereo", Joined(mono12k, JunkWithHeaders(3000, stereoFrame.data(), 97)), mono12k,
            12000, 1},
        {"12000 Hz mono, then 3000 bytes with its own headers", Joined(mono12k, JunkWithHeaders(3000, FramesOf(mono12k, 10, 1).data(), 97)),
            mono12k, 12000, 1},
        {"stereo, then three frames of 22050 Hz mono", strayFrames, strayFrames, 44100, 2},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        const std::vector<SInt16> reference = Mpg123PlaysTheFile(file.file, file.rate, file.channels);
        ASSERT_FALSE(reference.empty());
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        std::string error;
        ASSERT_TRUE(SetRawMP3ClipData(*clip, file.file, error)) << error;
        EXPECT_EQ(clip->GetAudioStreamDescription().mSampleRate, double(file.rate));
        EXPECT_EQ(clip->GetAudioStreamDescription().mChannelsPerFrame, UInt32(file.channels));
        EXPECT_EQ(clip->GetFrequency(), int(file.rate));
        const AudioClip::Bytes& data = clip->GetCompressedAudioData();
        const AudioClip::PacketDescriptions& packets = clip->GetPacketDescriptions();
        EXPECT_EQ(DescribeMP3Damage(data.data(), data.size(), packets.data(), packets.size()), "");
        const std::vector<SInt16> played = DecodeClip(*clip, 1);
        EXPECT_NEAR(clip->GetLength(), float(played.size() / size_t(file.channels)) / float(file.rate), 1e-6f);
        const std::vector<SInt16> sound = Mpg123PlaysTheFile(file.sound, file.rate, file.channels);
        if (file.sound.size() == file.file.size())
        {
            // Frames of another rate that follow on: libmpg123 cuts the encoder's silence where
            // the info frame's count ends, then plays them, as the clip does; the clip keeps that
            // silence of under a frame, as its trimming stops at the change.
            ASSERT_GE(played.size(), reference.size());
            EXPECT_LT(played.size() - reference.size(), size_t(1152 * file.channels));
            const size_t head = size_t(3 * file.rate) * size_t(file.channels), tail = reference.size() - head;
            EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + std::ptrdiff_t(head), played.begin()));
            EXPECT_TRUE(std::equal(reference.end() - std::ptrdiff_t(tail), reference.end(), played.end() - std::ptrdiff_t(tail)));
            // Its later passes play untrimmed from their start, as a stream whose rate changes does
            // (AStreamWhoseSampleRateChangesPlaysOnAtItsFirstRate).
            continue;
        }
        else
        {
            // libmpg123 plays the false frames, on from where the sound ends, as the silence it
            // makes of them: the clip is the sound before them, as libmpg123 plays the file
            // without them.
            EXPECT_TRUE(played == sound) << played.size() << " samples where libmpg123 plays " << sound.size();
            ASSERT_LE(played.size(), reference.size());
            EXPECT_TRUE(std::equal(played.begin(), played.end(), reference.begin()));
            int after = 0;
            for (size_t i = played.size(); i < reference.size(); ++i)
                after = std::max(after, std::abs(int(reference[i])));
            EXPECT_LE(after, 4) << "libmpg123 plays sound past the clip's end";
        }
        // Looped, every pass is the first: no false frame's silence at the seams.
        EXPECT_TRUE(DecodeClip(*clip, 3) == Joined(Joined(played, played), played));
    }
}

// An MP3 file cut inside its last frame, as an interrupted download leaves it, then tagged: the
// clip names the cut frame once and plays what libmpg123 plays of the file, the frames before it
// trimmed at the start; looped a hundred times, every pass is that sound again, the trimming kept
// (no encoder's silence at a seam), and the clip's length is one pass.
TEST_F(MP3Decoding, AFileCutInItsLastFrameLosesOnlyThatFrameOnEveryPass)
{
    // Frames longer than the 60 bytes left of the cut one and the tag after them: a frame short
    // enough to be made whole by the tag's bytes is no cut frame, to libmpg123 or to the clip.
    MP3Encoding constant64;
    constant64.bitRate = 64;
    const struct
    {
        const char* name;
        std::vector<UInt8> mp3;
        long rate;
        int channels;
    } sounds[] = {
        {"stereo at 44100 Hz, 128 kbit/s", EncodeMP3(SineSamples(441.0f, 2.0f, 44100, 0.5f, 2), 2, 44100, MP3Encoding()), 44100, 2},
        {"mono at 22050 Hz, 64 kbit/s", EncodeMP3(SineSamples(441.0f, 1.0f, 22050, 0.5f, 1), 1, 22050, constant64), 22050, 1},
    };
    for (const auto& sound : sounds)
    {
        AudioClip measured(kCreateObjectDefault);
        std::string error;
        ASSERT_TRUE(SetMP3ClipData(measured, sound.mp3, 0.0f, error)) << error;
        const AudioClip::PacketDescriptions& frames = measured.GetPacketDescriptions();
        // Cut 60 bytes into its fifth frame from the end.
        const size_t cut = measured.GetMagicCookie().size() + size_t(frames[frames.size() - 5].mStartOffset) + 60;
        for (const bool tagged : {false, true})
        {
            SCOPED_TRACE(std::string(sound.name) + (tagged ? ", tagged" : ""));
            std::vector<UInt8> file(sound.mp3.begin(), sound.mp3.begin() + std::ptrdiff_t(cut));
            if (tagged)
                file = Joined(file, ID3v1Tag());
            const std::vector<SInt16> reference = Mpg123PlaysTheFile(file, sound.rate, sound.channels);
            ASSERT_FALSE(reference.empty());
            AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
            clip->Reset();
            ASSERT_TRUE(SetRawMP3ClipData(*clip, file, error)) << error;
            const AudioClip::Bytes& data = clip->GetCompressedAudioData();
            const AudioClip::PacketDescriptions& packets = clip->GetPacketDescriptions();
            const std::string damage = DescribeMP3Damage(data.data(), data.size(), packets.data(), packets.size());
            EXPECT_EQ(damage.rfind("has 1 damaged MP3 packet, the first packet ", 0), 0u) << damage;
            EXPECT_NE(damage.find("holds a frame cut to "), std::string::npos) << damage;
            const std::vector<SInt16> played = DecodeClip(*clip, 1);
            EXPECT_TRUE(played == reference) << played.size() << " samples where libmpg123 plays " << reference.size();
            EXPECT_NEAR(clip->GetLength(), float(reference.size() / size_t(sound.channels)) / float(sound.rate), 1e-6f);
            const int passes = 100;
            const std::vector<SInt16> looped = DecodeClip(*clip, passes);
            ASSERT_EQ(looped.size(), passes * reference.size());
            for (int pass = 1; pass < passes; ++pass)
            {
                EXPECT_TRUE(std::equal(reference.begin(), reference.end(), looped.begin() + std::ptrdiff_t(pass * reference.size())))
                    << "pass " << pass;
            }
        }
    }
}

TEST_F(MP3Decoding, TheDelayAndPaddingAreCutSoTheSoundLinesUpAndLoopsWithoutAGap)
{
    struct Case
    {
        int channels;
        int frequency;
        bool variable;
        // Above 0: free format at this many kbit/s, none of the rates a header can name.
        int freeBitRate;
    };
    for (const Case& c : {Case{2, 44100, true, 0}, Case{1, 22050, false, 0}, Case{2, 48000, false, 0}, Case{2, 44100, false, 200},
             Case{1, 22050, false, 72}})
    {
        // A whole number of periods a second: the track loops as one unbroken sine.
        const std::vector<SInt16> tone = SineSamples(441.0f, 1.0f, c.frequency, 0.5f, c.channels);
        AudioClip* clip = Keep(NewMP3Clip("tone", tone, c.channels, c.frequency, Encoding(c.variable, c.freeBitRate)));
        const std::vector<float> once = LeftOf(DecodeClip(*clip, 1), c.channels);
        const std::vector<float> raw = LeftOf(DecodeClip(*clip, 1, false), c.channels);
        const size_t frames = size_t(c.frequency);
        EXPECT_EQ(once.size(), frames) << c.frequency;
        // Without the cookie the encoder's silence stays in, whole frames of it.
        EXPECT_GT(raw.size(), frames) << c.frequency;
        EXPECT_EQ(raw.size() % clip->GetAudioStreamDescription().mFramesPerPacket, 0u) << c.frequency;
        EXPECT_LT(LargestErrorFromSine(once, 441.0f, c.frequency, 0.5f, frames / 10, frames - frames / 10), 0.05f) << c.frequency;

        // Three passes: the seams are as clean as the middle.
        const std::vector<float> looped = LeftOf(DecodeClip(*clip, 3), c.channels);
        ASSERT_EQ(looped.size(), 3 * frames) << c.frequency;
        EXPECT_LT(LargestErrorFromSine(looped, 441.0f, c.frequency, 0.5f, frames / 2, 5 * frames / 2), 0.05f) << c.frequency;
    }
}

TEST_F(MP3Decoding, FramesAreMeasuredAsTheLibraryFindsThemAndDamageIsDescribed)
{
    // Every packet the library's frame index gives is one frame by its header, at each version; a
    // free-format header names no length, and its frames have the stream's, give or take the
    // padding byte.
    struct Case
    {
        int channels;
        int frequency;
        bool variable;
        int freeBitRate;
    };
    for (const Case& c : {Case{2, 44100, true, 0}, Case{1, 22050, false, 0}, Case{1, 8000, false, 0}, Case{2, 32000, false, 0},
             Case{2, 44100, false, 200}, Case{1, 22050, false, 72}})
    {
        AudioClip* clip = Keep(NewMP3Clip("tone", SineSamples(440.0f, 0.5f, c.frequency, 0.5f, c.channels), c.channels, c.frequency,
            Encoding(c.variable, c.freeBitRate)));
        const AudioClip::Bytes& data = clip->GetCompressedAudioData();
        const size_t freeBytes = size_t((c.frequency >= 32000 ? 144000 : 72000) * c.freeBitRate / c.frequency);
        for (const AudioStreamPacketDescription& packet : clip->GetPacketDescriptions())
        {
            const UInt8* frame = data.data() + packet.mStartOffset;
            EXPECT_EQ(frame[2] >> 4 == 0, c.freeBitRate > 0) << c.frequency << " at " << packet.mStartOffset;
            EXPECT_EQ(MP3FrameBytes(frame, packet.mDataByteSize), c.freeBitRate > 0 ? 0 : packet.mDataByteSize)
                << c.frequency << " at " << packet.mStartOffset;
            if (c.freeBitRate > 0)
            {
                EXPECT_EQ(packet.mDataByteSize, freeBytes + ((frame[2] >> 1) & 1)) << c.frequency << " at " << packet.mStartOffset;
            }
        }
    }

    const auto damageOf = [this](const std::vector<UInt8>& bytes) {
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        std::string error;
        EXPECT_TRUE(SetMP3ClipData(*clip, bytes, 0.5f, error)) << error;
        const AudioClip::Bytes& data = clip->GetCompressedAudioData();
        return DescribeMP3Damage(data.data(), data.size(), clip->GetPacketDescriptions().data(), clip->GetPacketDescriptions().size());
    };
    const std::vector<SInt16> tone = SineSamples(440.0f, 0.5f, 44100, 0.5f, 2);
    for (const int freeBitRate : {0, 200})
    {
        SCOPED_TRACE(freeBitRate);
        const std::vector<UInt8> mp3 = EncodeMP3(tone, 2, 44100, Encoding(false, freeBitRate));
        EXPECT_EQ(damageOf(mp3), "");
        // A closing ID3v1 tag is no damage.
        std::vector<UInt8> tagged = mp3;
        const char tag[] = "TAGtitle";
        tagged.insert(tagged.end(), tag, tag + 8);
        tagged.resize(mp3.size() + 128, ' ');
        EXPECT_EQ(damageOf(tagged), "");
        // Cut in a frame, and a frame with bytes gone from its middle.
        const std::vector<UInt8> cut(mp3.begin(), mp3.end() - 100);
        EXPECT_EQ(damageOf(cut).rfind("has 1 damaged MP3 packet, the first packet ", 0), 0u) << damageOf(cut);
        EXPECT_NE(damageOf(cut).find("holds a frame cut to "), std::string::npos) << damageOf(cut);
        std::vector<UInt8> holed = mp3;
        holed.erase(holed.begin() + 2000, holed.begin() + 2100);
        EXPECT_NE(damageOf(holed).find("holds a frame that runs into bytes of another at offset 0"), std::string::npos) << damageOf(holed);
    }
}

TEST_F(MP3Decoding, AStreamWhoseSampleRateChangesPlaysOnAtItsFirstRate)
{
    // Half a second of a tone at 44100 Hz, then half a second of it at 32000 Hz, as one track;
    // its frames of the second rate, heard at the first without resampling, would sound at 606 Hz.
    for (const int freeBitRate : {0, 200})
    {
        SCOPED_TRACE(freeBitRate);
        AudioClip* first = Keep(NewMP3Clip("first", SineSamples(441.0f, 0.5f, 44100, 0.5f, 2), 2, 44100, Encoding(false, freeBitRate)));
        AudioClip* second = Keep(NewMP3Clip("second", SineSamples(441.0f, 0.5f, 32000, 0.5f, 2), 2, 32000, Encoding(false, freeBitRate)));
        AudioClip::Bytes& data = first->GetCompressedAudioData();
        const SInt64 joint = SInt64(data.size());
        data.insert(data.end(), second->GetCompressedAudioData().begin(), second->GetCompressedAudioData().end());
        for (AudioStreamPacketDescription packet : second->GetPacketDescriptions())
        {
            packet.mStartOffset += joint;
            first->GetPacketDescriptions().push_back(packet);
        }
        first->SetMaxPacketSize(std::max(first->GetMaxPacketSize(), second->GetMaxPacketSize()));
        std::string reason;
        EXPECT_TRUE(first->CheckNativeData(reason)) << reason;
        EXPECT_EQ(DescribeMP3Damage(data.data(), data.size(), first->GetPacketDescriptions().data(), first->GetPacketDescriptions().size()), "");

        // Twice through: every tenth of a second but those at the joints carries the tone at its
        // own pitch, and nothing bursts.
        const std::vector<float> twice = LeftOf(DecodeClip(*first, 2), 2);
        // From the change on, the encoder's silence is heard too: at most three frames a pass.
        const size_t framesAt44100 = 1152 * 44100 / 32000;
        EXPECT_GT(twice.size(), size_t(2 * 44100));
        EXPECT_LT(twice.size(), size_t(2 * (44100 + 3 * framesAt44100)));
        EXPECT_LT(PeakLevel(twice), 0.55f);
        const size_t pass = twice.size() / 2;
        const size_t window = 4410;
        for (size_t at = 0; at + window <= twice.size(); at += window)
        {
            const size_t inPass = at % pass;
            if (at < window || (inPass + 2 * window > pass / 2 && inPass < pass / 2 + window) || inPass + 2 * window > pass)
                continue;
            EXPECT_GT(ToneLevel(twice, 441.0f, 44100, at, at + window), 0.45f) << at;
            EXPECT_LT(ToneLevel(twice, 606.4f, 44100, at, at + window), 0.03f) << at;
        }
    }
}

class OggVorbis : public AudioScene
{
};

TEST_F(OggVorbis, ARealFileIsMeasuredAndDecodedGarbageIsNot)
{
    const std::vector<SInt16> chime = SineSamples(880.0f, 0.75f, 44100, 0.5f, 2);
    const std::vector<UInt8> ogg = EncodeOggVorbis(chime, 2, 44100, 0.4f);
    float length = 0.0f;
    int frequency = 0;
    ASSERT_TRUE(VorbisStream::CalculateLengthAndFrequency(ogg.data(), int(ogg.size()), length, frequency));
    EXPECT_NEAR(length, 0.75f, 0.001f);
    EXPECT_EQ(frequency, 44100);

    std::vector<UInt8> pcm;
    int format = 0;
    ASSERT_TRUE(VorbisStream::Decompress(ogg.data(), int(ogg.size()), pcm, format, frequency));
    EXPECT_EQ(format, AudioClip::kFormatStereo16);
    EXPECT_EQ(pcm.size(), chime.size() * 2);
    std::vector<SInt16> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), pcm.size());
    EXPECT_NEAR(ToneLevel(LeftOf(samples, 2), 880.0f), 0.5f, 0.02f);

    AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
    clip->Reset();
    ASSERT_TRUE(clip->SetOggVorbis(ogg.data(), int(ogg.size())));
    EXPECT_EQ(clip->GetFormat(), AudioClip::kFormatOggVorbis);
    EXPECT_EQ(clip->GetFrequency(), 44100);
    EXPECT_NEAR(clip->GetLength(), 0.75f, 0.001f);

    std::vector<std::vector<UInt8>> garbage = {{}, {'O', 'g', 'g', 'S'}, std::vector<UInt8>(ogg.begin(), ogg.begin() + 200),
        std::vector<UInt8>(4096, 0x5A)};
    std::vector<UInt8> flipped = ogg;
    for (size_t i = 0; i < 120; ++i)
        flipped[i] ^= 0x55;
    garbage.push_back(flipped);
    for (const std::vector<UInt8>& bytes : garbage)
    {
        EXPECT_FALSE(VorbisStream::CalculateLengthAndFrequency(bytes.data(), int(bytes.size()), length, frequency)) << bytes.size();
        EXPECT_FALSE(VorbisStream::Decompress(bytes.data(), int(bytes.size()), pcm, format, frequency)) << bytes.size();
        EXPECT_FALSE(clip->SetOggVorbis(bytes.data(), int(bytes.size()))) << bytes.size();
        VorbisStream stream;
        EXPECT_FALSE(stream.Init(bytes.data(), int(bytes.size()))) << bytes.size();
    }
    // A failed take leaves the clip as it was.
    EXPECT_EQ(clip->GetSize(), int(ogg.size()));
}

// Voices play mono or stereo: a file of three, four or eight channels is refused with a line that
// says so, and plays nothing. (5.1 is refused alike; libvorbisenc leaks a block of its own when it
// sets up six channels, so the tests do not encode them.)
TEST_F(OggVorbis, SoundOfMoreThanTwoChannelsIsRefusedByName)
{
    for (const int channels : {3, 4, 8})
    {
        SCOPED_TRACE(channels);
        std::vector<SInt16> samples;
        for (SInt16 sample : SineSamples(440.0f, 0.5f, 44100, 0.5f, 1))
            samples.insert(samples.end(), size_t(channels), sample);
        const std::vector<UInt8> ogg = EncodeOggVorbis(samples, channels, 44100, 0.4f);
        ASSERT_FALSE(ogg.empty());
        LogCapture log;
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        clip->SetName("surround");
        EXPECT_FALSE(clip->SetOggVorbis(ogg.data(), int(ogg.size())));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"AudioClip 'surround' cannot be read as Ogg Vorbis: it has " + std::to_string(channels)
                                                            + " channels where 1 or 2 can be played"});
        EXPECT_EQ(clip->GetFormat(), AudioClip::kFormatNone);
    }
}

// A file whose header gives a rate no sound is recorded at (below 1000 Hz, as for linear PCM
// music) is refused with a line that says so, rather than taken as hours of sound.
TEST_F(OggVorbis, ARateBelowAThousandHertzIsRefusedByName)
{
    const std::vector<UInt8> ogg = EncodeOggVorbis(SineSamples(440.0f, 3.0f, 44100, 0.5f, 1), 1, 44100, 0.4f);
    const std::vector<OggPage> pages = OggPages(ogg);
    ASSERT_FALSE(pages.empty());
    // The identification packet: its type and "vorbis", the version, the channels, then the rate.
    const size_t rateAt = 27 + size_t(ogg[26]) + 12;
    ASSERT_EQ(std::memcmp(ogg.data() + 27 + ogg[26], "\x01vorbis", 7), 0);
    for (const UInt32 rate : {1u, 999u})
    {
        SCOPED_TRACE(rate);
        const std::vector<UInt8> slow = WithOggPageChanged(ogg, 0, [&](UInt8* page, size_t) {
            for (int i = 0; i < 4; ++i)
                page[rateAt + size_t(i)] = UInt8(rate >> (8 * i));
        });
        LogCapture log;
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        clip->SetName("slow");
        EXPECT_FALSE(clip->SetOggVorbis(slow.data(), int(slow.size())));
        EXPECT_EQ(log.Messages(),
            std::vector<std::string>{"AudioClip 'slow' cannot be read as Ogg Vorbis: it has the sample rate " + std::to_string(rate) + " Hz"});
        EXPECT_EQ(clip->GetLength(), 0.0f);
    }
}

TEST_F(OggVorbis, TheStreamReadsRewindsAndSeeks)
{
    const std::vector<SInt16> tone = SineSamples(440.0f, 1.0f, 22050, 0.5f, 1);
    const std::vector<UInt8> ogg = EncodeOggVorbis(tone, 1, 22050, 0.4f);
    VorbisStream stream;
    ASSERT_TRUE(stream.Init(ogg.data(), int(ogg.size())));
    EXPECT_EQ(stream.GetFormat(), AudioClip::kFormatMono16);
    EXPECT_EQ(stream.GetFrequency(), 22050);
    std::vector<char> all;
    char block[5000];
    int section = -1;
    for (int read; (read = stream.Read(block, int(sizeof(block)), &section)) != 0;)
    {
        ASSERT_GT(read, 0);
        ASSERT_LE(read, int(sizeof(block)));
        all.insert(all.end(), block, block + read);
    }
    EXPECT_EQ(all.size(), tone.size() * 2);
    EXPECT_EQ(section, 0);
    EXPECT_NEAR(stream.GetTimePosition(), 1.0, 0.001);

    stream.Rewind();
    EXPECT_NEAR(stream.GetTimePosition(), 0.0, 0.001);
    stream.SetTimePosition(0.5);
    EXPECT_NEAR(stream.GetTimePosition(), 0.5, 0.001);
    size_t rest = 0;
    for (int read; (read = stream.Read(block, int(sizeof(block)), &section)) > 0;)
        rest += size_t(read);
    EXPECT_EQ(rest, tone.size());
    // Seeking past the end, or to no number, goes no further than the end.
    stream.SetTimePosition(1e9);
    EXPECT_EQ(stream.Read(block, int(sizeof(block)), &section), 0);
    stream.SetTimePosition(std::nan(""));
    stream.Cleanup();
    EXPECT_EQ(stream.Read(block, int(sizeof(block)), &section), 0);
}

TEST_F(OggVorbis, AStreamWithHolesTellsAndTakesItsTimeInTheSoundThatPlays)
{
    // A second of 523 Hz, then one of 784 Hz, in pages of about 120 bytes; then the same with every
    // other page of the first note lost, so that the second begins about half a second in.
    const std::vector<UInt8> whole = EncodeOggVorbis(
        Joined(SineSamples(523.0f, 1.0f, 44100, 0.5f, 1), SineSamples(784.0f, 1.0f, 44100, 0.5f, 1)), 1, 44100, 0.4f, 120);
    const std::vector<OggPage> pages = OggPages(whole);
    std::vector<size_t> everyOther;
    for (size_t index : SoundPageIndexes(whole))
    {
        if (pages[index].granule < 40000 && index % 2 == 0)
            everyOther.push_back(index);
    }
    ASSERT_GE(everyOther.size(), 5u);
    const std::vector<UInt8> holed = WithoutOggPages(whole, everyOther);
    for (const std::vector<UInt8>* ogg : {&whole, &holed})
    {
        SCOPED_TRACE(ogg == &whole ? "whole" : "holed");
        const std::vector<SInt16> pass = DecodedOgg(*ogg);
        const double length = double(pass.size()) / 44100.0;
        float clipLength = 0.0f;
        std::string problem;
        ASSERT_TRUE(VorbisStream::Check(ogg->data(), int(ogg->size()), problem, &clipLength));
        if (ogg == &holed)
        {
            EXPECT_LT(length, 1.7);
            EXPECT_NEAR(clipLength, length, 1e-4);
        }
        VorbisStream stream;
        ASSERT_TRUE(stream.Init(ogg->data(), int(ogg->size())));
        char block[4096];
        while (stream.Read(block, int(sizeof(block)), nullptr) > 0)
        {
        }
        // Played out, it stands at its length, not past it.
        EXPECT_NEAR(stream.GetTimePosition(), length, 1e-4);

        // Taken to a time, it plays on from there in what plays: forward, back, and forward again.
        for (const double seconds : {0.75, 0.5, 0.2, 1.25})
        {
            stream.SetTimePosition(seconds);
            EXPECT_NEAR(stream.GetTimePosition(), seconds, 1e-4) << seconds;
            const std::vector<SInt16> next = ReadSamples(stream, 2048);
            ASSERT_EQ(next.size(), 2048u) << seconds;
            const size_t from = size_t(seconds * 44100.0);
            float largest = 0.0f;
            for (size_t i = 0; i < next.size(); ++i)
                largest = std::max(largest, std::fabs(float(next[i] - pass[from + i])) / 32768.0f);
            EXPECT_LT(largest, 1e-3f) << seconds;
        }
        // A note's time says which note plays.
        stream.SetTimePosition(0.6);
        EXPECT_GT(ToneLevel(LeftOf(ReadSamples(stream, 4410), 1), ogg == &whole ? 523.0f : 784.0f, 44100), 0.3f);
    }
}

TEST_F(MP3Decoding, FreeFormatHeadersTooCloseForAFrameAreDamageAndDecodeToNothing)
{
    // Free-format headers with fewer bytes to the next than a frame's side information needs:
    // their length is never learnt, each is a broken stretch, and the decoder is fed nothing.
    // MPEG 2 mono needs 4 + 9 bytes, with a check word 2 more; MPEG 1 stereo 4 + 32.
    const UInt8 mpeg2Mono[] = {0xFF, 0xF3, 0x00, 0xC4};
    const UInt8 mpeg2MonoChecked[] = {0xFF, 0xF2, 0x00, 0xC4};
    const UInt8 mpeg1Stereo[] = {0xFF, 0xFB, 0x00, 0x00};
    const struct
    {
        const char* name;
        const UInt8* header;
        // Bytes from one header to the next, and headers in each packet.
        size_t spacing;
        size_t perPacket;
        double rate;
        UInt32 channels;
    } cases[] = {
        {"bare headers, one a packet", mpeg2Mono, 4, 1, 22050.0, 1},
        {"bare headers in one packet", mpeg2Mono, 4, 50, 22050.0, 1},
        {"headers 12 bytes apart", mpeg2Mono, 12, 5, 22050.0, 1},
        {"checked headers 14 bytes apart", mpeg2MonoChecked, 14, 5, 22050.0, 1},
        {"stereo headers 35 bytes apart", mpeg1Stereo, 35, 2, 44100.0, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
        clip->Reset();
        clip->SetName(c.name);
        AudioClip::TransferableAudioStreamBasicDescription& format = clip->GetAudioStreamDescription();
        format.mSampleRate = c.rate;
        format.mFormatID = kAudioFormatMPEGLayer3;
        format.mFramesPerPacket = c.rate > 24000.0 ? 1152 : 576;
        format.mChannelsPerFrame = c.channels;
        clip->SetAppleNative(true);
        AudioClip::Bytes& data = clip->GetCompressedAudioData();
        const size_t headers = 50;
        for (size_t i = 0; i < headers; ++i)
        {
            data.insert(data.end(), c.header, c.header + 4);
            data.resize(data.size() + c.spacing - 4, 0);
        }
        const UInt32 packetBytes = UInt32(c.spacing * c.perPacket);
        for (size_t at = 0; at < data.size(); at += packetBytes)
        {
            AudioClip::TransferableAudioStreamPacketDescription packet;
            packet.mStartOffset = SInt64(at);
            packet.mDataByteSize = UInt32(std::min<size_t>(packetBytes, data.size() - at));
            clip->GetPacketDescriptions().push_back(packet);
        }
        clip->SetMaxPacketSize(packetBytes);
        std::string reason;
        ASSERT_TRUE(clip->CheckNativeData(reason)) << reason;

        const std::string damage
            = DescribeMP3Damage(data.data(), data.size(), clip->GetPacketDescriptions().data(), clip->GetPacketDescriptions().size());
        const size_t packets = clip->GetPacketDescriptions().size();
        EXPECT_EQ(damage.rfind("has " + std::to_string(packets) + " damaged MP3 packet" + (packets == 1 ? "" : "s") + ", the first packet 0 ", 0), 0u)
            << damage;
        EXPECT_NE(damage.find("holds a free-format frame header at offset 0 with only " + std::to_string(c.spacing)
                      + " bytes before the next, too few for a frame"),
            std::string::npos)
            << damage;
        EXPECT_TRUE(DecodeClip(*clip, 3, false).empty());

        // Awoken as a loaded clip, it is named once, and plays.
        LogCapture log;
        clip->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_TRUE(clip->IsNativeDataPlayable());
        ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_EQ(log.Reports()[0].message, std::string("AudioClip '") + c.name + "' " + damage + "; only its whole frames play");
    }
}
