/*
 * Runs SwapEndianArray on the bytes 1 to 9 and compares the whole buffer, so bytes that must stay
 * are checked too.
 */
#include "Runtime/Serialize/SwapEndianBytes.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SwapEndianArray, ReversesEachElementOfTwoOrFourBytesOnly)
{
    struct Case
    {
        int elementSize;
        size_t count;
        std::vector<UInt8> after;
    };
    // Three elements of 2 bytes cover six bytes, so 7, 8 and 9 stay.
    const Case cases[] = {
        {2, 3, {2, 1, 4, 3, 6, 5, 7, 8, 9}},
        {4, 2, {4, 3, 2, 1, 8, 7, 6, 5, 9}},
        {2, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {1, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {8, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt8> data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        SwapEndianArray(data.data(), c.elementSize, c.count);
        EXPECT_EQ(data, c.after) << c.elementSize << " x " << c.count;
    }
}
