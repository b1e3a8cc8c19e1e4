#include "Tests/Audio/Support/AudioClipFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

TEST(AudioClipFuzzCorpus, KeptInputsReplay)
{
    LogCapture quiet;
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Audio/corpus/audio_clip", [](const uint8_t* data, size_t size) { AudioClipFuzz::ReadAudioClipInput(data, size); });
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
        ReplayDamagedSeed(seed, [](const uint8_t* data, size_t size) { AudioClipFuzz::ReadAudioClipInput(data, size); }, 160, 211);
        quiet.Clear();
    }
    testing::internal::GetCapturedStdout();
}
