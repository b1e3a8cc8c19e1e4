/*
 * Makes, presents, reads back and deletes the surface drawn into, which is either a window's
 * framebuffer 0 or a framebuffer object with its own renderbuffers. CreateWindowSurface fills a
 * MyEAGLSurface, and a GL name of 0 in it means there is nothing to bind or delete, which is how a
 * window's surface passes through the same functions. Creating a surface and asking for its format
 * work in the context already current. Destroying, presenting and reading switch to the given
 * context and restore the previous one before they return.
 */
#include "PlatformDependent/LinuxPlayer/WindowSurface.h"

#include "PlatformDependent/LinuxPlayer/HostGLContext.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
// The framebuffer-object calls are extension entry points, which the engine's GL dispatch table
// fetches; null when the driver lacks them.
const GLESFunctions* GetFramebufferFunctions()
{
    // The table has to be filled before its entries are tested. One missing entry rejects the
    // whole set, so callers test one pointer and then call freely.
    LoadGLESExtensionFunctions();
    const GLESFunctions& gl = gGL;
    const bool loaded = gl.GenFramebuffersOES && gl.BindFramebufferOES && gl.DeleteFramebuffersOES && gl.CheckFramebufferStatusOES
        && gl.FramebufferRenderbufferOES && gl.GenRenderbuffersOES && gl.BindRenderbufferOES && gl.DeleteRenderbuffersOES
        && gl.RenderbufferStorageOES && gl.GetRenderbufferParameterivOES;
    return loaded ? &gGL : nullptr;
}

void ReportGLError(const char* where)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        printf_console("OpenGLES error 0x%04X in %s\n", unsigned(error), where);
}

void ClearGLErrors()
{
    // Each glGetError call returns one flag and clears it, so several may be queued. The limit of
    // 16 ends the loop when GL keeps answering with an error, as it may without a usable context.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

// Gives the bound renderbuffer storage; false when the driver refuses the format or size.
bool AllocateStorage(const GLESFunctions& gl, GLenum format, GLsizei width, GLsizei height)
{
    // An error left by an earlier call would otherwise pass for a refused allocation.
    ClearGLErrors();
    gl.RenderbufferStorageOES(GL_RENDERBUFFER_OES, format, width, height);
    return glGetError() == GL_NO_ERROR;
}

// Works on a half-built surface, since names still 0 are skipped, and a second call does nothing
// because the names are zeroed at the end.
void DeleteNames(const GLESFunctions& gl, MyEAGLSurface& surface)
{
    if (surface.depthRenderbuffer != 0)
        gl.DeleteRenderbuffersOES(1, &surface.depthRenderbuffer);
    if (surface.colorRenderbuffer != 0)
        gl.DeleteRenderbuffersOES(1, &surface.colorRenderbuffer);
    if (surface.framebuffer != 0)
        gl.DeleteFramebuffersOES(1, &surface.framebuffer);
    surface.depthRenderbuffer = surface.colorRenderbuffer = surface.framebuffer = 0;
}
}

bool CreateWindowSurface(const HostLayer& layer, UInt32 colorFormat, UInt32 depthFormat, bool, MyEAGLSurface& surface)
{
    // Set before the first return, so a refused surface holds no names and no size. Names already
    // in the surface are overwritten, not deleted.
    surface.colorFormat = colorFormat;
    surface.depthFormat = depthFormat;
    surface.framebuffer = surface.colorRenderbuffer = surface.depthRenderbuffer = 0;
    surface.width = surface.height = 0.0f;

    // Tested before rounding, so NaN and infinity never reach lround and 0.6 is refused rather
    // than rounded up to 1. A width of 320.5 passes and becomes 321.
    if (!std::isfinite(layer.width) || !std::isfinite(layer.height) || layer.width < 1.0f || layer.height < 1.0f
        || layer.width > 16384.0f || layer.height > 16384.0f)
        return false;
    const GLsizei width = GLsizei(std::lround(layer.width));
    const GLsizei height = GLsizei(std::lround(layer.height));

    // A window brings its own colour and depth buffers, bound as framebuffer 0.
    if (layer.windowFramebuffer)
    {
        surface.width = float(width);
        surface.height = float(height);
        ReportGLError("CreateWindowSurface");
        return true;
    }

    const GLESFunctions* functions = GetFramebufferFunctions();
    if (functions == nullptr)
        return false;
    const GLESFunctions& gl = *functions;

    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previousRenderbuffer);

    gl.GenRenderbuffersOES(1, &surface.colorRenderbuffer);
    gl.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface.colorRenderbuffer);
    // A refused RGB565 is tried again as RGBA8; a refused RGBA8 fails at once. colorFormat keeps
    // the format asked for, so GetSurfaceColorStorageFormat has to ask GL for the real one.
    if (!AllocateStorage(gl, colorFormat, width, height)
        && (colorFormat == GL_RGBA8_OES || !AllocateStorage(gl, GL_RGBA8_OES, width, height)))
    {
        DeleteNames(gl, surface);
        gl.BindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(previousRenderbuffer));
        return false;
    }

    gl.GenFramebuffersOES(1, &surface.framebuffer);
    gl.BindFramebufferOES(GL_FRAMEBUFFER_OES, surface.framebuffer);
    gl.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, surface.colorRenderbuffer);

    if (depthFormat != 0)
    {
        gl.GenRenderbuffersOES(1, &surface.depthRenderbuffer);
        gl.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface.depthRenderbuffer);
        // Refused depth storage is not caught here: it leaves the attachment incomplete, and the
        // status check below then fails the whole surface.
        gl.RenderbufferStorageOES(GL_RENDERBUFFER_OES, depthFormat, width, height);
        gl.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, surface.depthRenderbuffer);
    }

    surface.width = float(width);
    surface.height = float(height);
    gl.BindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(previousRenderbuffer));
    ReportGLError("CreateWindowSurface");

    // A framebuffer nothing can be drawn into is no surface, whatever GL said on the way.
    if (gl.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
    {
        // Framebuffer 0 is bound on this path, not the framebuffer bound before the call.
        gl.BindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        DeleteNames(gl, surface);
        surface.width = surface.height = 0.0f;
        return false;
    }
    return true;
}

