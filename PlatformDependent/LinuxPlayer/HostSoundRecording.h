#pragma once
// The sound of a fixed-clock run, heard as its frames make it rather than as the wall's clock
// goes: mixed off-line, 1/60 s a tick, and written to a wave file as it comes.
#include <cstdint>
#include <cstdio>
#include <string>

// A wave file of 32-bit float samples, written as they come; its sizes are filled in at the end.
class WaveFileWriter
{
public:
    // The most sample bytes a wave file's 32-bit sizes can count.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 64;

    WaveFileWriter() = default;
    ~WaveFileWriter();
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // Creates the file with a header that counts no samples yet; false with a reason. The data
    // may be held to fewer bytes than the format allows.
    bool Open(const std::string& path, int channels, int frequency, std::string& error, uint64_t maxDataBytes = kMaxDataBytes);
    bool IsOpen() const { return m_File != nullptr; }
    // Appends whole frames of interleaved samples; those past the most the file may hold are left
    // out, which Finish reports.
    void Append(const float* samples, size_t frames);
    // Writes the sizes into the header and closes the file; false with a reason when a write
    // failed or frames were left out.
    bool Finish(std::string& error);
    uint64_t GetFrameCount() const { return m_Frames; }

private:
    std::string m_Path;
    std::FILE* m_File = nullptr;
    int m_Channels = 0;
    int m_Frequency = 0;
    uint64_t m_MaxDataBytes = 0;
    uint64_t m_Frames = 0;
    uint64_t m_DroppedFrames = 0;
    bool m_WriteFailed = false;
    int m_WriteErrno = 0;
};

class HostSoundRecording
{
public:
    // Sample frames a tick mixes: 1/60 s.
    static const int kFramesPerTick;

    // Creates the file and makes the process's sound off-line; before the engine starts. False
    // with a reason when the file cannot be made.
    bool Begin(const std::string& path, std::string& error);
    bool IsRecording() const { return m_Writer.IsOpen(); }
    // Mixes the sound of the tick that has passed and appends it.
    void MixTick();
    // Closes the file; false with a reason when the sound could not be mixed or written.
    bool Finish(std::string& error);

private:
    WaveFileWriter m_Writer;
    std::string m_Path;
    bool m_NoDevice = false;
};
