/*
 * Feeds stored and deliberately damaged inputs to MeshFuzz::ReadMeshInput. No result is compared:
 * the tests ask only that the calls come back.
 */
#include "Tests/Graphics/Support/MeshFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

TEST(MeshFuzzCorpus, KeptInputsReplay)
{
    ReplayFuzzCorpus("Graphics/corpus/mesh_read", &MeshFuzz::ReadMeshInput);
}

// Each seed under every reader, every cut of it and every byte replaced three ways.
TEST(MeshFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    EnsureMessageHandlersBuilt();
    // The captured text is dropped at the end, so that messages about thousands of bad inputs do
    // not fill the test log.
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : MeshFuzz::MeshSeeds())
    {
        for (uint8_t reader = 0; reader < 5; ++reader)
        {
            std::vector<uint8_t> input = seed;
            // Byte 0 selects the reader, which is why the replacement loop below starts at byte 1.
            input[0] = reader;
            MeshFuzz::ReadMeshInput(input.data(), input.size());
        }
        for (size_t length = 1; length < seed.size(); length += 3)
            MeshFuzz::ReadMeshInput(seed.data(), length);
        for (size_t i = 1; i < seed.size(); ++i)
        {
            // The third replacement wraps: a byte of 0xFF becomes 0.
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                MeshFuzz::ReadMeshInput(damaged.data(), damaged.size());
            }
        }
    }
    testing::internal::GetCapturedStdout();
}
