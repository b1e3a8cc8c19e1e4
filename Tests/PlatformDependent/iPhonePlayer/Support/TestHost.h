#pragma once
// The host side of the player tests: the two host callbacks open a pretend surface of a size the
// test chooses (or fail to) and record every present with its statistics.
#include "PlatformDependent/iPhonePlayer/HalvoPlayerEntryPoints.h"

#include <vector>

namespace TestHost
{
struct State
{
    bool surfaceOpens = true;
    SInt32 width = 320;
    SInt32 height = 480;
    int surfaceOpenings = 0;
    std::vector<HalvoFrameStats> presented;
};

// What the host does and has seen; tests set it before starting the player.
State& Get();
// Installs the test host, then the player's entry points, as a host's start-up does.
void Install();
}
