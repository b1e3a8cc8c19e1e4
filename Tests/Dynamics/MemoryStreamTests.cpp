// The memory stream the physics kit cooks into and reads from: how its buffer grows, and what
// reads past the stored bytes give.
#include "Runtime/Dynamics/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(MemoryStream, AnEmptyStreamGrowsBy4096OrByTwiceALargerStore)
{
    const struct
    {
        unsigned size;
        uint32_t capacity;
    } cases[] = {{1, 4096}, {4095, 4096}, {4096, 4096}, {4097, 8194}, {5000, 10000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        MemoryStream stream(nullptr, 0);
        EXPECT_EQ(stream.GetCapacity(), 0u);
        const std::vector<unsigned char> bytes(c.size, 0x5A);
        stream.storeBuffer(bytes.data(), c.size);
        EXPECT_EQ(stream.GetCapacity(), c.capacity);
        EXPECT_EQ(stream.GetWritePosition(), c.size);
        EXPECT_TRUE(stream.OwnsBuffer());
        EXPECT_EQ(std::memcmp(stream.GetBuffer(), bytes.data(), c.size), 0);
    }
}

TEST(MemoryStream, AStoreThatExactlyFillsTheBufferGrowsItFirst)
{
    MemoryStream stream(nullptr, 8);
    stream.storeDword(1).storeWord(2).storeByte(3);
    EXPECT_EQ(stream.GetCapacity(), 8u) << "seven of eight bytes fit";
    stream.storeByte(4);
    EXPECT_EQ(stream.GetCapacity(), 8u + 4096u);
    // What was written before the growth came along.
    EXPECT_EQ(stream.readDword(), 1u);
    EXPECT_EQ(stream.readWord(), 2u);
    EXPECT_EQ(stream.readByte(), 3u);
    EXPECT_EQ(stream.readByte(), 4u);
}

TEST(MemoryStream, ValuesReadBackAsStoredAndReadsPastTheStoredBytesGiveZeroWherever)
{
    MemoryStream stream(nullptr, 0);
    stream.storeByte(0xAB).storeWord(0xBEEF).storeDword(0xDEADBEEFu).storeFloat(1.5f).storeDouble(-2.25);
    EXPECT_EQ(stream.GetWritePosition(), 1u + 2u + 4u + 4u + 8u);
    EXPECT_EQ(stream.readByte(), 0xABu);
    EXPECT_EQ(stream.readWord(), 0xBEEFu);
    EXPECT_EQ(stream.readDword(), 0xDEADBEEFu);
    EXPECT_EQ(stream.readFloat(), 1.5f);
    EXPECT_EQ(stream.readDouble(), -2.25);
    const uint32_t end = stream.GetReadPosition();
    // The buffer holds 4096 bytes, but only 19 were written: the rest is no data.
    EXPECT_EQ(stream.readByte(), 0u);
    EXPECT_EQ(stream.readDouble(), 0.0);
    EXPECT_EQ(stream.GetReadPosition(), end);
    unsigned char destination[4] = {7, 7, 7, 7};
    stream.readBuffer(destination, 4);
    EXPECT_EQ(destination[0], 7) << "a read past the data leaves the destination alone";

    // Two bytes written: a word reads, a dword does not and keeps the position.
    MemoryStream shortStream(nullptr, 64);
    shortStream.storeWord(0x1234);
    EXPECT_EQ(shortStream.readDword(), 0u);
    EXPECT_EQ(shortStream.GetReadPosition(), 0u);
    EXPECT_EQ(shortStream.readWord(), 0x1234u);
    EXPECT_EQ(shortStream.readByte(), 0u);
}

TEST(MemoryStream, AStreamOverTheCallersBytesReadsThemInPlaceAndStoresIntoItsOwnCopy)
{
    unsigned char held[6] = {1, 0, 0, 0, 9, 9};
    {
        MemoryStream stream(held, 6);
        EXPECT_FALSE(stream.OwnsBuffer());
        EXPECT_EQ(stream.GetBuffer(), held);
        EXPECT_EQ(stream.readDword(), 1u);
        EXPECT_EQ(stream.readWord(), 0x0909u);
        EXPECT_EQ(stream.readByte(), 0u);
        stream.storeByte(42);
        EXPECT_TRUE(stream.OwnsBuffer());
        EXPECT_NE(stream.GetBuffer(), held);
        EXPECT_EQ(stream.GetWritePosition(), 7u);
        EXPECT_EQ(stream.readByte(), 42u);
    }
    // Never written to, never freed (the sanitizers would tell).
    EXPECT_EQ(held[4], 9);
}
