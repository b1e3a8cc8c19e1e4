#pragma once
// Read-only bytes of sound shared with whoever reads them: a clip's own bytes, or those of the web
// request they arrived in, kept alive by each holder, so that the clip loading thread and the
// streams read them on while the clip takes other data or goes.
#include "Runtime/Serialize/SerializeTypes.h"

#include <cstring>
#include <memory>

class SharedAudioBytes
{
public:
    SharedAudioBytes() = default;
    // The bytes at data, kept alive by the owner; with no owner, the caller keeps them alive.
    SharedAudioBytes(std::shared_ptr<const void> owner, const UInt8* data, size_t size)
        : m_Owner(std::move(owner))
        , m_Data(data)
        , m_Size(data != nullptr ? size : 0)
    {
    }

    const UInt8* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const UInt8* begin() const { return m_Data; }
    const UInt8* end() const { return m_Data + m_Size; }
    bool operator==(const SharedAudioBytes& other) const
    {
        return m_Size == other.m_Size && (m_Size == 0 || std::memcmp(m_Data, other.m_Data, m_Size) == 0);
    }
    bool operator!=(const SharedAudioBytes& other) const { return !(*this == other); }

private:
    std::shared_ptr<const void> m_Owner;
    const UInt8* m_Data = nullptr;
    size_t m_Size = 0;
};
