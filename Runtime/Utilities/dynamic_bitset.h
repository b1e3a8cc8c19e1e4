/*
 * Packs flags into 32-bit words on the heap, with bit i at position i % 32 of word i / 32. Each
 * object owns its array, so copies are deep and resizing moves the bits to a new one. Bits past
 * the size in the last word are kept zero, which lets code that reads whole words through blocks()
 * ignore the size. Any operation that replaces the array invalidates pointers and bit references
 * taken earlier.
 */
#pragma once
// A growable array of bits, one word access per read or write. Used where a table of flags is
// indexed by class or message numbers that are only known at start-up.
#include <cstdint>
#include <cstring>

class dynamic_bitset
{
public:
    typedef uint32_t block_type;
    enum { kBitsPerBlock = 32 };

    // Writable view of one bit: reading converts to bool, assigning a bool writes the bit.
    class reference
    {
    public:
        // Binds to the word itself, so it must not be kept across a resize, an assignment to the
        // bitset or its destruction.
        reference(block_type& block, block_type mask) : m_Block(block), m_Mask(mask) {}
        operator bool() const { return (m_Block & m_Mask) != 0; }
        reference& operator=(bool value)
        {
            if (value)
                m_Block |= m_Mask;
            else
                m_Block &= ~m_Mask;
            return *this;
        }
        // Copies the bit's value rather than the binding. Without it a[i] = b[j] would not
        // compile, since the reference member deletes the default assignment.
        reference& operator=(const reference& other) { return *this = static_cast<bool>(other); }

    private:
        block_type& m_Block;
        block_type m_Mask;
    };

    dynamic_bitset() : m_Bits(nullptr), m_Size(0), m_NumBlocks(0) {}

    // Bit i of value sets index i, for the low 32 bits at most; the rest start false. Size 4 with
    // value 0x1A sets indices 1 and 3 and ignores bit 4.
    explicit dynamic_bitset(uint32_t size, unsigned long value = 0)
        : m_Bits(nullptr), m_Size(0), m_NumBlocks(0)
    {
        Allocate(size);
        const uint32_t initialBits = size < 32 ? size : 32;
        for (uint32_t i = 0; i < initialBits; ++i)
            if (value & (1ul << i))
                set_(i, true);
    }

    dynamic_bitset(const dynamic_bitset& other) : m_Bits(nullptr), m_Size(0), m_NumBlocks(0)
    {
        Allocate(other.m_Size);
        if (m_NumBlocks != 0)
            std::memcpy(m_Bits, other.m_Bits, m_NumBlocks * sizeof(block_type));
    }

    dynamic_bitset& operator=(const dynamic_bitset& other)
    {
        // The old array is freed before the copy is made, so self-assignment would otherwise
        // destroy its own source.
        if (this == &other)
            return *this;
        delete[] m_Bits;
        m_Bits = nullptr;
        m_Size = 0;
        m_NumBlocks = 0;
        Allocate(other.m_Size);
        if (m_NumBlocks != 0)
            std::memcpy(m_Bits, other.m_Bits, m_NumBlocks * sizeof(block_type));
        return *this;
    }

    ~dynamic_bitset() { delete[] m_Bits; }

    uint32_t size() const { return m_Size; }
    uint32_t num_blocks() const { return m_NumBlocks; }
    // Null when the size is 0.
    const block_type* blocks() const { return m_Bits; }

    // Indices are not checked; callers keep them below size().
    bool operator[](uint32_t i) const { return test(i); }
    reference operator[](uint32_t i) { return reference(m_Bits[i / kBitsPerBlock], Mask(i)); }
    bool test(uint32_t i) const { return (m_Bits[i / kBitsPerBlock] & Mask(i)) != 0; }

    void set_(uint32_t i, bool value)
    {
        if (value)
            m_Bits[i / kBitsPerBlock] |= Mask(i);
        else
            m_Bits[i / kBitsPerBlock] &= ~Mask(i);
    }
    void reset_(uint32_t i) { m_Bits[i / kBitsPerBlock] &= ~Mask(i); }

    // Keeps the bits below both sizes and gives added ones value; a shrink drops the rest for
    // good.
    void resize(uint32_t newSize, bool value = false)
    {
        if (newSize == m_Size)
            return;
        if (newSize == 0)
        {
            delete[] m_Bits;
            m_Bits = nullptr;
            m_Size = 0;
            m_NumBlocks = 0;
            return;
        }

        const uint32_t newBlocks = BlocksFor(newSize);
        block_type* bits = new block_type[newBlocks];
        if (newSize > m_Size)
        {
            if (m_NumBlocks != 0)
                std::memcpy(bits, m_Bits, m_NumBlocks * sizeof(block_type));
            const block_type fill = value ? ~block_type(0) : block_type(0);
            for (uint32_t b = m_NumBlocks; b < newBlocks; ++b)
                bits[b] = fill;
            // The old last word's unused high bits join the grown range.
            const uint32_t usedInLast = m_Size % kBitsPerBlock;
            // Growing 40 bits to 70 with value true fills word 2 and sets the upper 24 bits of
            // word 1, where only 8 were in use. The final clearing then leaves 6 bits in word 2.
            if (m_NumBlocks != 0 && usedInLast != 0)
            {
                const block_type high = ~block_type(0) << usedInLast;
                if (value)
                    bits[m_NumBlocks - 1] |= high;
                else
                    bits[m_NumBlocks - 1] &= ~high;
            }
        }
        else
        {
            std::memcpy(bits, m_Bits, newBlocks * sizeof(block_type));
        }
        // Freed only now, because the copies above read from it.
        delete[] m_Bits;
        m_Bits = bits;
        m_Size = newSize;
        m_NumBlocks = newBlocks;
        ClearUnusedBits();
    }

private:
    // Rounds up, so 33 bits take two words and 0 take none. The 64-bit sum keeps sizes near the
    // 32-bit limit from wrapping.
    static uint32_t BlocksFor(uint32_t size) { return uint32_t((uint64_t(size) + kBitsPerBlock - 1) / kBitsPerBlock); }
    static block_type Mask(uint32_t i) { return block_type(1) << (i % kBitsPerBlock); }

    // Does not free an earlier array, and leaves m_Bits as it is for size 0, so callers must have
    // set it to null first.
    void Allocate(uint32_t size)
    {
        m_Size = size;
        m_NumBlocks = BlocksFor(size);
        if (m_NumBlocks != 0)
        {
            m_Bits = new block_type[m_NumBlocks];
            std::memset(m_Bits, 0, m_NumBlocks * sizeof(block_type));
        }
    }

    void ClearUnusedBits()
    {
        const uint32_t usedInLast = m_Size % kBitsPerBlock;
        // A remainder of 0 means the last word is full; the mask would then be zero and wipe it.
        if (m_NumBlocks != 0 && usedInLast != 0)
            m_Bits[m_NumBlocks - 1] &= ~(~block_type(0) << usedInLast);
    }

    block_type* m_Bits;
    uint32_t m_Size;
    uint32_t m_NumBlocks;
};
