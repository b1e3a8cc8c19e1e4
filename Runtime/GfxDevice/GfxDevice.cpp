// Making the single device, the capability record and the frame statistics.
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

// Holds the process-wide graphics state: the capability record, the one device pointer and the
// hooks through which platform and screen code plug in. InitializeGfxDevice asks a test factory,
// or else the platform hook, for a device and stores it; GetGfxDevice and GetGfxDevicePtr then
// hand it out. The render-target switch and the capability record are kept in step from both
// sides, so InitGLES and SetRenderTargetsEnabled may run in either order.
GraphicsCaps gGraphicsCaps;

namespace
{
bool gRenderTargetsEnabled = false;
GfxDevice* gGfxDevice = nullptr;

GfxDevice* CreateNoDevice()
{
    return nullptr;
}

void PresentNothing()
{
}

const GfxDevicePlatformHooks kNoPlatform = {&CreateNoDevice, &PresentNothing};
LayerHook<GfxDevicePlatformHooks> gPlatform(kNoPlatform);
// Tests make their own devices in place of the platform's.
GfxDevice* (*gTestDeviceFactory)() = nullptr;

bool UprightScreen()
{
    return true;
}

const DeviceScreenHooks kUprightScreen = {&UprightScreen};
LayerHook<DeviceScreenHooks> gScreen(kUprightScreen);
}

// Fills the record from constants and the render-target switch alone, so it can run without a
// device or a GL context.
void GraphicsCaps::InitGLES()
{
    rendererString = "OpenGLES";
    vendorString = "POWERVR";
    versionString = "MBXlite";

    hasVertexPrograms = false;
    hasFragmentPrograms = false;
    maxLights = 8;
    hasAnisoFilter = true;
    maxAnisoLevel = 1;
    clearBeforeSkybox = true;
    hasAlphaToCoverage = false;
    hasBlendColor = false;
    hasBlendSrcColorAsSource = true;
    hasLightTextures = true;
    hasMipMappedRenderTargets = false;
    graphicsMemoryMB = 24.0f;
    maxTexUnits = 2;
    // Must be set before the render-texture limit below, which copies it: 1024 with render targets
    // on, 0 with them off.
    maxTextureSize = 1024;
    // The player's device makes no render targets; tests that switch them on get Mesa's.
    maxRenderTextureSize = gRenderTargetsEnabled ? maxTextureSize : 0;
    renderTextureFormats[0] = gRenderTargetsEnabled;
    renderTextureFormats[1] = false;
    hasCubeMaps = false;
    has3DTextures = false;
    hasRectTextures = false;
    hasRenderToTexture = true;
    hasScreenCopyTargets = true;
    hasRenderToCubemap = false;
    needsSwappedVertexColors = false;
    rgbaEncodeBias = 0.0f;
    lightAttenuationFlag = false;
    needsRenderTargetClearWorkaround = false;
    screenFlag = false;
    cubemapRenderFlag = true;
    clearColorFlag = false;
}

// Patches a record that is already filled, so no second InitGLES is needed. Called before
// InitGLES, the limit stays 0 because maxTextureSize is still 0; InitGLES then reads the stored
// switch and sets 1024.
void GfxDevice::SetRenderTargetsEnabled(bool on)
{
    gRenderTargetsEnabled = on;
    gGraphicsCaps.maxRenderTextureSize = on ? gGraphicsCaps.maxTextureSize : 0;
    gGraphicsCaps.renderTextureFormats[0] = on;
}

bool GfxDevice::GetRenderTargetsEnabled()
{
    return gRenderTargetsEnabled;
}

GfxDeviceStats::GfxDeviceStats()
    : settings{64, 64, 0, 0xC000, 0}
{
    ResetFrame();
}

void GfxDeviceStats::ResetFrame()
{
    textureChanges = 0;
    lightChanges = 0;
    skippedTextureChanges = 0;
    skippedLightChanges = 0;
    drawCalls = 0;
    triangles = 0;
    vertices = 0;
    std::memset(spareFrameCounters, 0, sizeof(spareFrameCounters));
    drawTime = 0;
}

void GfxDevice::PresentFrame()
{
    gPlatform->presentContext();
    // The frame is out: nothing reads its vertex memory any more.
    FreeDeferred();
}

GfxDevice& GetGfxDevice()
{
    if (gGfxDevice == nullptr)
        FatalErrorString("The graphics device is used before it was created");
    return *gGfxDevice;
}

GfxDevice* GetGfxDevicePtr()
{
    return gGfxDevice;
}

void SetDeviceScreenHooks(const DeviceScreenHooks* hooks)
{
    gScreen.Install(hooks);
}

bool IsScreenVertical()
{
    return gScreen->isVertical();
}

void SetGfxDevicePlatformHooks(const GfxDevicePlatformHooks* hooks)
{
    gPlatform.Install(hooks);
}

void TestSeams::SetGfxDeviceFactory(GfxDevice* (*create)())
{
    // Only stored here: a device that already exists stays until the next InitializeGfxDevice.
    gTestDeviceFactory = create;
}

bool InitializeGfxDevice()
{
    // The new device is made while the old one still exists and is still what GetGfxDevice
    // returns. A null result still destroys the old device and leaves none. The factory must
    // return an object made with new, since a later call deletes it.
    GfxDevice* device = gTestDeviceFactory != nullptr ? gTestDeviceFactory() : gPlatform->createDevice();
    delete gGfxDevice;
    gGfxDevice = device;
    return gGfxDevice != nullptr;
}
