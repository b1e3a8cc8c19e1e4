#include "PlatformDependent/LinuxPlayer/GLDriverThreads.h"

#include <cstdlib>

namespace
{
const char* const kThreadsVariable = "LP_NUM_THREADS";
}

std::string ChooseGLDriverThreads()
{
    // llvmpipe's rasterizer thread signals a finished scene's fence under the fence's lock, but the
    // thread that draws tests the fence without it and frees it when it recycles the scene (at the
    // next clear): the rasterizer thread's late unlock then writes into freed memory. Mesa has no
    // other switch than this variable, read when its screen is made; drawing on the calling thread
    // leaves no other thread to race.
    const char* chosen = std::getenv(kThreadsVariable);
    if (chosen == nullptr || chosen[0] == '\0')
    {
        setenv(kThreadsVariable, "0", 1);
        return "";
    }
    // Read as Mesa reads it: text that holds no number leaves Mesa's own default, a thread per core.
    char* end = nullptr;
    const long threads = std::strtol(chosen, &end, 0);
    if (end != chosen && threads == 0)
        return "";
    return std::string(kThreadsVariable) + "=" + chosen +
           " gives Mesa's software renderer threads of its own, and Mesa can free a fence that such a thread still "
           "holds: the run may crash or hang now and then, most often on a busy machine; unset " + kThreadsVariable +
           " or set it to 0 to draw on the calling thread";
}
