/*
 * Runs the clip read target over a stored corpus and over damaged forms of the seeds. Neither test
 * asserts anything itself: the checks sit inside ReadClipInput, and the captured output is thrown
 * away.
 */
#include "Tests/Animation/Support/ClipFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(ClipFuzzCorpus, KeptInputsReplay)
{
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Animation/corpus/clip_read", &ClipFuzz::ReadClipInput);
    testing::internal::GetCapturedStdout();
}

// Each seed under every reader, every cut of it and every byte replaced three ways.
TEST(ClipFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : ClipFuzz::ClipSeeds())
    {
        for (uint8_t reader = 0; reader < 4; ++reader)
        {
            std::vector<uint8_t> input = seed;
            // Changing the first byte alone also hands a stream to readers of the other byte
            // order.
            input[0] = reader;
            ClipFuzz::ReadClipInput(input.data(), input.size());
        }
        // Lengths run 1, 6, 11 and so on; length 1 leaves the reader byte and an empty stream.
        for (size_t length = 1; length < seed.size(); length += 5)
            ClipFuzz::ReadClipInput(seed.data(), length);
        for (size_t i = 1; i < seed.size(); ++i)
        {
            // The addition wraps in a uint8_t, so 0xFF becomes 0.
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                ClipFuzz::ReadClipInput(damaged.data(), damaged.size());
            }
        }
    }
    testing::internal::GetCapturedStdout();
}
