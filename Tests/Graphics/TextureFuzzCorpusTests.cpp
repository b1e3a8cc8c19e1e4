/*
 * Runs the texture reading fuzz target over a stored corpus and over damaged copies of its seeds,
 * with log and standard output captured to keep the run quiet. No result is compared, so what
 * counts is that each call returns.
 */
#include "Tests/Graphics/Support/TextureFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

TEST(TextureFuzzCorpus, KeptInputsReplay)
{
    LogCapture quiet;
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Graphics/corpus/texture_read", &TextureFuzz::ReadTextureInput);
    testing::internal::GetCapturedStdout();
}

// Each seed, cuts of it and every byte replaced three ways.
TEST(TextureFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    LogCapture quiet;
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : TextureFuzz::TextureSeeds())
    {
        TextureFuzz::ReadTextureInput(seed.data(), seed.size());
        for (size_t length = 1; length < seed.size(); length += 5)
            TextureFuzz::ReadTextureInput(seed.data(), length);
        // Byte 0 stays as it is, and the cuts keep it too. In the third replacement the cast makes
        // 0xFF + 1 wrap to 0.
        for (size_t i = 1; i < seed.size(); ++i)
        {
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                TextureFuzz::ReadTextureInput(damaged.data(), damaged.size());
            }
        }
        quiet.Clear();
    }
    testing::internal::GetCapturedStdout();
}
