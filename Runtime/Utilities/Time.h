#pragma once
// The host's monotonic clock, and whether the world simulation runs.
#include <cstdint>

// The host's monotonic clock in nanosecond ticks, in which frame and draw statistics are kept;
// 0 if the clock cannot be read.
uint64_t GetHostTicks();

// Seconds since the first call of this function; that first call answers 0.
double GetTimeSinceStartup();

// Ticks-to-seconds factor, 0 until the clock has been read once.
extern double gTimeConversion;

// True from start-up; the player never clears it.
extern bool gIsWorldPlaying;
bool IsWorldPlaying();
