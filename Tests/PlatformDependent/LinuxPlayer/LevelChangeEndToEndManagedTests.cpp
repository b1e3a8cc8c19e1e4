// Scripts across a level change in the real halvo-player: the scripts' assets outlive the scene
// that was up when they loaded, so components are still added by class after a change, and a
// behaviour kept through the change keeps its instance, its updates and its coroutine.
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using LevelChangeEndToEndTest = ProbedSampleTest;

TEST_F(LevelChangeEndToEndTest, AKeptBehaviourCarriesOnIntoTheMenuWhereScriptsAreAddedByTypeAndName)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"0:LevelChangeProbe"}));
    std::string output;
    // The start-up scene opens the menu, level 1, in the first frames.
    ASSERT_EQ(RunPlayer(20, "", output), 0) << output;
    EXPECT_EQ(LogLinesAfter(output, "LevelChangeProbe: "),
        (std::vector<std::string>{
            "level 1 loaded, alive",
            "updates go on, the coroutine steps on",
            "added by type ScoreBoard, by name DeviceSetup",
        }))
        << output;
    EXPECT_EQ(output.find("Can't add component"), std::string::npos) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
}
}
