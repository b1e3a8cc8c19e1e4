#pragma once
// The surface the engine draws into: a framebuffer object with colour and depth renderbuffers
// when headless, the window's own framebuffer otherwise. Sizes are whole pixels.
#include "Runtime/Serialize/SerializeTypes.h"

#include <vector>

class HostGLContext;

// GL enums the host asks for.
enum
{
    kSurfaceColorRGB565 = 0x8D62,
    kSurfaceColorRGBA8 = 0x8058,
    kSurfaceDepth16 = 0x81A5,
};

struct MyEAGLSurface
{
    // Asked for; the colour renderbuffer's own format may differ when the driver refuses it.
    UInt32 colorFormat;
    // 0 for none.
    UInt32 depthFormat;
    UInt32 framebuffer;
    UInt32 colorRenderbuffer;
    UInt32 depthRenderbuffer;
    float width;
    float height;
};

// What a surface is made for: its size in points and whether the context brings a framebuffer
// of its own (a window) or needs renderbuffers (headless).
struct HostLayer
{
    float width;
    float height;
    bool windowFramebuffer;
};

// Needs a current context. A headless layer gets a framebuffer object, left bound, with a colour
// renderbuffer of the asked format (RGBA8 where the driver refuses RGB565) and a depth
// renderbuffer unless depthFormat is 0. The retained flag is not used. False when no complete
// framebuffer could be made; everything made is then deleted again.
bool CreateWindowSurface(const HostLayer& layer, UInt32 colorFormat, UInt32 depthFormat, bool retained, MyEAGLSurface& surface);
// Deletes the surface's GL objects with the context made current for the time.
void DestroySurface(MyEAGLSurface& surface, HostGLContext& context);
// Shows the frame drawn into the surface; reports GL errors and a failed swap.
void PresentSurface(MyEAGLSurface& surface, HostGLContext& context);

// The surface's pixels as RGBA rows from the top; empty when they cannot be read.
std::vector<UInt8> ReadSurfacePixels(const MyEAGLSurface& surface, HostGLContext& context);
// The colour renderbuffer's format as GL reports it; 0 when there is none.
UInt32 GetSurfaceColorStorageFormat(const MyEAGLSurface& surface);
