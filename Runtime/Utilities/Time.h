#pragma once
// The host's monotonic clock in seconds, and whether the world simulation runs.

// Seconds since the first call of this function; that first call answers 0.
double GetTimeSinceStartup();

// Ticks-to-seconds factor, 0 until the clock has been read once.
extern double gTimeConversion;

// True from start-up; the player never clears it.
extern bool gIsWorldPlaying;
bool IsWorldPlaying();
