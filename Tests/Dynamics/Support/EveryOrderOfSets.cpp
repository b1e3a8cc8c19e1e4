/*
 * Runs a caller's function once for each ordering of the named sets and holds each outcome to one
 * reference path and one allowed log line. The orders are index lists into the names, and a trace
 * spelling out the order goes with any failure. Expectations do not stop the loop, so later orders
 * still run.
 */
#include "Tests/Dynamics/Support/EveryOrderOfSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

bool ExpectEveryOrderOfSetsEndsTheSame(const std::vector<const char*>& names, const std::vector<KitPose>& referencePath,
    const std::string& heldBack, const char* rule, const std::function<SetOrderRun(const std::vector<size_t>& order)>& run)
{
    std::vector<size_t> order(names.size());
    // Rising order is where next_permutation must start to reach them all: three sets give six
    // runs, and an empty list gives one.
    std::iota(order.begin(), order.end(), 0);
    bool passedThroughRule = false;
    do
    {
        std::string named;
        for (size_t i : order)
            named += std::string(named.empty() ? "" : ", ") + names[i];
        SCOPED_TRACE(named);
        const SetOrderRun outcome = run(order);
        EXPECT_EQ(outcome.path.size(), referencePath.size());
        // Stops at the shorter path, as a length mismatch has already failed above.
        for (size_t i = 0; i < std::min(outcome.path.size(), referencePath.size()); ++i)
        {
            EXPECT_LT(Magnitude(outcome.path[i].position - referencePath[i].position), 1e-4f) << i;
            // The same rotation, either sign.
            EXPECT_GT(std::fabs(Dot(outcome.path[i].rotation, referencePath[i].rotation)), 1.0f - 1e-6f) << i;
        }
        // The values that do not agree yet are named once, with the rule.
        EXPECT_LE(outcome.lines.size(), 1u) << testing::PrintToString(outcome.lines);
        for (const std::string& line : outcome.lines)
        {
            EXPECT_EQ(line.rfind(heldBack, 0), 0u) << line;
            if (rule != nullptr)
            {
                EXPECT_NE(line.find(rule), std::string::npos) << line;
            }
            passedThroughRule = true;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    return passedThroughRule;
}
