/*
 * Runs the mesh cooking fuzz target over a kept corpus and over damaged seeds within an ordinary
 * test run, holding back stdout meanwhile; the damaged cooks' results are not compared with
 * anything here.
 */
#include "Tests/Dynamics/Support/MeshCookFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

TEST(MeshCookFuzzCorpus, KeptInputsReplay)
{
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Dynamics/corpus/mesh_cook", &MeshCookFuzz::CookMeshInput);
    testing::internal::GetCapturedStdout();
}

// The smaller seeds, cut short and with bytes replaced, under both ways of loading.
TEST(MeshCookFuzzCorpus, DamagedSeedsCookSafelyOrNotAtAll)
{
    EnsureMessageHandlersBuilt();
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : MeshCookFuzz::MeshCookSeeds())
    {
        // A seed of 4096 bytes already costs 988 cooks: 43 cut lengths, then 315 byte positions
        // with three replacements each.
        if (seed.size() > 4096)
            continue;
        for (size_t length = 2; length < seed.size(); length += 97)
            MeshCookFuzz::CookMeshInput(seed.data(), length);
        for (size_t i = 2; i < seed.size(); i += 13)
        {
            // The flipped bit changes the byte even where it already is 0 or 0xFF: 0xFF becomes
            // 0xBF.
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] ^ 0x40)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                MeshCookFuzz::CookMeshInput(damaged.data(), damaged.size());
            }
        }
    }
    testing::internal::GetCapturedStdout();
}
