/*
 * Hands the graphics device layer the two functions that create the device and present a frame,
 * and runs the installs of eight engine libraries in a fixed order, export first and input last.
 */
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"

#include "External/varnix/Library/VarnixInstalls.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/Camera/CameraInstalls.h"
#include "Runtime/Dynamics/DynamicsInstalls.h"
#include "Runtime/Export/ExportInstalls.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputInstalls.h"
#include "Runtime/Misc/MiscInstalls.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Shaders/ShadersInstalls.h"

namespace
{
// Kept at namespace scope, so the address passed on below stays valid after the install returns.
const GfxDevicePlatformHooks kPlayerPlatform = {&CreateGLESGfxDevice, &PresentContextGLES};
}

void InstallPlayerIntoLowerLayers()
{
    SetGfxDevicePlatformHooks(&kPlayerPlatform);
}

void InstallEngineLayers()
{
    InstallExportIntoLowerLayers();
    InstallMonoIntoLowerLayers();
    InstallDynamicsIntoLowerLayers();
    InstallCameraIntoLowerLayers();
    InstallShadersIntoLowerLayers();
    InstallVarnixIntoLowerLayers();
    InstallMiscIntoLowerLayers();
    InstallInputIntoLowerLayers();
}
