/*
 * Checks a fixed-size block pool and the allocators that draw on it. The MemoryPool tests each
 * build a pool of their own and follow its block, peak and bubble counts as blocks are taken and
 * returned. The allocator tests go through containers instead: memory_pool reaches a pool shared
 * by node size, so they compare counts with a starting value rather than with zero. A LogCapture
 * is created just before the calls whose reports it is to check.
 */
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Keeps the blocks in the order they were handed out, a failed allocation included as null, so
// callers can check for it. Nothing here frees them; that is left to the caller.
std::vector<void*> AllocateMany(MemoryPool& pool, int count)
{
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(pool.Allocate());
    return blocks;
}

TEST(MemoryPool, TinyBlockSizeIsRaisedToFourBytes)
{
    MemoryPool pool(1, 4, "tiny");
    EXPECT_EQ(4, pool.GetBlockSize());
    EXPECT_STREQ("tiny", pool.GetName());

    // Every block of the bubble holds its own four bytes, even while all are in use.
    std::vector<void*> blocks = AllocateMany(pool, 4);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        ASSERT_NE(nullptr, blocks[i]);
        // Each block gets its own value, so block 3 holds 0xA0B0C0D3. All writes finish before the
        // first read, because a block overlapping its neighbour would show only once the later
        // write had damaged the earlier one.
        uint32_t value = 0xA0B0C0D0u + (uint32_t)i;
        std::memcpy(blocks[i], &value, 4);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        uint32_t value;
        std::memcpy(&value, blocks[i], 4);
        EXPECT_EQ(0xA0B0C0D0u + (uint32_t)i, value);
    }
    EXPECT_EQ(1, pool.GetBubbleCount());

    LogCapture capture;
    // The limit is the raised size of 4, so 5 bytes is one too many.
    EXPECT_EQ(nullptr, pool.Allocate(5));
    EXPECT_EQ(1, capture.CountContaining("requested larger amount than block size!"));
}

TEST(MemoryPool, OversizeRequestIsReportedAndChangesNothing)
{
    MemoryPool pool(16, 8, "oversize");
    void* kept = pool.Allocate();
    ASSERT_NE(nullptr, kept);

    LogCapture capture;
    EXPECT_EQ(nullptr, pool.Allocate(17));
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("requested larger amount than block size!", capture.Reports()[0].message);
    EXPECT_EQ(1, capture.Reports()[0].mode);
    // Only the block taken before the refusal is counted; a refused request moves neither the
    // count nor the peak and adds no bubble.
    EXPECT_EQ(1, pool.GetAllocatedObjectsCount());
    EXPECT_EQ(1, pool.GetPeakAllocatedObjectsCount());
    EXPECT_EQ(1, pool.GetBubbleCount());

    // A request of exactly the block size, or less, is fine.
    EXPECT_NE(nullptr, pool.Allocate(16));
    EXPECT_NE(nullptr, pool.Allocate(1));
    EXPECT_EQ(1u, capture.Count());
}

TEST(MemoryPool, BubbleThatCannotBeMadeIsReportedAsOutOfMemory)
{
    // 8192 blocks of 1 MB: a bubble too large to describe, so no bubble is ever added.
    LogCapture capture;
    // 2^20 bytes times 2^13 blocks is 2^33 bytes, more than 32 bits can count. The capture exists
    // before the pool, so the single message expected below covers construction as well as the
    // failed Allocate.
    MemoryPool pool(1 << 20, 1 << 13, "huge");
    EXPECT_EQ(0, pool.GetBubbleCount());
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ((std::vector<std::string>{"out of memory!"}), capture.Messages());
    EXPECT_EQ(1, capture.Reports()[0].mode);
    EXPECT_EQ(0, pool.GetAllocatedObjectsCount());
    EXPECT_EQ(0, pool.GetPeakAllocatedObjectsCount());
    EXPECT_EQ(0, pool.GetBubbleCount());
    // Freeing null must not take the count below zero.
    pool.Deallocate(nullptr);
    EXPECT_EQ(0, pool.GetAllocatedObjectsCount());
}

