/*
 * Builds the sounds the audio tests play and the scene they play them in. The clip makers fill an
 * AudioClip with generated tones, encoded MP3 or Ogg Vorbis, or a short record that FakeDecoder
 * reads in place of sound. The Ogg helpers find pages with OggPages and return altered copies,
 * leaving their input as it was. AudioScene::SetUp opens the loopback device if needed and puts
 * new managers in the manager context; Frame and RunUpdateCalls then move the scene by hand, and
 * TearDown takes down objects, clips and managers in that order. The counters in FakeDecoders()
 * are shared by the fake decoders and start again with each ScopedFakeDecoder.
 */
#include "Tests/Audio/Support/AudioTestSupport.h"

#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace AudioTest
{
namespace
{
// NewStreamClip works out a clip's length with the same rate as FakeDecoder's time conversions, so
// the two agree.
const int kFakeFrequency = 44100;

// Produces a square wave of 100 samples a period, counting what it is asked.
class FakeDecoder : public AudioStreamDecoder
{
public:
    FakeDecoder() { ++FakeDecoders().decoders; }

    // The data is the record NewStreamClip writes: four bytes of total PCM length, then optionally
    // four bytes with the offset at which one read fails. Without the second field m_FailOnceAt
    // stays -1 and no such failure happens.
    bool Init(const unsigned char* data, int size) override
    {
        if (data == nullptr || size < 4)
            return false;
        std::memcpy(&m_Total, data, 4);
        m_FailOnceAt = -1;
        if (size >= 8)
            std::memcpy(&m_FailOnceAt, data + 4, 4);
        m_Position = 0;
        return true;
    }
    int Read(char* buffer, int maxBytes, int*) override
    {
        ++FakeDecoders().reads;
        // A negative total makes each read fail, unlike m_FailOnceAt, which fails once.
        if (m_Total < 0)
            return -1;
        // The check looks at where a read starts, so a read that crosses the offset still
        // succeeds. With an offset of 1000 and reads of 4096 bytes, the first returns 4096, the
        // second fails, and the third goes on from 4096, since the failure clears the offset and
        // leaves the position alone.
        if (m_FailOnceAt >= 0 && m_Position >= m_FailOnceAt)
        {
            m_FailOnceAt = -1;
            return -1;
        }
        // Clearing the low bit keeps reads to whole 16-bit samples. At the end of the data the
        // count is 0, which is returned as the end of the stream.
        int count = std::min(maxBytes, m_Total - m_Position) & ~1;
        for (int i = 0; i < count; i += 2)
        {
            // The wave is worked out from the absolute position, so it doesn't depend on how the
            // reads are sized or on seeks: samples 0 to 49 are 8000, 50 to 99 are -8000, and so
            // on.
            const int sample = (m_Position + i) / 2;
            const SInt16 value = (sample / 50) % 2 == 0 ? 8000 : -8000;
            std::memcpy(buffer + i, &value, 2);
        }
        m_Position += count;
        return count;
    }
    void Rewind() override
    {
        ++FakeDecoders().rewinds;
        // A failure already spent is not armed again here; that takes another Init.
        m_Position = 0;
    }
    double GetTimePosition() const override { return double(m_Position) / (2.0 * kFakeFrequency); }
    // Cuts to a whole sample before doubling to bytes, so a seek doesn't land between the two
    // bytes of a sample: 0.5 seconds is sample 22050, byte 44100. Seeks past the end stop at the
    // total.
    void SetTimePosition(double seconds) override { m_Position = std::min(m_Total, int(seconds * kFakeFrequency) * 2); }
    void Cleanup() override {}
    int GetFormat() const override { return AudioClip::kFormatMono16; }
    int GetFrequency() const override { return kFakeFrequency; }

private:
    int m_Total = 0;
    int m_Position = 0;
    int m_FailOnceAt = -1;
};

AudioStreamDecoder* NewFakeDecoder()
{
    return new FakeDecoder();
}

// Changes the page's bytes in place, and its checksum with them when asked.
void ChangeOggPage(std::vector<UInt8>& ogg, const OggPage& page, const std::function<void(UInt8* page, size_t bytes)>& change, bool newChecksum)
{
    UInt8* header = ogg.data() + page.begin;
    const size_t bytes = page.end - page.begin;
    // The change gets the page's own bytes inside the stream and must keep within the given size,
    // as the next page follows directly.
    change(header, bytes);
    if (!newChecksum)
        return;
    // The segment count is read after the change, so the checksum covers the header and body as
    // the changed page describes them.
    const size_t headerBytes = 27 + size_t(header[26]);
    ogg_page whole;
    whole.header = header;
    whole.header_len = long(headerBytes);
    whole.body = header + headerBytes;
    whole.body_len = long(bytes - headerBytes);
    // libogg writes the checksum into the header it is given, which here is the stream's own
    // memory.
    ogg_page_checksum_set(&whole);
}

// SetUp sets this to 0 and gives its reader to the time manager as the realtime clock. Nothing
// here advances it, so tests don't depend on how fast they run.
double gManualNow = 0.0;
double ReadManualClock()
{
    return gManualNow;
}
}

// The amplitude is a fraction of full scale and must not go above 1, or the values no longer fit
// in 16 bits. Each frame repeats one value for every channel: 0.5 seconds at 44100 in two channels
// gives 22050 frames and 44100 values.
std::vector<SInt16> SineSamples(float hertz, float seconds, int frequency, float amplitude, int channels)
{
    const int frames = int(seconds * float(frequency));
    std::vector<SInt16> samples;
    samples.reserve(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
    {
        const double value = amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * double(i) / double(frequency));
        for (int c = 0; c < channels; ++c)
            samples.push_back(SInt16(std::lround(value)));
    }
    return samples;
}

std::vector<UInt8> SampleBytes(const std::vector<SInt16>& samples)
{
    std::vector<UInt8> bytes(samples.size() * 2);
    if (!samples.empty())
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// The caller owns the clip; passing it to AudioScene::Keep has TearDown destroy it.
AudioClip* NewToneClip(const std::string& name, float hertz, float seconds, float amplitude, int frequency)
{
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    clip->SetName(name);
    const std::vector<UInt8> bytes = SampleBytes(SineSamples(hertz, seconds, frequency, amplitude));
    clip->SetData(AudioClip::kFormatMono16, frequency, int(bytes.size()), seconds, bytes.data());
    return clip;
}

AudioClip* NewNativeToneClip(const std::string& name, float hertz, float seconds, int channels, int frequency)
{
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    clip->SetName(name);
    SetLinearPCMClipData(*clip, SineSamples(hertz, seconds, frequency, 0.5f, channels), channels, frequency);
    return clip;
}

AudioClip* NewMP3Clip(const std::string& name, const std::vector<SInt16>& samples, int channels, int frequency, bool variableBitRate)
{
    MP3Encoding encoding;
    encoding.variableBitRate = variableBitRate;
    return NewMP3Clip(name, samples, channels, frequency, encoding);
}

AudioClip* NewMP3Clip(const std::string& name, const std::vector<SInt16>& samples, int channels, int frequency, const MP3Encoding& encoding)
{
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    clip->SetName(name);
    std::string error;
    const std::vector<UInt8> mp3 = EncodeMP3(samples, channels, frequency, encoding);
    // The samples are interleaved, so the length comes from frames: 88200 values in two channels
    // at 44100 are 44100 frames, or 1 second.
    const float seconds = float(samples.size() / size_t(channels)) / float(frequency);
    // A failed expectation marks the test as failed but doesn't stop it, so the clip is still
    // returned and callers needn't check for null.
    EXPECT_TRUE(SetMP3ClipData(*clip, mp3, seconds, error)) << error;
    return clip;
}

AudioClip* NewOggClip(const std::string& name, const std::vector<SInt16>& samples, int channels, int frequency, bool decompressOnLoad)
{
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    clip->SetName(name);
    // Set before the data, so the choice is already in place when SetOggVorbis runs.
    clip->SetDecompressOnLoad(decompressOnLoad);
    const std::vector<UInt8> ogg = EncodeOggVorbis(samples, channels, frequency, 0.4f);
    EXPECT_TRUE(clip->SetOggVorbis(ogg.data(), int(ogg.size())));
    return clip;
}

// Takes finished bytes, so a stream altered by the Ogg helpers below can be made into a clip. A
// stream that SetOggVorbis refuses fails the test here.
AudioClip* NewOggClip(const std::string& name, const std::vector<UInt8>& ogg, bool decompressOnLoad)
{
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    clip->SetName(name);
    clip->SetDecompressOnLoad(decompressOnLoad);
    EXPECT_TRUE(clip->SetOggVorbis(ogg.data(), int(ogg.size())));
    return clip;
}

// Measures one frequency with the Goertzel recurrence instead of a whole spectrum. Scaling by 2
// over the sample count gives roughly the amplitude of a sine at that frequency, so a 0.5 sine
// reads about 0.5 when the range covers many periods. An empty range gives 0.
float ToneLevel(const std::vector<float>& samples, float hertz, int frequency, size_t begin, size_t end)
{
    end = std::min(end, samples.size());
    if (end <= begin)
        return 0.0f;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * double(hertz) / double(frequency));
    double previous = 0.0, beforePrevious = 0.0;
    for (size_t i = begin; i < end; ++i)
    {
        const double value = double(samples[i]) + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = value;
    }
    // Rounding can bring this slightly below zero when the tone is absent, hence the clamp before
    // the square root.
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return float(2.0 * std::sqrt(std::max(0.0, power)) / double(end - begin));
}

// Steps from page to page by the sizes in the headers and stops at the first place that doesn't
// start with "OggS". It doesn't search for a later page, so anything after stray bytes is not
// listed.
std::vector<OggPage> OggPages(const std::vector<UInt8>& ogg)
{
    std::vector<OggPage> pages;
    const size_t kHeaderBytes = 27;
    size_t at = 0;
    while (at + kHeaderBytes <= ogg.size() && std::memcmp(ogg.data() + at, "OggS", 4) == 0)
    {
        const size_t segments = ogg[at + 26];
        // A page whose lacing table is cut off is left out, since its body size can't be known.
        if (at + kHeaderBytes + segments > ogg.size())
            break;
        // The body size is the sum of the lacing values: 255, 255 and 10 make 520 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += ogg[at + kHeaderBytes + i];
        OggPage page;
        page.begin = at;
        // A page with a cut-off body is still listed, but its end is held to the stream's size so
        // that callers can copy the range.
        page.end = std::min(ogg.size(), at + kHeaderBytes + segments + body);
        page.first = (ogg[at + 5] & 2) != 0;
        page.last = (ogg[at + 5] & 4) != 0;
        std::memcpy(&page.granule, ogg.data() + at + 6, 8);
        UInt32 serial = 0, number = 0;
        std::memcpy(&serial, ogg.data() + at + 14, 4);
        std::memcpy(&number, ogg.data() + at + 18, 4);
        page.serial = int(serial);
        page.number = long(number);
        pages.push_back(page);
        at = page.end;
    }
    return pages;
}

// Header pages have granule 0 and pages on which no packet ends have -1, so both are passed over.
// The results are indexes into OggPages, ready for the helpers that take a page index.
std::vector<size_t> SoundPageIndexes(const std::vector<UInt8>& ogg)
{
    std::vector<size_t> indexes;
    const std::vector<OggPage> pages = OggPages(ogg);
    for (size_t i = 0; i < pages.size(); ++i)
    {
        if (pages[i].granule > 0)
            indexes.push_back(i);
    }
    return indexes;
}

// Decodes in one go through VorbisStream::Decompress and returns nothing when that fails. The
// format and rate are dropped, so the caller must know them already.
std::vector<SInt16> DecodedOgg(const std::vector<UInt8>& ogg)
{
    std::vector<UInt8> pcm;
    int format = 0, frequency = 0;
    std::vector<SInt16> samples;
    if (!VorbisStream::Decompress(ogg.data(), int(ogg.size()), pcm, format, frequency))
        return samples;
    samples.resize(pcm.size() / 2);
    if (!pcm.empty())
        std::memcpy(samples.data(), pcm.data(), pcm.size());
    return samples;
}

// The order of the indexes doesn't matter, and repeated or too large ones have no further effect.
// The pages that stay keep their numbers, so a loss shows as a gap in the numbering.
std::vector<UInt8> WithoutOggPages(const std::vector<UInt8>& ogg, const std::vector<size_t>& lost)
{
    const std::vector<OggPage> pages = OggPages(ogg);
    std::vector<UInt8> kept;
    size_t from = 0;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        if (std::find(lost.begin(), lost.end(), i) == lost.end())
            continue;
        // Copies the run from the end of the last lost page to the start of this one; for
        // neighbouring lost pages the run is empty.
        kept.insert(kept.end(), ogg.begin() + std::ptrdiff_t(from), ogg.begin() + std::ptrdiff_t(pages[i].begin));
        from = pages[i].end;
    }
    kept.insert(kept.end(), ogg.begin() + std::ptrdiff_t(from), ogg.end());
    return kept;
}

