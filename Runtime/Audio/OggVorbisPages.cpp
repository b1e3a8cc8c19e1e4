#include "Runtime/Audio/OggVorbisPages.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
const size_t kPageHeaderBytes = 27;
const size_t kSerialOffset = 14;
const size_t kNumberOffset = 18;
const size_t kChecksumOffset = 22;
// How many places a page come early is carried back to put it in order; one further out is
// left out instead.
const size_t kReorderReach = 8;

// A whole page, its checksum right: the bytes it spans in the file and what its header says.
struct Page
{
    size_t at = 0;
    size_t bytes = 0;
    UInt32 serial = 0;
    SInt64 number = 0;
    SInt64 granule = 0;
    bool first = false;
    bool last = false;
};

// Bytes between whole pages, and the serial number their header names when they begin one.
struct StrayBytes
{
    size_t at = 0;
    size_t bytes = 0;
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

    Stream* Running(UInt32 serial)
    {
        for (Stream& stream : streams)
        {
            if (stream.serial == serial && !stream.ended)
                return &stream;
        }
        return nullptr;
    }
    // The link is over once its sound is: another stream's page after that begins the next.
    bool Ended() const
    {
        if (vorbis >= 0)
            return streams[size_t(vorbis)].ended;
        return std::all_of(streams.begin(), streams.end(), [](const Stream& stream) { return stream.ended; });
    }
};

// A page handed on, under the number it plays by.
struct Kept
{
    size_t index = 0;
    SInt64 number = 0;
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

struct MendedStream
{
    std::vector<Kept> kept;
    SInt64 lost = 0;
    size_t firstLostAt = 0;
    long misplaced = 0;
    size_t firstMisplacedAt = 0;
    bool changed = false;

    void Misplaced(size_t at)
    {
        firstMisplacedAt = misplaced == 0 ? at : std::min(firstMisplacedAt, at);
        ++misplaced;
        changed = true;
    }
};

// The stream's pages in the order and under the numbers they play by: a lone page whose number
// breaks a sequence that runs on around it takes the number it stands in for, a page come a little
// early goes back to its place, and one repeated, or come too far out of its place, is left out.
// What is still missing from the sequence is lost. Pages off their place are counted as few as
// could have moved: those off the longest run of rising numbers.
MendedStream MendStream(const std::vector<Page>& pages, const Stream& stream)
{
    MendedStream mended;
    std::vector<Kept> order;
    for (size_t index : stream.pages)
        order.push_back(Kept{index, pages[index].number});
    for (size_t i = 1; i + 1 < order.size(); ++i)
    {
        if (order[i].number != order[i - 1].number + 1 && order[i + 1].number == order[i - 1].number + 2)
        {
            order[i].number = order[i - 1].number + 1;
            mended.Misplaced(pages[order[i].index].at);
        }
    }
    // The pages off the longest run of rising numbers are those out of place.
    std::vector<size_t> runEnds;
    std::vector<size_t> before(order.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto end = std::lower_bound(runEnds.begin(), runEnds.end(), order[i].number,
            [&](size_t ending, SInt64 number) { return order[ending].number < number; });
        if (end != runEnds.begin())
            before[i] = *(end - 1);
        if (end == runEnds.end())
            runEnds.push_back(i);
        else
            *end = i;
    }
    std::vector<bool> inRun(order.size(), false);
    for (size_t i = runEnds.empty() ? order.size() : runEnds.back(); i < order.size(); i = before[i])
        inRun[i] = true;
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (!inRun[i])
            mended.Misplaced(pages[order[i].index].at);
    }
    // A page come a little early goes back to its place; the first, which begins the stream,
    // stays first.
    for (size_t i = 2; i < order.size(); ++i)
    {
        for (size_t j = i; j > 1 && i - j < kReorderReach && order[j - 1].number > order[j].number; --j)
            std::swap(order[j - 1], order[j]);
    }
    for (const Kept& page : order)
    {
        if (!mended.kept.empty() && page.number <= mended.kept.back().number)
            continue;
        if (!mended.kept.empty() && page.number > mended.kept.back().number + 1)
        {
            if (mended.lost == 0)
                mended.firstLostAt = pages[page.index].at;
            mended.lost += page.number - mended.kept.back().number - 1;
        }
        mended.kept.push_back(page);
    }
    return mended;
}

