#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>

GraphicsCaps gGraphicsCaps;

namespace
{
GfxDevice* gGfxDevice = nullptr;
CreateGfxDeviceFunc* gCreateDevice = nullptr;
PresentContextFunc* gPresentContext = nullptr;

// GL keeps a queue of error flags; a read-back must not be blamed for older ones.
void ClearGLErrors()
{
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}
}

GfxDevice::GfxDevice()
{
    m_Stats.ResetFrame();
}

void GfxDevice::PresentFrame()
{
    if (gPresentContext != nullptr)
        gPresentContext();
}

bool GfxDevice::CaptureScreenshot(int x, int y, int width, int height, uint8_t* pixels)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    // Without a current context GL answers every query with nothing: there is no frame to read.
    if (glGetString(GL_VERSION) == nullptr)
        return false;
    ClearGLErrors();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return glGetError() == GL_NO_ERROR;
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

void SetGfxDevicePlatform(CreateGfxDeviceFunc* create, PresentContextFunc* present)
{
    gCreateDevice = create;
    gPresentContext = present;
}

bool InitializeGfxDevice()
{
    GfxDevice* device = gCreateDevice != nullptr ? gCreateDevice() : nullptr;
    delete gGfxDevice;
    gGfxDevice = device;
    return gGfxDevice != nullptr;
}
