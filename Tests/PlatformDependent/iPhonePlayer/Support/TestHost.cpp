#include "Tests/PlatformDependent/iPhonePlayer/Support/TestHost.h"

#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool OpenTestSurface(SInt32* width, SInt32* height)
{
    TestHost::State& host = TestHost::Get();
    ++host.surfaceOpenings;
    // On the console, so that tests of a failed start-up see whether a surface was asked for.
    printf_console("-> surface asked for\n");
    if (!host.surfaceOpens)
        return false;
    *width = host.width;
    *height = host.height;
    return true;
}

void PresentTestSurface(const HalvoFrameStats* stats)
{
    TestHost::Get().presented.push_back(*stats);
}

const PlayerHostHooks kTestHost = {&OpenTestSurface, &PresentTestSurface};
}

namespace TestHost
{
State& Get()
{
    static State state;
    return state;
}

void Install()
{
    SetPlayerHostHooks(&kTestHost);
    InstallPlayerIntoLowerLayers();
}
}
