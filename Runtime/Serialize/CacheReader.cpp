/*
 * Moves one object's bytes between a caller's buffer and blocks locked in a CacheBase. The inline
 * Read and Write of the header serve what fits the current block and hand the rest to ReadSlow and
 * WriteSlow. SetPosition swaps the one locked block when the cursor enters another, and
 * OutOfBoundsError guards these slower paths and keeps a failure in m_Error. A transfer begins
 * with InitRead or InitWrite and finishes with End, which gives the block back.
 */
#include "Runtime/Serialize/CacheReader.h"

#include <algorithm>
#include <climits>

#include "Runtime/Serialize/StoredObjectFaults.h"
#include "Runtime/Utilities/LogAssert.h"

CacheWrap::CacheWrap()
    : m_Block(nullptr)
    , m_Offset(0)
    , m_ReadLimit(0)
    , m_BlockEnd(0)
    , m_CurrentBlock(-1)
    , m_BlockPosition(0)
    , m_BlockSize(0)
    , m_Cache(nullptr)
    , m_Reading(false)
    , m_Start(0)
    , m_End(0)
    , m_Error(false)
{
}

// A block still locked from an earlier transfer is forgotten here, not unlocked, so End has to
// come first. m_Error is cleared only by the constructor.
void CacheWrap::InitRead(CacheBase& cache, int start, int size)
{
    m_Cache = &cache;
    m_Reading = true;
    m_BlockSize = cache.GetCacheSize();
    m_Start = start;
    m_End = (SInt64)start + size;
    m_Block = nullptr;
    m_Offset = m_ReadLimit = m_BlockEnd = 0;
    m_CurrentBlock = -1;
    m_BlockPosition = start;
    // A start outside the file or the object locks nothing: every read then delivers zeros.
    SetPosition(start);
}

void CacheWrap::InitWrite(CacheBase& cache, int position)
{
    m_Cache = &cache;
    m_Reading = false;
    m_BlockSize = cache.GetCacheSize();
    m_Start = 0;
    m_End = 0;
    m_Block = nullptr;
    m_Offset = m_ReadLimit = m_BlockEnd = 0;
    m_CurrentBlock = -1;
    m_BlockPosition = position;
    SetPosition(position);
}

void CacheWrap::LockBlock(int block)
{
    UInt8 *begin = nullptr, *readLimit = nullptr, *blockEnd = nullptr;
    m_Cache->LockCacheBlock(block, &begin, &readLimit, &blockEnd, m_Reading);
    m_CurrentBlock = block;
    m_Block = begin;
    m_BlockPosition = (SInt64)block * m_BlockSize;
    m_ReadLimit = (int)(readLimit - begin);
    m_BlockEnd = (int)(blockEnd - begin);
    if (m_Reading)
    {
        // Fast reads never leave the object, whichever block they are served from.
        SInt64 objectEnd = m_End - m_BlockPosition;
        // With 256-byte blocks, an object at [300, 400) lies in block 1, which starts at 256, so
        // the limit drops from 256 to 400 - 256 = 144.
        if (objectEnd < m_ReadLimit)
            m_ReadLimit = (int)std::max<SInt64>(objectEnd, 0);
    }
}

void CacheWrap::SetPosition(SInt64 position)
{
    if (OutOfBoundsError(position, 0))
        return;
    int block = (int)(position / m_BlockSize);
    if (block != m_CurrentBlock)
    {
        if (m_CurrentBlock != -1)
            m_Cache->UnlockCacheBlock(m_CurrentBlock);
        LockBlock(block);
    }
    m_Offset = (int)(position - m_BlockPosition);
}

