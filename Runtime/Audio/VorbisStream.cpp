#include "Runtime/Audio/VorbisStream.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/Audio/OggVorbisPages.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

struct VorbisStream::File
{
    OggVorbis_File file;
};

namespace
{
AudioStreamDecoder* NewVorbisStream()
{
    return new VorbisStream();
}

CreateAudioStreamDecoder* gCreateDecoder = &NewVorbisStream;

size_t ReadVorbisBytes(void* out, size_t size, size_t count, void* source)
{
    VorbisStream::Source& from = *static_cast<VorbisStream::Source*>(source);
    if (size == 0)
        return 0;
    const size_t left = from.pages->GetSize() - from.position;
    const size_t items = std::min(count, left / size);
    from.pages->Read(from.file, from.position, static_cast<unsigned char*>(out), items * size);
    from.position += items * size;
    return items;
}

int SeekVorbisBytes(void* source, ogg_int64_t offset, int whence)
{
    VorbisStream::Source& from = *static_cast<VorbisStream::Source*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = ogg_int64_t(from.position);
    else if (whence == SEEK_END)
        base = ogg_int64_t(from.pages->GetSize());
    else if (whence != SEEK_SET)
        return -1;
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(from.pages->GetSize()))
        return -1;
    from.position = size_t(target);
    return 0;
}

long TellVorbisBytes(void* source)
{
    return long(static_cast<VorbisStream::Source*>(source)->position);
}

const ov_callbacks kVorbisMemoryCallbacks = {&ReadVorbisBytes, &SeekVorbisBytes, nullptr, &TellVorbisBytes};

// What libvorbisfile's refusal of the headers means, worded to follow "cannot be read as Ogg
// Vorbis: ".
std::string OpenFailure(int code)
{
    switch (code)
    {
    case OV_ENOTVORBIS:
        return "its bytes are no Ogg Vorbis data";
    case OV_EBADHEADER:
        return "its Vorbis headers are damaged";
    case OV_EVERSION:
        return "its Vorbis version is not one this player reads";
    default:
        return "its headers are cut short or cannot be read";
    }
}

// What a file opened for playing holds: its layout, and how many of its chained links (counted
// from the first) share that layout and so play.
struct VorbisLayout
{
    int channels = 0;
    int frequency = 0;
    int links = 0;
};

// Opens libvorbisfile over what the pages read of the file lay out for it; false (and nothing left
// open) when it cannot, with the reason when asked.
bool OpenVorbisFile(OggVorbis_File& file, const OggVorbisPages& pages, VorbisStream::Source& source, const unsigned char* data,
    VorbisLayout& layout, std::string* reason = nullptr)
{
    source.pages = &pages;
    source.file = data;
    source.position = 0;
    const int opened = ov_open_callbacks(&source, &file, nullptr, 0, kVorbisMemoryCallbacks);
    if (opened != 0)
    {
        if (reason != nullptr)
            *reason = OpenFailure(opened);
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || ov_seekable(&file) == 0 || info->channels != pages.GetChannels() || info->rate != pages.GetRate())
    {
        if (reason != nullptr)
            *reason = "its headers cannot be read";
        ov_clear(&file);
        return false;
    }
    layout.channels = info->channels;
    layout.frequency = int(info->rate);
    // A voice and a decoded buffer hold one layout: the pages hand on only links of the first
    // one's, and should the library read another link the sound ends there.
    const long links = ov_streams(&file);
    layout.links = 1;
    while (layout.links < links)
    {
        const vorbis_info* next = ov_info(&file, layout.links);
        if (next == nullptr || next->channels != layout.channels || next->rate != info->rate)
            break;
        ++layout.links;
    }
    // Opening leaves the reader past its look at the first page of sound, and when that page
    // also ends its link, past the link's sound. Reading from the first byte again starts with
    // the first sample; a seek to the first sample would skip the sound of the pages before the
    // first that ends a packet.
    ov_raw_seek(&file, 0);
    return true;
}