void DestroySurface(MyEAGLSurface& surface, HostGLContext& context)
{
    context.SwitchTo();
    if (const GLESFunctions* gl = GetFramebufferFunctions())
        DeleteNames(*gl, surface);
    context.RestorePrevious();
}

void PresentSurface(MyEAGLSurface& surface, HostGLContext& context)
{
    context.SwitchTo();
    // Called before the swap, so an error logged here was left by earlier GL calls, not by
    // presenting.
    ReportGLError("PresentSurface");

    bool presented;
    if (context.HasWindowFramebuffer())
        presented = context.SwapBuffers();
    else
    {
        // Headless there is nothing to show: presenting finishes the frame in the renderbuffer.
        const GLESFunctions* gl = GetFramebufferFunctions();
        presented = gl != nullptr && surface.colorRenderbuffer != 0;
        if (presented)
        {
            // The colour renderbuffer is bound for the swap and stays bound afterwards.
            gl->BindRenderbufferOES(GL_RENDERBUFFER_OES, surface.colorRenderbuffer);
            presented = context.SwapBuffers();
        }
    }
    if (!presented)
        printf_console("Failed to %s. Called from %s\n", "swap renderbuffer", "PresentSurface");
    context.RestorePrevious();
}

std::vector<UInt8> ReadSurfacePixels(const MyEAGLSurface& surface, HostGLContext& context)
{
    std::vector<UInt8> pixels;
    const int width = int(surface.width);
    const int height = int(surface.height);
    // Returns before the context switch, so there is nothing to restore.
    if (width <= 0 || height <= 0)
        return pixels;
    context.SwitchTo();
    GLint previousFramebuffer = 0;
    // A window's own framebuffer is 0 and bound already.
    const GLESFunctions* gl = surface.framebuffer != 0 ? GetFramebufferFunctions() : nullptr;
    if (gl != nullptr)
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previousFramebuffer);
        gl->BindFramebufferOES(GL_FRAMEBUFFER_OES, surface.framebuffer);
    }
    ClearGLErrors();
    std::vector<UInt8> bottomUp(size_t(width) * size_t(height) * 4);
    // Rows are packed without padding, as the buffer size and the row copy below assume. The
    // setting stays at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const bool read = glGetError() == GL_NO_ERROR;
    if (gl != nullptr)
        gl->BindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(previousFramebuffer));
    context.RestorePrevious();
    if (!read)
        return pixels;

    // GL's rows run bottom-up.
    const size_t rowBytes = size_t(width) * 4;
    pixels.resize(bottomUp.size());
    // With a height of 3, output rows 0, 1 and 2 come from GL rows 2, 1 and 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(y) * rowBytes], &bottomUp[size_t(height - 1 - y) * rowBytes], rowBytes);
    return pixels;
}

UInt32 GetSurfaceColorStorageFormat(const MyEAGLSurface& surface)
{
    // Needs the surface's context to be current already. A window's surface has no colour
    // renderbuffer and gives 0.
    const GLESFunctions* gl = GetFramebufferFunctions();
    if (gl == nullptr || surface.colorRenderbuffer == 0)
        return 0;
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previous);
    gl->BindRenderbufferOES(GL_RENDERBUFFER_OES, surface.colorRenderbuffer);
    GLint format = 0;
    gl->GetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_INTERNAL_FORMAT_OES, &format);
    gl->BindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(previous));
    return UInt32(format);
}
