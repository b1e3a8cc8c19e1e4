/*
 * Mixes a fixed-clock run's sound one tick at a time and streams it into a float wave file. Begin
 * opens the file and switches the process to off-line sound, MixTick mixes and appends one tick,
 * and Finish closes the file and reports the outcome. The header is first written with zero counts
 * and patched at the end, once the length is known. Failures along the way are remembered rather
 * than returned, so Finish has to be called to learn of them.
 */
#include "PlatformDependent/LinuxPlayer/HostSoundRecording.h"

#include "Runtime/Audio/OfflineAudio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
const int kTicksPerSecond = 60;
static_assert(kOfflineAudioFrequency % kTicksPerSecond == 0, "a tick's sound is a whole number of samples");

const uint16_t kFormatIEEEFloat = 3;
const int kBytesPerSample = 4;
// "RIFF" size WAVE, "fmt " 18 bytes, "fact" 4 bytes, "data" size.
const long kHeaderBytes = 12 + 8 + 18 + 8 + 4 + 8;
// Where the header's three counts stand.
const long kRiffSizeAt = 4;
// These offsets follow the order in which Header lays out its chunks: this one comes to 46 and the
// data size to 54, in a header of 58 bytes. Changing a chunk there means changing them here.
const long kFactFramesAt = 12 + 8 + 18 + 8;
const long kDataSizeAt = kFactFramesAt + 4 + 4;

// Wave files store numbers low byte first; shifting gives that order on any processor.
void Put16(std::vector<unsigned char>& out, uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// The length does not depend on the counts, so the header made at the end lines up byte for byte
// with the one written at the start.
std::vector<unsigned char> Header(int channels, int frequency, uint64_t frames)
{
    const uint32_t dataBytes = uint32_t(frames * uint64_t(channels) * kBytesPerSample);
    std::vector<unsigned char> header;
    PutTag(header, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes. 100 stereo frames are 800
    // bytes of data, so 850 is written here.
    Put32(header, uint32_t(kHeaderBytes - 8) + dataBytes);
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    Put32(header, 18);
    Put16(header, kFormatIEEEFloat);
    Put16(header, uint32_t(channels));
    Put32(header, uint32_t(frequency));
    Put32(header, uint32_t(frequency * channels * kBytesPerSample));
    Put16(header, uint32_t(channels * kBytesPerSample));
    Put16(header, kBytesPerSample * 8);
    Put16(header, 0);
    // Wave files of samples other than integers count their frames here as well.
    PutTag(header, "fact");
    Put32(header, 4);
    Put32(header, uint32_t(frames));
    PutTag(header, "data");
    Put32(header, dataBytes);
    return header;
}
}

// At 44100 Hz this is 735 frames, or 1470 floats in stereo.
const int HostSoundRecording::kFramesPerTick = kOfflineAudioFrequency / kTicksPerSecond;

WaveFileWriter::~WaveFileWriter()
{
    if (m_File != nullptr)
        std::fclose(m_File);
}

bool WaveFileWriter::Open(const std::string& path, int channels, int frequency, std::string& error, uint64_t maxDataBytes)
{
    if (m_File != nullptr || channels <= 0 || frequency <= 0)
    {
        error = "cannot write " + path + ": no sound format to write it in";
        return false;
    }
    m_File = std::fopen(path.c_str(), "wb");
    if (m_File == nullptr)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    m_Path = path;
    m_Channels = channels;
    m_Frequency = frequency;
    // A caller can lower the limit but not raise it past what the 32-bit sizes can count.
    m_MaxDataBytes = std::min(maxDataBytes, kMaxDataBytes);
    m_Frames = m_DroppedFrames = 0;
    m_WriteFailed = false;
    const std::vector<unsigned char> header = Header(channels, frequency, 0);
    // A failure here does not make Open fail: it is kept, Append then writes nothing, and Finish
    // reports it.
    if (std::fwrite(header.data(), 1, header.size(), m_File) != header.size())
    {
        m_WriteFailed = true;
        m_WriteErrno = errno;
    }
    return true;
}

void WaveFileWriter::Append(const float* samples, size_t frames)
{
    if (m_File == nullptr || frames == 0)
        return;
    const uint64_t frameBytes = uint64_t(m_Channels) * kBytesPerSample;
    // Rounds down to whole frames. With a limit of 20 bytes and stereo frames of 8, there is room
    // for 2; appending 5 keeps 2 and counts 3 as dropped.
    const uint64_t room = (m_MaxDataBytes - m_Frames * frameBytes) / frameBytes;
    const size_t kept = size_t(std::min<uint64_t>(frames, room));
    m_DroppedFrames += frames - kept;
    if (kept == 0 || m_WriteFailed)
        return;
    std::vector<unsigned char> bytes;
    bytes.reserve(kept * size_t(frameBytes));
    for (size_t i = 0, count = kept * size_t(m_Channels); i < count; ++i)
    {
        uint32_t bits;
        // Copies the float's bits unchanged; reading them through a cast pointer would break the
        // aliasing rules.
        std::memcpy(&bits, &samples[i], sizeof(bits));
        Put32(bytes, bits);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_File) != bytes.size())
    {
        m_WriteFailed = true;
        m_WriteErrno = errno;
        return;
    }
    // Counted only after a complete write, so the header never claims frames from a failed one.
    m_Frames += kept;
}