// A page's header with the serial number and page number it is handed on under.
size_t HeaderUnder(const unsigned char* data, const Page& page, UInt32 serial, SInt64 number, unsigned char* header)
{
    const size_t bytes = kPageHeaderBytes + data[page.at + 26];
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

// Whether the stream's three Vorbis headers come whole and can be read, and how many of its pages
// they take.
Headers CheckHeaders(const unsigned char* data, const std::vector<Page>& pages, const std::vector<Kept>& kept, UInt32 serial, size_t& used)
{
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(serial));
    int headers = 0;
    bool damaged = false;
    bool gap = false;
    used = 0;
    for (size_t i = 0; i < kept.size() && headers < 3 && !damaged && !gap; ++i)
    {
        used = i + 1;
        const Page& page = pages[kept[i].index];
        unsigned char header[kPageHeaderBytes + 255];
        ogg_page whole;
        whole.header = header;
        whole.header_len = long(HeaderUnder(data, page, serial, kept[i].number, header));
        // libogg copies the body; it never writes through the page.
        whole.body = const_cast<unsigned char*>(data + page.at + size_t(whole.header_len));
        whole.body_len = long(page.bytes) - whole.header_len;
        if (ogg_stream_pagein(&stream, &whole) != 0)
            break;
        ogg_packet packet;
        for (int got; headers < 3 && !damaged && (got = ogg_stream_packetout(&stream, &packet)) != 0;)
        {
            // A gap among the headers leaves them cut short.
            gap = got < 0;
            if (gap)
                break;
            damaged = vorbis_synthesis_headerin(&info, &comment, &packet) != 0;
            if (!damaged)
                ++headers;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return headers == 3 ? Headers::kWhole : (damaged ? Headers::kDamaged : Headers::kCutShort);
}

// Whether a page past the headers gives a sample position: libvorbisfile cannot open a chain
// with a link between others that has none.
bool HoldsSound(const std::vector<Page>& pages, const std::vector<Kept>& kept, size_t headerPages)
{
    for (size_t i = headerPages > 0 ? headerPages - 1 : 0; i < kept.size(); ++i)
    {
        const SInt64 granule = pages[kept[i].index].granule;
        if (granule != -1 && (i >= headerPages || granule > 0))
            return true;
    }
    return false;
}

void AppendPage(const unsigned char* data, const Page& page, UInt32 serial, SInt64 number, std::vector<UInt8>& out)
{
    const size_t begin = out.size();
    out.insert(out.end(), data + page.at, data + page.at + page.bytes);
    if (serial == page.serial && number == page.number)
        return;
    unsigned char* header = out.data() + begin;
    WriteUInt32(header + kSerialOffset, serial);
    WriteUInt32(header + kNumberOffset, UInt32(number));
    WriteUInt32(header + kChecksumOffset, 0);
    ogg_page rewritten;
    rewritten.header = header;
    rewritten.header_len = long(kPageHeaderBytes + header[26]);
    rewritten.body = header + rewritten.header_len;
    rewritten.body_len = long(page.bytes) - rewritten.header_len;
    ogg_page_checksum_set(&rewritten);
}
}

bool OggVorbisPages::Take(const unsigned char* data, size_t size, std::string& reason)
{
    *this = OggVorbisPages();
    m_FileSize = size;
    std::vector<Page> pages;
    std::vector<StrayBytes> strays;
    std::vector<Link> links;
    size_t at = 0;
    if (data != nullptr && size > 0)
    {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        char* buffer = ogg_sync_buffer(&sync, long(size));
        if (buffer != nullptr)
        {
            std::memcpy(buffer, data, size);
            ogg_sync_wrote(&sync, long(size));
        }
        ogg_page page;
        for (long step; buffer != nullptr && (step = ogg_sync_pageseek(&sync, &page)) != 0;)
        {
            if (step < 0)
            {
                // Skips that follow one another are one stretch of damage.
                if (strays.empty() || strays.back().at + strays.back().bytes != at)
                {
                    StrayBytes stray;
                    stray.at = at;
                    stray.link = int(links.size()) - 1;
                    stray.named = size - at >= kSerialOffset + 4 && std::memcmp(data + at, "OggS", 4) == 0;
                    if (stray.named)
                        stray.serial = ReadUInt32(data + at + kSerialOffset);
                    strays.push_back(stray);
                }
                strays.back().bytes += size_t(-step);
                at += size_t(-step);
                continue;
            }
            Page whole;
            whole.at = at;
            whole.bytes = size_t(step);
            whole.serial = UInt32(ogg_page_serialno(&page));
            whole.number = SInt64(UInt32(ogg_page_pageno(&page)));
            whole.granule = SInt64(ogg_page_granulepos(&page));
            whole.first = ogg_page_bos(&page) != 0;
            whole.last = ogg_page_eos(&page) != 0;
            at += size_t(step);
            const size_t index = pages.size();
            pages.push_back(whole);

            Link* link = links.empty() ? nullptr : &links.back();
            if (whole.first)
            {
                // First pages after any other page of the link, or naming a stream it has, begin
                // the next link.
                const bool known = link != nullptr
                    && std::any_of(link->streams.begin(), link->streams.end(), [&](const Stream& s) { return s.serial == whole.serial; });
                if (link == nullptr || link->dataBegun || link->headless || known)
                {
                    links.emplace_back();
                    link = &links.back();
                    link->at = whole.at;
                }
                Stream stream;
                stream.serial = whole.serial;
                stream.codec = CodecOf(page.body, size_t(page.body_len));
                stream.ended = whole.last;
                stream.pages.push_back(index);
                if (link->vorbis < 0 && IsVorbis(stream))
                    link->vorbis = int(link->streams.size());
                link->streams.push_back(stream);
                continue;
            }
            Stream* stream = link != nullptr ? link->Running(whole.serial) : nullptr;
            if (stream == nullptr && (link == nullptr || link->Ended()))
            {
                links.emplace_back();
                link = &links.back();
                link->at = whole.at;
                link->headless = true;
                link->streams.emplace_back();
                stream = &link->streams.back();
                stream->serial = whole.serial;
            }
            // A page of no stream the link began: it plays nowhere.
            if (stream == nullptr)
                continue;
            link->dataBegun = true;
            stream->pages.push_back(index);
            stream->ended = whole.last;
        }
        ogg_sync_clear(&sync);
    }
    m_Links = int(links.size());

    // Each link's Vorbis stream, mended, until the first that cannot be read. Links that hold no
    // sound are read, but not handed on unless none holds any.
    std::set<UInt32> serials;
    for (const Page& page : pages)
        serials.insert(page.serial);
    std::set<UInt32> handedOn;
    std::vector<std::pair<UInt32, std::vector<Kept>>> handed;
    std::pair<UInt32, std::vector<Kept>> silent;
    bool changed = false;
    size_t readEnd = size;
    Headers headers = Headers::kWhole;
    for (Link& link : links)
    {
        if (link.headless)
        {
            m_UnreadableReason = "has lost its first page";
        }
        else if (link.vorbis < 0)
        {
            const char* codec = link.streams.front().codec;
            m_UnreadableReason = std::string("is ") + (codec != nullptr ? codec : "of another kind") + ", not Vorbis";
        }
        else
        {
            const Stream& stream = link.streams[size_t(link.vorbis)];
            MendedStream mended = MendStream(pages, stream);
            UInt32 serial = stream.serial;
            // Chained links that share a serial number read as one to libvorbisfile.
            while (handedOn.count(serial) != 0 || (serial != stream.serial && serials.count(serial) != 0))
                ++serial;
            size_t headerPages = 0;
            headers = CheckHeaders(data, pages, mended.kept, serial, headerPages);
            if (headers == Headers::kWhole)
            {
                ++m_ReadLinks;
                if (mended.lost > 0 && m_Lost == 0)
                    m_FirstLostAt = mended.firstLostAt;
                m_Lost += long(mended.lost);
                if (mended.misplaced > 0)
                    m_FirstMisplacedAt = m_Misplaced == 0 ? mended.firstMisplacedAt : std::min(m_FirstMisplacedAt, mended.firstMisplacedAt);
                m_Misplaced += mended.misplaced;
                const Page& last = pages[mended.kept.back().index];
                if (!last.last && m_UnendedLink == 0)
                {
                    m_UnendedLink = m_ReadLinks;
                    m_UnendedAt = last.at + last.bytes;
                }
                changed = changed || mended.changed || serial != stream.serial;
                if (HoldsSound(pages, mended.kept, headerPages))
                {
                    handedOn.insert(serial);
                    handed.emplace_back(serial, std::move(mended.kept));
                    m_HandedLinks.push_back(m_ReadLinks);
                }
                else
                {
                    changed = true;
                    if (silent.second.empty())
                        silent = std::make_pair(serial, std::move(mended.kept));
                }
                continue;
            }
            m_UnreadableReason = headers == Headers::kDamaged ? "has damaged Vorbis headers" : "has its Vorbis headers cut short";
        }
        readEnd = link.at;
        break;
    }
    if (m_ReadLinks == 0)
    {
        const Link* first = links.empty() ? nullptr : &links.front();
        if (first != nullptr && first->headless)
            reason = "its first page is lost";
        else if (first == nullptr || (first->vorbis < 0 && first->streams.front().codec == nullptr))
            reason = "its bytes are no Ogg Vorbis data";
        else if (first->vorbis < 0)
            reason = std::string("it holds ") + first->streams.front().codec + ", not Vorbis";
        else if (headers == Headers::kDamaged)
            reason = "its Vorbis headers are damaged";
        else
            reason = "its headers are cut short or cannot be read";
        return false;
    }
    // A file of no sound still opens, to play nothing.
    if (handed.empty())
    {
        handed.push_back(std::move(silent));
        m_HandedLinks.push_back(1);
    }

    // Damage counts only where it can touch what plays: not in a stream that is not played, nor in
    // links left out.
    for (const StrayBytes& stray : strays)
    {
        if (stray.at >= readEnd)
            break;
        if (stray.named && stray.link >= 0)
        {
            const Link& link = links[size_t(stray.link)];
            const bool played = link.vorbis >= 0 && link.streams[size_t(link.vorbis)].serial == stray.serial;
            if (!played && std::any_of(link.streams.begin(), link.streams.end(), [&](const Stream& s) { return s.serial == stray.serial; }))
                continue;
        }
        if (m_Garbage == 0)
            m_FirstGarbageAt = stray.at;
        m_Garbage += stray.bytes;
    }
    if (at < size && readEnd == size)
        m_CutAt = at;

    size_t keptPages = 0;
    for (const auto& link : handed)
        keptPages += link.second.size();
    if (!changed && strays.empty() && at == size && keptPages == pages.size())
    {
        m_Data = data;
        m_Size = size;
        return true;
    }
    m_Copy.reserve(size);
    for (const auto& link : handed)
    {
        for (const Kept& page : link.second)
            AppendPage(data, pages[page.index], link.first, page.number, m_Copy);
    }
    m_Data = m_Copy.data();
    m_Size = m_Copy.size();
    return true;
}

std::string OggVorbisPages::DescribeDamage() const
{
    const std::string bytes = " of " + std::to_string(m_FileSize) + " bytes";
    if (m_Garbage > 0)
        return "holds Ogg Vorbis data damaged at byte " + std::to_string(m_FirstGarbageAt) + bytes + " (" + std::to_string(m_Garbage)
            + " bytes belong to no whole page)";
    std::string sequence;
    if (m_Lost > 0)
        sequence = "from which " + std::to_string(m_Lost) + (m_Lost == 1 ? " page is" : " pages are") + " lost, the first before byte "
            + std::to_string(m_FirstLostAt) + bytes;
    if (m_Misplaced > 0)
        sequence += std::string(sequence.empty() ? "" : ", and ") + "with " + std::to_string(m_Misplaced) + (m_Misplaced == 1 ? " page" : " pages")
            + " out of place, the first at byte " + std::to_string(m_FirstMisplacedAt) + bytes;
    if (!sequence.empty())
        return "holds Ogg Vorbis data " + sequence;
    if (m_CutAt > 0)
        return "holds Ogg Vorbis data cut short in a page at byte " + std::to_string(m_CutAt) + bytes;
    if (m_UnendedLink > 0 && m_Links == 1)
        return "holds Ogg Vorbis data that ends at byte " + std::to_string(m_UnendedAt) + " before its stream's last page";
    if (m_UnendedLink > 0)
        return "holds " + std::to_string(m_Links) + " chained Ogg Vorbis streams, of which stream " + std::to_string(m_UnendedLink)
            + " ends at byte " + std::to_string(m_UnendedAt) + " before its last page";
    return std::string();
}

std::string OggVorbisPages::DescribeUnreadableLink() const
{
    if (m_ReadLinks >= m_Links)
        return std::string();
    return "holds " + std::to_string(m_Links) + " chained Ogg streams, of which stream " + std::to_string(m_ReadLinks + 1) + " "
        + m_UnreadableReason + ", so it and those after it are left out";
}