std::vector<UInt8> WithOggSerial(const std::vector<UInt8>& ogg, int serial)
{
    std::vector<UInt8> moved = ogg;
    // The offsets come from the original stream and hold for the copy because a serial change
    // moves no bytes. Every page gets the new serial, so a multiplexed input would end up as a
    // single stream.
    for (const OggPage& page : OggPages(ogg))
        ChangeOggPage(moved, page, [serial](UInt8* bytes, size_t) { std::memcpy(bytes + 14, &serial, 4); }, true);
    return moved;
}

std::vector<UInt8> WithOggPageChanged(const std::vector<UInt8>& ogg, size_t index, const std::function<void(UInt8* page, size_t bytes)>& change,
    bool newChecksum)
{
    std::vector<UInt8> changed = ogg;
    const std::vector<OggPage> pages = OggPages(ogg);
    // An index past the last page gives back an unchanged copy.
    if (index < pages.size())
        ChangeOggPage(changed, pages[index], change, newChecksum);
    return changed;
}

std::vector<UInt8> WithOggPageNumber(const std::vector<UInt8>& ogg, size_t index, UInt32 number)
{
    return WithOggPageChanged(ogg, index, [number](UInt8* page, size_t) { std::memcpy(page + 18, &number, 4); });
}

std::vector<UInt8> WithOggPageDamaged(const std::vector<UInt8>& ogg, size_t index)
{
    // XOR with a non-zero value changes a byte whatever it held, and the old checksum stays, so a
    // reader that checks it finds the page damaged. The last two bytes belong to the body when it
    // has at least two.
    return WithOggPageChanged(
        ogg, index,
        [](UInt8* page, size_t bytes) {
            page[bytes - 1] ^= 0x5A;
            page[bytes - 2] ^= 0xA5;
        },
        false);
}

