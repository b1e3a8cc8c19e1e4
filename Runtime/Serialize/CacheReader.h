#pragma once
// The block cache every object is read and written through: CacheBase hands out blocks of a
// file or of memory, CacheWrap is the cursor the transfer kinds move through them.
#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/Serialize/SerializeTypes.h"

// A source of fixed-size blocks over a file or a memory buffer.
class CacheBase
{
public:
    virtual ~CacheBase() {}
    // Makes the block present and pinned. begin is its first byte, readLimit is just past
    // its last readable byte, blockEnd just past its full size.
    virtual void LockCacheBlock(int block, UInt8** begin, UInt8** readLimit, UInt8** blockEnd, bool forReading) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual void Resize(int length) = 0;
    virtual int GetFileLength() const = 0;
    // Whole blocks below this length may be read straight into the caller's memory.
    virtual int GetPhysicalFileLength() const = 0;
    virtual void DirectRead(void* buffer, int position, int byteCount) = 0;
    virtual void DirectWrite(const void* buffer, int position, int byteCount) = 0;
    virtual int GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
};

// The cursor of one object's transfer over a CacheBase.
class CacheWrap
{
public:
    CacheWrap();

    // Reading the object that occupies [start, start + size) of the cache.
    void InitRead(CacheBase& cache, int start, int size);
    void InitWrite(CacheBase& cache, int position = 0);
    void SetPosition(SInt64 position);
    int GetPosition() const { return (int)(m_BlockPosition + m_Offset); }

    void Read(void* buffer, int byteCount)
    {
        if (byteCount > 0 && byteCount <= m_ReadLimit - m_Offset)
        {
            std::memcpy(buffer, m_Block + m_Offset, byteCount);
            m_Offset += byteCount;
        }
        else
            ReadSlow(buffer, byteCount);
    }

    void Write(const void* buffer, int byteCount)
    {
        if (byteCount > 0 && byteCount <= m_BlockEnd - m_Offset)
        {
            std::memcpy(m_Block + m_Offset, buffer, byteCount);
            m_Offset += byteCount;
        }
        else
            WriteSlow(buffer, byteCount);
    }

    // Reads one value as stored (no byte swap) at an absolute position and leaves the
    // cursor just behind it.
    template <class T, class = typename std::enable_if<!std::is_array<T>::value && !std::is_pointer<T>::value>::type>
    void Read(T& value, SInt64 position)
    {
        SInt64 offset = position - m_BlockPosition;
        if (position >= m_Start && offset >= 0 && offset + (SInt64)sizeof(T) <= m_ReadLimit)
        {
            std::memcpy(&value, m_Block + offset, sizeof(T));
            m_Offset = (int)offset + (int)sizeof(T);
        }
        else
            UpdateReadCache(&value, position, (int)sizeof(T));
    }

    void Align4Read() { m_Offset = (m_Offset + 3) & ~3; }
    void Align4Write();

    // Finishes the object: returns the position reached and releases the block.
    int End();

    bool HasError() const { return m_Error; }
    // Refuses the rest of the object: every later read delivers zeros. For data found
    // corrupt by the reader above the cache (a count the object cannot hold).
    void MarkDataInvalid();

    CacheBase* GetCacheBase() const { return m_Cache; }
    int GetStart() const { return m_Start; }
    SInt64 GetEnd() const { return m_End; }
    bool IsReading() const { return m_Reading; }
    // Bytes left between the cursor and the end of the object being read.
    SInt64 GetBytesLeft() const { return m_End - (m_BlockPosition + m_Offset); }

private:
    void LockBlock(int block);
    void ReadSlow(void* buffer, int byteCount);
    void WriteSlow(const void* buffer, int byteCount);
    void UpdateReadCache(void* buffer, SInt64 position, int byteCount);
    void UpdateWriteCache(const void* buffer, int byteCount);
    bool OutOfBoundsError(SInt64 position, SInt64 size);

    UInt8* m_Block;          // first byte of the current block
    int m_Offset;            // cursor, relative to m_Block; may pass the block after a bulk read
    int m_ReadLimit;         // relative end of what a fast read may take
    int m_BlockEnd;          // relative end of the block's memory (the fast write limit)
    int m_CurrentBlock;
    SInt64 m_BlockPosition;  // stream position of m_Block
    int m_BlockSize;
    CacheBase* m_Cache;
    bool m_Reading;
    int m_Start;
    SInt64 m_End;
    bool m_Error;
};

// Reads a span of a cache into memory block by block; bytes past the cache's end are left as they were.
void ReadFileCache(CacheBase& cache, void* buffer, int position, int byteCount);

// Copy the part of the stream range [position, position + byteCount) that falls inside the
// block range [blockPosition + from, blockPosition + to): out of block memory into the
// range's buffer (src), or from the range's buffer into block memory (dst).
void memcpy_constrained_src(void* rangeBuffer, SInt64 position, int byteCount, const UInt8* block, SInt64 blockPosition, int from, int to);
void memcpy_constrained_dst(const void* rangeBuffer, SInt64 position, int byteCount, UInt8* block, SInt64 blockPosition, int from, int to);