// Reads decoded 16-bit samples of the links that play; 0 at the end of them, below 0 on an
// error. A hole, where pages were lost, is no end: the reading goes on past it with the pages
// that follow.
int ReadVorbisPCM(OggVorbis_File& file, char* buffer, int maxBytes, int* section, const VorbisLayout& layout)
{
    if (maxBytes <= 0)
        return 0;
    int current = 0;
    long read = OV_HOLE;
    // Each hole reported lies past the one before, so the bytes run out first.
    while (read == OV_HOLE)
        read = ov_read(&file, buffer, maxBytes, 0, 2, 1, &current);
    if (section != nullptr)
        *section = current;
    if (read <= 0)
        return read == 0 ? 0 : -1;
    // The samples of a link left out are not handed on: the sound ends where it begins.
    if (current >= layout.links)
        return 0;
    const vorbis_info* info = ov_info(&file, current);
    if (info == nullptr || info->channels != layout.channels || info->rate != layout.frequency)
        return -1;
    return int(read);
}

int ClipFormatOf(int channels)
{
    return channels == 1 ? AudioClip::kFormatMono16 : AudioClip::kFormatStereo16;
}
}

bool AudioStreamDecoder::InitForClip(const AudioClip& clip)
{
    const SharedAudioBytes& data = clip.GetAudioData();
    return Init(data.data(), int(data.size()));
}

VorbisStream::VorbisStream()
    : m_Format(0)
    , m_Frequency(0)
    , m_Channels(0)
    , m_Links(0)
    , m_PlayedFrames(0)
    , m_TotalFrames(0)
    , m_ReadingHead(false)
{
}

VorbisStream::~VorbisStream()
{
    Cleanup();
}

SharedOggVorbisPages VorbisStream::ReadPages(const unsigned char* data, int size, std::string& reason)
{
    reason.clear();
    if (data == nullptr || size <= 0)
    {
        reason = "it holds no bytes";
        return nullptr;
    }
    std::shared_ptr<OggVorbisPages> pages(new OggVorbisPages());
    if (!pages->Take(data, size_t(size), reason))
        return nullptr;
    reason = RefuseLayout(pages->GetChannels(), pages->GetRate());
    // What the pages lay out, libvorbisfile opens: they hand on only what it reads.
    return reason.empty() ? pages : nullptr;
}

std::string VorbisStream::RefuseLayout(int channels, long rate)
{
    if (channels != 1 && channels != 2)
        return "it has " + std::to_string(channels) + " channels where 1 or 2 can be played";
    // The rates sound is recorded at, as for linear PCM music: a header's 1 Hz would make a few
    // seconds of sound hours long.
    if (rate < 1000 || rate > 192000)
        return "it has the sample rate " + std::to_string(rate) + " Hz";
    return std::string();
}

bool VorbisStream::Init(const unsigned char* data, int size)
{
    std::string reason;
    const SharedOggVorbisPages pages = ReadPages(data, size, reason);
    if (pages == nullptr)
    {
        Cleanup();
        return false;
    }
    return Init(pages, SharedAudioBytes(nullptr, data, size_t(size)));
}

bool VorbisStream::Init(const SharedOggVorbisPages& pages, const SharedAudioBytes& data)
{
    Cleanup();
    m_ReadingHead = false;
    if (pages == nullptr)
        return false;
    std::unique_ptr<File> file(new File());
    VorbisLayout layout;
    if (!OpenVorbisFile(file->file, *pages, m_Source, data.data(), layout))
        return false;
    m_Pages = pages;
    m_Bytes = data;
    m_TotalFrames = pages->GetFrames();
    m_File = std::move(file);
    m_Channels = layout.channels;
    m_Frequency = layout.frequency;
    m_Links = layout.links;
    m_Format = ClipFormatOf(layout.channels);
    m_PlayedFrames = 0;
    return true;
}

bool VorbisStream::InitForClip(const AudioClip& clip)
{
    return Init(clip.GetOggVorbisPages(), clip.GetAudioData());
}

