/*
 * Checks the bit set's construction, single-bit writes, copying and resizing. ExpectBits does the
 * shared checking: it takes one run of set bits, from firstSet up to but not including endSet, and
 * expects the rest to be clear. Several tests also look at the raw 32-bit words, because bits past
 * the size are invisible to indexing yet would come back when the set grows.
 */
#include "Runtime/Utilities/dynamic_bitset.h"

#include <gtest/gtest.h>

namespace
{
// Bits are checked word by word too, so that stray high bits of the last word show up.
void ExpectBits(const dynamic_bitset& bits, uint32_t size, uint32_t firstSet, uint32_t endSet)
{
    ASSERT_EQ(bits.size(), size);
    ASSERT_EQ(bits.num_blocks(), (size + 31) / 32);
    for (uint32_t i = 0; i < size; ++i)
        EXPECT_EQ(bits[i], i >= firstSet && i < endSet) << "bit " << i;
    if (size % 32 != 0)
    {
        // For size 40 the second word holds 8 bits, so shifting it right by 8 must leave nothing.
        // A size divisible by 32 has no spare bits, and size 0 has no last word to read.
        EXPECT_EQ(bits.blocks()[bits.num_blocks() - 1] >> (size % 32), 0u);
    }
}
}

TEST(DynamicBitset, ConstructionWithValueSetsOnlyTheLowBitsThatFit)
{
    ExpectBits(dynamic_bitset(40, 0xFFFFFFFFul), 40, 0, 32);
    ExpectBits(dynamic_bitset(5, 0xFFFFFFFFul), 5, 0, 5);
    ExpectBits(dynamic_bitset(70), 70, 0, 0);
    dynamic_bitset empty;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.blocks(), nullptr);
}

TEST(DynamicBitset, SetResetAndReferenceWriteSingleBits)
{
    dynamic_bitset bits(64);
    bits.set_(33, true);
    bits[2] = true;
    EXPECT_TRUE(bits[33]);
    EXPECT_TRUE(bits.test(2));
    bits.reset_(33);
    bits[2] = false;
    ExpectBits(bits, 64, 0, 0);

    bits[7] = true;
    bool read = bits[7];
    EXPECT_TRUE(read);
    // Both sides are single-bit references, so the assignment must copy the bit's value rather
    // than make one reference stand for the other.
    bits[8] = bits[7];
    EXPECT_TRUE(bits[8]);
}

TEST(DynamicBitset, CopyHasItsOwnWords)
{
    dynamic_bitset bits(40, 0x5);
    dynamic_bitset copy(bits);
    bits.set_(0, false);
    EXPECT_TRUE(copy[0]);
    EXPECT_TRUE(copy[2]);
    dynamic_bitset assigned;
    assigned = copy;
    copy.set_(2, false);
    EXPECT_TRUE(assigned[2]);
    dynamic_bitset& alias = assigned;
    assigned = alias;
    EXPECT_TRUE(assigned[2]);
}

TEST(DynamicBitset, GrowingFillsWithValueAndKeepsOldBits)
{
    dynamic_bitset bits(3, 0x2);
    bits.resize(40, true);
    EXPECT_FALSE(bits[0]);
    EXPECT_TRUE(bits[1]);
    EXPECT_FALSE(bits[2]);
    for (uint32_t i = 3; i < 40; ++i)
        EXPECT_TRUE(bits[i]) << i;
    // The fill must stop at bit 39, the eighth bit of the second word.
    EXPECT_EQ(bits.blocks()[1] >> 8, 0u);

    dynamic_bitset ones(3, 0x7);
    ones.resize(40, false);
    ExpectBits(ones, 40, 0, 3);
}

TEST(DynamicBitset, ShrinkingClearsTheRestOfTheLastWord)
{
    dynamic_bitset bits(3);
    bits.resize(40, true);
    bits.resize(5);
    ExpectBits(bits, 5, 3, 5);
    // Bits 3 and 4 remain, 0x08 + 0x10 = 0x18. Bits 5 to 31 were set before the shrink and share
    // this word, so they must be cleared.
    EXPECT_EQ(bits.blocks()[0], 0x18u);
}

TEST(DynamicBitset, ResizeToZeroAndBackGivesClearBits)
{
    dynamic_bitset bits(8, 0xFF);
    bits.resize(0);
    EXPECT_EQ(bits.size(), 0u);
    EXPECT_EQ(bits.num_blocks(), 0u);
    EXPECT_EQ(bits.blocks(), nullptr);
    bits.resize(8);
    ExpectBits(bits, 8, 0, 0);
    // The size does not change, so no bit is added and the fill value must have no effect.
    bits.resize(8, true);
    ExpectBits(bits, 8, 0, 0);
}
