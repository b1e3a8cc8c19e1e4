// The scripts' random generator: its fixed sequence of draws from a seed, the ranges and the
// shapes drawn from it.
#include "Runtime/Export/RandomDebugBindings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{
ScriptingRand Seeded(int seed)
{
    ScriptingRand rand;
    rand.seed = seed;
    return rand;
}

TEST(ScriptingRandom, FirstDrawFromSeedZero)
{
    ScriptingRand rand = Seeded(0);
    EXPECT_EQ(rand.Draw(), 38);
    EXPECT_EQ(rand.seed, 2531011);
    ScriptingRand again = Seeded(0);
    EXPECT_EQ(again.GetFloat(), 38 * 3.0518509e-05f);
    // The largest draw gives exactly 1.
    EXPECT_EQ(32767 * 3.0518509e-05f, 1.0f);
    // The state wraps as 32-bit arithmetic does.
    ScriptingRand wrapping = Seeded(INT_MAX);
    wrapping.Draw();
    EXPECT_EQ(wrapping.seed, int32_t(uint32_t(INT_MAX) * 214013u + 2531011u));
}

TEST(ScriptingRandom, FloatRangeRunsFromMaxToMin)
{
    ScriptingRand rand = Seeded(0);
    const float v = 38 * 3.0518509e-05f;
    EXPECT_EQ(rand.Range(2.0f, 6.0f), 6.0f * (1.0f - v) + 2.0f * v);
    EXPECT_EQ(rand.Range(2.0f, 2.0f), 2.0f);
}

TEST(ScriptingRandom, IntegerRanges)
{
    struct Case
    {
        int min, max;
        int lowest, highest;
    };
    // Spans beyond the int range are taken in 64 bits and stay between the ends.
    const Case cases[] = {{0, 1, 0, 0}, {3, 0, 1, 3}, {-2, 3, -2, 2}, {INT_MIN, INT_MAX, INT_MIN, INT_MIN + 32767},
                          {INT_MAX, INT_MIN, INT_MAX - 32767, INT_MAX}};
    for (const Case& c : cases)
    {
        ScriptingRand rand = Seeded(12345);
        int lowest = INT_MAX, highest = INT_MIN;
        for (int i = 0; i < 2000; ++i)
        {
            const int value = RangedRandom(rand, c.min, c.max);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        EXPECT_GE(lowest, c.lowest) << c.min << ".." << c.max;
        EXPECT_LE(highest, c.highest) << c.min << ".." << c.max;
        if (c.max - int64_t(c.min) < 10 && c.min - int64_t(c.max) < 10)
        {
            EXPECT_EQ(lowest, c.lowest) << c.min << ".." << c.max;
            EXPECT_EQ(highest, c.highest) << c.min << ".." << c.max;
        }
    }
    // Equal ends give the end without a draw.
    ScriptingRand rand = Seeded(77);
    EXPECT_EQ(RangedRandom(rand, 5, 5), 5);
    EXPECT_EQ(rand.seed, 77);
}

// Each shape takes its draws in a fixed order, so the same seed gives the same shape and leaves
// the generator where the draws say.
TEST(ScriptingRandom, ShapesDrawInTheirFixedOrder)
{
    ScriptingRand rand = Seeded(5);
    ScriptingRand manual = Seeded(5);
    const Vector3f onSphere = RandomUnitVector(rand);
    const float z = manual.Range(-1.0f, 1.0f);
    const float a = manual.Range(0.0f, 6.2831855f);
    EXPECT_EQ(onSphere.z, z);
    EXPECT_EQ(onSphere.x, std::sqrt(1.0f - z * z) * std::cos(a));
    EXPECT_NEAR(Magnitude(onSphere), 1.0f, 1e-6f);
    EXPECT_EQ(rand.seed, manual.seed);

    const Vector3f inside = RandomPointInsideUnitSphere(rand);
    manual.Draw();
    manual.Draw();
    const float radius = std::pow(manual.GetFloat(), 0.33333334f);
    EXPECT_LE(Magnitude(inside), radius + 1e-6f);
    EXPECT_EQ(rand.seed, manual.seed);

    const Vector2f inCircle = RandomPointInsideUnitCircle(rand);
    const float angle = manual.Range(0.0f, 6.2831855f);
    const float circleRadius = std::sqrt(manual.Range(0.0f, 1.0f));
    EXPECT_EQ(inCircle.x, std::cos(angle) * circleRadius);
    EXPECT_EQ(rand.seed, manual.seed);

    for (int i = 0; i < 200; ++i)
    {
        const Quaternionf q = RandomQuaternion(rand);
        EXPECT_GE(q.w, 0.0f);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
    }
}
}
