#pragma once
// Caches over memory: a fixed read-only buffer (asset files held in memory) and a growable
// byte vector (serialized copies of objects).
#include <vector>

#include "Runtime/Serialize/CacheReader.h"

// Reads a fixed buffer that the caller keeps alive.
class MemoryCacherRead : public CacheBase
{
public:
    enum { kBlockSize = 4096 };

    MemoryCacherRead(const void* data, int length);

    void LockCacheBlock(int block, UInt8** begin, UInt8** readLimit, UInt8** blockEnd, bool forReading) override;
    void UnlockCacheBlock(int) override {}
    void Resize(int) override {}
    int GetFileLength() const override { return m_Length; }
    int GetPhysicalFileLength() const override { return m_Length; }
    void DirectRead(void* buffer, int position, int byteCount) override;
    void DirectWrite(const void*, int, int) override {}
    int GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    UInt8* m_Data;
    int m_Length;
};

// Reads and writes a byte vector that the caller owns; writing grows it block by block.
class MemoryCacher : public CacheBase
{
public:
    enum { kBlockSize = 256 };

    explicit MemoryCacher(std::vector<UInt8>& data);

    void LockCacheBlock(int block, UInt8** begin, UInt8** readLimit, UInt8** blockEnd, bool forReading) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    void Resize(int length) override;
    int GetFileLength() const override { return m_Length; }
    int GetPhysicalFileLength() const override { return m_Length; }
    void DirectRead(void* buffer, int position, int byteCount) override;
    void DirectWrite(const void* buffer, int position, int byteCount) override;
    int GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    int GetLockCount() const { return m_LockCount; }

private:
    std::vector<UInt8>& m_Data;
    int m_Length;
    int m_LockCount;
};
