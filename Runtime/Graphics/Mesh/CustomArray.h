#pragma once
// A growable output buffer for the strip builder: values are appended to a chain of blocks
// (each twice the size of the one before), so growing never moves what was stored; Collapse
// gives one contiguous copy.
#include <cstddef>
#include <cstdint>
#include <vector>

class CustomArray
{
public:
    explicit CustomArray(size_t firstBlockBytes = 4096);

    CustomArray& Store(uint32_t value) { return StoreBytes(&value, sizeof(value)); }
    CustomArray& Store(uint16_t value) { return StoreBytes(&value, sizeof(value)); }

    size_t GetSize() const { return m_Size; }
    // All stored bytes in one block, owned by the array and valid until it changes.
    const void* Collapse();

private:
    CustomArray& StoreBytes(const void* value, size_t size);

    std::vector<std::vector<uint8_t>> m_Blocks;
    std::vector<uint8_t> m_Collapsed;
    size_t m_Size = 0;
};
