#pragma once
// The block cache over a file on disk, and the process-wide bound on open files.
#include <map>
#include <memory>
#include <string>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Utilities/File.h"

// Keeps at most five files open for all file caches together, closing the one used longest ago.
class OpenFilesCache
{
public:
    enum { kOpenedFileCacheCount = 5 };

    OpenFilesCache();
    // Makes sure the file is open at the path, closing another if all slots are taken.
    void OpenCached(File& file, const std::string& path);
    // Closes the file if it holds a slot and frees the slot.
    void ForgetFile(File& file);

private:
    File* m_Files[kOpenedFileCacheCount];
    int m_TimeStamps[kOpenedFileCacheCount];
    int m_Counter;
};

extern OpenFilesCache gOpenFilesCache;

// Reads a file through a bounded number of blocks, freeing the least recently locked one.
class FileCacherRead : public CacheBase
{
public:
    struct CacheBlock
    {
        std::unique_ptr<UInt8[]> data;
        int block;
        int lockCount;
        int lastUsed;
    };

    FileCacherRead(const std::string& path, int cacheSize, int cacheBlockLimit);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void LockCacheBlock(int block, UInt8** begin, UInt8** readLimit, UInt8** blockEnd, bool forReading) override;
    void UnlockCacheBlock(int block) override;
    void Resize(int length) override;
    int GetFileLength() const override { return m_FileSize; }
    int GetPhysicalFileLength() const override { return m_FileSize; }
    void DirectRead(void* buffer, int position, int byteCount) override;
    void DirectWrite(const void*, int, int) override {}
    int GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return m_Path; }

    int GetCachedBlockCount() const { return (int)m_Cache.size(); }
    bool IsBlockCached(int block) const { return m_Cache.count(block) != 0; }
    bool IsFileOpen() const { return m_File.IsOpen(); }

private:
    void ReadCacheBlock(CacheBlock& block);
    bool FreeSingleCache();

    std::map<int, CacheBlock> m_Cache;
    int m_CacheSize;
    int m_CacheBlockLimit;
    int m_FileSize;
    int m_UseCounter;
    std::string m_Path;
    File m_File;
};
