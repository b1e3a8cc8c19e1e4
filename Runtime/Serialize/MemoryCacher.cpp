/*
 * Presents memory as blocks, so that CacheWrap can treat a buffer like a file. The read-only cache
 * hands out pointers straight into the caller's buffer. The writable one grows its vector by whole
 * blocks as they are locked, and Resize, called from CacheWrap::End, then cuts it to the length
 * written.
 */
#include "Runtime/Serialize/MemoryCacher.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Block pointers stay inside [data, data + length]: a block past the end has nothing readable.
void BlockRange(UInt8* data, int length, int blockSize, int block, UInt8** begin, UInt8** readLimit)
{
    // With length 5000 and 4096-byte blocks, block 1 covers [4096, 5000) and block 2 is empty at
    // 5000. A cursor resting at the end of the data can ask for such an empty block.
    SInt64 start = std::min<SInt64>((SInt64)block * blockSize, length);
    SInt64 limit = std::min<SInt64>(start + blockSize, length);
    if (block < 0)
        start = limit = 0;
    *begin = data + start;
    *readLimit = data + limit;
}
}

MemoryCacherRead::MemoryCacherRead(const void* data, int length)
    : m_Data(static_cast<UInt8*>(const_cast<void*>(data)))
    , m_Length(data ? std::max(length, 0) : 0)
{
}

void MemoryCacherRead::LockCacheBlock(int block, UInt8** begin, UInt8** readLimit, UInt8** blockEnd, bool)
{
    BlockRange(m_Data, m_Length, kBlockSize, block, begin, readLimit);
    // Nothing past the buffer is ours, so the block ends where its readable part ends.
    *blockEnd = *readLimit;
}

void MemoryCacherRead::DirectRead(void* buffer, int position, int byteCount)
{
    if (position < 0 || byteCount <= 0 || (SInt64)position + byteCount > m_Length)
    {
        FatalErrorString("m_FileSize - position < size");
        return;
    }
    std::memcpy(buffer, m_Data + position, byteCount);
}

MemoryCacher::MemoryCacher(std::vector<UInt8>& data)
    : m_Data(data)
    , m_Length((int)data.size())
    , m_LockCount(0)
{
}

void MemoryCacher::LockCacheBlock(int block, UInt8** begin, UInt8** readLimit, UInt8** blockEnd, bool forReading)
{
    if (!forReading && block >= 0)
    {
        // Growing may move the vector's memory, so block pointers from earlier locks must not be
        // used after a lock for writing.
        size_t needed = (size_t)(block + 1) * kBlockSize;
        if (m_Data.size() < needed)
            m_Data.resize(needed, 0);
    }
    ++m_LockCount;
    UInt8* data = m_Data.data();
    int size = (int)m_Data.size();
    BlockRange(data, std::min(m_Length, size), kBlockSize, block, begin, readLimit);
    if (!forReading && block >= 0)
    {
        *begin = data + (size_t)block * kBlockSize;
        *blockEnd = *begin + kBlockSize;
        SInt64 limit = std::min<SInt64>(kBlockSize, std::max<SInt64>((SInt64)m_Length - (SInt64)block * kBlockSize, 0));
        *readLimit = *begin + limit;
    }
    else
        *blockEnd = *readLimit;
}

void MemoryCacher::Resize(int length)
{
    // Locking for writing leaves m_Length alone; only this call changes it. After 300 bytes
    // written to an empty vector, its 512 bytes shrink to 300.
    m_Length = std::max(length, 0);
    m_Data.resize(m_Length);
}

void MemoryCacher::DirectRead(void* buffer, int position, int byteCount)
{
    // Bounded by the vector's size, not m_Length; a refused read leaves the buffer untouched and
    // reports nothing.
    if (position < 0 || byteCount <= 0 || (SInt64)position + byteCount > (SInt64)m_Data.size())
        return;
    std::memcpy(buffer, m_Data.data() + position, byteCount);
}

void MemoryCacher::DirectWrite(const void* buffer, int position, int byteCount)
{
    if (position < 0 || byteCount <= 0)
        return;
    if ((size_t)position + byteCount > m_Data.size())
        m_Data.resize((size_t)position + byteCount, 0);
    std::memcpy(m_Data.data() + position, buffer, byteCount);
}
