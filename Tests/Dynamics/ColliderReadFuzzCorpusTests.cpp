#include "Tests/Dynamics/Support/ColliderReadFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(ColliderReadFuzzCorpus, KeptInputsReplay)
{
    const std::vector<std::vector<uint8_t>> inputs = ReadFuzzCorpus("Dynamics/corpus/collider_read");
    EXPECT_FALSE(inputs.empty());
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& input : inputs)
        ColliderReadFuzz::ReadColliderInput(input.data(), input.size());
    testing::internal::GetCapturedStdout();
}

TEST(ColliderReadFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : ColliderReadFuzz::ColliderSeeds())
        ReplayDamagedSeed(seed, &ColliderReadFuzz::ReadColliderInput);
    testing::internal::GetCapturedStdout();
}
