#pragma once
// The single graphics device and its per-frame statistics and capabilities.
#include <cstdint>

// Counters of the device's drawing work.
struct GfxDeviceStats
{
    // What the frame's drawing cost; the host receives these with every present.
    uint64_t drawTime = 0;
    int32_t drawCalls = 0;
    int32_t triangles = 0;
    int32_t vertices = 0;

    // Zeroes the per-frame counters.
    void ResetFrame()
    {
        drawTime = 0;
        drawCalls = 0;
        triangles = 0;
        vertices = 0;
    }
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
    void PresentFrame();
    // Forgets the cached state so that the next draw sets all of it again.
    void InvalidateState() {}
    // Reads the rectangle of the current framebuffer as four 8-bit channels (red, green, blue,
    // alpha), bottom row first, into width * height * 4 bytes. False, with nothing written, when
    // no context is current or the read fails.
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* pixels);

    GfxDeviceStats& GetStats() { return m_Stats; }

private:
    GfxDeviceStats m_Stats;
};

GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();

// The platform's side of the device: creating it on the host's surface (null when the surface
// cannot be opened) and handing each finished frame to the host.
typedef GfxDevice* CreateGfxDeviceFunc();
typedef void PresentContextFunc();
void SetGfxDevicePlatform(CreateGfxDeviceFunc* create, PresentContextFunc* present);

// Creates the device through the platform's creation function and keeps it as the global
// device, in place of any earlier one; false when there is none.
bool InitializeGfxDevice();
