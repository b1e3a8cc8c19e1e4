#include "Runtime/Audio/OggVorbisPages.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

// The pieces the pages are read with; named so that the parts of Take, members of the class, can
// hold them.
namespace OggPageReading
{
const size_t kPageHeaderBytes = 27;
const size_t kGranuleOffset = 6;
const size_t kSerialOffset = 14;
const size_t kNumberOffset = 18;
const size_t kChecksumOffset = 22;
const size_t kSegmentsOffset = 26;
// How many places back a page come late is carried to put it in order; one later than that is
// left out instead. A page come early needs no reach: the pages it came before each pass it.
const size_t kReorderReach = 8;

// A whole page, its checksum right: the bytes it spans in the file and what its header says. Its
// number runs on from the pages of its stream before it, past 0xFFFFFFFF where they wrap.
struct Page
{
    size_t at = 0;
    size_t bytes = 0;
    UInt32 serial = 0;
    UInt32 rawNumber = 0;
    SInt64 number = 0;
    SInt64 granule = 0;
    bool first = false;
    bool last = false;
    // The codec a first page's packet names; null when none this player knows.
    const char* codec = nullptr;
};

// Bytes between whole pages, and the serial number their header names when they begin one.
struct StrayBytes
{
    size_t at = 0;
    size_t bytes = 0;
    // The whole pages before it.
    size_t beforePage = 0;
    int link = -1;
    bool named = false;
    UInt32 serial = 0;
};

struct Stream
{
    UInt32 serial = 0;
    // The codec its first packet names; null when none this player knows.
    const char* codec = nullptr;
    bool ended = false;
    std::vector<size_t> pages;
    // Its pages by number, made once a page comes after its last page: only then is a page looked
    // up by the number it runs on to.
    std::unordered_map<SInt64, size_t> byNumber;

    void Add(size_t index, SInt64 number)
    {
        pages.push_back(index);
        if (!byNumber.empty())
            byNumber.emplace(number, index);
    }
    // The page of the stream with the number; null when it has none.
    const size_t* Numbered(const std::vector<Page>& all, SInt64 number)
    {
        if (byNumber.empty())
        {
            for (size_t index : pages)
                byNumber.emplace(all[index].number, index);
        }
        const auto found = byNumber.find(number);
        return found != byNumber.end() ? &found->second : nullptr;
    }
};

// One link of a chain: the streams whose first pages come together at its start.
struct Link
{
    size_t at = 0;
    // Its first pages were lost: a stream went on after the link before had ended.
    bool headless = false;
    bool dataBegun = false;
    int vorbis = -1;
    std::vector<Stream> streams;
    // The last stream begun under each serial number, so that a page finds its own at once
    // however many the link holds.
    std::unordered_map<UInt32, size_t> bySerial;
    // Serial numbers of pages of streams the link never began (their first page damaged): more
    // of them are no new link.
    std::unordered_set<UInt32> unbegun;
    size_t open = 0;

    Stream* Find(UInt32 serial)
    {
        const auto found = bySerial.find(serial);
        return found != bySerial.end() ? &streams[found->second] : nullptr;
    }
    void SetEnded(Stream& stream, bool ended)
    {
        if (ended && !stream.ended)
            --open;
        stream.ended = stream.ended || ended;
    }
    // The link is over once its sound is: another stream's page after that begins the next.
    bool Ended() const { return vorbis >= 0 ? streams[size_t(vorbis)].ended : open == 0; }
};

// A page handed on, under the number and sample position it plays by.
struct Kept
{
    size_t index = 0;
    SInt64 number = 0;
    SInt64 granule = 0;
};

const char* CodecOf(const unsigned char* packet, size_t bytes)
{
    const struct
    {
        const char* magic;
        size_t length;
        const char* name;
    } codecs[] = {
        {"\x01vorbis", 7, "Vorbis"},
        {"OpusHead", 8, "Opus"},
        {"\x80theora", 7, "Theora"},
        {"Speex   ", 8, "Speex"},
        {"\x7f" "FLAC", 5, "FLAC"},
        {"fishead", 8, "Skeleton"},
        {"\x80kate\0\0\0", 8, "Kate"},
    };
    for (const auto& codec : codecs)
    {
        if (bytes >= codec.length && std::memcmp(packet, codec.magic, codec.length) == 0)
            return codec.name;
    }
    return nullptr;
}

bool IsVorbis(const Stream& stream)
{
    return stream.codec != nullptr && std::strcmp(stream.codec, "Vorbis") == 0;
}

UInt32 ReadUInt32(const unsigned char* at)
{
    return UInt32(at[0]) | UInt32(at[1]) << 8 | UInt32(at[2]) << 16 | UInt32(at[3]) << 24;
}

void WriteUInt32(unsigned char* at, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = UInt8(value >> (8 * i));
}

void WriteSInt64(unsigned char* at, SInt64 value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = UInt8(UInt64(value) >> (8 * i));
}

// The page's number as it runs on from the number before it: the nearer way round, so that
// numbers wrapping past 0xFFFFFFFF go on rising.
SInt64 RunOn(SInt64 before, UInt32 raw)
{
    return before + SInt64(SInt32(raw - UInt32(before)));
}

// The bytes of the whole page, its checksum right, that begins the bytes; 0 when none does.
size_t WholePageBytes(const unsigned char* at, size_t left)
{
    if (left < kPageHeaderBytes || std::memcmp(at, "OggS", 4) != 0)
        return 0;
    const size_t headerBytes = kPageHeaderBytes + at[kSegmentsOffset];
    if (headerBytes > left)
        return 0;
    size_t bytes = headerBytes;
    for (size_t i = kPageHeaderBytes; i < headerBytes; ++i)
        bytes += at[i];
    if (bytes > left)
        return 0;
    // libogg sums the page where it lies, but for its header, whose checksum it writes.
    unsigned char header[kPageHeaderBytes + 255];
    std::memcpy(header, at, headerBytes);
    ogg_page page = {header, long(headerBytes), const_cast<unsigned char*>(at + headerBytes), long(bytes - headerBytes)};
    ogg_page_checksum_set(&page);
    return std::memcmp(header + kChecksumOffset, at + kChecksumOffset, 4) == 0 ? bytes : 0;
}

// What the header of the whole page of the bytes given at the place says.
Page PageAt(const unsigned char* data, size_t at, size_t bytes)
{
    const unsigned char* header = data + at;
    Page whole;
    whole.at = at;
    whole.bytes = bytes;
    whole.serial = ReadUInt32(header + kSerialOffset);
    whole.rawNumber = ReadUInt32(header + kNumberOffset);
    whole.number = SInt64(whole.rawNumber);
    whole.granule = SInt64(UInt64(ReadUInt32(header + kGranuleOffset)) | UInt64(ReadUInt32(header + kGranuleOffset + 4)) << 32);
    whole.first = (header[5] & 0x02) != 0;
    whole.last = (header[5] & 0x04) != 0;
    if (whole.first)
    {
        const size_t headerBytes = kPageHeaderBytes + header[kSegmentsOffset];
        whole.codec = CodecOf(header + headerBytes, bytes - headerBytes);
    }
    return whole;
}

// Whether the kept pages are numbered one after another.
bool IsRunOfNumbers(const std::vector<Kept>& kept)
{
    for (size_t i = 1; i < kept.size(); ++i)
    {
        if (kept[i].number != kept[i - 1].number + 1)
            return false;
    }
    return true;
}

// Whether two whole pages are the same bytes: one sent again.
bool SamePage(const unsigned char* data, const Page& a, const Page& b)
{
    return a.bytes == b.bytes && std::memcmp(data + a.at, data + b.at, a.bytes) == 0;
}

// Whether damaged bytes begin a page of the serial number their header names: the capture
// pattern there, or a header whose segment table spans the damaged bytes exactly.
bool NamesPage(const unsigned char* data, size_t at, size_t bytes)
{
    if (bytes < kPageHeaderBytes)
        return false;
    if (std::memcmp(data + at, "OggS", 4) == 0)
        return true;
    const size_t segments = data[at + kSegmentsOffset];
    if (data[at + 4] != 0 || kPageHeaderBytes + segments > bytes)
        return false;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i)
        body += data[at + kPageHeaderBytes + i];
    return kPageHeaderBytes + segments + body == bytes;
}

