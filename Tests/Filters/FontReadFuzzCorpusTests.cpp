/*
 * Runs the kept corpus inputs and, seed by seed, the damaged font seeds through one read function,
 * holding back standard output meanwhile and dropping what was captured.
 */
#include "Tests/Filters/Support/FontReadFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(FontReadFuzzCorpus, KeptInputsReplay)
{
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Filters/corpus/font_read", &FontReadFuzz::ReadFontInput);
    testing::internal::GetCapturedStdout();
}

TEST(FontReadFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : FontReadFuzz::FontSeeds())
        ReplayDamagedSeed(seed, &FontReadFuzz::ReadFontInput);
    testing::internal::GetCapturedStdout();
}