TEST(MemoryPool, BubblesGrowLinearly)
{
    MemoryPool pool(16, 256, "grow");
    ASSERT_EQ(1, pool.GetBubbleCount());
    EXPECT_EQ(256, pool.GetBubbleBlockCount(0));

    // Uses up the first bubble exactly; growth must wait until a block is wanted that no bubble
    // has.
    std::vector<void*> blocks = AllocateMany(pool, 256);
    EXPECT_EQ(1, pool.GetBubbleCount());

    blocks.push_back(pool.Allocate()); // the 257th
    ASSERT_EQ(2, pool.GetBubbleCount());
    // Each new bubble is 256 blocks larger than the one before: 256, 512, 768. The running
    // capacity is therefore 256, 768, 1536, which is why the 257th and 769th blocks trigger
    // growth.
    EXPECT_EQ(512, pool.GetBubbleBlockCount(1));

    // Another 511 blocks fill the second bubble to its last one: 257 + 511 = 256 + 512.
    std::vector<void*> more = AllocateMany(pool, 768 - 257);
    blocks.insert(blocks.end(), more.begin(), more.end());
    EXPECT_EQ(2, pool.GetBubbleCount());

    blocks.push_back(pool.Allocate()); // the 769th
    ASSERT_EQ(3, pool.GetBubbleCount());
    EXPECT_EQ(768, pool.GetBubbleBlockCount(2));
    // Indexes past either end of the bubble list answer 0.
    EXPECT_EQ(0, pool.GetBubbleBlockCount(3));
    EXPECT_EQ(0, pool.GetBubbleBlockCount(-1));

    // Every block is distinct and fully writable.
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(blocks.size(), distinct.size());
    EXPECT_EQ(0u, distinct.count(nullptr));
    for (void* block : blocks)
        std::memset(block, 0x5A, 16);
    EXPECT_EQ(769, pool.GetAllocatedObjectsCount());
}

TEST(MemoryPool, BlockFreedLastIsHandedOutNext)
{
    MemoryPool pool(8, 4, "reuse");
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();

    // Freed blocks come back in last-in, first-out order, ahead of blocks never used.
    pool.Deallocate(b);
    EXPECT_EQ(b, pool.Allocate());

    // Freeing a and then c must give c first and a second, which a first-in, first-out list would
    // fail.
    pool.Deallocate(a);
    pool.Deallocate(c);
    EXPECT_EQ(c, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
}

TEST(MemoryPool, CountsPeakAndDeallocateAll)
{
    MemoryPool pool(12, 256, "counts");
    std::vector<void*> blocks = AllocateMany(pool, 5);
    pool.Deallocate(blocks[0]);
    pool.Deallocate(blocks[1]);
    pool.Deallocate(blocks[2]);
    // Five taken and three returned leaves 2, while the peak stays at the highest count reached.
    EXPECT_EQ(2, pool.GetAllocatedObjectsCount());
    EXPECT_EQ(5, pool.GetPeakAllocatedObjectsCount());

    pool.Deallocate(nullptr);
    EXPECT_EQ(2, pool.GetAllocatedObjectsCount());

    // 2 + 300 = 302 blocks no longer fit in the first bubble of 256. The pointers can be dropped
    // because DeallocateAll needs none of them.
    AllocateMany(pool, 300);
    EXPECT_EQ(302, pool.GetAllocatedObjectsCount());
    EXPECT_EQ(302, pool.GetPeakAllocatedObjectsCount());
    EXPECT_EQ(2, pool.GetBubbleCount());

    // Releases the bubbles themselves, so pointers still in blocks must not be used afterwards.
    // The peak survives the call.
    pool.DeallocateAll();
    EXPECT_EQ(0, pool.GetAllocatedObjectsCount());
    EXPECT_EQ(302, pool.GetPeakAllocatedObjectsCount());
    EXPECT_EQ(0, pool.GetBubbleCount());

    // Growth starts over from the first bubble's size.
    EXPECT_NE(nullptr, pool.Allocate());
    ASSERT_EQ(1, pool.GetBubbleCount());
    EXPECT_EQ(256, pool.GetBubbleBlockCount(0));
    EXPECT_EQ(1, pool.GetAllocatedObjectsCount());
}

TEST(MemoryPool, BlocksHoldRecordsWithPointers)
{
    struct Record
    {
        void* link;
        double weight;
        int count;
    };
    // sizeof(Record) includes tail padding, so it is a multiple of the alignment, and blocks laid
    // end to end stay aligned if the first one is.
    MemoryPool pool(sizeof(Record), 16, "records");
    // 40 records outgrow the first bubble of 16, so alignment is checked in a later bubble too.
    for (int i = 0; i < 40; ++i)
    {
        void* block = pool.Allocate();
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignof(Record));
        Record* record = new (block) Record{block, i * 0.5, i};
        EXPECT_EQ(block, record->link);
    }
}

// A node container rebinds the allocator to its own node type and allocates one node at a time.
template <class T, class Alloc>
struct TinyNodeList
{
    struct Node
    {
        Node* next;
        T value;
    };
    // The list is given an allocator for T but needs room for whole nodes. Rebinding yields one
    // for Node, and so the pool is picked by the node's size.
    typedef typename std::allocator_traits<Alloc>::template rebind_alloc<Node> NodeAlloc;

    NodeAlloc alloc;
    Node* head = nullptr;

    void push(const T& value)
    {
        Node* node = alloc.allocate(1);
        node->next = head;
        node->value = value;
        head = node;
    }
    // The list must not be empty. next is read before the node goes back, since the memory belongs
    // to the allocator afterwards. The list has no destructor that frees nodes, so each push needs
    // its pop.
    void pop()
    {
        Node* node = head;
        head = node->next;
        alloc.deallocate(node, 1);
    }
};

