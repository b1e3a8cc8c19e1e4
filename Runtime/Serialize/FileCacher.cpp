/*
 * Serves blocks of a disk file from memory and shares a few open file handles among all such
 * caches. LockCacheBlock finds or loads a block and pins it; loading goes through gOpenFilesCache,
 * which reopens the file if another cache has taken its slot. Unpinned blocks stay cached until
 * room is needed, and the one locked longest ago goes first.
 */
#include "Runtime/Serialize/FileCacher.h"

#include <algorithm>

#include "Runtime/Utilities/LogAssert.h"

OpenFilesCache gOpenFilesCache;

OpenFilesCache::OpenFilesCache()
    : m_Counter(0)
{
    for (int i = 0; i < kOpenedFileCacheCount; ++i)
    {
        m_Files[i] = nullptr;
        m_TimeStamps[i] = 0;
    }
}

void OpenFilesCache::OpenCached(File& file, const std::string& path)
{
    ++m_Counter;
    for (int i = 0; i < kOpenedFileCacheCount; ++i)
    {
        if (m_Files[i] == &file)
        {
            m_TimeStamps[i] = m_Counter;
            return;
        }
    }
    // Empty slots carry stamp 0 and used ones at least 1, so empty slots are taken first. With
    // stamps 6, 2, 3, 4, 5 the second slot is closed and reused.
    int oldest = 0;
    for (int i = 1; i < kOpenedFileCacheCount; ++i)
    {
        if (m_TimeStamps[i] < m_TimeStamps[oldest])
            oldest = i;
    }
    if (m_Files[oldest] != nullptr)
        m_Files[oldest]->Close();
    m_Files[oldest] = &file;
    m_TimeStamps[oldest] = m_Counter;
    file.Open(path, File::kReadPermission);
}

void OpenFilesCache::ForgetFile(File& file)
{
    for (int i = 0; i < kOpenedFileCacheCount; ++i)
    {
        if (m_Files[i] == &file)
        {
            file.Close();
            m_Files[i] = nullptr;
            m_TimeStamps[i] = 0;
        }
    }
}

// The block size is rounded down to a multiple of four, at least 4: 4099 becomes 4096. The file
// size is taken once, so later growth of the file is not seen.
FileCacherRead::FileCacherRead(const std::string& path, int cacheSize, int cacheBlockLimit)
    : m_CacheSize(std::max(4, cacheSize & ~3))
    , m_CacheBlockLimit(cacheBlockLimit)
    , m_FileSize(::GetFileLength(path))
    , m_UseCounter(0)
    , m_Path(PathToAbsolutePath(path))
{
}

FileCacherRead::~FileCacherRead()
{
    m_Cache.clear();
    // The slots hold plain pointers to File objects, so this one must be taken out before m_File
    // is destroyed.
    gOpenFilesCache.ForgetFile(m_File);
}

void FileCacherRead::LockCacheBlock(int block, UInt8** begin, UInt8** readLimit, UInt8** blockEnd, bool)
{
    std::map<int, CacheBlock>::iterator found = m_Cache.find(block);
    if (found == m_Cache.end())
    {
        // If every block is pinned nothing can be freed and the cache grows past its limit;
        // UnlockCacheBlock shrinks it again once a block becomes unpinned.
        if ((int)m_Cache.size() >= m_CacheBlockLimit)
            FreeSingleCache();
        CacheBlock fresh;
        // Zeroed, so bytes a failed read did not deliver are never stale memory.
        fresh.data.reset(new UInt8[m_CacheSize]());
        fresh.block = block;
        fresh.lockCount = 0;
        fresh.lastUsed = 0;
        found = m_Cache.emplace(block, std::move(fresh)).first;
        ReadCacheBlock(found->second);
    }
    CacheBlock& cached = found->second;
    cached.lastUsed = ++m_UseCounter;
    ++cached.lockCount;
    // In a 1000-byte file with 256-byte blocks, block 3 starts at 768 and has 232 readable bytes;
    // block 4 has none.
    SInt64 readable = std::min<SInt64>(m_CacheSize, std::max<SInt64>((SInt64)m_FileSize - (SInt64)block * m_CacheSize, 0));
    *begin = cached.data.get();
    *readLimit = cached.data.get() + readable;
    *blockEnd = cached.data.get() + m_CacheSize;
}

void FileCacherRead::ReadCacheBlock(CacheBlock& block)
{
    SInt64 start = (SInt64)block.block * m_CacheSize;
    SInt64 length = std::min<SInt64>(m_CacheSize, (SInt64)m_FileSize - start);
    if (length < 1 || start < 0)
        return;
    gOpenFilesCache.OpenCached(m_File, m_Path);
    m_File.Read((int)start, block.data.get(), (int)length);
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    std::map<int, CacheBlock>::iterator found = m_Cache.find(block);
    if (found == m_Cache.end() || found->second.lockCount <= 0)
        return;
    --found->second.lockCount;
    if (found->second.lockCount == 0 && (int)m_Cache.size() > m_CacheBlockLimit)
        FreeSingleCache();
}

bool FileCacherRead::FreeSingleCache()
{
    std::map<int, CacheBlock>::iterator oldest = m_Cache.end();
    for (std::map<int, CacheBlock>::iterator i = m_Cache.begin(); i != m_Cache.end(); ++i)
    {
        // Blocks are visited in ascending number, so equal stamps free the lowest.
        if (i->second.lockCount == 0 && (oldest == m_Cache.end() || i->second.lastUsed < oldest->second.lastUsed))
            oldest = i;
    }
    if (oldest == m_Cache.end())
        return false;
    m_Cache.erase(oldest);
    return true;
}

void FileCacherRead::Resize(int)
{
    FatalErrorString("Never to be called");
}

// Goes past the cached blocks, neither using nor filling them. The file may have been closed since
// the last read, hence OpenCached first.
void FileCacherRead::DirectRead(void* buffer, int position, int byteCount)
{
    if ((SInt64)m_FileSize - position < byteCount)
        FatalErrorString("m_FileSize - position < size");
    gOpenFilesCache.OpenCached(m_File, m_Path);
    m_File.Read(position, buffer, byteCount);
}
