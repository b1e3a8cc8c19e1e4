// The sample bundle heard through the real halvo-player: without a sound device, and recorded by
// OpenAL Soft's wave-file backend.
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace
{
const char* const kPlayer = HALVO_PLAYER_PATH;
const char* const kDataBuilder = HALVO_DATABUILDER_PATH;
// Generous: a sanitizer build runs the player many times slower.
const double kRunTimeout = 240.0;
const char* const kNoDeviceLine = "Failed OpenAL device initialization\n";

class PlayerSoundTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_Folder.GetPath().empty()); }

    std::string WriteSampleBundle()
    {
        const std::string bundle = m_Folder.Join("bundle");
        std::string output, errors;
        EXPECT_EQ(RunProgram(kDataBuilder, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
        // Writing data opens no sound device and says nothing about sound.
        EXPECT_EQ(output, "halvo-databuilder: wrote " + bundle + "/Data\n");
        EXPECT_EQ(errors, "");
        return bundle;
    }

    TemporaryFolder m_Folder;
};

// The output with the load time, which differs run to run, left out.
std::string WithoutTimes(const std::string& output)
{
    std::istringstream lines(output);
    std::string line, kept;
    while (std::getline(lines, line))
    {
        if (line.rfind("End Load File completely ", 0) == 0)
            line = "End Load File completely";
        kept += line + "\n";
    }
    return kept;
}

// The left channel of a wave file, as floats in [-1, 1].
struct WaveFile
{
    int frequency = 0;
    int channels = 0;
    std::vector<float> left;
};

uint32_t Little32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16
        | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint16_t Little16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// Float or 16-bit samples, plain or extensible format; false for anything else.
bool ReadWaveFile(const std::string& path, WaveFile& wave, std::string& error)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    {
        error = "not a wave file";
        return false;
    }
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
            const size_t frameBytes = size_t(bits / 8) * size_t(wave.channels);
            for (size_t frame = body; frame + frameBytes <= body + size; frame += frameBytes)
            {
                if (isFloat)
                {
                    float value;
                    std::memcpy(&value, &bytes[frame], 4);
                    wave.left.push_back(value);
                }
                else
                    wave.left.push_back(float(int16_t(Little16(bytes, frame))) / 32768.0f);
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    error = "no sample data";
    return false;
}
}

TEST_F(PlayerSoundTest, WithoutASoundDeviceThePlayerRunsOnSilently)
{
    const std::string bundle = WriteSampleBundle();
    const std::vector<std::string> arguments = {"--headless", "--frames", "30", "--fixed-clock", bundle};
    std::string withDevice, withDeviceErrors, without, withoutErrors;
    ASSERT_EQ(RunProgram(kPlayer, arguments, &withDevice, &withDeviceErrors, {}, kRunTimeout), 0) << withDevice << withDeviceErrors;
    ASSERT_EQ(RunProgram(kPlayer, arguments, &without, &withoutErrors, {"ALSOFT_DRIVERS=no-such-driver"}, kRunTimeout), 0)
        << without << withoutErrors;
    EXPECT_EQ(withDeviceErrors, "");
    EXPECT_EQ(withoutErrors, "");

    EXPECT_EQ(withDevice.find(kNoDeviceLine), std::string::npos) << withDevice;
    const size_t line = without.find(kNoDeviceLine);
    ASSERT_NE(line, std::string::npos) << without;
    without.erase(line, std::strlen(kNoDeviceLine));
    EXPECT_EQ(WithoutTimes(without), WithoutTimes(withDevice));
}

TEST_F(PlayerSoundTest, TheTonePhraseAndChimeAreRecordedEachByItsPitchThenSilence)
{
    const std::string bundle = WriteSampleBundle();
    const std::string wavePath = m_Folder.Join("sound.wav");
    const std::string config = m_Folder.Join("alsoft.conf");
    ASSERT_TRUE(WriteTextFile(config, "[general]\ndrivers=wave\n[wave]\nfile=" + wavePath + "\n"));
    // Paced in real time, as the wave-file backend writes: 200 frames, a little over 3 seconds.
    std::string output, errors;
    ASSERT_EQ(RunProgram(kPlayer, {"--headless", "--frames", "200", bundle}, &output, &errors,
                  {"ALSOFT_CONF=" + config, "ALSOFT_DRIVERS=wave"}, kRunTimeout),
        0)
        << output << errors;
    EXPECT_EQ(errors, "");

    WaveFile wave;
    std::string error;
    ASSERT_TRUE(ReadWaveFile(wavePath, wave, error)) << error;
    ASSERT_GT(wave.frequency, 0);

    // The sound begins where the level first rises above the noise floor and ends where it last
    // falls below it.
    const float threshold = 0.02f;
    size_t first = wave.left.size(), last = 0;
    for (size_t i = 0; i < wave.left.size(); ++i)
    {
        if (std::fabs(wave.left[i]) > threshold)
        {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, wave.left.size()) << "the recording is silent";

    // Each sound by its pitch, in windows of the seconds after the start. The music starts with
    // the streaming thread's next pass, up to a tenth of a second after the ball's tone.
    const auto level = [&](float hertz, double from, double to) {
        return AudioTest::ToneLevel(wave.left, hertz, wave.frequency, first + size_t(from * wave.frequency), first + size_t(to * wave.frequency));
    };
    // The ball's tone (a third of the first second) and the crate's chime, both on awake.
    EXPECT_GT(level(kSampleToneHertz, 0.05, 0.45), 0.05f);
    EXPECT_LT(level(kSampleToneHertz, 0.65, 1.9), 0.01f);
    EXPECT_GT(level(kSampleChimeHertz, 0.05, 0.4), 0.03f);
    // The phrase's two notes, a second each, one after the other.
    EXPECT_GT(level(kSamplePhraseHertz[0], 0.6, 0.95), 0.1f);
    EXPECT_LT(level(kSamplePhraseHertz[1], 0.6, 0.95), 0.02f);
    EXPECT_GT(level(kSamplePhraseHertz[1], 1.25, 1.9), 0.1f);
    EXPECT_LT(level(kSamplePhraseHertz[0], 1.25, 1.9), 0.02f);

    // The phrase ends the sound; then silence to the end of the run, a good part of a second.
    EXPECT_NEAR(double(last - first) / double(wave.frequency), 2.0 * kSamplePhraseNoteSeconds, 0.2);
    const size_t after = wave.left.size() - last;
    EXPECT_GT(double(after) / double(wave.frequency), 0.3) << "the recording ends with sound";
}
