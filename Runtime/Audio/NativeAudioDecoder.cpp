#include "Runtime/Audio/NativeAudioDecoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace
{
const double kLowestPCMRate = 1000.0;
const double kHighestPCMRate = 192000.0;
// The sample rates MPEG audio streams come in.
const long kMPEGRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

bool IsMPEGRate(double rate)
{
    for (long mpegRate : kMPEGRates)
    {
        if (rate == double(mpegRate))
            return true;
    }
    return false;
}

std::string RateText(double rate)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", rate);
    return text;
}

UInt32 ReadBig32(const UInt8* data)
{
    return UInt32(data[0]) << 24 | UInt32(data[1]) << 16 | UInt32(data[2]) << 8 | UInt32(data[3]);
}

class LinearPCMDecoder : public NativeAudioDecoder
{
public:
    explicit LinearPCMDecoder(const AudioStreamBasicDescription& format)
        : m_Bits(int(format.mBitsPerChannel))
        , m_BigEndian((format.mFormatFlags & kLinearPCMFormatFlagIsBigEndian) != 0)
        , m_Signed((format.mFormatFlags & kLinearPCMFormatFlagIsSignedInteger) != 0)
    {
        m_Channels = int(format.mChannelsPerFrame);
        m_SampleRate = int(format.mSampleRate);
    }

    void Decode(const UInt8* data, size_t size, std::vector<SInt16>& pcm) override
    {
        const size_t sampleBytes = size_t(m_Bits / 8);
        const size_t frameBytes = sampleBytes * size_t(m_Channels);
        // A piece of a frame at the end has no sound of its own to give.
        const size_t samples = size / frameBytes * size_t(m_Channels);
        const size_t first = pcm.size();
        pcm.resize(first + samples);
        SInt16* out = pcm.data() + first;
        if (m_Bits == 8)
        {
            for (size_t i = 0; i < samples; ++i)
                out[i] = SInt16((m_Signed ? int(SInt8(data[i])) : int(data[i]) - 128) * 256);
            return;
        }
        for (size_t i = 0; i < samples; ++i)
        {
            const UInt8* bytes = data + 2 * i;
            const int value = m_BigEndian ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0];
            out[i] = SInt16(m_Signed ? SInt16(UInt16(value)) : value - 32768);
        }
    }
    bool SetMagicCookie(const UInt8*, size_t) override { return true; }
    void Reset() override {}

private:
    int m_Bits;
    bool m_BigEndian;
    bool m_Signed;
};

// The bit rates of layer 3 in kbit/s by the header's index, for MPEG 1 and for MPEG 2 and 2.5;
// index 0 is free format, whose frames all have the stream's own length, which no header gives.
const int kLayer3BitRates[2][16] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
// The sample rates by the header's index, for MPEG 1, 2 and 2.5.
const long kMPEGHeaderRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
const size_t kID3v1TagBytes = 128;
const size_t kMP3HeaderBytes = 4;
struct MP3Header
{
    // The version and sample-rate bits: the frames of a free-format stream share their length
    // only while these stay the same.
    int kind = 0;
    long rate = 0;
    // The length the header gives, padding included; 0 in free format.
    size_t bytes = 0;
    size_t padding = 0;
    bool freeFormat = false;
    // The fewest bytes a frame of this header can have: the header, its check word when it has
    // one and the side information; a free-format length below it is no frame.
    size_t least = 0;
};