std::vector<UInt8> WithOggPagesSwapped(const std::vector<UInt8>& ogg, size_t index)
{
    const std::vector<OggPage> pages = OggPages(ogg);
    std::vector<UInt8> swapped = ogg;
    // The last page has no follower to change places with, so the copy goes back as it is.
    if (index + 1 >= pages.size())
        return swapped;
    const OggPage& first = pages[index];
    const OggPage& second = pages[index + 1];
    // Neighbouring pages have no gap between them, so the two in reverse order fill exactly the
    // same range even when their sizes differ: pages of 100 and 40 bytes become 40 and 100 within
    // the same 140. Numbers and checksums stay, so both pages are intact but out of order.
    std::vector<UInt8> run(ogg.begin() + std::ptrdiff_t(second.begin), ogg.begin() + std::ptrdiff_t(second.end));
    run.insert(run.end(), ogg.begin() + std::ptrdiff_t(first.begin), ogg.begin() + std::ptrdiff_t(first.end));
    std::copy(run.begin(), run.end(), swapped.begin() + std::ptrdiff_t(first.begin));
    return swapped;
}

std::vector<UInt8> WithOggPageNumbers(const std::vector<UInt8>& ogg, const std::function<UInt32(const OggPage& page, size_t index)>& number)
{
    std::vector<UInt8> renumbered = ogg;
    const std::vector<OggPage> pages = OggPages(ogg);
    for (size_t i = 0; i < pages.size(); ++i)
    {
        // The callback sees the page as it stood in the input, not the numbers already written to
        // the copy.
        const UInt32 value = number(pages[i], i);
        ChangeOggPage(renumbered, pages[i], [value](UInt8* page, size_t) { std::memcpy(page + 18, &value, 4); }, true);
    }
    return renumbered;
}

