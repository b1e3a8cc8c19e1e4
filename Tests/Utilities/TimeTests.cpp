#include "Runtime/Utilities/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The clock starts on its first read, so that read is checked in a fresh process.
TEST(TimeDeathTest, FirstReadIsZero)
{
    EXPECT_EXIT(std::exit(GetTimeSinceStartup() == 0.0 && gTimeConversion == 1e-9 ? 0 : 1),
        testing::ExitedWithCode(0), "");
}

TEST(Time, NeverRunsBackwards)
{
    double previous = GetTimeSinceStartup();
    EXPECT_EQ(1e-9, gTimeConversion);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }
    EXPECT_GE(previous, 0.0);
}

TEST(Time, WorldIsPlayingFromStartUp)
{
    EXPECT_TRUE(gIsWorldPlaying);
    EXPECT_TRUE(IsWorldPlaying());
    gIsWorldPlaying = false;
    EXPECT_FALSE(IsWorldPlaying());
    gIsWorldPlaying = true;
}
} // namespace
