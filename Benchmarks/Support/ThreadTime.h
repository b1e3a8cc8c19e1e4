#pragma once
// The time a benchmark's measured work takes on its own thread, which a busy machine disturbs less
// than the clock, and the mark that keeps a measured function whole, so that callgrind can count
// the calls of one kind alone (Tools/physics-instructions, Tools/list-instructions).
#include <ctime>

inline double ThreadMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) * 1e-3;
}

// Kept whole: neither inlined, cloned nor folded into another kind's function of the same code.
#if defined(__clang__)
#define HALVO_KEPT_WHOLE [[gnu::noinline]]
#else
#define HALVO_KEPT_WHOLE [[gnu::noipa]]
#endif
