// Records scripts make or hold (animation events, animation states) through the real player: the
// player's shut-down lets go of every one of them, those the scripts still hold among them. Under
// the sanitizer build a record left behind fails the player's leak check and its exit status.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"

#include <gtest/gtest.h>

using ScriptRecordsEndToEndTest = ProbedSampleTest;

TEST_F(ScriptRecordsEndToEndTest, TheRecordsScriptsMadeOrHeldGoWithTheQuit)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"0:ScriptRecordsProbe"}, true));
    std::string output;
    // The script quits at its fifth frame, long before the frames run out.
    EXPECT_EQ(RunPlayer(60, "", output), 0) << output;
    EXPECT_EQ(LogLinesAfter(output, "ScriptRecordsProbe: "), std::vector<std::string>{"kept 4 records with a state"}) << output;
}
