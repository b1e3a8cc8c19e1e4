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