std::vector<UInt8> WithOggGranules(const std::vector<UInt8>& ogg, const std::function<SInt64(const OggPage& page, size_t index)>& granule)
{
    std::vector<UInt8> changed = ogg;
    const std::vector<OggPage> pages = OggPages(ogg);
    for (size_t i = 0; i < pages.size(); ++i)
    {
        // The callback may return any 64-bit value; the checksum is renewed so that the page is
        // still accepted and the odd granule reaches the decoder.
        const SInt64 value = granule(pages[i], i);
        ChangeOggPage(changed, pages[i], [value](UInt8* page, size_t) { std::memcpy(page + 6, &value, 8); }, true);
    }
    return changed;
}

// Splits each page into pages of at most the given number of lacing values, without touching
// packet data: a page of 10 with a limit of 4 becomes pages of 4, 4 and 2. The limit must be at
// least 1.
std::vector<UInt8> OggPagedBySegments(const std::vector<UInt8>& ogg, size_t segments)
{
    std::vector<UInt8> paged;
    std::map<int, UInt32> numbers;
    // Whether each stream's last lacing value left a packet unfinished.
    std::map<int, bool> unfinished;
    for (const OggPage& page : OggPages(ogg))
    {
        const UInt8* header = ogg.data() + page.begin;
        const size_t count = header[26];
        const UInt8* lacing = header + 27;
        const UInt8* body = lacing + count;
        // Numbering starts at the first number of each stream and then runs on without gaps, as
        // one input page may become several.
        if (numbers.count(page.serial) == 0)
            numbers[page.serial] = UInt32(page.number);
        // The second condition lets a page without segments through once; the break at the end of
        // the loop then leaves it.
        for (size_t from = 0; from < count || (count == 0 && from == 0); from += std::max<size_t>(segments, 1))
        {
            const size_t to = std::min(count, from + segments);
            const bool endsPage = to == count;
            size_t bytes = 0;
            for (size_t i = from; i < to; ++i)
                bytes += lacing[i];
            std::vector<UInt8> out(header, header + 27);
            // The flags are rebuilt for each piece: 1 when it continues a packet, 2 on the first
            // piece of a stream's first page, 4 on the last piece of its last page.
            out[5] = UInt8((unfinished[page.serial] ? 1 : 0) | (page.first && from == 0 ? 2 : 0) | (page.last && endsPage ? 4 : 0));
            // The page's granule belongs to its end, so the last piece keeps it and earlier pieces
            // get -1, Ogg's mark for no position.
            const SInt64 granule = endsPage ? page.granule : -1;
            std::memcpy(out.data() + 6, &granule, 8);
            const UInt32 number = numbers[page.serial]++;
            std::memcpy(out.data() + 18, &number, 4);
            out[26] = UInt8(to - from);
            out.insert(out.end(), lacing + from, lacing + to);
            out.insert(out.end(), body, body + bytes);
            body += bytes;
            // A lacing value of 255 means the packet goes on, and a smaller one ends it. An empty
            // page leaves the state as it was.
            if (to > from)
                unfinished[page.serial] = lacing[to - 1] == 255;
            ogg_page whole;
            // These pointers are taken after the last insert, which could have moved the buffer.
            whole.header = out.data();
            whole.header_len = long(27 + (to - from));
            whole.body = out.data() + whole.header_len;
            whole.body_len = long(bytes);
            ogg_page_checksum_set(&whole);
            paged.insert(paged.end(), out.begin(), out.end());
            if (count == 0)
                break;
        }
    }
    return paged;
}