// Returns true when the span is refused. The answer is sticky: after one failure later calls
// return true without a new message. An empty span exactly at the end passes, so the cursor may
// rest there.
bool CacheWrap::OutOfBoundsError(SInt64 position, SInt64 size)
{
    if (m_Error)
        return true;
    if (m_Cache == nullptr)
    {
        m_Error = true;
        return true;
    }
    // The object whose data was being read, when one was, and its file: the read of it stops there.
    const ScopedObjectBeingRead* read = GetObjectBeingRead();
    const std::string prefix = "The file '" + (read != nullptr ? read->path : m_Cache->GetPathName()) + "' is corrupted! Remove it and launch halvo again!\n";
    const std::string object = read != nullptr
        ? " Reading " + DescribeObjectBeingRead(*read) + ": the rest of its data reads as zeros."
        : std::string();
    if (position < 0)
    {
        FatalErrorString(prefix + "[Position smaller than 0]" + object);
        m_Error = true;
    }
    if (size < 0)
    {
        FatalErrorString(prefix + "[Size smaller than 0]" + object);
        m_Error = true;
    }
    if (m_Reading)
    {
        if (position + size > m_Cache->GetFileLength())
        {
            FatalErrorString(prefix + "[Position out of bounds!]" + object);
            m_Error = true;
        }
        if (position + size > m_End)
        {
            FatalErrorString(prefix + "[Position out of bounds!]" + object);
            m_Error = true;
        }
        if (position < m_Start)
        {
            FatalErrorString(prefix + "[Position out of bounds!]" + object);
            m_Error = true;
        }
    }
    else if (position + size > INT_MAX)
    {
        // Positions are 32-bit: a stream cannot grow past them.
        FatalErrorString(prefix + "[Position out of bounds!]" + object);
        m_Error = true;
    }
    return m_Error;
}

// Also receives empty and negative counts and reads after an error. With 256-byte blocks, 1000
// bytes from 300 split into 212 through the cache up to 512, three whole blocks (768) directly up
// to 1280, and the last 20 through the cache.
void CacheWrap::ReadSlow(void* buffer, int byteCount)
{
    SInt64 p = m_BlockPosition + m_Offset;
    OutOfBoundsError(p, byteCount);
    if (m_Error)
    {
        if (byteCount > 0)
            std::memset(buffer, 0, byteCount);
        return;
    }
    if (byteCount == 0)
        return;

    UInt8* out = static_cast<UInt8*>(buffer);
    int done = 0;
    // Taken from the stream position, because m_Offset can lie at or past the end of the locked
    // block.
    int intoBlock = (int)(p % m_BlockSize);
    if (intoBlock != 0)
    {
        int piece = std::min(byteCount, m_BlockSize - intoBlock);
        UpdateReadCache(out, p, piece);
        done += piece;
    }

    // Whole blocks go straight from the source into the caller's memory.
    SInt64 directEnd = std::min<SInt64>(m_Cache->GetPhysicalFileLength(), p + byteCount);
    SInt64 wholeBytes = directEnd - (p + done);
    if (wholeBytes >= m_BlockSize && !m_Error)
    {
        int direct = (int)(wholeBytes / m_BlockSize * m_BlockSize);
        m_Cache->DirectRead(out + done, (int)(p + done), direct);
        done += direct;
        // The locked block stays and only the offset moves, past its end, so the next inline Read
        // finds no room and comes back to ReadSlow.
        m_Offset = (int)(p + done - m_BlockPosition);
    }

    while (done < byteCount)
    {
        int piece = std::min(byteCount - done, m_BlockSize);
        UpdateReadCache(out + done, p + done, piece);
        done += piece;
    }
}

// Copies the overlap of both ranges, nothing if they are disjoint. For 10 bytes at 250 and a block
// at 256, 4 bytes go to buffer offset 6.
void memcpy_constrained_src(void* rangeBuffer, SInt64 position, int byteCount, const UInt8* block, SInt64 blockPosition, int from, int to)
{
    SInt64 begin = std::max(position, blockPosition + from);
    SInt64 end = std::min(position + byteCount, blockPosition + to);
    if (begin < end)
        std::memcpy(static_cast<UInt8*>(rangeBuffer) + (begin - position), block + (begin - blockPosition), (size_t)(end - begin));
}

void memcpy_constrained_dst(const void* rangeBuffer, SInt64 position, int byteCount, UInt8* block, SInt64 blockPosition, int from, int to)
{
    SInt64 begin = std::max(position, blockPosition + from);
    SInt64 end = std::min(position + byteCount, blockPosition + to);
    if (begin < end)
        std::memcpy(block + (begin - blockPosition), static_cast<const UInt8*>(rangeBuffer) + (begin - position), (size_t)(end - begin));
}

