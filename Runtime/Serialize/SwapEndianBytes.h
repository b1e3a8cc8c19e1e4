#pragma once
// Byte-order reversal of single values, for data written on a machine of the other byte order.
#include <cstring>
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