// Wraps arbitrary bytes in well-formed Ogg, with pages flushed after each packet so that no page
// holds two. Granules are just the packet indexes.
std::vector<UInt8> OggStreamOfPackets(int serial, const std::vector<std::string>& packets)
{
    std::vector<UInt8> ogg;
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    for (size_t i = 0; i < packets.size(); ++i)
    {
        // libogg's packet takes a non-const pointer, so it points at a copy; ogg_stream_packetin
        // copies the bytes before this goes away.
        std::string bytes = packets[i];
        ogg_packet packet;
        packet.packet = reinterpret_cast<unsigned char*>(&bytes[0]);
        packet.bytes = long(bytes.size());
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.e_o_s = i + 1 == packets.size() ? 1 : 0;
        packet.granulepos = ogg_int64_t(i);
        packet.packetno = ogg_int64_t(i);
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // A page holds at most 255 segments, so a long packet comes out as several pages.
        while (ogg_stream_flush(&stream, &page) != 0)
        {
            ogg.insert(ogg.end(), page.header, page.header + page.header_len);
            ogg.insert(ogg.end(), page.body, page.body + page.body_len);
        }
    }
    ogg_stream_clear(&stream);
    return ogg;
}

// Takes one page from each file in turn, and a file that runs out drops out: three pages of A and
// one of B give A0, B0, A1, A2. The first turn puts all the opening pages ahead of the rest, as
// Ogg requires. Pages are copied unchanged, so the files need different serials to be told apart.
std::vector<UInt8> MultiplexedOgg(const std::vector<std::vector<UInt8>>& files)
{
    std::vector<std::vector<OggPage>> pages;
    size_t longest = 0;
    for (const std::vector<UInt8>& file : files)
    {
        pages.push_back(OggPages(file));
        longest = std::max(longest, pages.back().size());
    }
    std::vector<UInt8> ogg;
    for (size_t turn = 0; turn < longest; ++turn)
    {
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (turn < pages[i].size())
                ogg.insert(ogg.end(), files[i].begin() + std::ptrdiff_t(pages[i][turn].begin), files[i].begin() + std::ptrdiff_t(pages[i][turn].end));
        }
    }
    return ogg;
}

