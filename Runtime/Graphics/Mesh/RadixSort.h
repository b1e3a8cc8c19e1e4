#pragma once
// A stable least-significant-byte radix sort of 32-bit keys. The sorter keeps its ranks from
// one Sort to the next, so consecutive sorts of the same keys act as one sort by several keys,
// the last sort's key being the most significant.
#include <cstdint>
#include <vector>

class RadixSorter
{
public:
    RadixSorter() {}

    // Sorts count keys, starting from the order the previous Sort of as many keys left.
    RadixSorter& Sort(const uint32_t* keys, unsigned count, bool signedKeys);

    // Indices into the keys, in sorted order.
    const uint32_t* GetRanks() const { return m_Ranks.data(); }

private:
    void ResetRanks(unsigned count);

    uint32_t m_Histogram[4 * 256];
    uint32_t m_Offset[256];
    unsigned m_Count = 0;
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_Ranks2;
};
