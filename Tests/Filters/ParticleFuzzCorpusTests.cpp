/*
 * Runs the particle step's fuzz target inside the ordinary tests, on the kept corpus and on
 * damaged seeds. Output is captured and thrown away; no result is compared, so a test passes when
 * every input returns.
 */
#include "Tests/Filters/Support/ParticleFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(ParticleFuzzCorpus, KeptInputsReplay)
{
    ParticleFuzz::SharedFuzzDevice device;
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Filters/corpus/particle_step", &ParticleFuzz::StepParticleInput);
    testing::internal::GetCapturedStdout();
}

// Each seed cut short at steps through it, and bytes spread over it replaced three ways.
TEST(ParticleFuzzCorpus, DamagedSeedsAreTakenSafely)
{
    ParticleFuzz::SharedFuzzDevice device;
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : ParticleFuzz::ParticleStepSeeds())
    {
        // Starts at length 0, so empty input is covered too.
        for (size_t length = 0; length < seed.size(); length += 37)
            ParticleFuzz::StepParticleInput(seed.data(), length);
        for (size_t i = 0; i < seed.size(); i += 23)
        {
            // Adding one wraps 0xFF round to 0.
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                ParticleFuzz::StepParticleInput(damaged.data(), damaged.size());
            }
        }
    }
    testing::internal::GetCapturedStdout();
}
