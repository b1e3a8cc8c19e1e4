// The touches of an input file around a pause, in the real halvo-player with a probe script that
// says what it sees.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using TouchFrameGateEndToEndTest = ProbedSampleTest;

// A pause is a focus loss: the finger down at it is cancelled, every touch while paused is dropped,
// and a finger that came down during the pause stays unknown after the resume, its lift dropped
// too. The first press after the resume is seen whole.
TEST_F(TouchFrameGateEndToEndTest, APauseCancelsTheFingersDownAndDropsTheTouchesThatComeMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"1:TouchPhaseProbe"}));
    std::string output;
    ASSERT_EQ(RunPlayer(50,
                  "frame 20 touch-begin id=1 x=40 y=100\n"
                  "frame 24 pause\n"
                  "frame 25 touch-end id=1\n"
                  "frame 26 touch-begin id=2 x=60 y=100\n"
                  "frame 27 touch-end id=2\n"
                  "frame 28 touch-begin id=3 x=80 y=100\n"
                  "frame 30 resume\n"
                  "frame 32 touch-move id=3 x=90 y=100\n"
                  "frame 33 touch-end id=3\n"
                  "frame 36 touch-begin id=4 x=100 y=100\n"
                  "frame 38 touch-end id=4\n",
                  output),
        0)
        << output;
    EXPECT_EQ(LogLinesAfter(output, "TouchPhaseProbe: "),
        (std::vector<std::string>{"began at 40, 380", "cancelled at 40, 380", "began at 100, 380", "ended at 100, 380"}))
        << output;
    EXPECT_EQ(output.find("Stale touch detected!"), std::string::npos) << output;
}
} // namespace
