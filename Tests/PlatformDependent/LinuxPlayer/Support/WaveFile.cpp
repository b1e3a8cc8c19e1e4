/*
 * Reads a RIFF wave file into float samples, walking its chunks until the sample data is found.
 * The format chunk has to come before the data chunk, because it tells how the sample bytes are
 * decoded. A failure returns false with the reason in the error text, and the result may then be
 * partly filled.
 */
#include "Tests/PlatformDependent/LinuxPlayer/Support/WaveFile.h"

#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include <cstdint>
#include <cstring>

namespace
{
// The uint8_t casts keep bytes from 0x80 up from being sign-extended. Bytes 44 AC 00 00 give
// 0xAC44, which is 44100. The caller makes sure that four bytes are there.
uint32_t Little32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16
        | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint16_t Little16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}
}

bool ReadWaveFile(const std::string& path, WaveFile& wave, std::string& error)
{
    wave = WaveFile();
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    {
        error = "not a wave file";
        return false;
    }
    // Zero until a format chunk was read; a data chunk met before that is skipped.
    int bits = 0;
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr(at, 4);
        const size_t size = Little32(bytes, at + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size())
        {
            error = "chunk " + id + " runs past the file's end: the file was not finished";
            return false;
        }
        if (id == "fmt ")
        {
            uint16_t tag = Little16(bytes, body);
            wave.channels = Little16(bytes, body + 2);
            wave.frequency = int(Little32(bytes, body + 4));
            bits = Little16(bytes, body + 14);
            // With tag 0xFFFE the format chunk is the extensible kind, whose sample type stands at
            // offset 24; a size of 26 is the least that holds it.
            if (tag == 0xFFFE && size >= 26)
                tag = Little16(bytes, body + 24);
            isFloat = tag == 3;
            if (!((isFloat && bits == 32) || (tag == 1 && bits == 16)) || wave.channels < 1)
            {
                error = "an unexpected sample format";
                return false;
            }
        }
        else if (id == "data" && bits != 0)
        {
            const size_t sampleBytes = size_t(bits / 8);
            const size_t frameBytes = sampleBytes * size_t(wave.channels);
            // For 16-bit stereo a frame is 2 * 2 = 4 bytes, so a data chunk of 400 bytes declares
            // 100 frames.
            wave.declaredFrames = size / frameBytes;
            for (size_t sample = body; sample + sampleBytes <= body + size; sample += sampleBytes)
            {
                // Float samples are copied bit for bit; 16-bit ones are divided by 32768, so
                // 0x4000 becomes 0.5 and 0x8000 becomes -1.
                if (isFloat)
                {
                    const uint32_t word = Little32(bytes, sample);
                    float value;
                    std::memcpy(&value, &word, 4);
                    wave.samples.push_back(value);
                }
                else
                    wave.samples.push_back(float(int16_t(Little16(bytes, sample))) / 32768.0f);
            }
            // Samples are interleaved by channel, so the first of each frame is the left one:
            // indices 0, 2, 4 for stereo.
            for (size_t i = 0; i < wave.samples.size(); i += size_t(wave.channels))
                wave.left.push_back(wave.samples[i]);
            return true;
        }
        // Chunks start at even offsets: one at 12 with 5 bytes of body ends at 25, and the next
        // starts at 26.
        at = body + size + (size & 1);
    }
    error = "no sample data";
    return false;
}
