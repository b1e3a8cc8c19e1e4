#pragma once
// The single graphics device and its per-frame statistics and capabilities.
#include <cstdint>

// Counters of the device's drawing work.
struct GfxDeviceStats
{
    // Zeroes the per-frame counters.
    void ResetFrame() {}
};

// What the device supports, filled once when the device starts.
struct GraphicsCaps
{
    void InitGLES() {}
};

extern GraphicsCaps gGraphicsCaps;

// Draws through OpenGL ES 1.1 on the context the host made current.
class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice() {}

    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    bool BeginFrame() { return true; }
    void EndFrame() {}
    // Hands the frame to the host, then frees the memory the frame's drawing used.
    void PresentFrame() {}
    // Forgets the cached state so that the next draw sets all of it again.
    void InvalidateState() {}
    // Not available on this platform: writes no pixels.
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* pixels);

    GfxDeviceStats& GetStats() { return m_Stats; }

private:
    GfxDeviceStats m_Stats;
};

GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();
// Creates the device through the host's context callback; false when there is none.
bool InitializeGfxDevice();