// Whether the bytes just before a link that lost its first page are damage: that page is there,
// damaged, rather than lost.
bool FirstPageDamaged(const std::vector<StrayBytes>& strays, const Link& link)
{
    return std::any_of(strays.begin(), strays.end(), [&](const StrayBytes& stray) { return stray.at + stray.bytes == link.at; });
}

// Whether a page begins at the byte whose header, or the bytes it claims, run past the end.
bool ClaimsPastEnd(const unsigned char* data, size_t size, size_t at)
{
    const size_t left = size - at;
    if (std::memcmp(data + at, "OggS", std::min<size_t>(4, left)) != 0)
        return false;
    if (left < kPageHeaderBytes || left < kPageHeaderBytes + data[at + kSegmentsOffset])
        return true;
    const size_t segments = data[at + kSegmentsOffset];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i)
        body += data[at + kPageHeaderBytes + i];
    return kPageHeaderBytes + segments + body > left;
}

struct MendedStream
{
    std::vector<Kept> kept;
    // Places in kept where the page numbers jump: pages were lost there, or only numbers.
    std::vector<size_t> jumps;
    bool changed = false;
};

// The stream's pages in the order and under the numbers they play by: a lone page whose number
// breaks a sequence that runs on around it takes the number it stands in for; a page come early,
// however far, waits while the pages it came before pass it one by one, and a page come late goes
// back to its place when that lies at most kReorderReach places back. One repeated, or come later
// than that, is left out.
MendedStream MendStream(const std::vector<Page>& pages, const Stream& stream)
{
    MendedStream mended;
    std::vector<Kept> order;
    for (size_t index : stream.pages)
        order.push_back(Kept{index, pages[index].number, pages[index].granule});
    for (size_t i = 1; i + 1 < order.size(); ++i)
    {
        if (order[i].number != order[i - 1].number + 1 && order[i + 1].number == order[i - 1].number + 2)
        {
            order[i].number = order[i - 1].number + 1;
            mended.changed = true;
        }
    }
    // Each page goes back past those numbered after it, at most kReorderReach places; the first,
    // which begins the stream, stays first.
    for (size_t i = 2; i < order.size(); ++i)
    {
        for (size_t j = i; j > 1 && i - j < kReorderReach && order[j - 1].number > order[j].number; --j)
        {
            std::swap(order[j - 1], order[j]);
            mended.changed = true;
        }
    }
    for (const Kept& page : order)
    {
        if (!mended.kept.empty() && page.number <= mended.kept.back().number)
        {
            mended.changed = true;
            continue;
        }
        if (!mended.kept.empty() && page.number > mended.kept.back().number + 1)
            mended.jumps.push_back(mended.kept.size());
        mended.kept.push_back(page);
    }
    return mended;
}

// A page's header with the serial number and page number it is handed on under.
size_t HeaderUnder(const unsigned char* data, const Page& page, UInt32 serial, SInt64 number, unsigned char* header)
{
    const size_t bytes = kPageHeaderBytes + data[page.at + kSegmentsOffset];
    std::memcpy(header, data + page.at, bytes);
    WriteUInt32(header + kSerialOffset, serial);
    WriteUInt32(header + kNumberOffset, UInt32(number));
    return bytes;
}

enum class Headers
{
    kWhole,
    kDamaged,
    kCutShort,
};

// What reading a stream's packets tells: whether its three Vorbis headers come whole, how many
// pages they take, its layout, and when asked, the samples the packets each page finishes add.
struct StreamReading
{
    Headers headers = Headers::kCutShort;
    size_t headerPages = 0;
    int channels = 0;
    long rate = 0;
    long longBlock = 0;
    std::vector<SInt64> samples;
    // The stream's setup, when its headers are whole.
    std::shared_ptr<vorbis_info> info;
};

// Reads the stream's packets in the order kept; past the headers only while asked to count
// samples (cheap, but not needed by most files). A sample position counts the overlapped halves
// of each packet's block and the one before.
StreamReading ReadStream(const unsigned char* data, const std::vector<Page>& pages, const std::vector<Kept>& kept, UInt32 serial,
    const std::function<bool(const StreamReading&)>& countSamples)
{
    StreamReading reading;
    std::shared_ptr<vorbis_info> setup(new vorbis_info, [](vorbis_info* info) {
        vorbis_info_clear(info);
        delete info;
    });
    vorbis_info& info = *setup;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(serial));
    // A stream may be numbered from any page: libvorbisfile takes the first as it comes.
    ogg_stream_reset(&stream);
    int headers = 0;
    bool damaged = false;
    bool gap = false;
    bool counting = false;
    long lastBlock = 0;
    SInt64 number = 0;
    for (size_t i = 0; i < kept.size() && !damaged; ++i)
    {
        const Page& page = pages[kept[i].index];
        unsigned char header[kPageHeaderBytes + 255];
        ogg_page whole;
        whole.header = header;
        // Past the headers the pages are counted as if nothing were missing between them.
        number = headers < 3 ? kept[i].number : number + 1;
        whole.header_len = long(HeaderUnder(data, page, serial, number, header));
        // libogg copies the body; it never writes through the page.
        whole.body = const_cast<unsigned char*>(data + page.at + size_t(whole.header_len));
        whole.body_len = long(page.bytes) - whole.header_len;
        if (ogg_stream_pagein(&stream, &whole) != 0)
            break;
        if (counting)
            reading.samples.push_back(0);
        ogg_packet packet;
        for (int got; !damaged && (got = ogg_stream_packetout(&stream, &packet)) != 0;)
        {
            if (headers < 3)
            {
                // A gap among the headers leaves them cut short.
                gap = got < 0;
                if (gap)
                    break;
                damaged = vorbis_synthesis_headerin(&info, &comment, &packet) != 0;
                if (damaged || ++headers < 3)
                    continue;
                reading.headers = Headers::kWhole;
                reading.headerPages = i + 1;
                reading.channels = info.channels;
                reading.rate = info.rate;
                reading.longBlock = vorbis_info_blocksize(&info, 1);
                counting = countSamples(reading);
                if (counting)
                    reading.samples.assign(i + 1, 0);
                continue;
            }
            if (!counting || got < 0)
                continue;
            const long block = std::max(0L, vorbis_packet_blocksize(&info, &packet));
            if (lastBlock > 0 && block > 0)
                reading.samples.back() += (lastBlock + block) / 4;
            lastBlock = block;
        }
        if (gap || (headers == 3 && !counting))
            break;
    }
    if (damaged)
        reading.headers = Headers::kDamaged;
    ogg_stream_clear(&stream);
    vorbis_comment_clear(&comment);
    if (reading.headers == Headers::kWhole)
        reading.info = setup;
    return reading;
}

