/*
 * Gives tests an OpenGL ES 1 context without a window, on Mesa's surfaceless EGL platform. Create
 * goes from display to configuration to context, then builds a framebuffer with a colour
 * renderbuffer that takes the place of the window; the first step that fails sets the error text
 * and returns null. The extension functions live in one global table, which Create fills and the
 * destructor uses. The context and the framebuffer are left current and bound for the caller to
 * draw with.
 */
#include "Tests/GfxDevice/Support/HeadlessGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

namespace
{
// The library exports only core ES 1.1: the framebuffer extension is fetched by name.
struct FramebufferFunctions
{
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers;
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus;

    // Fetches all nine pointers and succeeds only if none is null, so Create never calls through a
    // missing one.
    bool Load()
    {
        genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(eglGetProcAddress("glGenFramebuffersOES"));
        bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(eglGetProcAddress("glBindFramebufferOES"));
        deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(eglGetProcAddress("glDeleteFramebuffersOES"));
        genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSOESPROC>(eglGetProcAddress("glGenRenderbuffersOES"));
        bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFEROESPROC>(eglGetProcAddress("glBindRenderbufferOES"));
        deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSOESPROC>(eglGetProcAddress("glDeleteRenderbuffersOES"));
        renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEOESPROC>(eglGetProcAddress("glRenderbufferStorageOES"));
        framebufferRenderbuffer =
            reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>(eglGetProcAddress("glFramebufferRenderbufferOES"));
        checkFramebufferStatus =
            reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(eglGetProcAddress("glCheckFramebufferStatusOES"));
        return genFramebuffers && bindFramebuffer && deleteFramebuffers && genRenderbuffers && bindRenderbuffer
            && deleteRenderbuffers && renderbufferStorage && framebufferRenderbuffer && checkFramebufferStatus;
    }
};

// Shared by all contexts and filled again by each Create that gets as far as a current context.
FramebufferFunctions gFramebuffer;
}

std::unique_ptr<TestGLContext> TestGLContext::Create(int width, int height, std::string& error)
{
    // This function belongs to an EGL extension, so it is asked for by name and may be missing.
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        error = "no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        error = "no surfaceless EGL display";
        return nullptr;
    }
    // No surface of any kind: the default asks for window surfaces, which this platform lacks.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config;
    EGLint configCount = 0;
    // eglChooseConfig can succeed and still find nothing, so the count is checked too. The API is
    // bound here because eglCreateContext makes a context for whichever API is bound.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1
        || !eglBindAPI(EGL_OPENGL_ES_API))
    {
        error = "no OpenGL ES configuration";
        return nullptr;
    }
    // Version 1 asks for the fixed-function API, the one with matrix stacks, lights and fog.
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        error = "no OpenGL ES 1 context";
        return nullptr;
    }
    // From here on the object owns the context, so each failing return below releases it through
    // the destructor.
    std::unique_ptr<TestGLContext> result(new TestGLContext());
    result->m_Display = display;
    result->m_Context = context;
    // The context is made current with no surface for drawing or reading. The functions are loaded
    // only after that has succeeded, because || stops at the first failure.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) || !gFramebuffer.Load())
    {
        error = "the context cannot be made current or has no framebuffer objects";
        return nullptr;
    }
    gFramebuffer.genFramebuffers(1, &result->m_Framebuffer);
    // Stays bound after Create returns. With no surface there is no default framebuffer to draw
    // into, so drawing has to go here.
    gFramebuffer.bindFramebuffer(GL_FRAMEBUFFER_OES, result->m_Framebuffer);
    gFramebuffer.genRenderbuffers(1, &result->m_Colour);
    gFramebuffer.bindRenderbuffer(GL_RENDERBUFFER_OES, result->m_Colour);
    // The storage gets the requested size in pixels, with eight bits for each of red, green, blue
    // and alpha. It is the only attachment made here.
    gFramebuffer.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    gFramebuffer.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, result->m_Colour);
    if (gFramebuffer.checkFramebufferStatus(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
    {
        error = "the framebuffer is not complete";
        return nullptr;
    }
    // With no surface there is no window size from which GL could set its first viewport, so it is
    // set by hand.
    glViewport(0, 0, width, height);
    return result;
}

TestGLContext::~TestGLContext()
{
    if (m_Context == nullptr)
        return;
    // GL objects can only be deleted while their context is current, so this comes before the
    // context is let go. The test for 0 also keeps a failed Load from leading to a call through a
    // null pointer.
    if (m_Framebuffer != 0)
        gFramebuffer.deleteFramebuffers(1, &m_Framebuffer);
    if (m_Colour != 0)
        gFramebuffer.deleteRenderbuffers(1, &m_Colour);
    // EGL puts off destroying a context that is still current, so it is released first.
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_Display, m_Context);
}