// Takes the stream apart into packets and packs it again with the headers once and the sound
// packets repeated, giving new page numbers and granules. Three headers and 10 sound packets
// repeated 3 times make 33 packets. A count below 1 counts as 1, and an input without any sound
// packet gives an empty result.
std::vector<UInt8> RepeatedOggVorbis(const std::vector<UInt8>& ogg, int times, int pageBytes)
{
    // The file's packets: its three headers, then its sound.
    std::vector<std::string> packets;
    int serial = 0;
    {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        char* buffer = ogg_sync_buffer(&sync, long(ogg.size()));
        std::memcpy(buffer, ogg.data(), ogg.size());
        ogg_sync_wrote(&sync, long(ogg.size()));
        ogg_stream_state stream;
        bool begun = false;
        ogg_page page;
        while (ogg_sync_pageout(&sync, &page) == 1)
        {
            if (!begun)
            {
                // The stream takes the serial of the first page; libogg refuses pages with another
                // serial, so other streams in the file are left out.
                serial = ogg_page_serialno(&page);
                ogg_stream_init(&stream, serial);
                begun = true;
            }
            ogg_stream_pagein(&stream, &page);
            ogg_packet packet;
            // The packet points into the stream's own buffer, which later calls reuse, so its
            // bytes are copied.
            while (ogg_stream_packetout(&stream, &packet) == 1)
                packets.emplace_back(reinterpret_cast<const char*>(packet.packet), size_t(packet.bytes));
        }
        // A stream that was never initialised must not be cleared.
        if (begun)
            ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
    std::vector<UInt8> out;
    if (packets.size() < 4)
        return out;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    const auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    SInt64 number = 0;
    SInt64 granule = 0;
    long lastBlock = 0;
    const size_t sound = packets.size() - 3;
    const size_t count = 3 + sound * size_t(std::max(times, 1));
    for (size_t i = 0; i < count; ++i)
    {
        // Indexes past the headers wrap around within the sound: with 10 sound packets, i = 13
        // takes packet 3 again.
        std::string& bytes = packets[i < 3 ? i : 3 + (i - 3) % sound];
        ogg_packet packet;
        packet.packet = reinterpret_cast<unsigned char*>(&bytes[0]);
        packet.bytes = long(bytes.size());
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.e_o_s = i + 1 == count ? 1 : 0;
        packet.packetno = number++;
        packet.granulepos = 0;
        // Parsing the headers fills info with the block sizes that vorbis_packet_blocksize needs
        // for the sound packets, so they must come first.
        if (i < 3)
            vorbis_synthesis_headerin(&info, &comment, &packet);
        else
        {
            // Each packet adds the overlap of its block with the one before.
            const long block = vorbis_packet_blocksize(&info, &packet);
            // The first block yields no sound, as it has nothing to overlap with. After that a
            // 2048 block following a 256 one adds 64 + 512 = 576 samples. The sum runs on across
            // repeats, so the granule keeps rising.
            if (lastBlock > 0)
                granule += lastBlock / 4 + block / 4;
            lastBlock = block;
            packet.granulepos = granule;
        }
        ogg_stream_packetin(&stream, &packet);
        // Sound pages are taken as soon as libogg deems them full, with pageBytes as the fill size
        // when it is positive and libogg's own size otherwise.
        ogg_page page;
        // The headers on pages of their own, as an encoder writes them.
        while (i < 3 ? (i == 2 && ogg_stream_flush(&stream, &page) != 0)
                     : (pageBytes > 0 ? ogg_stream_pageout_fill(&stream, &page, pageBytes) : ogg_stream_pageout(&stream, &page)) != 0)
            append(page);
    }
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    ogg_stream_clear(&stream);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The bytes are the record FakeDecoder::Init reads, not real Ogg, so the clip is meant to play
// while a ScopedFakeDecoder is alive. The length assumes 16-bit mono: 88200 bytes make 1 second. A
// negative failOnceAt leaves out the second field.
AudioClip* NewStreamClip(const std::string& name, int pcmBytes, int failOnceAt)
{
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    clip->SetName(name);
    UInt8 bytes[8];
    std::memcpy(bytes, &pcmBytes, 4);
    std::memcpy(bytes + 4, &failOnceAt, 4);
    const int size = failOnceAt >= 0 ? 8 : 4;
    clip->SetData(AudioClip::kFormatOggVorbis, kFakeFrequency, size, float(pcmBytes) / (2.0f * kFakeFrequency), bytes);
    return clip;
}

FakeDecoderRecord& FakeDecoders()
{
    static FakeDecoderRecord record;
    return record;
}

ScopedFakeDecoder::ScopedFakeDecoder()
{
    // Reset at the start and not at the end, so a test can still read the counts after the scope
    // closes.
    FakeDecoders() = FakeDecoderRecord();
    TestSeams::SetAudioStreamDecoderFactory(&NewFakeDecoder);
}

ScopedFakeDecoder::~ScopedFakeDecoder()
{
    // Clears the factory instead of putting back an earlier one, so these scopes must not be
    // nested.
    TestSeams::SetAudioStreamDecoderFactory(nullptr);
}

// The device is opened once and stays open between scenes, as TearDown doesn't close it.
void EnsureLoopbackAudioOpen()
{
    EnsureMessageHandlersBuilt();
    if (AudioManager::IsDeviceOpen())
        return;
    // The loopback device has to be installed before InitializeClass, which would otherwise open
    // audio without it.
    InstallLoopbackAudioDevice();
    AudioManager::InitializeClass();
}

void AudioScene::SetUp()
{
    EnsureLoopbackAudioOpen();
    ASSERT_TRUE(AudioManager::IsDeviceOpen());
    ManagerContext& context = GetManagerContext();
    m_Audio = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager)));
    context.m_Managers[ManagerContext::kAudioManager] = m_Audio;
    m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    // Set back before the time manager gets the clock, so each scene starts from the same moment.
    gManualNow = 0.0;
    TestSeams::SetRealtimeClock(*m_Time, &ReadManualClock);
    m_Time->ResetTime();
    m_Time->SetTime(1.0 / 60.0);
    context.m_Managers[ManagerContext::kTimeManager] = m_Time;
    m_DelayedCalls = static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager)));
    context.m_Managers[ManagerContext::kDelayedCallManager] = m_DelayedCalls;
}