// Whether a page past the headers gives a sample position: libvorbisfile cannot open a chain
// with a link between others that has none.
bool HoldsSound(const std::vector<Kept>& kept, size_t headerPages)
{
    for (size_t i = headerPages > 0 ? headerPages - 1 : 0; i < kept.size(); ++i)
    {
        if (kept[i].granule != -1 && (i >= headerPages || kept[i].granule > 0))
            return true;
    }
    return false;
}

// The last kept page at or before the place, and the first at or after it, that give a sample
// position; kept.size() for none.
size_t PositionBefore(const std::vector<Kept>& kept, size_t place)
{
    for (size_t i = place + 1; i-- > 0;)
    {
        if (kept[i].granule != -1)
            return i;
    }
    return kept.size();
}

size_t PositionAfter(const std::vector<Kept>& kept, size_t place)
{
    for (size_t i = place; i < kept.size(); ++i)
    {
        if (kept[i].granule != -1)
            return i;
    }
    return kept.size();
}

SInt64 SamplesBetween(const std::vector<SInt64>& samples, size_t from, size_t to)
{
    SInt64 sum = 0;
    for (size_t i = from + 1; i <= to && i < samples.size(); ++i)
        sum += samples[i];
    return sum;
}

// Whether the sample position of a kept page agrees with the nearest other position on the side
// given (before it, or after it) by our own count of what the packets between them add: a lying
// one does not. One with no other position on that side to agree with is taken at its word.
bool PositionAgrees(const std::vector<Kept>& kept, const std::vector<SInt64>& samples, size_t place, bool withBefore)
{
    const size_t other = withBefore ? (place > 0 ? PositionBefore(kept, place - 1) : kept.size()) : PositionAfter(kept, place + 1);
    if (other >= kept.size() || kept[other].granule < 0)
        return true;
    const size_t from = withBefore ? other : place;
    const size_t to = withBefore ? place : other;
    return kept[to].granule - kept[from].granule == SamplesBetween(samples, from, to);
}

// How many pages were lost where the numbers jump by more than one and the sound does not run
// on. The sound missing between the positions on either side says about how many pages it
// filled at the stream's own pages: the numbers missing, unless they jumped far past that, then
// about that many. A position that lies (one that goes backwards, or that the nearest other
// position on its far side disagrees with by our own count of the packets between them) says
// nothing: a few numbers missing are pages lost, many say only that some were. Where the sound
// cannot be counted, the numbers are all there is.
SInt64 PagesLost(const std::vector<Kept>& kept, const std::vector<SInt64>& samples, size_t before, size_t after, SInt64 gap, bool& estimated)
{
    if (samples.size() != kept.size() || before >= kept.size() || after >= kept.size() || kept[before].granule < 0 || kept[after].granule < 0)
        return gap;
    SInt64 total = 0;
    SInt64 pages = 0;
    for (SInt64 added : samples)
    {
        total += added;
        pages += added > 0 ? 1 : 0;
    }
    if (pages == 0 || total <= 0)
        return gap;
    const SInt64 missing = kept[after].granule - kept[before].granule - SamplesBetween(samples, before, after);
    if (missing <= 0 || !PositionAgrees(kept, samples, before, true) || !PositionAgrees(kept, samples, after, false))
    {
        if (gap <= SInt64(kReorderReach))
            return gap;
        estimated = true;
        return 1;
    }
    // Sample positions may claim anything: the share is worked out where it cannot overflow.
    const double share = double(missing) * double(pages) / double(total);
    if (double(gap) <= 2.0 * share + 3.0)
        return gap;
    const SInt64 filled = std::max<SInt64>(1, SInt64(share + 0.5));
    estimated = true;
    return filled;
}

// One audio packet of a stream as libvorbis takes it in: its block size, its number in the stream
// (libogg skips one at a hole), the kept page it ends on, whether it is the last to end there,
// which carries the page's sample position, and whether it ends the stream.
struct AudioPacket
{
    long block = 0;
    SInt64 sequence = 0;
    size_t page = 0;
    bool carrier = false;
    bool ends = false;
};

// The stream's audio packets as libvorbisfile reads them from the pages handed on, holes and all.
// Also, for each kept page, the number in the stream of the first packet that begins on it or
// after it: the first libogg gives when reading starts afresh at that page, which drops the end
// of a packet begun before it.
std::vector<AudioPacket> ReadAudioPackets(const unsigned char* data, const std::vector<Page>& pages, const std::vector<Kept>& kept,
    UInt32 serial, vorbis_info& info, std::vector<SInt64>& firstBegun)
{
    std::vector<AudioPacket> packets;
    firstBegun.assign(kept.size(), -1);
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(serial));
    ogg_stream_reset(&stream);
    int headers = 0;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const Page& page = pages[kept[i].index];
        // The next packet out takes the next number; a packet begun on the pages before, or a
        // hole (which libogg counts as a packet), takes it first.
        const bool hole = stream.pageno != -1 && long(UInt32(kept[i].number)) != stream.pageno;
        const bool begun = stream.lacing_fill > stream.lacing_returned;
        firstBegun[i] = SInt64(stream.packetno) + (hole || begun ? 1 : 0);
        unsigned char header[kPageHeaderBytes + 255];
        ogg_page whole;
        whole.header = header;
        whole.header_len = long(HeaderUnder(data, page, serial, kept[i].number, header));
        // libogg copies the body; it never writes through the page.
        whole.body = const_cast<unsigned char*>(data + page.at + size_t(whole.header_len));
        whole.body_len = long(page.bytes) - whole.header_len;
        if (ogg_stream_pagein(&stream, &whole) != 0)
            continue;
        const size_t before = packets.size();
        ogg_packet packet;
        for (int got; (got = ogg_stream_packetout(&stream, &packet)) != 0;)
        {
            if (got < 0)
                continue;
            // The three headers, read already.
            if (headers < 3)
            {
                ++headers;
                continue;
            }
            // libvorbis refuses what is not an audio packet, and takes nothing in from it.
            const long block = vorbis_packet_blocksize(&info, &packet);
            if (block <= 0)
                continue;
            AudioPacket audio;
            audio.block = block;
            audio.sequence = SInt64(packet.packetno);
            audio.page = i;
            audio.ends = packet.e_o_s != 0;
            packets.push_back(audio);
        }
        if (packets.size() > before)
            packets.back().carrier = true;
    }
    ogg_stream_clear(&stream);
    return packets;
}

