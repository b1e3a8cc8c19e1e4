/*
 * Replays the kept corpus inputs, then damaged forms of each built-in seed, through one collider
 * reader, with standard output captured and dropped so that whatever is printed stays out of the
 * test log.
 */
#include "Tests/Dynamics/Support/ColliderReadFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(ColliderReadFuzzCorpus, KeptInputsReplay)
{
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Dynamics/corpus/collider_read", &ColliderReadFuzz::ReadColliderInput);
    testing::internal::GetCapturedStdout();
}

TEST(ColliderReadFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : ColliderReadFuzz::ColliderSeeds())
        ReplayDamagedSeed(seed, &ColliderReadFuzz::ReadColliderInput);
    testing::internal::GetCapturedStdout();
}
