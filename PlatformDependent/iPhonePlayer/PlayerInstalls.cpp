#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"

#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputInstalls.h"
#include "Runtime/Misc/MiscInstalls.h"

namespace
{
const GfxDevicePlatformHooks kPlayerPlatform = {&CreateGLESGfxDevice, &PresentContextGLES};
}

void InstallPlayerIntoLowerLayers()
{
    SetGfxDevicePlatformHooks(&kPlayerPlatform);
}

void InstallEngineLayers()
{
    InstallMiscIntoLowerLayers();
    InstallInputIntoLowerLayers();
}