// The frames libvorbis gives of the packets under the sample positions (one for each kept page),
// and, for each page that ends an audio packet, the frames given up to its end. Each packet adds
// the overlap of its block with the one before; the first sample position after the start or a
// hole cuts what the count passes it by from the beginning (or from the end of a last page), and
// a last page's position cuts what the count passes it by from the end; either cut takes at most
// the packet's own frames. Positions wrap as libvorbis's 64-bit sums do.
SInt64 PlayedFrames(const std::vector<AudioPacket>& packets, const std::vector<SInt64>& positions, std::vector<SInt64>& through,
    std::vector<SInt64>* afterPacket = nullptr)
{
    through.assign(positions.size(), -1);
    if (afterPacket != nullptr)
        afterPacket->clear();
    SInt64 played = 0;
    SInt64 position = -1;
    SInt64 count = -1;
    SInt64 sequence = -1;
    long lastBlock = 0;
    for (const AudioPacket& packet : packets)
    {
        if (sequence == -1 || sequence + 1 != packet.sequence)
        {
            position = -1;
            count = -1;
        }
        sequence = packet.sequence;
        const SInt64 overlap = lastBlock > 0 ? SInt64(lastBlock / 4 + packet.block / 4) : 0;
        lastBlock = packet.block;
        SInt64 frames = overlap;
        count = count == -1 ? 0 : count + overlap;
        const SInt64 claimed = packet.carrier ? positions[packet.page] : -1;
        SInt64 cut = 0;
        if (position == -1)
        {
            if (claimed != -1)
            {
                position = claimed;
                if (count > claimed)
                    cut = SInt64(UInt64(count) - UInt64(claimed));
            }
        }
        else
        {
            position = SInt64(UInt64(position) + UInt64(overlap));
            if (claimed != -1 && position != claimed)
            {
                if (position > claimed && packet.ends)
                    cut = SInt64(UInt64(position) - UInt64(claimed));
                position = claimed;
            }
        }
        if (cut > 0)
            frames -= std::min(cut, frames);
        played += frames;
        if (packet.carrier)
            through[packet.page] = played;
        if (afterPacket != nullptr)
            afterPacket->push_back(played);
    }
    return played;
}

// Makes the kept pages' sample positions those of what libvorbis plays of them, counted from its
// first sample: true when one changed. The sound stays as it was, cuts at the start and the end
// included, but a seek and a length taken from the positions then land where the sound says,
// whatever the pages claimed (a start far on, a page's position a lie).
//
// Also gives, for each kept page, the frames played before the sound that reading started afresh
// at that page gives (-1 where a seek cannot start): libvorbis takes in the first packet that
// begins there without a sound of its own, and each after it gives what it gives in a reading
// from the start. A seek starts only at a page of sound before the stream's last page, on which
// libvorbisfile's own landing drops packets.
bool PositionsOfWhatPlays(const unsigned char* data, const std::vector<Page>& pages, std::vector<Kept>& kept, UInt32 serial,
    vorbis_info& info, size_t headerPages, SInt64& frames, std::vector<SInt64>& resumes)
{
    std::vector<SInt64> firstBegun;
    const std::vector<AudioPacket> packets = ReadAudioPackets(data, pages, kept, serial, info, firstBegun);
    std::vector<SInt64> positions(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        positions[i] = kept[i].granule;
    size_t firstAudio = kept.size();
    if (!packets.empty())
        firstAudio = packets.front().page;
    // Where a hole broke the count, the new positions may let more play than the old; counted
    // again under them, they settle.
    std::vector<SInt64> through;
    for (int pass = 0; pass < 3; ++pass)
    {
        frames = PlayedFrames(packets, positions, through);
        bool settled = true;
        for (size_t i = firstAudio; i < kept.size(); ++i)
        {
            // A page that ends no audio packet gives no position.
            const SInt64 position = through[i];
            if (positions[i] != position)
            {
                positions[i] = position;
                settled = false;
            }
        }
        if (settled)
            break;
    }
    std::vector<SInt64> afterPacket;
    frames = PlayedFrames(packets, positions, through, &afterPacket);
    resumes.assign(kept.size(), -1);
    size_t packet = 0;
    for (size_t i = headerPages; i < kept.size() && !pages[kept[i].index].last; ++i)
    {
        while (packet < packets.size() && packets[packet].sequence < firstBegun[i])
            ++packet;
        if (packet < packets.size() && through[i] != -1)
            resumes[i] = afterPacket[packet];
    }
    bool changed = false;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (kept[i].granule != positions[i])
        {
            kept[i].granule = positions[i];
            changed = true;
        }
    }
    return changed;
}

// The fixed part of the header a kept page is handed on under, its checksum summed anew; false
// when it is handed on under its own.
bool HeaderHandedOn(const unsigned char* data, const Page& page, UInt32 serial, const Kept& kept, std::array<UInt8, kPageHeaderBytes>& out)
{
    if (serial == page.serial && kept.number == page.number && UInt32(kept.number) == page.rawNumber && kept.granule == page.granule)
        return false;
    unsigned char header[kPageHeaderBytes + 255];
    const size_t headerBytes = HeaderUnder(data, page, serial, kept.number, header);
    WriteSInt64(header + kGranuleOffset, kept.granule);
    WriteUInt32(header + kChecksumOffset, 0);
    // libogg sums the page where it lies, but for its header, whose checksum it writes.
    ogg_page rewritten;
    rewritten.header = header;
    rewritten.header_len = long(headerBytes);
    rewritten.body = const_cast<unsigned char*>(data + page.at + headerBytes);
    rewritten.body_len = long(page.bytes - headerBytes);
    ogg_page_checksum_set(&rewritten);
    std::memcpy(out.data(), header, kPageHeaderBytes);
    return true;
}

std::string ChannelsText(int channels)
{
    return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}
}

using namespace OggPageReading;

// What Take finds in the file, part after part: the whole pages and the damage between them, the
// links the pages make, where the file is cut short, which links play, and whether anything is
// handed on otherwise than it lies in the file.
struct OggVorbisPages::Scan
{
    const unsigned char* data = nullptr;
    std::vector<Page> pages;
    std::vector<StrayBytes> strays;
    std::vector<Link> links;
    // How many links there are once each page is placed.
    std::vector<size_t> linksAfter;
    // The next page of each page's serial number; the count of pages for none.
    std::vector<size_t> nextOfSerial;
    size_t cut = 0;
    std::vector<bool> played;
    bool changed = false;
};

// Each link handed on: its serial number, its pages, where a seek can start on each, and the
// frames played before it.
struct OggVorbisPages::Handed
{
    UInt32 serial = 0;
    std::vector<Kept> kept;
    std::vector<SInt64> resumes;
    SInt64 base = 0;
};

// What the links read so far settle for those after them: the layout they all play in (the
// first playable one's), the serial numbers they are handed on under, why the first that could
// not be read could not, and the first that holds no sound, which plays when none does.
struct OggVorbisPages::LinkLayout
{
    int channels = 0;
    long rate = 0;
    std::set<UInt32> handedOn;
    std::string firstReason;
    Handed silent;

    // Whether a page of the file has the serial number; gathered only when links share one.
    bool Taken(const std::vector<Page>& pages, UInt32 serial)
    {
        if (serials.empty())
        {
            for (const Page& page : pages)
                serials.insert(page.serial);
        }
        return serials.count(serial) != 0;
    }

private:
    std::unordered_set<UInt32> serials;
};

