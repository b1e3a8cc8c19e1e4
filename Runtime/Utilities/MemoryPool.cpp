#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// A bubble is one system allocation: its byte count, then the blocks back to back. The
// header is padded so the first block is aligned for any type on a 64-bit build.
struct MemoryPool::Bubble
{
    alignas(std::max_align_t) uint32_t byteCount;
    unsigned char* Blocks() { return reinterpret_cast<unsigned char*>(this) + sizeof(Bubble); }
};

namespace
{
// A free block stores the link to the next free block in its first bytes. A pointer is 8
// bytes on this build, so blocks smaller than that are laid out 8 bytes apart even though
// the pool still promises only its block size to callers.
size_t BlockStride(int blockSize)
{
    return (size_t)blockSize < sizeof(void*) ? sizeof(void*) : (size_t)blockSize;
}

// Blocks need not be pointer-aligned (a block size of 6 is allowed), so links are copied bytewise.
void* ReadLink(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void WriteLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof next);
}
}

MemoryPool::MemoryPool(int blockSize, int blocksPerBubble, const char* name)
    : m_BlockSize(blockSize < 4 ? 4 : blockSize)
    , m_BlocksPerBubble(blocksPerBubble < 1 ? 1 : blocksPerBubble)
    , m_HeadOfFreeList(nullptr)
    , m_AllocatedCount(0)
    , m_PeakAllocatedCount(0)
    , m_Name(name ? name : "")
{
    AllocNewBubble();
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void MemoryPool::AllocNewBubble()
{
    const size_t stride = BlockStride(m_BlockSize);
    const uint64_t blockCount = (uint64_t)m_BlocksPerBubble * (uint64_t)(m_Bubbles.size() + 1);
    const uint64_t byteCount = blockCount * stride;
    // The count is stored in 32 bits; a bubble that cannot be described counts as a failed allocation.
    if (byteCount > UINT32_MAX)
        return;

    void* memory = std::malloc(sizeof(Bubble) + (size_t)byteCount);
    if (memory == nullptr)
        return;
    Bubble* bubble = new (memory) Bubble;
    bubble->byteCount = (uint32_t)byteCount;
    m_Bubbles.push_back(bubble);

    unsigned char* blocks = bubble->Blocks();
    for (uint64_t i = 0; i + 1 < blockCount; ++i)
        WriteLink(blocks + i * stride, blocks + (i + 1) * stride);
    WriteLink(blocks + (blockCount - 1) * stride, m_HeadOfFreeList);
    m_HeadOfFreeList = blocks;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > (size_t)m_BlockSize)
    {
        ErrorString("requested larger amount than block size!");
        return nullptr;
    }

    if (m_HeadOfFreeList == nullptr)
    {
        AllocNewBubble();
        if (m_HeadOfFreeList == nullptr)
        {
            ErrorString("out of memory!");
            return nullptr;
        }
    }

    ++m_AllocatedCount;
    if (m_AllocatedCount > m_PeakAllocatedCount)
        m_PeakAllocatedCount = m_AllocatedCount;

    void* block = m_HeadOfFreeList;
    m_HeadOfFreeList = ReadLink(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    --m_AllocatedCount;
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

void MemoryPool::DeallocateAll()
{
    for (Bubble* bubble : m_Bubbles)
        std::free(bubble);
    m_Bubbles.clear();
    m_AllocatedCount = 0;
    m_HeadOfFreeList = nullptr;
}

int MemoryPool::GetBubbleBlockCount(int index) const
{
    if (index < 0 || index >= (int)m_Bubbles.size())
        return 0;
    return (int)(m_Bubbles[index]->byteCount / BlockStride(m_BlockSize));
}
