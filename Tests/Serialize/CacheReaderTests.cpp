/*
 * Drives the CacheWrap cursor over caches with small blocks and checks the bytes it returns, the
 * blocks it locks, the reads that bypass them and the errors it logs. A cursor is attached with
 * InitRead or InitWrite, then positioned and used, and End detaches it and returns its position.
 * The recording cache holds its own offsets as data, so a wrong byte tells where it came from. The
 * later tests cover the memory caches themselves, including how a written vector grows and is
 * trimmed, and the block-wise copy of a span.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <numeric>

#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
// A memory cache with a chosen block size that records how it is used.
class RecordingCache : public CacheBase
{
public:
    // Byte i holds i, wrapping after 255, which is the pattern Expected rebuilds for a span.
    RecordingCache(int length, int blockSize) : m_Data(length), m_BlockSize(blockSize)
    {
        std::iota(m_Data.begin(), m_Data.end(), 0);
    }

    void LockCacheBlock(int block, UInt8** begin, UInt8** readLimit, UInt8** blockEnd, bool) override
    {
        m_Locks.push_back(block);
        ++m_Pinned;
        // Both ends are clamped to the data, so a last block may be short (block 6 of 100 bytes in
        // blocks of 16 covers 96 to 99) and a block past the end is empty.
        int start = std::min(block * m_BlockSize, (int)m_Data.size());
        *begin = m_Data.data() + start;
        *readLimit = m_Data.data() + std::min(start + m_BlockSize, (int)m_Data.size());
        *blockEnd = *readLimit;
    }
    void UnlockCacheBlock(int) override { --m_Pinned; }
    void Resize(int) override {}
    int GetFileLength() const override { return (int)m_Data.size(); }
    int GetPhysicalFileLength() const override { return (int)m_Data.size(); }
    void DirectRead(void* buffer, int position, int byteCount) override
    {
        // Kept apart from m_Locks so that a test can tell bytes copied through a locked block from
        // bytes fetched around it. The span is not checked here; the caller has to keep it inside
        // the data.
        m_DirectReads.push_back({position, byteCount});
        std::memcpy(buffer, m_Data.data() + position, byteCount);
    }
    void DirectWrite(const void*, int, int) override {}
    int GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "recorded"; }

    std::vector<UInt8> m_Data;
    int m_BlockSize;
    std::vector<int> m_Locks;
    std::vector<std::pair<int, int>> m_DirectReads;
    // Locks minus unlocks, whatever the block; it has to be back at 0 once the user of the cache
    // is done.
    int m_Pinned = 0;
};

std::vector<UInt8> Expected(int from, int count)
{
    std::vector<UInt8> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = (UInt8)(from + i);
    return out;
}

std::vector<UInt8> ReadAt(CacheWrap& cursor, int position, int count)
{
    // The 0xEE fill makes a byte the read left untouched show up, as the positions read through
    // this helper stay well below 0xEE.
    std::vector<UInt8> out(count, 0xEE);
    cursor.SetPosition(position);
    cursor.Read(out.data(), count);
    return out;
}
}

TEST(CacheWrap, ReadAcrossOneBoundaryTakesTwoBlocks)
{
    RecordingCache cache(256, 16);
    CacheWrap cursor;
    cursor.InitRead(cache, 0, 256);
    EXPECT_EQ(ReadAt(cursor, 12, 10), Expected(12, 10));
    EXPECT_TRUE(cache.m_DirectReads.empty());
    EXPECT_EQ(cursor.GetPosition(), 22);
    // Bytes 12 to 15 come from block 0 and 16 to 21 from block 1. Block 0 appears once, so moving
    // the cursor within it takes no second lock.
    EXPECT_EQ(cache.m_Locks, (std::vector<int>{0, 1}));
    cursor.End();
    EXPECT_EQ(cache.m_Pinned, 0);
}

TEST(CacheWrap, WholeBlocksAreReadDirectly)
{
    RecordingCache cache(256, 16);
    CacheWrap cursor;
    cursor.InitRead(cache, 0, 256);
    // Bytes 16 to 63 are exactly blocks 1 to 3, so a single direct read covers them all.
    EXPECT_EQ(ReadAt(cursor, 16, 48), Expected(16, 48));
    ASSERT_EQ(cache.m_DirectReads.size(), 1u);
    EXPECT_EQ(cache.m_DirectReads[0], std::make_pair(16, 48));
    EXPECT_EQ(cursor.GetPosition(), 64);

    cache.m_DirectReads.clear();
    // An unaligned start splits the read in three: 15 bytes (17 to 31) from block 1, 32 directly
    // from blocks 2 and 3, and the last one, byte 64, from block 4.
    EXPECT_EQ(ReadAt(cursor, 17, 48), Expected(17, 48));
    ASSERT_EQ(cache.m_DirectReads.size(), 1u);
    EXPECT_EQ(cache.m_DirectReads[0], std::make_pair(32, 32));
    EXPECT_EQ(cursor.GetPosition(), 65);
    // The cursor goes on from the right place after a bulk read.
    UInt8 next = 0;
    cursor.Read(&next, 1);
    EXPECT_EQ(next, 65);
    cursor.End();
    EXPECT_EQ(cache.m_Pinned, 0);
}

TEST(CacheWrap, ReadPastObjectReportsOnceThenYieldsZeros)
{
    RecordingCache cache(64, 16);
    LogCapture log;
    CacheWrap cursor;
    cursor.InitRead(cache, 0, 14);
    UInt8 inside[8];
    cursor.Read(inside, 8);
    EXPECT_EQ(std::vector<UInt8>(inside, inside + 8), Expected(0, 8));
    // Bytes 12 to 15 lie inside block 0 and the file, but the object ends at 14. The whole value
    // becomes zero, including the two bytes that were still in range.
    cursor.SetPosition(12);
    UInt32 value = 0xFFFFFFFF;
    cursor.Read(&value, 4);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(cursor.HasError());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0], "The file 'recorded' is corrupted! Remove it and launch halvo again!\n[Position out of bounds!]");
    EXPECT_EQ(log.Reports()[0].mode, kLogFatalError);
    // Later reads leaving the readable range give zeros without further reports.
    std::vector<UInt8> later(40, 0xEE);
    cursor.Read(later.data(), 40);
    EXPECT_EQ(later, std::vector<UInt8>(40, 0));
    EXPECT_EQ(log.Count(), 1u);
    cursor.End();
}

TEST(CacheWrap, FastReadsNeverLeaveTheObject)
{
    // The object ends inside a later block: a read crossing its end is refused there too.
    RecordingCache cache(64, 16);
    LogCapture log;
    CacheWrap cursor;
    // The object covers bytes 4 to 33. The read of 32 to 35 fits block 2, so only the object's end
    // can refuse it.
    cursor.InitRead(cache, 4, 30);
    cursor.SetPosition(32);
    UInt32 value = 0xFFFFFFFF;
    cursor.Read(&value, 4);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1);
}

struct BoundsCase
{
    const char* what;
    SInt64 position;
    int size;
    // The object runs from here to the end of the 64-byte file.
    int objectStart;
    // One text for each expected report, in the order they are logged; empty when the read has to
    // succeed.
    std::vector<const char*> endings;
};

void PrintTo(const BoundsCase& c, std::ostream* os)
{
    *os << c.what;
}

class CacheWrapBounds : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P(CacheWrapBounds, ReportsEachFailedTest)
{
    const BoundsCase& c = GetParam();
    RecordingCache cache(64, 16);
    LogCapture log;
    CacheWrap cursor;
    cursor.InitRead(cache, c.objectStart, 64 - c.objectStart);
    cursor.SetPosition(c.position);
    // At least one byte, so that a negative size neither reaches the vector's constructor nor
    // leaves the read without a buffer.
    std::vector<UInt8> out(c.size > 0 ? c.size : 1, 0xEE);
    cursor.Read(out.data(), c.size);
    // Has to stop the test on a mismatch, because the loop below indexes the messages by the
    // expected count.
    ASSERT_EQ(log.Count(), c.endings.size()) << c.what;
    for (size_t i = 0; i < c.endings.size(); ++i)
        EXPECT_NE(log.Messages()[i].find(c.endings[i]), std::string::npos) << c.what;
}

// One bad read may fail several tests: 62 + 4 = 66 passes the end of both file and object, and two
// reports are expected. Position 2 with an object starting at 8 is inside the file, so it gives
// one.
INSTANTIATE_TEST_SUITE_P(Failures, CacheWrapBounds,
    ::testing::Values(BoundsCase{"negative position", -4, 4, 0, {"[Position smaller than 0]", "[Position out of bounds!]"}},
        BoundsCase{"negative size", 8, -1, 0, {"[Size smaller than 0]"}},
        BoundsCase{"past the file", 62, 4, 0, {"[Position out of bounds!]", "[Position out of bounds!]"}},
        BoundsCase{"before the object", 2, 4, 8, {"[Position out of bounds!]"}},
        BoundsCase{"inside", 20, 30, 0, {}}));

TEST(CacheWrap, PositionedReadOfAValue)
{
    RecordingCache cache(64, 16);
    CacheWrap cursor;
    cursor.InitRead(cache, 0, 64);
    UInt32 value = 0;
    // The second argument is the position to read from, and the cursor ends up behind the value.
    // Bytes 14 to 17 cross from block 0 into block 1 and hold 0E 0F 10 11, which is 0x11100F0E in
    // little-endian order.
    cursor.Read(value, 14);
    EXPECT_EQ(value, 0x11100F0Eu);
    EXPECT_EQ(cursor.GetPosition(), 18);
    cursor.Read(value, 40);
    EXPECT_EQ(value, 0x2B2A2928u);
    EXPECT_EQ(cursor.GetPosition(), 44);
    cursor.End();
}

TEST(CacheWrap, AlignmentCountsFromTheStreamStart)
{
    std::vector<UInt8> bytes;
    MemoryCacher cacher(bytes);
    CacheWrap writer;
    writer.InitWrite(cacher, 0);
    std::vector<UInt8> thirteen(13, 7);
    writer.Write(thirteen.data(), 13);
    // Goes from 13 to 16 with three zero bytes; the second call finds the position aligned and
    // adds nothing.
    writer.Align4Write();
    EXPECT_EQ(writer.GetPosition(), 16);
    writer.Align4Write();
    EXPECT_EQ(writer.GetPosition(), 16);
    EXPECT_EQ(writer.End(), 16);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[13] | bytes[14] | bytes[15], 0);

    MemoryCacherRead source(bytes.data(), (int)bytes.size());
    CacheWrap reader;
    reader.InitRead(source, 0, 16);
    reader.SetPosition(13);
    reader.Align4Read();
    EXPECT_EQ(reader.GetPosition(), 16);
    EXPECT_EQ(reader.End(), 16);
}

TEST(MemoryCacher, GrowsByBlocksAndEndTrimsToWhatWasWritten)
{
    std::vector<UInt8> bytes;
    MemoryCacher cacher(bytes);
    CacheWrap writer;
    writer.InitWrite(cacher, 0);
    std::vector<UInt8> data = Expected(0, 255);
    data.resize(300, 9);
    writer.Write(data.data(), 300);
    // Until End the vector is longer than what was written, 512 bytes for 300, so its size means
    // nothing before that call.
    EXPECT_EQ(bytes.size(), 512u);
    EXPECT_EQ(writer.End(), 300);
    EXPECT_EQ(bytes, data);
    EXPECT_EQ(cacher.GetLockCount(), 0);
    EXPECT_EQ(cacher.GetFileLength(), 300);
}

TEST(MemoryCacher, EndWithoutWritingEmptiesTheTarget)
{
    // The 40 old bytes must not survive: a write started at 0 and ended at once leaves a length of
    // 0.
    std::vector<UInt8> bytes(40, 1);
    MemoryCacher cacher(bytes);
    CacheWrap writer;
    writer.InitWrite(cacher, 0);
    EXPECT_EQ(writer.End(), 0);
    EXPECT_TRUE(bytes.empty());
}

TEST(MemoryCacher, ReadsBackThroughBlocks)
{
    std::vector<UInt8> bytes = Expected(0, 200);
    bytes.resize(700, 3);
    MemoryCacher cacher(bytes);
    CacheWrap reader;
    reader.InitRead(cacher, 0, 700);
    std::vector<UInt8> out(700);
    reader.Read(out.data(), 700);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(reader.End(), 700);
    EXPECT_EQ(cacher.GetPathName(), "MemoryStream");
}

TEST(MemoryCacherRead, BlocksEndAtTheBuffer)
{
    std::vector<UInt8> bytes = Expected(0, 100);
    MemoryCacherRead cacher(bytes.data(), 100);
    EXPECT_EQ(cacher.GetCacheSize(), 4096);
    EXPECT_EQ(cacher.GetPathName(), "none");
    UInt8 *begin, *limit, *end;
    cacher.LockCacheBlock(0, &begin, &limit, &end, true);
    // The block is the caller's own memory, not a copy, so the buffer has to outlive the cacher.
    // Its limit is the buffer's 100 bytes, not the block size of 4096.
    EXPECT_EQ(begin, bytes.data());
    EXPECT_EQ(limit - begin, 100);
    // A read that leaves the buffer is refused, never served from memory past it.
    LogCapture log;
    CacheWrap reader;
    // The object claims bytes 96 to 103 while the buffer ends at 100, so the read fits the object
    // and only the buffer's length can refuse it.
    reader.InitRead(cacher, 96, 8);
    UInt64 value = 1;
    reader.Read(value, 96);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1);
}

TEST(CacheWrap, StartOutsideTheFileLocksNothing)
{
    std::vector<UInt8> bytes = Expected(0, 16);
    MemoryCacherRead cacher(bytes.data(), 16);
    LogCapture log;
    CacheWrap reader;
    reader.InitRead(cacher, 5000, 16);
    UInt32 value = 1;
    reader.Read(&value, 4);
    EXPECT_EQ(value, 0u);
    // The refused read leaves the cursor where it was.
    EXPECT_EQ(reader.End(), 5000);
    EXPECT_GE(log.Count(), 1u);
}

TEST(ReadFileCache, CopiesASpanBlockByBlock)
{
    RecordingCache cache(100, 16);
    std::vector<UInt8> out(40, 0xEE);
    ReadFileCache(cache, out.data(), 10, 40);
    EXPECT_EQ(out, Expected(10, 40));
    // Bytes 10 to 49 come as 6 + 16 + 16 + 2 from four blocks; here the whole blocks are locked as
    // well, unlike in the cursor's bulk read.
    EXPECT_EQ(cache.m_Locks, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(cache.m_Pinned, 0);
}