TEST(MemoryPoolAllocator, NodesComeFromTheSharedPoolOfTheirSize)
{
    typedef TinyNodeList<int, memory_pool<int>> List;
    MemoryPool& pool = memory_pool_impl<sizeof(List::Node)>::get_pool();
    EXPECT_STREQ("mempoolalloc", pool.GetName());
    EXPECT_EQ(256, pool.GetBlocksPerBubble());

    // The pool is shared by everything with nodes of this size, so its count may not start at
    // zero.
    const int before = pool.GetAllocatedObjectsCount();
    List list;
    list.push(1);
    list.push(2);
    EXPECT_EQ(before + 2, pool.GetAllocatedObjectsCount());

    // A container of another element type with nodes of the same size gets the block just freed.
    List::Node* freed = list.head;
    list.pop();
    TinyNodeList<float, memory_pool<float>> other;
    // The pool is chosen by size alone, so the check below makes sense only if both node types are
    // equally large.
    static_assert(sizeof(TinyNodeList<float, memory_pool<float>>::Node) == sizeof(List::Node), "same node size");
    other.push(1.0f);
    EXPECT_EQ(static_cast<void*>(freed), static_cast<void*>(other.head));
    other.pop();
    list.pop();
    EXPECT_EQ(before, pool.GetAllocatedObjectsCount());
}

TEST(MemoryPoolAllocator, StandardSetsAndMapsWork)
{
    std::set<int, std::less<int>, memory_pool<int>> values;
    // 7919 shares no factor with 1000, so the products modulo 1000 visit each of 0 to 999 once, in
    // scrambled order: 0, 919, 838 and so on. The set has to do the sorting.
    for (int i = 0; i < 1000; ++i)
        values.insert((i * 7919) % 1000);
    ASSERT_EQ(1000u, values.size());
    int expected = 0;
    for (int v : values)
        EXPECT_EQ(expected++, v);
    for (int i = 0; i < 1000; i += 2)
        values.erase(i);
    EXPECT_EQ(500u, values.size());

    // The allocator's value type has to be the map's own pair with a const key; the map rebinds it
    // to its node type.
    std::map<int, std::pair<int, int>, std::less<int>, memory_pool<std::pair<const int, std::pair<int, int>>>> remap;
    remap[3] = std::make_pair(1, 2);
    remap[-4] = std::make_pair(5, 6);
    EXPECT_EQ(2u, remap.size());
    EXPECT_EQ(-4, remap.begin()->first);
    EXPECT_EQ(6, remap.begin()->second.second);
}

TEST(TaggedAllocator, CategoryIsPartOfTheType)
{
    typedef std::vector<float, Allocator<float, AllocId::Animation, 32>> Keys;
    typedef std::vector<float, Allocator<float, AllocId::AudioData, 32>> Samples;
    static_assert(!std::is_same<Keys, Samples>::value, "categories make distinct types");
    static_assert(!std::is_same<Allocator<int, AllocId::Geometry, 4>, Allocator<int, AllocId::Geometry, 8>>::value,
        "alignment makes distinct types");

    // Rebinding keeps every tag.
    typedef std::allocator_traits<Allocator<float, AllocId::Animation, 32>>::rebind_alloc<double> Rebound;
    // The fourth argument, left out above, comes out as 1.
    static_assert(std::is_same<Rebound, Allocator<double, AllocId::Animation, 32, 1>>::value, "rebind keeps the tags");
    EXPECT_EQ(AllocId::Animation, Rebound::kMemoryCategory);
    EXPECT_EQ(32, Rebound::kMemoryAlignment);
    EXPECT_EQ(1, Rebound::kMemoryAllocType);

    Keys keys;
    for (int i = 0; i < 1000; ++i)
        keys.push_back(i * 0.25f);
    // Drops 0 to 9, so the first key is 10 * 0.25 = 2.5 and the last is still 999 * 0.25 = 249.75.
    // Quarters are exact in a float, so plain equality works.
    keys.erase(keys.begin(), keys.begin() + 10);
    ASSERT_EQ(990u, keys.size());
    EXPECT_EQ(2.5f, keys.front());
    EXPECT_EQ(249.75f, keys.back());

    Keys copy(keys);
    EXPECT_EQ(keys, copy);
    // Equal allocators mean that memory taken through one may be released through the other.
    EXPECT_TRUE(keys.get_allocator() == copy.get_allocator());

    std::map<int, int, std::less<int>, Allocator<std::pair<const int, int>, AllocId::SerializationTemp>> temp;
    temp[2] = 4;
    temp[1] = 1;
    EXPECT_EQ(1, temp.begin()->second);
}
} // namespace
