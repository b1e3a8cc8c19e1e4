#pragma once
// Float-to-integer conversions used on hot paths.
#include <cstdint>
#include <cstring>

// Largest integer not above f, for values whose floor fits a signed 32-bit integer.
// Truncation rounds toward zero; one correction from the sign bit turns it into a floor.
inline int FloorfToInt(float f)
{
    int truncated = (int)f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return truncated - (int)((bits >> 31) & (f != (float)truncated));
}

// A float nominally in 0..1 as a byte 0..255, rounded to nearest. Out-of-range values
// clamp, and a non-number gives 0 rather than an undefined conversion.
inline uint8_t FastNormalizedToByte(float f)
{
    f = f > 0.0f ? f : 0.0f;
    f = f < 1.0f ? f : 1.0f;
    return (uint8_t)(int)(f * 255.0f + 0.5f);
}
