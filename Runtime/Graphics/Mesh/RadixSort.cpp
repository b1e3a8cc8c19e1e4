/*
 * Orders 32-bit keys by permuting indices, never the keys themselves. Sort fills four byte
 * histograms in one walk, then runs up to four passes, each scattering m_Ranks into m_Ranks2
 * through running bucket offsets and swapping the two. The ranks survive between calls, and a
 * change of key count resets them to the identity.
 */
#include "Runtime/Graphics/Mesh/RadixSort.h"

#include <cstring>

void RadixSorter::ResetRanks(unsigned count)
{
    m_Ranks.resize(count);
    m_Ranks2.resize(count);
    for (unsigned i = 0; i < count; ++i)
        m_Ranks[i] = i;
    m_Count = count;
}

RadixSorter& RadixSorter::Sort(const uint32_t* keys, unsigned count, bool signedKeys)
{
    // Ranks left by a sort of another number of keys mean nothing for these.
    if (count != m_Count)
        ResetRanks(count);
    if (count == 0)
        return *this;

    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    uint32_t previous = keys[m_Ranks[0]];
    for (unsigned i = 0; i < count; ++i)
    {
        // Read through the ranks, so the test asks whether the previous order already fits these
        // keys; if so, the ranks stay untouched.
        const uint32_t key = keys[m_Ranks[i]];
        if (signedKeys ? int32_t(key) < int32_t(previous) : key < previous)
            sorted = false;
        previous = key;
        for (int byte = 0; byte < 4; ++byte)
            ++m_Histogram[byte * 256 + ((key >> (8 * byte)) & 0xFF)];
    }
    if (sorted)
        return *this;

    for (int byte = 0; byte < 4; ++byte)
    {
        const uint32_t* counts = &m_Histogram[byte * 256];
        const unsigned shift = 8u * unsigned(byte);
        // A pass whose byte is the same in every key changes nothing.
        if (counts[(keys[0] >> shift) & 0xFF] == count)
            continue;

        if (signedKeys && byte == 3)
        {
            // The top byte of a negative key is 128..255: those buckets come first.
            uint32_t offset = 0;
            // So -1, with top byte 255, is placed before 0, with top byte 0.
            for (int bucket = 128; bucket < 256; ++bucket)
            {
                m_Offset[bucket] = offset;
                offset += counts[bucket];
            }
            for (int bucket = 0; bucket < 128; ++bucket)
            {
                m_Offset[bucket] = offset;
                offset += counts[bucket];
            }
        }
        else
        {
            uint32_t offset = 0;
            for (int bucket = 0; bucket < 256; ++bucket)
            {
                m_Offset[bucket] = offset;
                offset += counts[bucket];
            }
        }

        // Walking the ranks in order keeps equal bytes in their earlier order, which later passes
        // and consecutive sorts depend on.
        for (unsigned i = 0; i < count; ++i)
        {
            const uint32_t index = m_Ranks[i];
            m_Ranks2[m_Offset[(keys[index] >> shift) & 0xFF]++] = index;
        }
        m_Ranks.swap(m_Ranks2);
    }
    return *this;
}