namespace
{
// The first whole page at or after the byte, searching no further than the limit; false when none
// begins before it.
bool NextPageFrom(const unsigned char* data, size_t size, size_t from, size_t limit, Page& page)
{
    for (size_t at = from; at < limit && at < size; ++at)
    {
        if (data[at] != 'O')
            continue;
        const size_t bytes = WholePageBytes(data + at, size - at);
        if (bytes == 0)
            continue;
        page = PageAt(data, at, bytes);
        return true;
    }
    return false;
}

// The links chained after the first, found as libvorbisfile's seekable open finds them: by
// bisection for the first page of another serial number from the page given (of the link's own)
// to the file's last page, then walking page by page over the last stretch. Adds each link's last
// sample position; false when the file is not a chain of single streams whose serial numbers run
// one after the other, each begun by its first page, never one again.
bool ChainedLinkEnds(const unsigned char* data, size_t size, Page from, const Page& last, std::set<UInt32>& serials, std::vector<SInt64>& ends)
{
    const size_t kWalk = 64 * 1024;
    const size_t kMostLinks = 256;
    for (;;)
    {
        size_t low = from.at, high = last.at;
        while (high - low > kWalk)
        {
            const size_t middle = low + (high - low) / 2;
            Page page;
            if (!NextPageFrom(data, size, middle, high, page) || page.serial != from.serial)
                high = middle;
            else
                low = page.at;
        }
        // Walk from the last page known to be the link's own to the next link's first.
        Page page, end;
        bool found = false;
        for (size_t at = low; NextPageFrom(data, size, at, size, page); at = page.at + page.bytes)
        {
            if (page.serial == from.serial)
            {
                if (page.first && page.at != from.at && found)
                    return false;
                end = page;
                found = true;
                continue;
            }
            break;
        }
        if (!found || end.granule < 0)
            return false;
        ends.push_back(end.granule);
        if (page.serial == from.serial)
            return true;
        if (!page.first || serials.count(page.serial) != 0 || ends.size() > kMostLinks)
            return false;
        serials.insert(page.serial);
        from = page;
    }
}
}

bool OggVorbisPages::ReadHead(const unsigned char* data, size_t size, Head& head)
{
    // Its first pages, from the first byte on, up to the Vorbis stream's first page of sound that
    // gives a sample position: the headers are read, and the frames those pages play counted.
    // Streams beside it (a Skeleton, a video) begin on the link's first pages too; their pages are
    // passed over wherever they lie, as libvorbisfile passes them over.
    const size_t kHeadPages = 64;
    const size_t kHeadPagesOfAll = 4 * kHeadPages;
    std::vector<Page> pages;
    std::vector<Kept> kept;
    std::set<UInt32> beside;
    size_t seen = 0;
    for (size_t at = 0; at < size && pages.size() < kHeadPages && seen < kHeadPagesOfAll; ++seen)
    {
        const size_t bytes = WholePageBytes(data + at, size - at);
        if (bytes == 0)
            return false;
        const Page page = PageAt(data, at, bytes);
        at += bytes;
        const bool vorbis = page.first && page.codec != nullptr && std::strcmp(page.codec, "Vorbis") == 0;
        if (pages.empty() ? !vorbis : page.serial != pages[0].serial)
        {
            // Another stream: begun on the link's first pages, or later among the sound, never
            // a serial number seen neither way (a page lost, or a chained link).
            if (page.first)
                beside.insert(page.serial);
            if (beside.count(page.serial) == 0)
                return false;
            continue;
        }
        if (page.last || (!pages.empty() && page.first))
            return false;
        kept.push_back(Kept{pages.size(), page.number, page.granule});
        pages.push_back(page);
        if (pages.size() >= 2 && page.granule > 0)
            break;
    }
    if (kept.empty() || kept.back().granule <= 0 || !IsRunOfNumbers(kept))
        return false;
    const StreamReading reading = ReadStream(data, pages, kept, pages[0].serial, [](const StreamReading&) { return true; });
    if (reading.headers != Headers::kWhole || reading.samples.size() != kept.size())
        return false;
    SInt64 counted = 0;
    for (SInt64 added : reading.samples)
        counted += added;
    // A first sample position past what its pages play begins the stream later than 0; one short
    // of it cuts the difference from the beginning.
    const SInt64 start = std::max<SInt64>(0, kept.back().granule - counted);

    // Its last whole page, found from the end past the pages of the streams beside it: of the
    // same stream, its sample position as many frames on as the bytes between could hold.
    const size_t kEndSearch = 256 * 1024;
    for (size_t at = size; at-- > 0 && size - at <= kEndSearch;)
    {
        if (data[at] != 'O')
            continue;
        const size_t bytes = WholePageBytes(data + at, size - at);
        if (bytes == 0)
            continue;
        const Page last = PageAt(data, at, bytes);
        if (last.serial != pages[0].serial && beside.count(last.serial) != 0 && !last.first)
            continue;
        const SInt64 kMostFramesAByte = 64;
        SInt64 frames = last.granule - start;
        if (last.serial != pages[0].serial && beside.empty() && !last.first)
        {
            // Chained: the first link's end and those of the links after it, each counted from 0.
            std::set<UInt32> serials = {pages[0].serial};
            std::vector<SInt64> ends;
            if (!ChainedLinkEnds(data, size, pages.back(), last, serials, ends) || ends.size() < 2 || ends[0] < kept.back().granule)
                return false;
            frames = ends[0] - start;
            for (size_t i = 1; i < ends.size(); ++i)
                frames += ends[i];
        }
        else if (last.serial != pages[0].serial || last.first || last.granule < kept.back().granule)
            return false;
        if (frames <= 0 || frames > SInt64(size) * kMostFramesAByte)
            return false;
        head.channels = reading.channels;
        head.rate = reading.rate;
        head.frames = frames;
        return true;
    }
    return false;
}

bool OggVorbisPages::Take(const unsigned char* data, size_t size, std::string& reason)
{
    *this = OggVorbisPages();
    m_FileSize = size;
    Scan scan;
    scan.data = data;
    FindPages(data, size, scan);
    FindLinks(scan);
    FindCut(data, size, scan);
    NameStrays(data, scan);
    std::vector<Handed> handed;
    if (!ReadLinks(data, scan, handed, reason))
        return false;
    NoteDamageToWhatPlays(scan);
    LayOut(data, size, scan, handed);
    return true;
}

void OggVorbisPages::FindPages(const unsigned char* data, size_t size, Scan& scan)
{
    // Every whole page, its checksum right, in file order; the bytes between them are damage. A
    // header claiming more bytes than the file has left is no page: the search goes on past it,
    // as it does past a page whose checksum fails, at the next byte that can begin one.
    for (size_t at = 0; data != nullptr && at < size;)
    {
        const size_t bytes = WholePageBytes(data + at, size - at);
        if (bytes == 0)
        {
            const void* next = at + 1 < size ? std::memchr(data + at + 1, 'O', size - at - 1) : nullptr;
            const size_t skipped = next != nullptr ? size_t(static_cast<const unsigned char*>(next) - (data + at)) : size - at;
            // Skips that follow one another are one stretch of damage.
            if (scan.strays.empty() || scan.strays.back().at + scan.strays.back().bytes != at)
            {
                StrayBytes stray;
                stray.at = at;
                stray.beforePage = scan.pages.size();
                scan.strays.push_back(stray);
            }
            scan.strays.back().bytes += skipped;
            at += skipped;
            continue;
        }
        scan.pages.push_back(PageAt(data, at, bytes));
        at += bytes;
    }
}