bool ReadMP3Header(const UInt8* data, size_t size, MP3Header& header)
{
    if (data == nullptr || size < kMP3HeaderBytes || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
        return false;
    // Version: 3 is MPEG 1, 2 MPEG 2, 0 MPEG 2.5; layer 1 (the bits' value) is layer 3.
    const int version = (data[1] >> 3) & 3;
    const int layer = (data[1] >> 1) & 3;
    const int bitRateIndex = data[2] >> 4;
    const int rateIndex = (data[2] >> 2) & 3;
    if (version == 1 || layer != 1 || rateIndex == 3 || bitRateIndex == 15)
        return false;
    const int family = version == 3 ? 0 : (version == 2 ? 1 : 2);
    header.kind = version << 2 | rateIndex;
    header.rate = kMPEGHeaderRates[family][rateIndex];
    header.padding = (data[2] >> 1) & 1;
    header.freeFormat = bitRateIndex == 0;
    const int bitRate = kLayer3BitRates[family == 0 ? 0 : 1][bitRateIndex];
    header.bytes = header.freeFormat ? 0 : size_t((version == 3 ? 144000 : 72000) * bitRate / header.rate) + header.padding;
    const bool mono = (data[3] >> 6) == 3;
    const bool checked = (data[1] & 1) == 0;
    header.least = kMP3HeaderBytes + (checked ? 2 : 0) + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    return true;
}

bool IsMP3Header(const UInt8* data, size_t size)
{
    MP3Header header;
    return ReadMP3Header(data, size, header);
}

UInt32 ReadLittle32(const UInt8* data)
{
    return UInt32(data[0]) | UInt32(data[1]) << 8 | UInt32(data[2]) << 16 | UInt32(data[3]) << 24;
}

// The bytes that close a piece after its sound, which are no frame: the tags players and taggers
// write after the last frame (ID3v1, APE, Lyrics3), in any order, and runs of zero bytes. Found
// from the end, where each of them says how long it is. A frame may end where one of them begins,
// or anywhere in a run of zeros: what follows it then is no part of the sound.
class MP3Trailer
{
public:
    MP3Trailer(const UInt8* data, size_t size)
    {
        const size_t kAPEBytes = 32;
        const size_t kLyricsEndBytes = 15;
        const size_t kLyricsV1Largest = 5100;
        size_t end = size;
        while (end > 0)
        {
            size_t begin = end;
            if (end >= kID3v1TagBytes && std::memcmp(data + end - kID3v1TagBytes, "TAG", 3) == 0)
                begin = end - kID3v1TagBytes;
            else if (end >= kAPEBytes && std::memcmp(data + end - kAPEBytes, "APETAGEX", 8) == 0)
            {
                // The footer counts the items and itself; a header, when the flags say there is
                // one, comes before the items.
                const UInt64 bytes = UInt64(ReadLittle32(data + end - kAPEBytes + 12))
                    + ((ReadLittle32(data + end - kAPEBytes + 20) & 0x80000000u) != 0 ? kAPEBytes : 0);
                if (bytes >= kAPEBytes && bytes <= end)
                    begin = end - size_t(bytes);
            }
            else if (end >= kLyricsEndBytes && std::memcmp(data + end - 9, "LYRICS200", 9) == 0)
            {
                // Six digits count the tag from its "LYRICSBEGIN" up to them.
                size_t bytes = 0;
                for (size_t i = end - kLyricsEndBytes; i < end - 9 && bytes != size_t(-1); ++i)
                    bytes = data[i] >= '0' && data[i] <= '9' ? bytes * 10 + size_t(data[i] - '0') : size_t(-1);
                if (bytes != size_t(-1) && bytes + kLyricsEndBytes <= end && StartsLyrics(data, size, end - kLyricsEndBytes - bytes))
                    begin = end - kLyricsEndBytes - bytes;
            }
            else if (end >= 9 && std::memcmp(data + end - 9, "LYRICSEND", 9) == 0)
            {
                for (size_t at = end - 9; at-- > 0 && end - at <= kLyricsV1Largest;)
                {
                    if (StartsLyrics(data, size, at))
                    {
                        begin = at;
                        break;
                    }
                }
            }
            else if (data[end - 1] == 0)
            {
                begin = end;
                while (begin > 0 && data[begin - 1] == 0)
                    --begin;
                m_Zeros.emplace_back(begin, end);
            }
            if (begin == end)
                break;
            m_Starts.push_back(begin);
            end = begin;
        }
        m_Begin = end;
    }

    // Where the closing bytes begin; the piece's size when there are none.
    size_t GetBegin() const { return m_Begin; }
    // Whether a frame ending at the offset leaves only closing bytes after it.
    bool EndsSoundAt(size_t at) const
    {
        if (std::find(m_Starts.begin(), m_Starts.end(), at) != m_Starts.end())
            return true;
        for (const auto& zeros : m_Zeros)
        {
            if (at >= zeros.first && at <= zeros.second)
                return true;
        }
        return false;
    }

private:
    static bool StartsLyrics(const UInt8* data, size_t size, size_t at)
    {
        return at + 11 <= size && std::memcmp(data + at, "LYRICSBEGIN", 11) == 0;
    }

    size_t m_Begin = 0;
    std::vector<size_t> m_Starts;
    std::vector<std::pair<size_t, size_t>> m_Zeros;
};

// A stretch of an MP3 stream that is no whole frame.
struct MP3BrokenStretch
{
    // The piece (the call of MP3FrameWalker::Walk, counted from 0) and the offset in it where the
    // stretch begins, and the bytes of the piece from there.
    size_t piece = 0;
    size_t offset = 0;
    size_t available = 0;
    // The length of the frame whose header begins the stretch; 0 when it begins no frame, or a
    // free-format frame whose length is not known.
    size_t needed = 0;
    bool freeFormat = false;
    // A free-format stretch to the next header too short to be a frame, and its bytes.
    bool tooShort = false;
    size_t measured = 0;
};

// Walks an MP3 stream, piece (packet) after piece, as whole frames: frame(start, length) for each
// one, broken(stretch) for each stretch that is none (the tags and padding closing a piece
// excepted, MP3Trailer), in stream order. A frame counts only when what follows it is a frame,
// those closing bytes or the end: one whose header survived the loss of bytes after it would
// carry the next frame's bytes as its own. Past a broken stretch the walk goes on at the next
// header it finds. Free-format frames have the stream's own length give or take the padding byte,
// learnt from two frames in a row that agree on it; a free-format frame that does not have the
// length known (the first of a stream, or one cut short) is held back until the next one tells
// whether it is whole, and comes out then, from a copy of its bytes.
class MP3FrameWalker
{
public:
    typedef std::function<void(const UInt8*, size_t)> FrameFunction;
    typedef std::function<void(const MP3BrokenStretch&)> BrokenFunction;

    MP3FrameWalker(FrameFunction frame, BrokenFunction broken)
        : m_Frame(std::move(frame))
        , m_Broken(std::move(broken))
    {
    }

    void Walk(const UInt8* data, size_t size)
    {
        const size_t piece = m_Pieces++;
        const MP3Trailer trailer(data, size);
        m_Trailer = &trailer;
        size_t at = 0;
        while (at < size)
        {
            MP3Header header;
            if (!ReadMP3Header(data + at, size - at, header))
            {
                if (trailer.EndsSoundAt(at))
                    break;
                Broken(MakeStretch(piece, at, size, 0));
                at = NextHeader(data, size, at);
                continue;
            }
            if (!header.freeFormat)
            {
                const size_t next = at + header.bytes;
                if (header.bytes <= size - at && IsFollowedWell(data, size, next))
                {
                    Frame(data + at, header.bytes);
                    at = next;
                    continue;
                }
                Broken(MakeStretch(piece, at, size, header.bytes));
                at = NextHeader(data, size, at);
                continue;
            }
            at = WalkFreeFormat(data, size, at, piece, header);
        }
        m_Trailer = nullptr;
    }

    // The stream ends: a frame still held back is broken.
    void Finish()
    {
        ResolveHeld();
    }

    // The stream starts afresh: a frame still held back is forgotten; the learnt length stays.
    void Drop() { m_Holding = false; }

private:
    size_t WalkFreeFormat(const UInt8* data, size_t size, size_t at, size_t piece, const MP3Header& header)
    {
        // A length learnt from frames of one channel is too short for two.
        const bool known = m_FreeBytes != 0 && m_FreeKind == header.kind && m_FreeBytes >= header.least;
        if (known)
        {
            const size_t length = m_FreeBytes + header.padding;
            if (length <= size - at && IsFollowedWell(data, size, at + length))
            {
                Frame(data + at, length);
                return at + length;
            }
        }
        // Measured to the next header of the same kind, or to the end of the piece (or its closing bytes).
        size_t end = at + kMP3HeaderBytes;
        while (end < size && end != m_Trailer->GetBegin() && !IsFreeFormatOfKind(data + end, size - end, header.kind))
            ++end;
        const size_t measured = end - at;
        MP3BrokenStretch stretch = MakeStretch(piece, at, size, known ? m_FreeBytes + header.padding : 0);
        stretch.freeFormat = true;
        const size_t unpadded = measured - header.padding;
        // Too short to hold its side information, or longer than any encoder writes: headers with
        // nothing or too much between them are no frames, and their length is not learnt.
        if (measured > kLargestFreeFormatFrame || unpadded < header.least)
        {
            stretch.tooShort = measured <= kLargestFreeFormatFrame;
            stretch.measured = measured;
            Broken(stretch);
            return end;
        }
        if (m_Holding && m_HeldKind == header.kind && m_HeldUnpadded == unpadded)
        {
            // Two frames in a row agree: that is the stream's length.
            m_FreeBytes = unpadded;
            m_FreeKind = header.kind;
            m_Holding = false;
            m_Frame(m_Held.data(), m_Held.size());
            m_Frame(data + at, measured);
            return end;
        }
        ResolveHeld();
        m_Holding = true;
        m_Held.assign(data + at, data + end);
        m_HeldAt = stretch;
        m_HeldKind = header.kind;
        m_HeldUnpadded = unpadded;
        return end;
    }

    void Frame(const UInt8* data, size_t length)
    {
        ResolveHeld();
        m_Frame(data, length);
    }

    void Broken(const MP3BrokenStretch& stretch)
    {
        ResolveHeld();
        m_Broken(stretch);
    }

    void ResolveHeld()
    {
        if (!m_Holding)
            return;
        m_Holding = false;
        m_Broken(m_HeldAt);
    }

    static MP3BrokenStretch MakeStretch(size_t piece, size_t at, size_t size, size_t needed)
    {
        MP3BrokenStretch stretch;
        stretch.piece = piece;
        stretch.offset = at;
        stretch.available = size - at;
        stretch.needed = needed;
        return stretch;
    }

    static bool IsFreeFormatOfKind(const UInt8* data, size_t size, int kind)
    {
        MP3Header header;
        return ReadMP3Header(data, size, header) && header.freeFormat && header.kind == kind;
    }

    bool IsFollowedWell(const UInt8* data, size_t size, size_t next) const
    {
        return next == size || m_Trailer->EndsSoundAt(next) || IsMP3Header(data + next, size - next);
    }

    static size_t NextHeader(const UInt8* data, size_t size, size_t at)
    {
        do
            ++at;
        while (at < size && !IsMP3Header(data + at, size - at));
        return at;
    }

    FrameFunction m_Frame;
    BrokenFunction m_Broken;
    size_t m_Pieces = 0;
    // The closing bytes of the piece being walked.
    const MP3Trailer* m_Trailer = nullptr;
    // The learnt free-format length without the padding byte, and the kind of frames it is for.
    size_t m_FreeBytes = 0;
    int m_FreeKind = -1;
    // The free-format frame held back, where it lay, its kind and length without padding.
    bool m_Holding = false;
    std::vector<UInt8> m_Held;
    MP3BrokenStretch m_HeldAt;
    int m_HeldKind = -1;
    size_t m_HeldUnpadded = 0;
};

void InitMPG123Once()
{
    static const bool initialised = mpg123_init() == MPG123_OK;
    (void)initialised;
}

// MPEG layer 3 through libmpg123 in feed mode. The encoder's delay and padding (from the info
// frame of the magic cookie) are cut here rather than by the library, so that a track fed again
// from its first packet right after its last loops without a gap: the stream of decoded samples
// is treated as the track repeated, each repeat decoded afresh and keeping only its sound, so that
// every pass is the first one's samples. Only whole frames reach
// the library: a frame cut short (the last of a truncated track, or one that lost bytes in the
// middle) would be completed from the bytes fed next, at a loop's seam the track's first, and
// decode as noise at full scale. A track found damaged so plays on untrimmed, since its passes
// are no longer as long as its info frame says; so does one whose sample rate changes, whose
// frames of other rates the library resamples to the stream's.
class MP3Decoder : public NativeAudioDecoder
{
public:
    explicit MP3Decoder(const AudioStreamBasicDescription& format)
        : m_Walker([this](const UInt8* frame, size_t length) { DecodeFrame(frame, length); },
              [this](const MP3BrokenStretch&) {
                  // Broken where the pass's last frame lies (a file cut inside its last frame),
                  // it only ends the pass there: the next is trimmed as this one was. Anywhere
                  // else the passes are no longer as long as the info frame says, and play on
                  // untrimmed.
                  if (m_Loop != 0 && m_Position > m_Start && m_Position + m_SamplesPerFrame >= m_Loop && m_Position <= m_Loop)
                  {
                      m_Loop = m_Position;
                      m_Sound = std::min(m_Sound, m_Loop - m_Start);
                  }
                  else
                      m_Loop = 0;
                  // The frames after a broken one may take bits from it through the reservoir:
                  // the library starts afresh rather than take them from what it kept before.
                  StartAfresh();
              })
    {
        m_Channels = int(format.mChannelsPerFrame);
        m_SampleRate = int(format.mSampleRate);
        InitMPG123Once();
        m_Handle = mpg123_new(nullptr, nullptr);
        if (m_Handle == nullptr)
            return;
        // The library must neither print to the console nor trim on its own.
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        mpg123_param(m_Handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
        mpg123_format_none(m_Handle);
        const bool formatSet = mpg123_format(m_Handle, long(m_SampleRate), m_Channels == 1 ? MPG123_MONO : MPG123_STEREO,
                                   MPG123_ENC_SIGNED_16)
            == MPG123_OK;
        if (!formatSet || mpg123_open_feed(m_Handle) != MPG123_OK)
        {
            mpg123_delete(m_Handle);
            m_Handle = nullptr;
        }
    }
    ~MP3Decoder() override
    {
        if (m_Handle != nullptr)
            mpg123_delete(m_Handle);
    }

    void Decode(const UInt8* data, size_t size, std::vector<SInt16>& pcm) override
    {
        if (m_Handle == nullptr || size == 0)
            return;
        m_Out = &pcm;
        m_Walker.Walk(data, size);
        m_Out = nullptr;
    }

    bool SetMagicCookie(const UInt8* data, size_t size) override
    {
        m_TrackLoop = 0;
        m_Loop = 0;
        m_Sound = 0;
        MP3InfoFrame info;
        if (!ParseMP3InfoFrame(data, size, info) || !info.hasFrameCount || !info.hasDelayAndPadding)
            return false;
        const UInt64 loop = UInt64(info.frames) * info.samplesPerFrame;
        const UInt64 silence = UInt64(info.encoderDelay) + info.encoderPadding;
        if (loop <= silence)
            return false;
        m_TrackLoop = loop;
        m_Loop = loop;
        m_Sound = loop - silence;
        m_Start = UInt64(info.encoderDelay) + kMP3DecoderDelay;
        m_SamplesPerFrame = info.samplesPerFrame;
        return true;
    }

    void Reset() override
    {
        m_Position = 0;
        m_Loop = m_TrackLoop;
        m_Walker.Drop();
        StartAfresh();
    }

private:
    void StartAfresh()
    {
        m_FedFreeKind = -1;
        if (m_Handle != nullptr)
            mpg123_open_feed(m_Handle);
    }

    void DecodeFrame(const UInt8* data, size_t size)
    {
        MP3Header header;
        if (m_Out == nullptr || !ReadMP3Header(data, size, header))
            return;
        if (header.rate != long(m_SampleRate))
            m_Loop = 0;
        // A pass ends with its last frame: the next starts the track afresh, as the first did, so
        // that every pass is the same sound, sample for sample. Only its trimmed encoder's silence
        // could have heard what the library carried over.
        if (m_Loop != 0 && m_Position >= m_Loop)
        {
            StartAfresh();
            m_Position -= m_Loop;
        }
        if (header.freeFormat)
        {
            // The library learns a free-format length once a stream and keeps it: frames of
            // another length, or of another rate, would be read as that many bytes.
            const size_t unpadded = size - header.padding;
            if (m_FedFreeKind >= 0 && (m_FedFreeKind != header.kind || m_FedFreeBytes != unpadded))
                StartAfresh();
            m_FedFreeKind = header.kind;
            m_FedFreeBytes = unpadded;
        }
        std::vector<SInt16>& pcm = *m_Out;
        if (mpg123_feed(m_Handle, data, size) != MPG123_OK)
            return;
        for (;;)
        {
            off_t frame = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int result = mpg123_decode_frame(m_Handle, &frame, &audio, &bytes);
            if (result == MPG123_NEW_FORMAT)
                continue;
            if (result != MPG123_OK)
            {
                // Damaged data: start over at the next packet rather than stay lost in it.
                if (result != MPG123_NEED_MORE && result != MPG123_DONE)
                    StartAfresh();
                return;
            }
            Keep(reinterpret_cast<const SInt16*>(audio), bytes / sizeof(SInt16), pcm);
        }
    }

    // Appends the frames of the decoded samples that belong to the sound.
    void Keep(const SInt16* samples, size_t count, std::vector<SInt16>& pcm)
    {
        const size_t channels = size_t(m_Channels);
        const size_t frames = count / channels;
        if (m_Loop == 0)
        {
            pcm.insert(pcm.end(), samples, samples + frames * channels);
            m_Position += frames;
            return;
        }
        for (size_t i = 0; i < frames; ++i, ++m_Position)
        {
            if (m_Position >= m_Start && (m_Position - m_Start) % m_Loop < m_Sound)
                pcm.insert(pcm.end(), samples + i * channels, samples + (i + 1) * channels);
        }
    }

    mpg123_handle* m_Handle = nullptr;
    MP3FrameWalker m_Walker;
    // Where the samples of the packet being decoded go.
    std::vector<SInt16>* m_Out = nullptr;
    // The kind and length without padding of the free-format frames the library has been fed
    // since it last started afresh; -1 for none.
    int m_FedFreeKind = -1;
    size_t m_FedFreeBytes = 0;
    // Sample frames decoded since the stream began, the first that is sound, the frames of one
    // pass through the track, and how many of them are sound; no trimming while m_Loop is 0.
    UInt64 m_Position = 0;
    UInt64 m_Start = 0;
    UInt64 m_Loop = 0;
    UInt64 m_Sound = 0;
    // The pass the info frame promises, for a start afresh after damage turned the trimming off.
    UInt64 m_TrackLoop = 0;
    UInt64 m_SamplesPerFrame = 0;
};
}

std::string FormatIDName(UInt32 formatID)
{
    char text[16];
    bool printable = true;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const int c = int((formatID >> shift) & 0xFF);
        printable = printable && c >= 0x20 && c < 0x7F;
    }
    if (printable)
        std::snprintf(text, sizeof(text), "'%c%c%c%c'", char(formatID >> 24), char(formatID >> 16), char(formatID >> 8), char(formatID));
    else
        std::snprintf(text, sizeof(text), "0x%08X", unsigned(formatID));
    return text;
}

