#pragma once
// Pools of equal-sized blocks for records that are made and destroyed many times a frame.
#include <cstddef>
#include <vector>

// Hands out fixed-size blocks carved from ever larger system allocations ("bubbles")
// and keeps returned blocks on a free list; nothing goes back to the system one by one.
class MemoryPool
{
public:
    MemoryPool(int blockSize, int blocksPerBubble, const char* name);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of at least size bytes, or null when size exceeds the block size or memory ran out.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate((size_t)m_BlockSize); }
    void Deallocate(void* block);
    // Every block handed out becomes invalid; the peak count is kept.
    void DeallocateAll();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    int GetAllocatedObjectsCount() const { return m_AllocatedCount; }
    int GetPeakAllocatedObjectsCount() const { return m_PeakAllocatedCount; }
    int GetBubbleCount() const { return (int)m_Bubbles.size(); }
    // Blocks in the bubble at index (oldest first), or 0 for an index out of range.
    int GetBubbleBlockCount(int index) const;
    const char* GetName() const { return m_Name; }

private:
    struct Bubble;
    void AllocNewBubble();

    int m_BlockSize;
    int m_BlocksPerBubble;
    std::vector<Bubble*> m_Bubbles;
    void* m_HeadOfFreeList;
    int m_AllocatedCount;
    int m_PeakAllocatedCount;
    const char* m_Name;
};

// One pool per node size, shared by every node container whose nodes have that size.
template <size_t kNodeSize>
struct memory_pool_impl
{
    static MemoryPool& get_pool()
    {
        // Never destroyed: containers that are themselves statics may still hand nodes back
        // while the process shuts down.
        static MemoryPool* s_Pool = new MemoryPool((int)kNodeSize, 256, "mempoolalloc");
        return *s_Pool;
    }
};

// Allocator of node-based containers (sets and maps): single nodes come from the shared pool
// of their size.
template <class T>
class memory_pool
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef std::ptrdiff_t difference_type;
    template <class U> struct rebind { typedef memory_pool<U> other; };

    memory_pool() noexcept {}
    template <class U> memory_pool(const memory_pool<U>&) noexcept {}

    T* allocate(size_t n)
    {
        // Node containers ask for one node at a time; anything else is not a node.
        if (n == 1)
            return static_cast<T*>(memory_pool_impl<sizeof(T)>::get_pool().Allocate(sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, size_t n)
    {
        if (n == 1)
            memory_pool_impl<sizeof(T)>::get_pool().Deallocate(p);
        else
            ::operator delete(p);
    }

    template <class U> bool operator==(const memory_pool<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const memory_pool<U>&) const noexcept { return false; }
};