void OggVorbisPages::FindLinks(Scan& scan)
{
    // The next page of each page's serial number, so that a first page met while its link's sound
    // goes on can tell whether that sound goes on past it.
    scan.nextOfSerial.assign(scan.pages.size(), scan.pages.size());
    std::unordered_map<UInt32, size_t> later;
    for (size_t i = scan.pages.size(); i-- > 0;)
    {
        const auto found = later.find(scan.pages[i].serial);
        if (found != later.end())
            scan.nextOfSerial[i] = found->second;
        later[scan.pages[i].serial] = i;
    }
    // The links the pages make, and how many there are once each page is placed.
    scan.linksAfter.assign(scan.pages.size(), 0);
    for (size_t index = 0; index < scan.pages.size(); scan.linksAfter[index] = scan.links.size(), ++index)
    {
        if (scan.pages[index].first)
            PlaceFirstPage(scan, index);
        else
            PlacePage(scan, index);
    }
    PassOverStrayPages(scan);
    // Damage lies in the link of the page before it, or, just before a link that lost its first
    // page, in that link: it is that page.
    for (StrayBytes& stray : scan.strays)
    {
        stray.link = stray.beforePage > 0 ? int(scan.linksAfter[stray.beforePage - 1]) - 1 : -1;
        if (stray.beforePage < scan.pages.size() && int(scan.linksAfter[stray.beforePage]) - 1 > stray.link
            && scan.links[scan.linksAfter[stray.beforePage] - 1].headless)
            stray.link = int(scan.linksAfter[stray.beforePage]) - 1;
    }
    m_Links = int(scan.links.size());
}

void OggVorbisPages::PassOverStrayPages(Scan& scan)
{
    // A link that lost its first page holds the rest of a stream. A page alone after a link has
    // ended, of no Vorbis header, is rather a page of some other stream sent astray: it belongs to
    // the link before, where it plays nowhere, as such a page does within a link.
    std::vector<size_t> kept(scan.links.size() + 1, 0);
    size_t count = 0;
    for (size_t i = 0; i < scan.links.size(); ++i)
    {
        Link& link = scan.links[i];
        bool stray = count > 0 && link.headless && link.streams.size() == 1 && link.streams.front().pages.size() == 1;
        if (stray)
        {
            const Page& page = scan.pages[link.streams.front().pages.front()];
            const unsigned char* header = scan.data + page.at;
            const size_t headerBytes = kPageHeaderBytes + header[kSegmentsOffset];
            stray = (header[5] & 0x01) != 0 || page.bytes - headerBytes < 7
                || (std::memcmp(header + headerBytes, "\x03vorbis", 7) != 0 && std::memcmp(header + headerBytes, "\x05vorbis", 7) != 0);
        }
        if (stray)
            scan.links[count - 1].unbegun.insert(link.streams.front().serial);
        else
        {
            if (count != i)
                scan.links[count] = std::move(link);
            ++count;
        }
        // How many links are kept once the link i is placed.
        kept[i + 1] = count;
    }
    scan.links.resize(count);
    for (size_t& after : scan.linksAfter)
        after = kept[after];
}

bool OggVorbisPages::GoesOnPast(const Scan& scan, size_t last, size_t place)
{
    // Past pages sent again or come out of order around the place, as far as a page may be put
    // back in its place.
    size_t next = scan.nextOfSerial[last];
    while (next < place)
        next = scan.nextOfSerial[next];
    for (size_t looked = 0; looked < kReorderReach && next < scan.pages.size(); ++looked, next = scan.nextOfSerial[next])
    {
        if (!scan.pages[next].first && RunOn(scan.pages[last].number, scan.pages[next].rawNumber) > scan.pages[last].number)
            return true;
    }
    return false;
}

void OggVorbisPages::PlaceFirstPage(Scan& scan, size_t index)
{
    const Page& whole = scan.pages[index];
    Link* link = scan.links.empty() ? nullptr : &scan.links.back();
    Stream* own = link != nullptr ? link->Find(whole.serial) : nullptr;
    // A stream's own first page sent again while the stream goes on past it is no new link: it
    // plays nowhere.
    if (own != nullptr && !own->ended && SamePage(scan.data, whole, scan.pages[own->pages.front()])
        && GoesOnPast(scan, own->pages.back(), index))
        return;
    // A stream begun while the link's Vorbis stream goes on past it is beside that stream, not
    // after it: its pages play nowhere. First pages after any other page of the link, or naming a
    // stream it has, begin the next link.
    const bool beside = link != nullptr && !link->headless && link->vorbis >= 0 && own == nullptr
        && !link->streams[size_t(link->vorbis)].ended && GoesOnPast(scan, link->streams[size_t(link->vorbis)].pages.back(), index);
    if (!beside && (link == nullptr || link->dataBegun || link->headless || own != nullptr))
    {
        scan.links.emplace_back();
        link = &scan.links.back();
        link->at = whole.at;
    }
    Stream stream;
    stream.serial = whole.serial;
    stream.codec = whole.codec;
    stream.ended = whole.last;
    stream.pages.push_back(index);
    if (link->vorbis < 0 && IsVorbis(stream))
        link->vorbis = int(link->streams.size());
    link->bySerial[whole.serial] = link->streams.size();
    link->open += whole.last ? 0 : 1;
    link->streams.push_back(std::move(stream));
}

void OggVorbisPages::PlacePage(Scan& scan, size_t index)
{
    Page& whole = scan.pages[index];
    Link* link = scan.links.empty() ? nullptr : &scan.links.back();
    Stream* stream = link != nullptr ? link->Find(whole.serial) : nullptr;
    if (stream != nullptr)
    {
        const Page& before = scan.pages[stream->pages.back()];
        whole.number = RunOn(before.number, whole.rawNumber);
        // A page of a stream already ended belongs to it when it fills a place the stream left
        // open (its last page came early, however far) or goes on past that last page; one it
        // already has, the same bytes, is a repeat, which plays nowhere; and one numbered where it
        // has another page, or before its first, begins a link that lost its first page.
        if (stream->ended && whole.number <= before.number)
        {
            const size_t* same = stream->Numbered(scan.pages, whole.number);
            if (same != nullptr && SamePage(scan.data, whole, scan.pages[*same]))
                return;
            if (same != nullptr || whole.number < scan.pages[stream->pages.front()].number)
                stream = nullptr;
        }
    }
    if (stream == nullptr && link != nullptr && link->Find(whole.serial) == nullptr && link->unbegun.count(whole.serial) == 0 && !link->Ended())
    {
        // A page of no stream the link began: it plays nowhere.
        link->unbegun.insert(whole.serial);
        return;
    }
    if (stream == nullptr && (link == nullptr || (link->Ended() && link->unbegun.count(whole.serial) == 0)))
    {
        scan.links.emplace_back();
        link = &scan.links.back();
        link->at = whole.at;
        link->headless = true;
        whole.number = whole.rawNumber;
        link->streams.emplace_back();
        link->bySerial[whole.serial] = 0;
        link->open = 1;
        stream = &link->streams.back();
        stream->serial = whole.serial;
    }
    if (stream == nullptr)
        return;
    link->dataBegun = true;
    stream->Add(index, whole.number);
    link->SetEnded(*stream, whole.last);
}

void OggVorbisPages::FindCut(const unsigned char* data, size_t size, Scan& scan)
{
    // Damage that runs to the end from a header claiming more bytes than are left is a page the
    // file ends inside: the file is cut short there.
    scan.cut = size;
    if (!scan.strays.empty() && scan.strays.back().at + scan.strays.back().bytes == size)
    {
        StrayBytes& tail = scan.strays.back();
        for (size_t from = tail.at; from < size && scan.cut == size; ++from)
        {
            if (ClaimsPastEnd(data, size, from))
                scan.cut = from;
        }
        tail.bytes = scan.cut - tail.at;
        if (tail.bytes == 0)
            scan.strays.pop_back();
    }
}

