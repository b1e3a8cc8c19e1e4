/*
 * Checks two-dimensional gradient noise by its properties, namely zeros on the integer grid,
 * mirror symmetry, a period of 256 and a bounded range, and against reference values.
 * NoiseNormalized is tied to Noise by (n + 0.69) / 1.483.
 */
#include "Runtime/Utilities/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(PerlinNoise, ZeroAtEveryIntegerPoint)
{
    // Steps of 7 and 11 cover both signs and go past the 256-unit period.
    for (int x = -300; x <= 300; x += 7)
        for (int y = -300; y <= 300; y += 11)
            ASSERT_EQ(0.0f, PerlinNoise::Noise((float)x, (float)y)) << x << ", " << y;
    // Noise is 0 at a grid point, so only the offset is left: 0.69 / 1.483, about 0.465.
    EXPECT_FLOAT_EQ(0.69f / 1.483f, PerlinNoise::NoiseNormalized(3.0f, 4.0f));
}

TEST(PerlinNoise, MirroredAboutBothAxes)
{
    for (float x = 0.05f; x < 20.0f; x += 0.37f)
    {
        for (float y = 0.1f; y < 20.0f; y += 0.53f)
        {
            const float n = PerlinNoise::Noise(x, y);
            // Compared exactly: a sign change may not cost even a rounding error.
            ASSERT_EQ(n, PerlinNoise::Noise(-x, y));
            ASSERT_EQ(n, PerlinNoise::Noise(x, -y));
            ASSERT_EQ(n, PerlinNoise::Noise(-x, -y));
        }
    }
}

TEST(PerlinNoise, RepeatsEvery256Units)
{
    // Starts and steps are binary fractions, so adding 256, 512 or 768 is exact in a float and the
    // shifted point has the same fraction.
    for (float x = 0.125f; x < 16.0f; x += 0.75f)
    {
        for (float y = 0.25f; y < 16.0f; y += 1.25f)
        {
            const float n = PerlinNoise::Noise(x, y);
            ASSERT_NEAR(n, PerlinNoise::Noise(x + 256.0f, y), 1e-4f);
            ASSERT_NEAR(n, PerlinNoise::Noise(x, y + 256.0f), 1e-4f);
            ASSERT_NEAR(n, PerlinNoise::Noise(x + 512.0f, y + 768.0f), 1e-4f);
        }
    }
}

// Values of the three-dimensional improved noise at z = 0, computed independently.
TEST(PerlinNoise, MatchesImprovedNoiseInThePlane)
{
    const struct
    {
        float x, y, noise;
    } cases[] = {
        {0.5f, 0.5f, -0.25f},
        {1.25f, 3.75f, -0.20895767f},
        {10.1f, 200.7f, -0.19302804f},
        {255.5f, 0.3f, -0.333692f},
        {123.456f, 78.9f, -0.21301695f},
        {0.3f, 0.0f, 0.13692f},
        {7.77f, 1.11f, -0.10126489f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.noise, PerlinNoise::Noise(c.x, c.y), 2e-5f) << c.x << ", " << c.y;
        // For the first case this is (-0.25 + 0.69) / 1.483, about 0.297.
        EXPECT_NEAR((c.noise + 0.69f) / 1.483f, PerlinNoise::NoiseNormalized(c.x, c.y), 2e-5f);
    }
}

TEST(PerlinNoise, StaysInRangeForAnyInput)
{
    float low = 0.0f;
    float high = 0.0f;
    for (float x = 0.0f; x < 64.0f; x += 0.173f)
    {
        for (float y = 0.0f; y < 64.0f; y += 0.191f)
        {
            const float n = PerlinNoise::Noise(x, y);
            low = std::min(low, n);
            high = std::max(high, n);
        }
    }
    EXPECT_GE(low, -1.0f);
    EXPECT_LE(high, 1.0f);
    // Without these two checks a function that returned 0 everywhere would pass the bounds above.
    EXPECT_LT(low, -0.3f);
    EXPECT_GT(high, 0.3f);

    // Coordinates beyond the range of an integer, and ones that are no number at all.
    EXPECT_TRUE(std::isfinite(PerlinNoise::Noise(3e9f, 2.5f)));
    // Floats this large are whole numbers, so the result is 0 as at any grid point. NaN and
    // infinity must give 0 as well rather than spread into the result.
    EXPECT_EQ(0.0f, PerlinNoise::Noise(1e20f, -1e20f));
    EXPECT_EQ(0.0f, PerlinNoise::Noise(std::numeric_limits<float>::quiet_NaN(), 1.5f));
    EXPECT_EQ(0.0f, PerlinNoise::Noise(1.5f, std::numeric_limits<float>::infinity()));
}
} // namespace