bool VorbisStream::InitForClipHead(const AudioClip& clip)
{
    // Null unless the clip's pages are still being read.
    const SharedOggVorbisPages head = clip.GetOggVorbisHeadPages();
    if (head == nullptr || !Init(head, clip.GetAudioData()))
        return false;
    m_ReadingHead = true;
    return true;
}

bool VorbisStream::TakeClipPages(const AudioClip& clip)
{
    if (!m_ReadingHead)
        return true;
    // The head's pages are the file's first pages read as the whole file's are: the whole
    // pages' reading, moved to the frame the head's reached, goes on with the next sample.
    const SInt64 reached = m_PlayedFrames;
    if (!Init(clip.GetOggVorbisPages(), clip.GetAudioData()))
        return false;
    SeekToFrame(reached);
    return true;
}

int VorbisStream::Read(char* buffer, int maxBytes, int* section)
{
    if (m_File == nullptr)
        return 0;
    VorbisLayout layout;
    layout.channels = m_Channels;
    layout.frequency = m_Frequency;
    layout.links = m_Links;
    const int read = ReadVorbisPCM(m_File->file, buffer, maxBytes, section, layout);
    if (read > 0)
        m_PlayedFrames += read / (2 * m_Channels);
    return read;
}

void VorbisStream::Rewind()
{
    if (m_File == nullptr)
        return;
    // From the first byte, as opening leaves it (OpenVorbisFile).
    ov_raw_seek(&m_File->file, 0);
    m_PlayedFrames = 0;
}

double VorbisStream::GetTimePosition() const
{
    // What has played, counted: libvorbisfile's own time goes by the pages' sample positions,
    // which in a first link count from wherever its first page claims to begin.
    if (m_File == nullptr)
        return 0.0;
    return double(m_PlayedFrames) / double(m_Frequency);
}

void VorbisStream::SetTimePosition(double seconds)
{
    if (m_File == nullptr || !std::isfinite(seconds))
        return;
    if (seconds <= 0.0)
    {
        Rewind();
        return;
    }
    SeekToFrame(SInt64(std::min(seconds * double(m_Frequency), double(m_TotalFrames))));
}

void VorbisStream::SeekToFrame(SInt64 frames)
{
    if (m_File == nullptr)
        return;
    if (frames <= 0)
    {
        Rewind();
        return;
    }
    frames = std::min(frames, m_TotalFrames);
    // Where no page is lost, the pages' sample positions count what plays: libvorbisfile's own
    // seek finds the target's page by them and passes over the packets before the target without
    // decoding them, all but the one whose sound laps into it.
    if (!m_Pages->HasHoles() && frames < m_TotalFrames && ov_pcm_seek(&m_File->file, ogg_int64_t(frames)) == 0)
    {
        m_PlayedFrames = frames;
        return;
    }
    // The reading starts afresh at the last page whose sound starts at or before the frame, by
    // the pages' own count (OggVorbisPages), and plays the rest of the way: a page's worth at
    // most, holes or none. From where it stands when that is nearer.
    const OggVorbisPages::SeekPoint* point = m_Pages->FindSeekPoint(frames);
    if (point != nullptr && !(m_PlayedFrames <= frames && m_PlayedFrames >= point->frame))
    {
        if (ov_raw_seek(&m_File->file, ogg_int64_t(point->offset)) != 0)
        {
            Rewind();
            point = nullptr;
        }
        else
            m_PlayedFrames = point->frame;
    }
    else if (point == nullptr || frames < m_PlayedFrames)
        Rewind();
    char block[16384];
    const SInt64 frameBytes = 2 * m_Channels;
    while (m_PlayedFrames < frames)
    {
        const SInt64 wanted = std::min<SInt64>(SInt64(sizeof(block)) / frameBytes, frames - m_PlayedFrames) * frameBytes;
        if (Read(block, int(wanted), nullptr) <= 0)
            break;
    }
}

