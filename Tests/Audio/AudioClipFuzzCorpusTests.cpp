#include "Tests/Audio/Support/AudioClipFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

TEST(AudioClipFuzzCorpus, KeptInputsReplay)
{
    const std::vector<std::vector<uint8_t>> inputs = ReadFuzzCorpus("Audio/corpus/audio_clip");
    EXPECT_FALSE(inputs.empty());
    LogCapture quiet;
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& input : inputs)
        AudioClipFuzz::ReadAudioClipInput(input.data(), input.size());
    testing::internal::GetCapturedStdout();
}

// Each seed, cuts of it, and bytes replaced three ways: every byte of the stored fields in
// front of the sound, every 211th of the sound itself.
TEST(AudioClipFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    LogCapture quiet;
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : AudioClipFuzz::AudioClipSeeds())
    {
        AudioClipFuzz::ReadAudioClipInput(seed.data(), seed.size());
        for (size_t length = 1; length < seed.size(); length += 1 + seed.size() / 40)
            AudioClipFuzz::ReadAudioClipInput(seed.data(), length);
        for (size_t i = 1; i < seed.size(); i += i < 160 ? 1 : 211)
        {
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                AudioClipFuzz::ReadAudioClipInput(damaged.data(), damaged.size());
            }
        }
        quiet.Clear();
    }
    testing::internal::GetCapturedStdout();
}
