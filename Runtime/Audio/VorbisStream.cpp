#include "Runtime/Audio/VorbisStream.h"

#include "Runtime/Audio/AudioClip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Opens the file over the bytes; false (and nothing left open) when they are no Ogg Vorbis
// file of one or two channels this player can read from end to end.
bool OpenVorbisFile(OggVorbis_File& file, VorbisStream::Source& source, const unsigned char* data, int size, int& channels, int& frequency)
{
    if (data == nullptr || size <= 0)
        return false;
    source.data = data;
    source.size = size_t(size);
    source.position = 0;
    if (ov_open_callbacks(&source, &file, nullptr, 0, kVorbisMemoryCallbacks) != 0)
        return false;
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate <= 0 || info->rate > 192000
        || ov_seekable(&file) == 0)
    {
        ov_clear(&file);
        return false;
    }
    channels = info->channels;
    frequency = int(info->rate);
    return true;
}

// Reads decoded 16-bit samples of the file's first section's layout; 0 at the end, below 0 on
// an error or where a later section changes the layout.
int ReadVorbisPCM(OggVorbis_File& file, char* buffer, int maxBytes, int* section, int channels, int frequency)
{
    if (maxBytes <= 0)
        return 0;
    int current = 0;
    const long read = ov_read(&file, buffer, maxBytes, 0, 2, 1, &current);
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

void SetAudioStreamDecoderFactory(CreateAudioStreamDecoder* create)
{
    gCreateDecoder = create != nullptr ? create : &NewVorbisStream;
}

AudioStreamDecoder* NewAudioStreamDecoder()
{
    return gCreateDecoder();
}