void AudioScene::TearDown()
{
    // Objects are kept by instance ID, so one a test has destroyed itself isn't reached through a
    // dangling pointer. They go before the clips because their sources refer to them.
    for (int instanceID : m_Objects)
        DestroyObject(Object::IDToPointer(instanceID));
    m_Objects.clear();
    // Clips are kept as plain pointers, so a test must not destroy a kept clip itself.
    for (AudioClip* clip : m_Clips)
        DestroyObject(clip);
    m_Clips.clear();
    DestroyObject(m_DelayedCalls);
    DestroyObject(m_Time);
    DestroyObject(m_Audio);
    // Whatever a test left playing is gone before the next one mixes.
    RenderLoopbackAudio(4096);
}

void HeldStreamingScene::SetUp()
{
    AudioScene::SetUp();
    PlayingSource::SetPauseStreaming(true);
}

void HeldStreamingScene::TearDown()
{
    // The engine is torn down and its volume put back while the managers still exist; streaming is
    // released after the base TearDown, so its final render still runs with streaming held.
    SoundEngine_Teardown();
    SoundEngine_SetMasterVolume(1.0f);
    AudioScene::TearDown();
    PlayingSource::SetPauseStreaming(false);
}

Halvo::GameObject& AudioScene::NewObject(const std::string& name, const Vector3f& position, const std::vector<std::string>& components)
{
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
    gameObject.QueryComponent<Transform>()->SetLocalPosition(position);
    for (const std::string& component : components)
    {
        std::string error;
        // A component that can't be added fails the test, but the object is still made with the
        // others.
        EXPECT_NE(AddComponent(gameObject, component.c_str(), &error), nullptr) << error;
    }
    m_Objects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

AudioSource& AudioScene::NewSource(const std::string& name, const Vector3f& position, AudioClip* clip, bool playOnAwake)
{
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
    gameObject.QueryComponent<Transform>()->SetLocalPosition(position);
    m_Objects.push_back(gameObject.GetInstanceID());
    // The settings are in place before the source joins its game object and the manager.
    AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
    // Reset comes first, as it would undo the settings that follow.
    source->Reset();
    source->SetPlayOnAwake(playOnAwake);
    source->SetAudioClip(clip);
    gameObject.AddComponent(source);
    return *source;
}

AudioListener& AudioScene::NewListener(const std::string& name, const Vector3f& position)
{
    Halvo::GameObject& gameObject = NewObject(name, position, {"AudioListener"});
    return *gameObject.QueryComponent<AudioListener>();
}

// Hands the clip to the scene, which destroys it in TearDown, and returns it so that a clip
// maker's call can be wrapped. Keep a clip once, or it would be destroyed twice.
AudioClip* AudioScene::Keep(AudioClip* clip)
{
    m_Clips.push_back(clip);
    return clip;
}

// The time moves before the update, so the audio manager sees the new time. Delayed calls don't
// run here; a test that needs them calls RunUpdateCalls as well.
void AudioScene::Frame(float seconds)
{
    m_Time->SetTime(m_Time->GetCurTime() + seconds);
    m_Audio->Update();
}

void AudioScene::RunUpdateCalls()
{
    m_DelayedCalls->Update(kRunDynamicFrameRate);
}
}
