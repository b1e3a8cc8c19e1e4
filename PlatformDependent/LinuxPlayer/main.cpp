// halvo-player: the engine's player on Linux, in a window or headless.
#include "PlatformDependent/LinuxPlayer/LinuxHost.h"
#include "Runtime/Mono/ManagedSanitizerOptions.h"
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Runtime/Utilities/Time.h"

#if HALVO_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>

// SDL's X11 video opens the system's D-Bus library, which drops a buffer of its own that no call
// of ours can free while the window lives to the end of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n" HALVO_MANAGED_LSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv)
{
    // Start-up is timed from here, before anything of the player has run.
    const uint64_t mainStartTicks = GetHostTicks();
    const int status = HalvoHostMain(argc, argv, mainStartTicks);
#if HALVO_ADDRESS_SANITIZER
    // The quit leaves the engine's objects in place, as the phone's does, and they are reachable
    // only through the object registry, a static that exit destroys: look for leaks while the
    // process is still whole.
    __lsan_do_leak_check();
#endif
    return status;
}
