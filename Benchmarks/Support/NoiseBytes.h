#pragma once
// Bytes no coder can shrink (a xorshift sequence), the same on every run: bodies of downloads and
// web data files that cost what their size says.
#include "Runtime/Serialize/SerializeTypes.h"

#include <cstddef>
#include <vector>

inline std::vector<UInt8> NoiseBytes(size_t size)
{
    std::vector<UInt8> bytes(size);
    UInt32 state = 2463534242u;
    for (UInt8& byte : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = UInt8(state);
    }
    return bytes;
}
