/*
 * Checks that FloorfToInt rounds toward minus infinity, where a plain cast would drop the
 * fraction: -0.5 gives -1, not 0.
 */
#include "Runtime/Utilities/FloatConversion.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
struct FloorCase
{
    float in;
    int expected;
};

TEST(FloatConversion, FloorfToInt)
{
    // 2147483520 is the largest float below 2^31, so the last row covers both ends of the int
    // range.
    const FloorCase cases[] = {
        {-0.5f, -1}, {-1.0f, -1}, {2.999f, 2}, {0.0f, 0}, {-0.0f, 0}, {0.5f, 0}, {1.0f, 1}, {-1.5f, -2},
        {1e-30f, 0}, {-1e-30f, -1}, {-1e-45f, -1}, {123456.75f, 123456}, {-123456.75f, -123457},
        {16777216.0f, 16777216}, {-16777216.0f, -16777216},
        {2147483520.0f, 2147483520}, {-2147483648.0f, INT_MIN},
    };
    for (const FloorCase& c : cases)
        EXPECT_EQ(c.expected, FloorfToInt(c.in)) << c.in;
}
}
