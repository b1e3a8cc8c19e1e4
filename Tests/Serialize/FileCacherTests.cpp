/*
 * Checks a reader that serves a file in fixed-size blocks, with a limit on the blocks it keeps and
 * another on the files that stay open. Tests write small files whose bytes equal their own
 * offsets, so a value read back tells where it came from. They then lock and unlock blocks and ask
 * which blocks and files remain. The open-file limit spans readers, so one reader's access can
 * close another's file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <unistd.h>

#include "Runtime/Serialize/FileCacher.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// A private temporary folder per test, removed with its files afterwards.
class FileCacherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTestFolder("filecacher");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        // The files go first, because rmdir removes only an empty folder.
        for (const std::string& f : m_Files)
            std::remove(f.c_str());
        rmdir(m_Folder.c_str());
    }
    std::string MakeFile(const std::string& name, int length)
    {
        std::string path = m_Folder + "/" + name;
        std::vector<UInt8> bytes(length);
        // Byte i holds i, wrapping after 255, so byte 32 of a file must read as 32.
        std::iota(bytes.begin(), bytes.end(), 0);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        m_Files.push_back(path);
        return path;
    }
    void Touch(FileCacherRead& cache, int block)
    {
        UInt8 *begin, *limit, *end;
        cache.LockCacheBlock(block, &begin, &limit, &end, true);
        cache.UnlockCacheBlock(block);
    }

    std::string m_Folder;
    std::vector<std::string> m_Files;
};
}

TEST_F(FileCacherTest, ReadsBlocksUpToTheFileEnd)
{
    FileCacherRead cache(MakeFile("a", 40), 16, 2);
    EXPECT_EQ(cache.GetFileLength(), 40);
    EXPECT_EQ(cache.GetPathName(), m_Folder + "/a");
    UInt8 *begin, *limit, *end;
    cache.LockCacheBlock(2, &begin, &limit, &end, true);
    // With 16-byte blocks, block 2 covers bytes 32 to 47 but the file ends at 40: limit marks the
    // 8 bytes present, end the full block.
    EXPECT_EQ(limit - begin, 8);
    EXPECT_EQ(end - begin, 16);
    EXPECT_EQ(begin[0], 32);
    EXPECT_EQ(begin[7], 39);
    cache.UnlockCacheBlock(2);

    CacheWrap cursor;
    cursor.InitRead(cache, 0, 40);
    std::vector<UInt8> all(40);
    cursor.Read(all.data(), 40);
    EXPECT_EQ(all[39], 39);
    EXPECT_EQ(cursor.End(), 40);
}

TEST_F(FileCacherTest, FreesTheLeastRecentlyLockedBlock)
{
    FileCacherRead cache(MakeFile("b", 64), 16, 2);
    Touch(cache, 0);
    Touch(cache, 1);
    // Locking block 0 again leaves block 1 as the oldest, so loading block 2 drops 1 although 0
    // was loaded first.
    Touch(cache, 0);
    Touch(cache, 2);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2);
    EXPECT_TRUE(cache.IsBlockCached(0));
    EXPECT_FALSE(cache.IsBlockCached(1));
    EXPECT_TRUE(cache.IsBlockCached(2));
}

TEST_F(FileCacherTest, LockedBlocksMayExceedTheLimitUntilUnlocked)
{
    FileCacherRead cache(MakeFile("c", 64), 16, 2);
    UInt8 *begin, *limit, *end;
    cache.LockCacheBlock(0, &begin, &limit, &end, true);
    cache.LockCacheBlock(1, &begin, &limit, &end, true);
    cache.LockCacheBlock(2, &begin, &limit, &end, true);
    EXPECT_EQ(cache.GetCachedBlockCount(), 3);
    // Three blocks exceed the limit of 2, so the first one unlocked is freed at once; the later
    // unlocks find the count within the limit.
    cache.UnlockCacheBlock(1);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2);
    EXPECT_FALSE(cache.IsBlockCached(1));
    cache.UnlockCacheBlock(0);
    cache.UnlockCacheBlock(2);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2);
}

TEST_F(FileCacherTest, AtMostFiveFilesStayOpen)
{
    std::vector<std::unique_ptr<FileCacherRead>> caches;
    for (int i = 0; i < 6; ++i)
    {
        caches.emplace_back(new FileCacherRead(MakeFile("f" + std::to_string(i), 32), 16, 1));
        Touch(*caches.back(), 0);
        // Drop the block so that the next touch reads the file again.
        Touch(*caches.back(), 1);
    }
    EXPECT_FALSE(caches[0]->IsFileOpen());
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(caches[i]->IsFileOpen()) << i;
    // Reopening file 0 makes six again, so file 1, now the least recently used, is closed.
    Touch(*caches[0], 0);
    EXPECT_TRUE(caches[0]->IsFileOpen());
    EXPECT_FALSE(caches[1]->IsFileOpen());
    // Destroying a reader gives its place back: file 1 can reopen without closing file 3.
    caches[2].reset();
    Touch(*caches[1], 0);
    EXPECT_TRUE(caches[1]->IsFileOpen());
    EXPECT_TRUE(caches[3]->IsFileOpen());
}

TEST_F(FileCacherTest, MissingFileReadsAsEmpty)
{
    LogCapture log;
    FileCacherRead cache(m_Folder + "/missing", 16, 2);
    EXPECT_EQ(cache.GetFileLength(), 0);
    CacheWrap cursor;
    cursor.InitRead(cache, 0, 4);
    // A nonzero start shows that the failed read writes zeros.
    int value = 5;
    cursor.Read(&value, 4);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(log.Contains("[Position out of bounds!]"));
}

TEST_F(FileCacherTest, DirectReadPastTheEndIsReported)
{
    FileCacherRead cache(MakeFile("d", 20), 16, 2);
    LogCapture log;
    std::vector<UInt8> out(16, 0xEE);
    // Only bytes 16 to 19 exist; they are still delivered.
    cache.DirectRead(out.data(), 16, 16);
    EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(out[3], 19);
}