void VorbisStream::Cleanup()
{
    if (m_File != nullptr)
    {
        ov_clear(&m_File->file);
        m_File.reset();
    }
    m_Pages.reset();
    m_Bytes = SharedAudioBytes();
    m_ReadingHead = false;
}

bool VorbisStream::Decompress(const unsigned char* data, int size, std::vector<UInt8>& out, int& format, int& frequency)
{
    std::string reason;
    const SharedOggVorbisPages pages = ReadPages(data, size, reason);
    return pages != nullptr && Decompress(*pages, data, out, format, frequency);
}

bool VorbisStream::Decompress(const OggVorbisPages& pages, const unsigned char* data, std::vector<UInt8>& out, int& format, int& frequency)
{
    File opened;
    Source source;
    VorbisLayout layout;
    if (!OpenVorbisFile(opened.file, pages, source, data, layout))
        return false;
    OggVorbis_File& file = opened.file;
    // The frames counted only size the first allocation: the decoder's own reads decide what
    // comes out, straight into the buffer, a block at a time.
    const SInt64 frames = pages.GetFrames();
    const size_t frameBytes = size_t(layout.channels) * 2;
    std::vector<UInt8> pcm;
    if (frames > 0 && frames < (ogg_int64_t(1) << 26))
        pcm.reserve(size_t(frames) * frameBytes);
    const size_t kBlock = 16384;
    size_t filled = 0;
    bool ok = true;
    for (;;)
    {
        if (pcm.size() < filled + kBlock)
            pcm.resize(std::max(filled + kBlock, std::min(pcm.capacity(), filled + kBlock * 64)));
        const int read = ReadVorbisPCM(file, reinterpret_cast<char*>(pcm.data() + filled), int(kBlock), nullptr, layout);
        if (read == 0)
            break;
        if (read < 0)
        {
            ok = false;
            break;
        }
        filled += size_t(read);
    }
    ov_clear(&file);
    if (!ok)
        return false;
    pcm.resize(filled);
    out.swap(pcm);
    format = ClipFormatOf(layout.channels);
    frequency = layout.frequency;
    return true;
}

float VorbisStream::PlayedSeconds(const OggVorbisPages& pages)
{
    // What plays, whatever the pages' sample positions claim.
    return float(double(pages.GetFrames()) / double(pages.GetRate()));
}

int VorbisStream::Frequency(const OggVorbisPages& pages)
{
    return int(pages.GetRate());
}

bool VorbisStream::CalculateLengthAndFrequency(const unsigned char* data, int size, float& length, int& frequency)
{
    std::string reason;
    const SharedOggVorbisPages pages = ReadPages(data, size, reason);
    if (pages == nullptr)
        return false;
    length = PlayedSeconds(*pages);
    frequency = Frequency(*pages);
    return true;
}

std::string VorbisStream::DescribeProblem(const OggVorbisPages& pages)
{
    std::string problem = pages.DescribeDamage();
    const std::string leftOut = pages.DescribeLeftOutLinks();
    if (!leftOut.empty())
        problem += (problem.empty() ? "" : "; it ") + leftOut;
    if (problem.empty())
        return problem;
    char length[32];
    std::snprintf(length, sizeof(length), "%.2f", double(PlayedSeconds(pages)));
    problem += pages.GetFrames() > 0 ? std::string(": it plays the ") + length + " s it holds whole" : ": it holds no sound and plays nothing";
    return problem;
}

bool VorbisStream::Check(const unsigned char* data, int size, std::string& problem, float* playedSeconds)
{
    const SharedOggVorbisPages pages = ReadPages(data, size, problem);
    if (pages == nullptr)
        return false;
    problem = DescribeProblem(*pages);
    if (playedSeconds != nullptr)
        *playedSeconds = PlayedSeconds(*pages);
    return true;
}

void TestSeams::SetAudioStreamDecoderFactory(CreateAudioStreamDecoder* create)
{
    gCreateDecoder = create != nullptr ? create : &NewVorbisStream;
}

AudioStreamDecoder* NewAudioStreamDecoder()
{
    return gCreateDecoder();
}
