// How a free turn is cut into parts, over every turn a step can ask for.
#include "Runtime/Dynamics/PhysicsKit/BulletFreeTurnParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Turns from a thousandth of a radian to far past what an int counts in tenths of one, by tenths of
// a decade, and the turn no number reaches.
std::vector<double> Turns()
{
    std::vector<double> turns;
    for (int tenth = -30; tenth <= 300; ++tenth)
        turns.push_back(std::pow(10.0, 0.1 * tenth));
    turns.push_back(std::numeric_limits<double>::infinity());
    return turns;
}

// A faster turn is never cut into fewer parts, and each part turns the body a tenth of a radian at
// most until the cap: the most parts, which every turn beyond it takes. A count reckoned as an int
// before the cap was undefined beyond two billion tenths, and on this machine gave one part, the
// fewest, to the fastest turns.
TEST(BulletFreeTurnTest, AFasterTurnIsNeverCutIntoFewerParts)
{
    const int most = FreeTurnParts(std::numeric_limits<double>::max());
    ASSERT_GT(most, 1);
    int last = 1;
    for (double turn : Turns())
    {
        const int parts = FreeTurnParts(turn);
        EXPECT_GE(parts, last) << "a turn of " << turn << " radians";
        EXPECT_GE(parts, 1) << "a turn of " << turn << " radians";
        EXPECT_LE(parts, most) << "a turn of " << turn << " radians";
        if (parts < most)
        {
            EXPECT_LE(turn / parts, 0.1 * (1.0 + 1e-12)) << "a turn of " << turn << " radians in " << parts << " parts";
        }
        last = parts;
    }
    EXPECT_EQ(FreeTurnParts(std::numeric_limits<double>::infinity()), most);
}
}
