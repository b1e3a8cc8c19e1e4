/*
 * Runs the assembly check over kept corpus inputs and over cut or damaged copies of its first two
 * seeds. The damage test asserts only that each seed has bytes, so it ignores what the check
 * answers and passes if every call returns.
 */
#include "Tests/Mono/Support/AssemblyCheckFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(AssemblyCheckFuzzCorpus, KeptInputsReplay)
{
    ReplayFuzzCorpus("Mono/corpus/assembly_check", &AssemblyCheckFuzz::CheckAssemblyInput);
}

// The smallest seeds with every byte replaced three ways, and every tenth length.
TEST(AssemblyCheckFuzzCorpus, DamagedSeedsAreCheckedSafely)
{
    const std::vector<std::vector<uint8_t>> seeds = AssemblyCheckFuzz::AssemblySeeds();
    for (size_t s = 0; s < 2 && s < seeds.size(); ++s)
    {
        const std::vector<uint8_t>& seed = seeds[s];
        ASSERT_FALSE(seed.empty());
        for (size_t length = 0; length < seed.size(); length += 10)
            AssemblyCheckFuzz::CheckAssemblyInput(seed.data(), length);
        for (size_t i = 0; i < seed.size(); ++i)
        {
            // Flipping the top bit always changes the byte, while 0 or 0xFF may equal what was
            // there.
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] ^ 0x80)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                AssemblyCheckFuzz::CheckAssemblyInput(damaged.data(), damaged.size());
            }
        }
    }
}
