/*
 * Hands the player's entry points and the opener of web addresses pointers to two constant tables,
 * which last as long as the process.
 */
#include "PlatformDependent/LinuxPlayer/LinuxPlayerInstalls.h"

#include "PlatformDependent/LinuxPlayer/LinuxHost.h"
#include "PlatformDependent/iPhonePlayer/HalvoPlayerEntryPoints.h"
#include "Runtime/Misc/OpenURL.h"

namespace
{
const PlayerHostHooks kLinuxHost = {&OpenEAGL_HalvoCallback, &PresentContext_HalvoCallback};
const OpenURLHooks kHostOpener = {&OpenURLFromHost};
}

void InstallLinuxPlayerIntoLowerLayers()
{
    SetPlayerHostHooks(&kLinuxHost);
    SetOpenURLHooks(&kHostOpener);
}
