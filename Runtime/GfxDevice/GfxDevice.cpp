#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Utilities/LogAssert.h"

GraphicsCaps gGraphicsCaps;

namespace
{
GfxDevice* gGfxDevice = nullptr;
}

GfxDevice::GfxDevice()
{
    m_Stats.ResetFrame();
}

bool GfxDevice::CaptureScreenshot(int, int, int, int, uint8_t*)
{
    return false;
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

bool InitializeGfxDevice()
{
    return gGfxDevice != nullptr;
}
