#include "Runtime/Utilities/Time.h"

#include <cstdint>
#include <ctime>

double gTimeConversion = 0.0;
bool gIsWorldPlaying = true;

namespace
{
uint64_t gStartTicks = 0;
}

// Nanosecond ticks, so the timebase is 1/1.
uint64_t GetHostTicks()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return (uint64_t)now.tv_sec * 1000000000ULL + (uint64_t)now.tv_nsec;
}

double GetTimeSinceStartup()
{
    const uint64_t now = GetHostTicks();
    if (gStartTicks == 0)
    {
        gStartTicks = now;
        const uint64_t numerator = 1;
        const uint64_t denominator = 1;
        gTimeConversion = (double)numerator * 1e-9 / (double)denominator;
    }
    // The start is only ever behind the present; a clock read failure must not wrap around.
    const uint64_t elapsed = now > gStartTicks ? now - gStartTicks : 0;
    return (double)elapsed * gTimeConversion;
}

bool IsWorldPlaying()
{
    return gIsWorldPlaying;
}
