#include "PlatformDependent/LinuxPlayer/HostSoundRecording.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/WaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Samples whose bits tell them apart: a falling sine through both signs, full scale and the tiny.
std::vector<float> Samples(size_t count, int channels, size_t from)
{
    std::vector<float> samples(count * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(0.37 * double(from * size_t(channels) + i))) / float(1 + i % 7);
    if (samples.size() > 2)
    {
        samples[0] = 1.0f;
        samples[1] = -1.0f;
        samples[2] = 1e-30f;
    }
    return samples;
}

uint32_t Little32At(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}
}

// A wave file written in pieces holds the samples bit for bit, and its header counts them: in the
// RIFF size, the data chunk and the fact chunk a float format carries. Data past the most the file
// may hold is left out and said at the end.
TEST(WaveFileWriterTest, HoldsWhatWasAppendedAndCountsIt)
{
    TemporaryFolder folder;
    const struct
    {
        const char* name;
        int channels;
        int frequency;
        std::vector<size_t> pieces;
        uint64_t maxDataBytes;
        size_t kept;
    } cases[] = {
        {"nothing appended", 2, 44100, {}, WaveFileWriter::kMaxDataBytes, 0},
        {"one tick", 2, 44100, {735}, WaveFileWriter::kMaxDataBytes, 735},
        {"pieces of every size", 2, 44100, {735, 1, 0, 300}, WaveFileWriter::kMaxDataBytes, 1036},
        {"mono at another rate", 1, 22050, {10, 20}, WaveFileWriter::kMaxDataBytes, 30},
        {"cut at the most the file may hold", 2, 44100, {735, 735}, 1000 * 8 + 5, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Join("sound.wav");
        WaveFileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(path, c.channels, c.frequency, error, c.maxDataBytes)) << error;
        std::vector<float> appended;
        for (size_t frames : c.pieces)
        {
            const std::vector<float> piece = Samples(frames, c.channels, appended.size() / size_t(c.channels));
            writer.Append(piece.data(), frames);
            appended.insert(appended.end(), piece.begin(), piece.end());
        }
        appended.resize(c.kept * size_t(c.channels));
        EXPECT_EQ(writer.GetFrameCount(), c.kept);
        const bool cut = c.maxDataBytes != WaveFileWriter::kMaxDataBytes;
        EXPECT_EQ(writer.Finish(error), !cut) << error;
        if (cut)
        {
            EXPECT_EQ(error, path + " holds only the first 0.023 s of the sound, as much as the file may hold");
        }
        EXPECT_FALSE(writer.IsOpen());

        WaveFile wave;
        ASSERT_TRUE(ReadWaveFile(path, wave, error)) << error;
        EXPECT_EQ(wave.channels, c.channels);
        EXPECT_EQ(wave.frequency, c.frequency);
        EXPECT_EQ(wave.declaredFrames, c.kept);
        ASSERT_EQ(wave.samples.size(), appended.size());
        EXPECT_TRUE(appended.empty() || std::memcmp(wave.samples.data(), appended.data(), appended.size() * sizeof(float)) == 0);

        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(Little32At(bytes, 4), bytes.size() - 8);
        const size_t fact = bytes.find("fact");
        ASSERT_NE(fact, std::string::npos);
        EXPECT_EQ(Little32At(bytes, fact + 8), c.kept);
    }
}

// A file that cannot be made is refused when it is opened; one whose bytes are refused on the way
// is reported at the end, and the writer never calls either done.
TEST(WaveFileWriterTest, SaysWhyAFileCouldNotBeWritten)
{
    TemporaryFolder folder;
    const struct
    {
        std::string path;
        bool opens;
        std::string error;
    } cases[] = {
        {folder.Join("missing/sound.wav"), false, "cannot write " + folder.Join("missing/sound.wav") + ": No such file or directory"},
        {folder.GetPath(), false, "cannot write " + folder.GetPath() + ": Is a directory"},
        // Takes the file and refuses every byte: a full disk.
        {"/dev/full", true, "cannot write /dev/full: No space left on device"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        WaveFileWriter writer;
        std::string error;
        ASSERT_EQ(writer.Open(c.path, 2, 44100, error), c.opens) << error;
        if (c.opens)
        {
            const std::vector<float> samples = Samples(735, 2, 0);
            writer.Append(samples.data(), 735);
            EXPECT_FALSE(writer.Finish(error));
        }
        EXPECT_EQ(error, c.error);
    }

    // Nothing open: nothing to finish, and no format to open one in.
    WaveFileWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Finish(error));
    EXPECT_EQ(error, "no wave file is open");
    EXPECT_FALSE(writer.Open(folder.Join("sound.wav"), 0, 44100, error));
    EXPECT_FALSE(writer.Open(folder.Join("sound.wav"), 2, 0, error));
}
