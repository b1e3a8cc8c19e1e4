/*
 * Runs the material reading fuzz target as ordinary tests, over the kept corpus and over damaged
 * seeds, with standard output captured so that what is printed stays out of the test log.
 */
#include "Tests/Shaders/Support/MaterialReadFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(MaterialReadFuzzCorpus, KeptInputsReplay)
{
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Shaders/corpus/material_read", &MaterialReadFuzz::ReadMaterialInput);
    testing::internal::GetCapturedStdout();
}

TEST(MaterialReadFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : MaterialReadFuzz::MaterialSeeds())
        ReplayDamagedSeed(seed, &MaterialReadFuzz::ReadMaterialInput);
    testing::internal::GetCapturedStdout();
}