// The span must not exceed one block, so it touches at most two: the one at its start and the one
// at its end. If they are the same, the second copy repeats the first harmlessly. The second
// SetPosition leaves the cursor behind the span.
void CacheWrap::UpdateReadCache(void* buffer, SInt64 position, int byteCount)
{
    OutOfBoundsError(position, byteCount);
    if (m_Error)
    {
        if (byteCount > 0)
            std::memset(buffer, 0, byteCount);
        return;
    }
    SetPosition(position);
    memcpy_constrained_src(buffer, position, byteCount, m_Block, m_BlockPosition, 0, m_ReadLimit);
    SetPosition(position + byteCount);
    memcpy_constrained_src(buffer, position, byteCount, m_Block, m_BlockPosition, 0, m_ReadLimit);
}

void CacheWrap::WriteSlow(const void* buffer, int byteCount)
{
    if (byteCount <= 0)
    {
        if (byteCount < 0)
            OutOfBoundsError(GetPosition(), byteCount);
        return;
    }
    const UInt8* in = static_cast<const UInt8*>(buffer);
    int done = 0;
    while (done < byteCount && !m_Error)
    {
        int piece = std::min(byteCount - done, m_BlockSize);
        UpdateWriteCache(in + done, piece);
        done += piece;
    }
}

void CacheWrap::UpdateWriteCache(const void* buffer, int byteCount)
{
    SInt64 p = m_BlockPosition + m_Offset;
    if (OutOfBoundsError(p, byteCount))
        return;
    memcpy_constrained_dst(buffer, p, byteCount, m_Block, m_BlockPosition, 0, m_BlockEnd);
    SetPosition(p + byteCount);
    if (m_Error)
        return;
    memcpy_constrained_dst(buffer, p, byteCount, m_Block, m_BlockPosition, 0, m_BlockEnd);
}

void CacheWrap::Align4Write()
{
    static const UInt8 kZeros[4] = {0, 0, 0, 0};
    // The block offset can stand for the stream position while block sizes are multiples of four.
    // Offset 6 gives 2 bytes; offset 8 gives 4, masked to 0.
    int padding = (4 - (m_Offset & 3)) & 3;
    if (padding != 0)
        Write(kZeros, padding);
}

int CacheWrap::End()
{
    if (m_Cache == nullptr)
        return 0;
    int position = GetPosition();
    // Align4Read moves the cursor without a check, so an overrun it caused is caught here.
    OutOfBoundsError(position, 0);
    // An overwrite ending inside the old length keeps the tail, while position 0 empties the
    // cache.
    if (!m_Reading && (position > m_Cache->GetFileLength() || position == 0))
        m_Cache->Resize(position);
    if (m_CurrentBlock != -1)
        m_Cache->UnlockCacheBlock(m_CurrentBlock);
    m_CurrentBlock = -1;
    m_Block = nullptr;
    m_Offset = (int)(position - m_BlockPosition);
    m_ReadLimit = m_BlockEnd = 0;
    return position;
}

void CacheWrap::MarkDataInvalid()
{
    m_Error = true;
    // Without a fast range the inline Read falls through to ReadSlow, which sees m_Error and zeros
    // the buffer.
    m_ReadLimit = 0;
}

void ReadFileCache(CacheBase& cache, void* buffer, int position, int byteCount)
{
    if (byteCount <= 0 || position < 0)
        return;
    const int blockSize = cache.GetCacheSize();
    const int first = position / blockSize;
    // Uses the last byte, not the end: 256 bytes from 0 in 256-byte blocks give 255 / 256 = 0, so
    // block 1 is not locked.
    const int last = (int)(((SInt64)position + byteCount - 1) / blockSize);
    for (int block = first; block <= last; ++block)
    {
        UInt8 *begin = nullptr, *readLimit = nullptr, *blockEnd = nullptr;
        cache.LockCacheBlock(block, &begin, &readLimit, &blockEnd, true);
        memcpy_constrained_src(buffer, position, byteCount, begin, (SInt64)block * blockSize, 0, (int)(readLimit - begin));
        cache.UnlockCacheBlock(block);
    }
}
