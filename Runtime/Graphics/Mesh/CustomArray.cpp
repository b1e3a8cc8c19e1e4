/*
 * Appends values to a chain of byte blocks and joins them into one contiguous copy on request.
 */
#include "Runtime/Graphics/Mesh/CustomArray.h"

#include <cstring>

CustomArray::CustomArray(size_t firstBlockBytes)
{
    m_Blocks.emplace_back();
    m_Blocks.back().reserve(firstBlockBytes);
}

CustomArray& CustomArray::StoreBytes(const void* value, size_t size)
{
    std::vector<uint8_t>* block = &m_Blocks.back();
    // A value never straddles two blocks: when the free room is too small a new block is opened,
    // large enough even for a size above twice the old capacity.
    if (block->capacity() - block->size() < size)
    {
        const size_t next = block->capacity() * 2;
        m_Blocks.emplace_back();
        block = &m_Blocks.back();
        block->reserve(next < size ? size : next);
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    block->insert(block->end(), bytes, bytes + size);
    m_Size += size;
    return *this;
}

const void* CustomArray::Collapse()
{
    m_Collapsed.clear();
    m_Collapsed.reserve(m_Size);
    for (const std::vector<uint8_t>& block : m_Blocks)
        m_Collapsed.insert(m_Collapsed.end(), block.begin(), block.end());
    return m_Collapsed.data();
}
