#pragma once
// Byte-order reversal of single values, for data written on a machine of the other byte order.
#include <cstddef>
#include <cstring>
#include <utility>
#include "Runtime/Serialize/SerializeTypes.h"

inline UInt16 SwapBytes16(UInt16 v) { return __builtin_bswap16(v); }
inline UInt32 SwapBytes32(UInt32 v) { return __builtin_bswap32(v); }
inline UInt64 SwapBytes64(UInt64 v) { return __builtin_bswap64(v); }

// Reverses the bytes of any value of width 1, 2, 4 or 8; one-byte values stay as they are.
template <class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "unsupported width");
    if (sizeof(T) == 2)
    {
        UInt16 v;
        std::memcpy(&v, &value, 2);
        v = SwapBytes16(v);
        std::memcpy(&value, &v, 2);
    }
    else if (sizeof(T) == 4)
    {
        UInt32 v;
        std::memcpy(&v, &value, 4);
        v = SwapBytes32(v);
        std::memcpy(&value, &v, 4);
    }
    else if (sizeof(T) == 8)
    {
        UInt64 v;
        std::memcpy(&v, &value, 8);
        v = SwapBytes64(v);
        std::memcpy(&value, &v, 8);
    }
}

// Reverses the bytes of each of count elements in place for elements of 2 or 4 bytes; any other
// element size leaves the data as it is. Used on blocks stored as plain bytes whose values only
// their owner knows the width of (pixels, indices).
inline void SwapEndianArray(void* data, int elementSize, size_t count)
{
    UInt8* bytes = static_cast<UInt8*>(data);
    if (elementSize == 2)
    {
        for (size_t i = 0; i < count; ++i, bytes += 2)
            std::swap(bytes[0], bytes[1]);
    }
    else if (elementSize == 4)
    {
        for (size_t i = 0; i < count; ++i, bytes += 4)
        {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
    }
}