void OggVorbisPages::NameStrays(const unsigned char* data, Scan& scan)
{
    // Damaged bytes that begin a page of a stream of their link, or of the link they come before,
    // name it.
    for (StrayBytes& stray : scan.strays)
    {
        stray.named = NamesPage(data, stray.at, stray.bytes);
        if (stray.named)
            stray.serial = ReadUInt32(data + stray.at + kSerialOffset);
        if (stray.link < 0 && !scan.links.empty())
            stray.link = 0;
    }
}

bool OggVorbisPages::ReadLinks(const unsigned char* data, Scan& scan, std::vector<Handed>& handed, std::string& reason)
{
    // Each link's Vorbis stream, mended; those that cannot be played are left out one by one.
    // Links that hold no sound are read, but not handed on unless none holds any.
    LinkLayout layout;
    scan.played.assign(scan.links.size(), false);
    for (size_t number = 0; number < scan.links.size(); ++number)
    {
        const Link& link = scan.links[number];
        std::string leftOut;
        bool otherLayout = false;
        if (link.headless)
        {
            leftOut = FirstPageDamaged(scan.strays, link) ? "has a damaged first page" : "has lost its first page";
        }
        else if (link.vorbis < 0)
        {
            const char* codec = link.streams.front().codec;
            leftOut = std::string("is ") + (codec != nullptr ? codec : "of another kind") + ", not Vorbis";
            if (layout.firstReason.empty())
                layout.firstReason = codec != nullptr ? std::string("it holds ") + codec + ", not Vorbis" : "its bytes are no Ogg Vorbis data";
        }
        else if (ReadVorbisLink(data, scan, number, layout, handed, leftOut, otherLayout))
            continue;
        m_LeftOut.emplace_back(int(number) + 1, leftOut);
        m_LeftOutAllVorbis = m_LeftOutAllVorbis && otherLayout;
        scan.changed = true;
    }
    if (layout.channels == 0)
    {
        m_LeftOut.clear();
        const Link* first = scan.links.empty() ? nullptr : &scan.links.front();
        if (first != nullptr && first->headless)
            reason = FirstPageDamaged(scan.strays, *first) ? "its first page is damaged" : "its first page is lost";
        else if (first == nullptr || layout.firstReason.empty())
            reason = "its bytes are no Ogg Vorbis data";
        else
            reason = layout.firstReason;
        return false;
    }
    // A file of no sound still opens, to play nothing.
    if (handed.empty())
        handed.push_back(std::move(layout.silent));
    m_Channels = layout.channels;
    m_Rate = layout.rate;
    return true;
}

bool OggVorbisPages::ReadVorbisLink(const unsigned char* data, Scan& scan, size_t number, LinkLayout& layout, std::vector<Handed>& handed,
    std::string& leftOut, bool& otherLayout)
{
    const Stream& stream = scan.links[number].streams[size_t(scan.links[number].vorbis)];
    MendedStream mended = MendStream(scan.pages, stream);
    UInt32 serial = stream.serial;
    // Chained links that share a serial number read as one to libvorbisfile.
    while (layout.handedOn.count(serial) != 0 || (serial != stream.serial && layout.Taken(scan.pages, serial)))
        ++serial;
    const StreamReading reading
        = ReadStream(data, scan.pages, mended.kept, serial, [&](const StreamReading&) { return !mended.jumps.empty(); });
    if (reading.headers != Headers::kWhole)
    {
        leftOut = reading.headers == Headers::kDamaged ? "has damaged Vorbis headers" : "has its Vorbis headers cut short";
        if (layout.firstReason.empty())
            layout.firstReason
                = reading.headers == Headers::kDamaged ? "its Vorbis headers are damaged" : "its headers are cut short or cannot be read";
        return false;
    }
    if (layout.channels != 0 && (reading.channels != layout.channels || reading.rate != layout.rate))
    {
        // A voice and a decoded buffer hold one layout: the first link's.
        otherLayout = true;
        leftOut = "has " + ChannelsText(reading.channels) + " at " + std::to_string(reading.rate) + " Hz where the first has "
            + ChannelsText(layout.channels) + " at " + std::to_string(layout.rate) + " Hz";
        return false;
    }
    layout.channels = reading.channels;
    layout.rate = reading.rate;
    CloseNumberJumps(scan, int(number) + 1, reading, mended);
    std::vector<Kept>& kept = mended.kept;
    // What plays, counted, and the sample positions that say so in place of those the pages claim.
    SInt64 frames = 0;
    std::vector<SInt64> resumes;
    if (PositionsOfWhatPlays(data, scan.pages, kept, serial, *reading.info, reading.headerPages, frames, resumes))
        mended.changed = true;
    const Page& last = scan.pages[kept.back().index];
    if (!last.last)
        m_Unended.emplace_back(int(number) + 1, last.at + last.bytes);
    scan.played[number] = true;
    scan.changed = scan.changed || mended.changed || serial != stream.serial;
    Handed link{serial, std::move(kept), std::move(resumes), m_Frames};
    if (HoldsSound(link.kept, reading.headerPages))
    {
        m_Frames += frames;
        layout.handedOn.insert(serial);
        handed.push_back(std::move(link));
    }
    else
    {
        scan.changed = true;
        if (layout.silent.kept.empty())
            layout.silent = std::move(link);
    }
    return true;
}

void OggVorbisPages::CloseNumberJumps(const Scan& scan, int link, const StreamReading& reading, MendedStream& mended)
{
    // A jump in the numbers over which the sample positions run on as the packets between them
    // add up lost nothing: the numbers after it close up. Elsewhere the numbers missing are pages
    // lost.
    std::vector<Kept>& kept = mended.kept;
    SInt64 closed = 0;
    size_t nextJump = 0;
    for (size_t i = 1; i < kept.size(); ++i)
    {
        kept[i].number -= closed;
        if (nextJump >= mended.jumps.size() || mended.jumps[nextJump] != i)
            continue;
        ++nextJump;
        const SInt64 gap = kept[i].number - kept[i - 1].number - 1;
        const size_t before = PositionBefore(kept, i - 1);
        const size_t after = PositionAfter(kept, i);
        const bool runsOn = reading.samples.size() == kept.size() && before < kept.size() && after < kept.size() && kept[before].granule >= 0
            && kept[after].granule >= 0 && kept[after].granule - kept[before].granule == SamplesBetween(reading.samples, before, after);
        if (runsOn)
        {
            closed += gap;
            kept[i].number -= gap;
            mended.changed = true;
            continue;
        }
        NoteDamage(scan.pages[kept[i].index].at, link);
        m_Lost += long(PagesLost(kept, reading.samples, before, after, gap, m_LostEstimated));
        m_Holes = true;
    }
}

