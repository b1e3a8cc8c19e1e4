#include "Tests/Filters/Support/FontReadFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(FontReadFuzzCorpus, KeptInputsReplay)
{
    const std::vector<std::vector<uint8_t>> inputs = ReadFuzzCorpus("Filters/corpus/font_read");
    EXPECT_FALSE(inputs.empty());
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& input : inputs)
        FontReadFuzz::ReadFontInput(input.data(), input.size());
    testing::internal::GetCapturedStdout();
}

TEST(FontReadFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : FontReadFuzz::FontSeeds())
        ReplayDamagedSeed(seed, &FontReadFuzz::ReadFontInput);
    testing::internal::GetCapturedStdout();
}
