#include "Tests/Shaders/Support/MaterialReadFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(MaterialReadFuzzCorpus, KeptInputsReplay)
{
    const std::vector<std::vector<uint8_t>> inputs = ReadFuzzCorpus("Shaders/corpus/material_read");
    EXPECT_FALSE(inputs.empty());
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& input : inputs)
        MaterialReadFuzz::ReadMaterialInput(input.data(), input.size());
    testing::internal::GetCapturedStdout();
}

TEST(MaterialReadFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : MaterialReadFuzz::MaterialSeeds())
        ReplayDamagedSeed(seed, &MaterialReadFuzz::ReadMaterialInput);
    testing::internal::GetCapturedStdout();
}
