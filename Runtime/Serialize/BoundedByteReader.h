#pragma once
// A cursor over stored bytes (a metadata block, a stored type tree) that never reads at or past
// its end: every read reports whether it fitted.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

#include <cstddef>
#include <cstring>
#include <string>

struct BoundedByteReader
{
    const UInt8* p;
    const UInt8* end;
    bool swap;

    template <class T>
    bool Read(T& value)
    {
        if (end - p < (std::ptrdiff_t)sizeof(T))
            return false;
        std::memcpy(&value, p, sizeof(T));
        if (swap)
            SwapEndianBytes(value);
        p += sizeof(T);
        return true;
    }

    // A zero-terminated string; false when the terminator is missing.
    bool ReadString(std::string& out)
    {
        const void* zero = std::memchr(p, 0, end - p);
        if (zero == nullptr)
            return false;
        const UInt8* z = static_cast<const UInt8*>(zero);
        out.assign(reinterpret_cast<const char*>(p), z - p);
        p = z + 1;
        return true;
    }

    // A count that the rest of the bytes cannot hold is refused before anything is sized by it.
    bool ReadCount(SInt32& count, std::ptrdiff_t minimumRecordSize)
    {
        return Read(count) && count >= 0 && (SInt64)count * minimumRecordSize <= end - p;
    }
};