void OggVorbisPages::NoteDamageToWhatPlays(const Scan& scan)
{
    // Damage counts only where it can touch what plays: not in a stream that is not played, nor in
    // links left out.
    for (const StrayBytes& stray : scan.strays)
    {
        if (stray.link < 0 || !scan.played[size_t(stray.link)])
            continue;
        if (stray.named)
        {
            const Link& link = scan.links[size_t(stray.link)];
            const bool vorbis = link.vorbis >= 0 && link.streams[size_t(link.vorbis)].serial == stray.serial;
            if (!vorbis && (link.bySerial.count(stray.serial) != 0 || link.unbegun.count(stray.serial) != 0))
                continue;
        }
        NoteDamage(stray.at, stray.link + 1);
        m_Garbage += stray.bytes;
    }
    // A cut after the last link's sound has ended whole, in a page of another stream, loses it
    // nothing.
    if (scan.cut < m_FileSize && !scan.links.empty() && scan.played.back())
    {
        const Link& last = scan.links.back();
        const Stream& vorbis = last.streams[size_t(last.vorbis)];
        const bool namesVorbis = m_FileSize - scan.cut >= kSerialOffset + 4 && ReadUInt32(scan.data + scan.cut + kSerialOffset) == vorbis.serial;
        if (!vorbis.ended || namesVorbis)
        {
            m_CutAt = scan.cut;
            NoteDamage(scan.cut, int(scan.links.size()));
        }
    }
    // A link that ends without its last page is damage at its end, unless the file is cut short
    // in it: the cut tells it, wherever its last whole page ended.
    if (m_CutAt > 0)
    {
        const int cutLink = int(scan.links.size());
        m_Unended.erase(std::remove_if(m_Unended.begin(), m_Unended.end(),
                            [cutLink](const std::pair<int, size_t>& unended) { return unended.first == cutLink; }),
            m_Unended.end());
    }
    for (const auto& unended : m_Unended)
        NoteDamage(unended.second, unended.first);
}

void OggVorbisPages::LayOut(const unsigned char* data, size_t size, const Scan& scan, const std::vector<Handed>& handed)
{
    size_t keptPages = 0;
    for (const Handed& link : handed)
        keptPages += link.kept.size();
    m_Whole = !scan.changed && scan.strays.empty() && scan.cut == size && keptPages == scan.pages.size();
    if (!m_Whole)
        m_Pieces.reserve(keptPages);
    // Where a seek can start: each link's first page, and each page of sound before its last.
    size_t offset = 0;
    for (const Handed& link : handed)
    {
        for (size_t i = 0; i < link.kept.size(); ++i)
        {
            if (i == 0)
                m_Seeks.push_back(SeekPoint{offset, link.base});
            else if (link.resumes[i] >= 0)
                m_Seeks.push_back(SeekPoint{offset, link.base + link.resumes[i]});
            const Page& page = scan.pages[link.kept[i].index];
            if (!m_Whole)
            {
                Piece piece;
                piece.at = offset;
                piece.fileAt = page.at;
                piece.bytes = page.bytes;
                std::array<UInt8, kPageHeaderBytes> header;
                if (HeaderHandedOn(data, page, link.serial, link.kept[i], header))
                {
                    piece.header = int(m_Headers.size());
                    m_Headers.push_back(header);
                }
                m_Pieces.push_back(piece);
            }
            offset += page.bytes;
        }
    }
    m_Size = m_Whole ? size : offset;
}

size_t OggVorbisPages::Read(const unsigned char* file, size_t at, unsigned char* out, size_t bytes) const
{
    if (at >= m_Size)
        return 0;
    bytes = std::min(bytes, m_Size - at);
    if (m_Whole)
    {
        std::memcpy(out, file + at, bytes);
        return bytes;
    }
    auto piece = std::upper_bound(m_Pieces.begin(), m_Pieces.end(), at, [](size_t wanted, const Piece& p) { return wanted < p.at; }) - 1;
    for (size_t copied = 0; copied < bytes; ++piece)
    {
        const size_t within = at + copied - piece->at;
        const size_t count = std::min(bytes - copied, piece->bytes - within);
        // A page handed on under another header takes its fixed part from there; its segment
        // table and body are the file's.
        const size_t fromHeader = piece->header >= 0 && within < kPageHeaderBytes ? std::min(count, kPageHeaderBytes - within) : 0;
        if (fromHeader > 0)
            std::memcpy(out + copied, m_Headers[size_t(piece->header)].data() + within, fromHeader);
        std::memcpy(out + copied + fromHeader, file + piece->fileAt + within + fromHeader, count - fromHeader);
        copied += count;
    }
    return bytes;
}

void OggVorbisPages::NoteDamage(size_t at, int link)
{
    m_FirstDamageAt = std::min(m_FirstDamageAt, at);
    m_DamagedLinks.insert(link);
}

std::string OggVorbisPages::DescribeDamage() const
{
    if (m_DamagedLinks.empty())
        return std::string();
    // Each kind of damage is told once, in one line that begins where the file first breaks.
    std::vector<std::string> kinds;
    if (m_Garbage > 0)
        kinds.push_back(std::to_string(m_Garbage) + " bytes belong to no whole page");
    if (m_Lost > 0)
        kinds.push_back(std::string(m_LostEstimated ? "about " : "") + std::to_string(m_Lost) + (m_Lost == 1 ? " page" : " pages")
            + " of its sound " + (m_Lost == 1 ? "is" : "are") + " lost");
    if (m_CutAt > 0)
        kinds.push_back("it is cut short in a page at byte " + std::to_string(m_CutAt));
    const std::vector<std::pair<int, size_t>>& unended = m_Unended;
    if (unended.size() == 1 && m_Links == 1)
        kinds.push_back("its stream ends at byte " + std::to_string(unended.front().second) + " before its last page");
    else if (!unended.empty())
    {
        std::string which;
        for (size_t i = 0; i < unended.size(); ++i)
        {
            if (i > 0)
                which += i + 1 == unended.size() ? " and " : ", ";
            which += "stream " + std::to_string(unended[i].first) + (i == 0 ? " ends" : "") + " at byte " + std::to_string(unended[i].second);
        }
        kinds.push_back(which + (unended.size() == 1 ? " before its last page" : " before their last pages"));
    }
    std::string line = "holds Ogg Vorbis data damaged at byte " + std::to_string(m_FirstDamageAt) + " of " + std::to_string(m_FileSize) + " bytes";
    if (m_Links > 1)
    {
        line += m_DamagedLinks.size() == 1 ? " in stream " : " in streams ";
        size_t i = 0;
        for (int link : m_DamagedLinks)
        {
            if (i > 0)
                line += ++i == m_DamagedLinks.size() ? " and " : ", ";
            else
                ++i;
            line += std::to_string(link);
        }
        line += " of its " + std::to_string(m_Links) + " chained streams";
    }
    line += " (";
    for (size_t i = 0; i < kinds.size(); ++i)
        line += (i == 0 ? "" : i + 1 == kinds.size() ? ", and " : ", ") + kinds[i];
    return line + ")";
}

std::string OggVorbisPages::DescribeLeftOutLinks() const
{
    if (m_LeftOut.empty())
        return std::string();
    std::string which;
    for (size_t i = 0; i < m_LeftOut.size(); ++i)
    {
        if (i > 0)
            which += i + 1 == m_LeftOut.size() ? " and " : ", ";
        which += "stream " + std::to_string(m_LeftOut[i].first) + " " + m_LeftOut[i].second;
    }
    return "holds " + std::to_string(m_Links) + " chained Ogg " + (m_LeftOutAllVorbis ? "Vorbis " : "") + "streams, of which " + which
        + (m_LeftOut.size() == 1 ? ", so it is left out" : ", so they are left out");
}

const OggVorbisPages::SeekPoint* OggVorbisPages::FindSeekPoint(SInt64 frame) const
{
    const auto after = std::upper_bound(m_Seeks.begin(), m_Seeks.end(), frame, [](SInt64 wanted, const SeekPoint& point) { return wanted < point.frame; });
    return after == m_Seeks.begin() ? nullptr : &*(after - 1);
}