bool WaveFileWriter::Finish(std::string& error)
{
    if (m_File == nullptr)
    {
        error = "no wave file is open";
        return false;
    }
    if (!m_WriteFailed)
    {
        const std::vector<unsigned char> header = Header(m_Channels, m_Frequency, m_Frames);
        const struct
        {
            long at;
            size_t bytes;
        } counts[] = {{kRiffSizeAt, 4}, {kFactFramesAt, 4}, {kDataSizeAt, 4}};
        // Only the three 4-byte counts are overwritten; the samples after the header stay as they
        // are.
        for (const auto& count : counts)
        {
            if (std::fseek(m_File, count.at, SEEK_SET) != 0 || std::fwrite(&header[size_t(count.at)], 1, count.bytes, m_File) != count.bytes)
            {
                m_WriteFailed = true;
                m_WriteErrno = errno;
                break;
            }
        }
    }
    errno = 0;
    // fclose flushes what is still buffered, so a full disk may show only here. An earlier failure
    // keeps its own errno, being the first cause.
    if (std::fclose(m_File) != 0 && !m_WriteFailed)
    {
        m_WriteFailed = true;
        m_WriteErrno = errno;
    }
    m_File = nullptr;
    if (m_WriteFailed)
    {
        error = "cannot write " + m_Path + ": " + std::strerror(m_WriteErrno);
        return false;
    }
    // The file is closed with correct sizes in this case; false tells the caller that its end is
    // missing.
    if (m_DroppedFrames > 0)
    {
        char seconds[32];
        std::snprintf(seconds, sizeof(seconds), "%.3f", double(m_Frames) / double(m_Frequency));
        error = m_Path + " holds only the first " + seconds + " s of the sound, as much as the file may hold";
        return false;
    }
    return true;
}

bool HostSoundRecording::Begin(const std::string& path, std::string& error)
{
    m_Path = path;
    // The file comes first: if it cannot be made, the process keeps its normal sound output.
    if (!m_Writer.Open(path, 2, kOfflineAudioFrequency, error))
        return false;
    UseOfflineAudioOutput();
    return true;
}

void HostSoundRecording::MixTick()
{
    if (!m_Writer.IsOpen() || m_NoDevice)
        return;
    float samples[2 * kOfflineAudioFrequency / kTicksPerSecond];
    if (!MixOfflineAudio(samples, kFramesPerTick))
    {
        // One failed mix ends the mixing for the rest of the run, and Finish turns the flag into
        // its message.
        m_NoDevice = true;
        return;
    }
    m_Writer.Append(samples, size_t(kFramesPerTick));
}

bool HostSoundRecording::Finish(std::string& error)
{
    // Without a recording there is nothing to report, so this succeeds where the writer's own
    // Finish would fail.
    if (!m_Writer.IsOpen())
        return true;
    if (!m_Writer.Finish(error))
        return false;
    if (m_NoDevice)
    {
        error = "no sound was recorded to " + m_Path + ": the off-line sound device could not be opened";
        return false;
    }
    return true;
}
