#include "Runtime/Audio/VorbisStream.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioTestSeams.h"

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
    const size_t left = from.size - from.position;
    const size_t items = std::min(count, left / size);
    std::memcpy(out, from.data + from.position, items * size);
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
        base = ogg_int64_t(from.size);
    else if (whence != SEEK_SET)
        return -1;
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(from.size))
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

// Opens the file over the bytes; false (and nothing left open) when they are no Ogg Vorbis
// file of one or two channels this player can read from end to end, with the reason when asked.
bool OpenVorbisFile(OggVorbis_File& file, VorbisStream::Source& source, const unsigned char* data, int size, int& channels, int& frequency,
    std::string* reason = nullptr)
{
    std::string refusal;
    if (data == nullptr || size <= 0)
    {
        if (reason != nullptr)
            *reason = "it holds no bytes";
        return false;
    }
    source.data = data;
    source.size = size_t(size);
    source.position = 0;
    const int opened = ov_open_callbacks(&source, &file, nullptr, 0, kVorbisMemoryCallbacks);
    if (opened != 0)
    {
        if (reason != nullptr)
            *reason = OpenFailure(opened);
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || ov_seekable(&file) == 0)
        refusal = "its headers cannot be read";
    else if (info->channels != 1 && info->channels != 2)
        refusal = "it has " + std::to_string(info->channels) + " channels where 1 or 2 can be played";
    else if (info->rate <= 0 || info->rate > 192000)
        refusal = "it has the sample rate " + std::to_string(info->rate) + " Hz";
    if (!refusal.empty())
    {
        if (reason != nullptr)
            *reason = refusal;
        ov_clear(&file);
        return false;
    }
    channels = info->channels;
    frequency = int(info->rate);
    // Opening leaves the reader after its look at the first pages of sound; when those were lost
    // and the first whole page is the stream's last, the look has used up its packets. A seek to
    // the first sample reads from what is there.
    ov_pcm_seek(&file, 0);
    return true;
}

// How the pages of Ogg data fall short of a whole stream, worded to follow a clip's name; empty
// when they run whole from the first byte to a last page that ends the stream.
std::string DescribePageDamage(const unsigned char* data, int size)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, size);
    if (buffer == nullptr)
    {
        ogg_sync_clear(&sync);
        return std::string();
    }
    std::memcpy(buffer, data, size_t(size));
    ogg_sync_wrote(&sync, size);
    long at = 0;
    long firstGarbage = -1;
    long garbage = 0;
    bool ended = false;
    ogg_page page;
    for (;;)
    {
        const long step = ogg_sync_pageseek(&sync, &page);
        if (step == 0)
            break;
        if (step < 0)
        {
            if (firstGarbage < 0)
                firstGarbage = at;
            garbage += -step;
            at += -step;
            continue;
        }
        at += step;
        ended = ogg_page_eos(&page) != 0;
    }
    ogg_sync_clear(&sync);
    const std::string bytes = " of " + std::to_string(size) + " bytes";
    if (firstGarbage >= 0)
        return "holds Ogg Vorbis data damaged at byte " + std::to_string(firstGarbage) + bytes + " (" + std::to_string(garbage)
            + " bytes belong to no whole page)";
    if (at < long(size))
        return "holds Ogg Vorbis data cut short in a page at byte " + std::to_string(at) + bytes;
    if (!ended)
        return "holds Ogg Vorbis data that ends at byte " + std::to_string(at) + " before its stream's last page";
    return std::string();
}

// Reads decoded 16-bit samples of the file's first section's layout; 0 at the end, below 0 on
// an error or where a later section changes the layout. A hole, where pages were lost, is no
// end: the reading goes on past it with the pages that follow.
int ReadVorbisPCM(OggVorbis_File& file, char* buffer, int maxBytes, int* section, int channels, int frequency)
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
    const vorbis_info* info = ov_info(&file, current);
    if (info == nullptr || info->channels != channels || info->rate != frequency)
        return -1;
    return int(read);
}

int ClipFormatOf(int channels)
{
    return channels == 1 ? AudioClip::kFormatMono16 : AudioClip::kFormatStereo16;
}
}

VorbisStream::VorbisStream()
    : m_Format(0)
    , m_Frequency(0)
    , m_Channels(0)
{
}

VorbisStream::~VorbisStream()
{
    Cleanup();
}

