// Values a script sets on a particle system's emitter, animator and renderer through the real
// player: whatever a field is given, the systems emit, age and draw on, and the player quits
// cleanly. Under the sanitizer build this is where a value turned into an index outside a table
// shows.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"

#include <gtest/gtest.h>

using ParticleSettingsEndToEndTest = ProbedSampleTest;

TEST_F(ParticleSettingsEndToEndTest, NoValueAScriptSetsOnAParticleSystemStopsThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"0:ParticleSettingsProbe"}, true));
    std::string output;
    EXPECT_EQ(RunPlayer(10, "", output), 0) << output;
    // Six floats in nineteen fields (the renderer's nine in each of its six modes), and six
    // counts for emission, the render mode and both tile counts in every mode.
    const int systems = 6 * (12 + 7 + 9 * 6) + 6 * (2 + 2 * 6);
    EXPECT_EQ(LogLinesAfter(output, "ParticleSettingsProbe: "),
        std::vector<std::string>{std::to_string(systems) + " of " + std::to_string(systems) + " systems with particles"})
        << output;
}
