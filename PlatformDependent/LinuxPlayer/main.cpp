// halvo-player: the engine's player on Linux, in a window or headless.
#include "PlatformDependent/LinuxPlayer/LinuxHost.h"

int main(int argc, char** argv)
{
    return HalvoHostMain(argc, argv);
}