bool VorbisStream::Init(const unsigned char* data, int size)
{
    Cleanup();
    std::unique_ptr<File> file(new File());
    int channels = 0;
    int frequency = 0;
    if (!OpenVorbisFile(file->file, m_Source, data, size, channels, frequency))
        return false;
    m_File = std::move(file);
    m_Channels = channels;
    m_Frequency = frequency;
    m_Format = ClipFormatOf(channels);
    return true;
}

int VorbisStream::Read(char* buffer, int maxBytes, int* section)
{
    if (m_File == nullptr)
        return 0;
    return ReadVorbisPCM(m_File->file, buffer, maxBytes, section, m_Channels, m_Frequency);
}

void VorbisStream::Rewind()
{
    if (m_File != nullptr)
        ov_pcm_seek(&m_File->file, 0);
}

double VorbisStream::GetTimePosition() const
{
    if (m_File == nullptr)
        return 0.0;
    const double seconds = ov_time_tell(&m_File->file);
    return seconds > 0.0 ? seconds : 0.0;
}

void VorbisStream::SetTimePosition(double seconds)
{
    if (m_File == nullptr || !std::isfinite(seconds))
        return;
    const double total = ov_time_total(&m_File->file, -1);
    ov_time_seek(&m_File->file, std::max(0.0, std::min(seconds, total)));
}

void VorbisStream::Cleanup()
{
    if (m_File != nullptr)
    {
        ov_clear(&m_File->file);
        m_File.reset();
    }
}

bool VorbisStream::Decompress(const unsigned char* data, int size, std::vector<UInt8>& out, int& format, int& frequency)
{
    OggVorbis_File file;
    Source source;
    int channels = 0;
    int rate = 0;
    if (!OpenVorbisFile(file, source, data, size, channels, rate))
        return false;
    // The length the headers promise only sizes the first allocation: the decoder's own reads
    // decide what comes out.
    const ogg_int64_t frames = ov_pcm_total(&file, -1);
    std::vector<UInt8> pcm;
    if (frames > 0 && frames < (ogg_int64_t(1) << 26))
        pcm.reserve(size_t(frames) * size_t(channels) * 2);
    char block[16384];
    bool ok = true;
    for (;;)
    {
        const int read = ReadVorbisPCM(file, block, int(sizeof(block)), nullptr, channels, rate);
        if (read == 0)
            break;
        if (read < 0)
        {
            ok = false;
            break;
        }
        pcm.insert(pcm.end(), block, block + read);
    }
    ov_clear(&file);
    if (!ok)
        return false;
    out.swap(pcm);
    format = ClipFormatOf(channels);
    frequency = rate;
    return true;
}

bool VorbisStream::CalculateLengthAndFrequency(const unsigned char* data, int size, float& length, int& frequency)
{
    OggVorbis_File file;
    Source source;
    int channels = 0;
    int rate = 0;
    if (!OpenVorbisFile(file, source, data, size, channels, rate))
        return false;
    const double seconds = ov_time_total(&file, -1);
    ov_clear(&file);
    if (!(seconds >= 0.0))
        return false;
    length = float(seconds);
    frequency = rate;
    return true;
}

bool VorbisStream::Check(const unsigned char* data, int size, std::string& problem, float* playedSeconds)
{
    problem.clear();
    OggVorbis_File file;
    Source source;
    int channels = 0;
    int rate = 0;
    if (!OpenVorbisFile(file, source, data, size, channels, rate, &problem))
        return false;
    problem = DescribePageDamage(data, size);
    if (problem.empty())
    {
        ov_clear(&file);
        return true;
    }
    // What lies between the pages' first and last sample positions is not what plays when pages
    // were lost: the sound is counted as the stream reads it.
    long frames = 0;
    char block[16384];
    for (int read; (read = ReadVorbisPCM(file, block, int(sizeof(block)), nullptr, channels, rate)) > 0;)
        frames += read / (2 * channels);
    ov_clear(&file);
    const float seconds = float(double(frames) / double(rate));
    if (playedSeconds != nullptr)
        *playedSeconds = seconds;
    char length[32];
    std::snprintf(length, sizeof(length), "%.2f", double(seconds));
    problem += frames > 0 ? std::string(": it plays the ") + length + " s it holds whole" : ": it holds no sound and plays nothing";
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
