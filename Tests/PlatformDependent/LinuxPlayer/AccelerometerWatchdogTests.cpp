/*
 * Steps the accelerometer watchdog tick by tick and reads from its printed line on which ticks it
 * registered again, with samples missing, flowing or cut off. Samples reach the tests through a
 * plain function that stores them in a shared list, so a test that counts them must clear it
 * first. A last test covers the list of registered modules.
 */
#include "PlatformDependent/LinuxPlayer/AccelerometerWatchdog.h"
#include "PlatformDependent/LinuxPlayer/MonoModules.h"

#include <gtest/gtest.h>

namespace
{
const char* const kForced = "-> force accelerometer registration\n";

struct Sample
{
    float x, y, z;
    double timestamp;
};
std::vector<Sample> gSamples;

void RecordSample(float x, float y, float z, double timestamp)
{
    gSamples.push_back(Sample{x, y, z, timestamp});
}

// The ticks (counted from 1) on which the watchdog printed its line.
std::vector<int> TicksThatForced(AccelerometerWatchdog& watchdog, int ticks, int sampleAtTick = 0)
{
    std::vector<int> forced;
    for (int tick = 1; tick <= ticks; ++tick)
    {
        // The sample arrives before the tick of the same number. Ticks start at 1, so the default
        // 0 sends none.
        if (tick == sampleAtTick)
            watchdog.OnSample(0.0f, -1.0f, 0.0f, tick / 60.0);
        // Captured per tick, so that a printed line can be assigned to its tick.
        testing::internal::CaptureStdout();
        watchdog.Tick();
        const std::string printed = testing::internal::GetCapturedStdout();
        if (!printed.empty())
        {
            EXPECT_EQ(printed, kForced);
            forced.push_back(tick);
        }
    }
    return forced;
}

TEST(AccelerometerWatchdogTest, WithoutSamplesRegistersAtOnceAndThenEvery90Ticks)
{
    AccelerometerWatchdog watchdog;
    watchdog.SetSampleSink(&RecordSample);
    watchdog.Register();
    // Steps of 90 from the first tick; the next, 361, lies beyond the 300 run.
    EXPECT_EQ(TicksThatForced(watchdog, 300), (std::vector<int>{1, 91, 181, 271}));
    EXPECT_TRUE(watchdog.HasDelegate());
    EXPECT_FALSE(watchdog.IsActive());
}

TEST(AccelerometerWatchdogTest, FallsSilentOnceSamplesFlow)
{
    gSamples.clear();
    AccelerometerWatchdog watchdog;
    watchdog.SetSampleSink(&RecordSample);
    watchdog.Register();
    // The sample at tick 50 comes before the repeat due at 91.
    EXPECT_EQ(TicksThatForced(watchdog, 400, 50), (std::vector<int>{1}));
    EXPECT_TRUE(watchdog.IsActive());
    ASSERT_EQ(gSamples.size(), 1u);
    EXPECT_EQ(gSamples[0].y, -1.0f);
    // Exact equality holds because the helper computes the same division.
    EXPECT_EQ(gSamples[0].timestamp, 50 / 60.0);
}

TEST(AccelerometerWatchdogTest, ALostDelegateIsRegisteredAgainWhenTheCounterAllows)
{
    AccelerometerWatchdog watchdog;
    watchdog.SetSampleSink(&RecordSample);
    watchdog.Register();
    watchdog.OnSample(0.0f, 0.0f, 1.0f, 0.0);
    // The count-down runs on from where it was when samples were still flowing.
    watchdog.LoseDelegate();
    EXPECT_EQ(watchdog.GetCounter(), 0);
    // A count of 0 lets the first tick register, and no repeat follows at 91.
    EXPECT_EQ(TicksThatForced(watchdog, 100), (std::vector<int>{1}));
    EXPECT_TRUE(watchdog.HasDelegate());
}

TEST(MonoModulesTest, RecordsTheFiveModulesInLoadOrderOnce)
{
    RegisterMonoModules();
    // The second call must add nothing.
    RegisterMonoModules();
    EXPECT_EQ(GetRegisteredMonoModules(),
        (std::vector<std::string>{"Boo.Lang", "HalvoScript.Lang", "mscorlib", "HalvoEngine", kGameScriptModule}));
}
}
