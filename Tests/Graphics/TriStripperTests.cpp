/*
 * Checks the conversion of triangle lists to strips and back, and the radix sort. Grids go through
 * Stripify and Destripify and are compared as multisets of rotated triangles, so the order of
 * triangles and their starting corners may change but their winding may not. Small hand-written
 * strips pin the exact output, including joins made of repeated indices and the flipped winding of
 * odd windows.
 */
#include "Runtime/Graphics/Mesh/RadixSort.h"
#include "Runtime/Graphics/Mesh/Striper.h"
#include "Runtime/Graphics/Mesh/TriStripper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace
{
typedef std::array<uint32_t, 3> Triangle;

// A triangle with its smallest index first, keeping its winding.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // Only rotations are used, since swapping two corners would turn the triangle over: (2, 1, 3)
    // becomes (1, 3, 2), not (1, 2, 3).
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::multiset<Triangle> TriangleSet(const IndexList& list)
{
    // A multiset also shows a triangle that came back twice, which a plain set would hide.
    std::multiset<Triangle> set;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        set.insert(Canonical(list[i], list[i + 1], list[i + 2]));
    return set;
}

// A grid of w x h quads, two triangles each, wound alike.
IndexList Grid(uint32_t w, uint32_t h)
{
    IndexList indices;
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            // Rows hold w + 1 vertices. With w = 1 the first quad gives 0, 2, 1 and 1, 2, 3, which
            // run along their shared edge in opposite directions, as equal winding requires.
            const uint32_t v = y * (w + 1) + x;
            indices.insert(indices.end(), {v, v + w + 1, v + 1, v + 1, v + w + 1, v + w + 2});
        }
    }
    return indices;
}
}

TEST(TriStripper, StripsTheExamplesAsExpected)
{
    struct Case
    {
        const char* name;
        IndexList list;
        IndexList strip;
    };
    const Case cases[] = {
        {"two triangles sharing an edge", {0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        // Each alone is a strip with its last two corners swapped; the join repeats 1 and 5,
        // and 5 once more because the joined length before the join was odd.
        {"two separate triangles", {0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // The 99 must vanish: Stripify replaces what its output held, whereas Destripify appends.
        IndexList strip = {99};
        ASSERT_TRUE(Stripify(c.list.data(), int(c.list.size()), &strip)) << c.name;
        EXPECT_EQ(strip, c.strip) << c.name;
        EXPECT_EQ(strip.capacity(), strip.size()) << c.name;
    }
}

TEST(TriStripper, AStripOfAGridKeepsEveryTriangleAndItsWinding)
{
    for (uint32_t size : {1u, 3u, 10u})
    {
        const IndexList list = Grid(size, size + 2);
        IndexList strip;
        ASSERT_TRUE(Stripify(list.data(), int(list.size()), &strip));
        IndexList back;
        Destripify(strip.data(), int(strip.size()), &back);
        EXPECT_EQ(TriangleSet(back), TriangleSet(list)) << size;
        EXPECT_EQ(CountTrianglesInStrip(strip.data(), int(strip.size())), int(list.size() / 3));
        EXPECT_EQ(strip.capacity(), strip.size());
    }
}

TEST(TriStripper, RefusesAnEdgeOfThreeTrianglesAndLeavesTheOutputAlone)
{
    // All three triangles use the edge 0-1, so no pairing of neighbours across it is unique.
    const IndexList fan = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    IndexList out = {7, 8};
    EXPECT_FALSE(Stripify(fan.data(), int(fan.size()), &out));
    EXPECT_EQ(out, (IndexList{7, 8}));
    EXPECT_FALSE(Stripify(fan.data(), 2, &out));
}

TEST(TriStripper, DestripifySkipsDegenerateWindowsAndAlternatesWinding)
{
    struct Case
    {
        IndexList strip;
        IndexList list;
    };
    // Degenerate windows emit nothing but still count for parity. In the last case 2, 3, 4 starts
    // at index 3, which is odd, so it comes out as 3, 2, 4.
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 1, 2}, {}},
        {{0, 1}, {}},
        {{0, 1, 2, 2, 3, 4, 5}, {0, 1, 2, 3, 2, 4, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        IndexList out = {42};
        Destripify(c.strip.data(), int(c.strip.size()), &out);
        IndexList expected = {42};
        expected.insert(expected.end(), c.list.begin(), c.list.end());
        EXPECT_EQ(out, expected);

        std::vector<uint16_t> narrow(c.strip.begin(), c.strip.end());
        IndexList fromNarrow;
        Destripify(narrow.data(), int(narrow.size()), &fromNarrow);
        EXPECT_EQ(fromNarrow, c.list);
    }
}

TEST(TriStripper, CountsOnlyTrianglesOfThreeDifferentCorners)
{
    const IndexList strip = {0, 1, 2, 2, 3, 4};
    EXPECT_EQ(CountTrianglesInStrip(strip.data(), int(strip.size())), 2);
    const std::vector<uint16_t> narrow = {0, 1, 2, 2, 3, 4};
    EXPECT_EQ(CountTrianglesInStrip(narrow.data(), int(narrow.size())), 2);
    EXPECT_EQ(CountTrianglesInStrip(strip.data(), 2), 0);
}

TEST(TriStripper, RadixSortIsStableAndChainsKeys)
{
    // Sorting by the minor key, then by the major one, orders by major then minor.
    const uint32_t major[] = {2, 1, 2, 1, 0};
    const uint32_t minor[] = {5, 9, 1, 1, 7};
    RadixSorter sorter;
    // The second Sort starts from the ranks of the first, so both must use one sorter. The minor
    // keys give 2, 3, 0, 4, 1; the major keys then move 4 to the front and keep 3 before 1 and 2
    // before 0.
    const uint32_t* ranks = sorter.Sort(minor, 5, false).Sort(major, 5, false).GetRanks();
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 5), (std::vector<uint32_t>{4, 3, 1, 2, 0}));

    // Signed keys put negative values first; equal keys keep their order.
    const int32_t values[] = {3, -1, 0x100, -300, 3, 0};
    RadixSorter signedSorter;
    ranks = signedSorter.Sort(reinterpret_cast<const uint32_t*>(values), 6, true).GetRanks();
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 6), (std::vector<uint32_t>{3, 1, 5, 0, 4, 2}));
}