bool ParseMP3InfoFrame(const UInt8* data, size_t size, MP3InfoFrame& info)
{
    info = MP3InfoFrame();
    if (data == nullptr || size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
        return false;
    // Version: 3 is MPEG 1, 2 MPEG 2, 0 MPEG 2.5; layer 1 (the bits' value) is layer 3.
    const int version = (data[1] >> 3) & 3;
    const int layer = (data[1] >> 1) & 3;
    if (version == 1 || layer != 1)
        return false;
    const bool mono = (data[3] >> 6) == 3;
    size_t at = 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (at + 8 > size || (std::memcmp(data + at, "Xing", 4) != 0 && std::memcmp(data + at, "Info", 4) != 0))
        return false;
    info.samplesPerFrame = version == 3 ? 1152 : 576;
    const UInt32 flags = ReadBig32(data + at + 4);
    at += 8;
    if (flags & 1)
    {
        if (at + 4 > size)
            return false;
        info.frames = ReadBig32(data + at);
        info.hasFrameCount = true;
        info.frameCountAt = at;
        at += 4;
    }
    // The byte count, the table of contents and the quality, when present.
    at += (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    // The encoder's extension: a 9-byte version string, then at 21 bytes in three bytes of
    // delay and padding, 12 bits each.
    const size_t kDelayAt = 21;
    if (at + kDelayAt + 3 <= size)
    {
        const UInt8* delay = data + at + kDelayAt;
        info.encoderDelay = UInt32(delay[0]) << 4 | UInt32(delay[1]) >> 4;
        info.encoderPadding = UInt32(delay[1] & 0x0F) << 8 | UInt32(delay[2]);
        info.hasDelayAndPadding = true;
        info.delayAt = at + kDelayAt;
    }
    return true;
}

size_t MP3FrameBytes(const UInt8* data, size_t size)
{
    MP3Header header;
    return ReadMP3Header(data, size, header) ? header.bytes : 0;
}

std::string DescribeMP3Damage(const UInt8* data, size_t size, const AudioStreamPacketDescription* packets, size_t count)
{
    // The packets walked, by piece; a stretch is reported once the walk knows it is broken, which
    // for a held free-format frame is at the next packet, never before an earlier stretch.
    std::vector<size_t> walked;
    size_t damaged = 0;
    size_t lastDamagedPiece = 0;
    std::string first;
    MP3FrameWalker walker([](const UInt8*, size_t) {},
        [&](const MP3BrokenStretch& stretch) {
            if (damaged != 0 && stretch.piece == lastDamagedPiece)
                return;
            lastDamagedPiece = stretch.piece;
            if (damaged++ != 0)
                return;
            const AudioStreamPacketDescription& packet = packets[walked[stretch.piece]];
            std::string what;
            if (stretch.needed > stretch.available)
                what = "holds a frame cut to " + std::to_string(stretch.available) + " of its " + std::to_string(stretch.needed) + " bytes";
            else if (stretch.needed != 0)
                what = "holds a frame that runs into bytes of another at offset " + std::to_string(stretch.offset);
            else if (stretch.tooShort)
                what = "holds a free-format frame header at offset " + std::to_string(stretch.offset) + " with only "
                    + std::to_string(stretch.measured) + " bytes before the next, too few for a frame";
            else if (stretch.freeFormat)
                what = "holds a free-format frame at offset " + std::to_string(stretch.offset) + " of a length no neighbouring frame has";
            else
                what = "holds bytes that begin no frame at offset " + std::to_string(stretch.offset);
            first = "packet " + std::to_string(walked[stretch.piece]) + " (byte offset " + std::to_string(packet.mStartOffset) + ", "
                + std::to_string(packet.mDataByteSize) + " bytes) " + what;
        });
    for (size_t i = 0; i < count; ++i)
    {
        const AudioStreamPacketDescription& packet = packets[i];
        if (packet.mStartOffset < 0 || UInt64(packet.mStartOffset) + packet.mDataByteSize > size)
            continue;
        walked.push_back(i);
        walker.Walk(data + packet.mStartOffset, packet.mDataByteSize);
    }
    walker.Finish();
    if (damaged == 0)
        return std::string();
    return "has " + std::to_string(damaged) + " damaged MP3 packet" + (damaged == 1 ? "" : "s") + ", the first " + first;
}

bool CanDecodeNativeFormat(const AudioStreamBasicDescription& format, std::string* reason)
{
    std::string refusal;
    const UInt32 bits = format.mBitsPerChannel;
    const UInt32 channels = format.mChannelsPerFrame;
    if (format.mFormatID != kAudioFormatLinearPCM && format.mFormatID != kAudioFormatMPEGLayer3)
        refusal = "is in the native format " + FormatIDName(format.mFormatID) + ", which this player does not decode";
    else if (channels != 1 && channels != 2)
        refusal = "has " + std::to_string(channels) + " channels where 1 or 2 can be played";
    else if (format.mFormatID == kAudioFormatMPEGLayer3)
    {
        if (!IsMPEGRate(format.mSampleRate))
            refusal = "has the sample rate " + RateText(format.mSampleRate) + " Hz, which MPEG audio does not come in";
    }
    else if (!(format.mSampleRate >= kLowestPCMRate && format.mSampleRate <= kHighestPCMRate))
        refusal = "has the sample rate " + RateText(format.mSampleRate) + " Hz";
    else if ((format.mFormatFlags & kLinearPCMFormatFlagIsFloat) != 0)
        refusal = "holds floating-point linear PCM, which this player does not play";
    else if (bits != 8 && bits != 16)
        refusal = "holds linear PCM of " + std::to_string(bits) + " bits a channel where 8 or 16 can be played";
    else if (channels > 1 && (format.mFormatFlags & kLinearPCMFormatFlagIsNonInterleaved) != 0)
        refusal = "holds linear PCM with its channels apart, which this player does not play";
    else if (format.mBytesPerFrame != channels * bits / 8 || format.mFramesPerPacket != 1
        || format.mBytesPerPacket != format.mBytesPerFrame)
        refusal = "holds linear PCM of " + std::to_string(format.mBytesPerFrame) + " bytes a frame and "
            + std::to_string(format.mBytesPerPacket) + " bytes and " + std::to_string(format.mFramesPerPacket)
            + " frames a packet, not packed frames one a packet";
    if (refusal.empty())
        return true;
    if (reason != nullptr)
        *reason = refusal;
    return false;
}

NativeAudioDecoder* NewNativeAudioDecoder(const AudioStreamBasicDescription& format)
{
    if (!CanDecodeNativeFormat(format, nullptr))
        return nullptr;
    if (format.mFormatID == kAudioFormatLinearPCM)
        return new LinearPCMDecoder(format);
    return new MP3Decoder(format);
}
