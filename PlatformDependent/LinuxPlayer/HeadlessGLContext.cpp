#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"

#include "PlatformDependent/LinuxPlayer/GLDriverThreads.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace
{
std::string EGLFailure(const char* what)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", what, unsigned(eglGetError()));
    return text;
}
}

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::Create(std::string& error)
{
    // Mesa's driver reads it as EGL starts it; the player says what a choice of the user's risks.
    ChooseGLDriverThreads();
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        error = EGLFailure("eglGetPlatformDisplay(surfaceless)");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        error = EGLFailure("eglInitialize");
        return nullptr;
    }
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext());
    context->m_Display = display;

    // No surface is ever made, so the configuration's surface types do not matter.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1)
    {
        error = EGLFailure("eglChooseConfig(OpenGL ES)");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        error = EGLFailure("eglBindAPI(OpenGL ES)");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext egl = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (egl == EGL_NO_CONTEXT)
    {
        error = EGLFailure("eglCreateContext(OpenGL ES 1)");
        return nullptr;
    }
    context->m_Context = egl;
    return context;
}

HeadlessGLContext::~HeadlessGLContext()
{
    if (m_Display == nullptr)
        return;
    if (m_FrameFence != EGL_NO_SYNC)
        eglDestroySync(m_Display, m_FrameFence);
    if (m_Context != nullptr)
    {
        if (IsCurrent())
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_Display, m_Context);
    }
    eglTerminate(m_Display);
    eglReleaseThread();
}

bool HeadlessGLContext::IsCurrent() const
{
    return m_Context != nullptr && eglGetCurrentContext() == m_Context;
}

bool HeadlessGLContext::MakeCurrent()
{
    return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context) == EGL_TRUE;
}

bool HeadlessGLContext::ReleaseCurrent()
{
    return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

bool HeadlessGLContext::SwapBuffers()
{
    if (!IsCurrent())
        return false;
    // A window's swap waits for the frame before; nothing here does, and Mesa's software renderer
    // takes frames as fast as they come, keeping each one's vertex data until it has drawn it: a
    // scene of many draws grew the process by gigabytes within seconds. Like a swap, a frame waits
    // for the one before it, so one is drawn while the next is made.
    EGLSync previous = m_FrameFence;
    m_FrameFence = eglCreateSync(m_Display, EGL_SYNC_FENCE, nullptr);
    glFlush();
    if (m_FrameFence == EGL_NO_SYNC)
        glFinish();
    if (previous != EGL_NO_SYNC)
    {
        eglClientWaitSync(m_Display, previous, 0, EGL_FOREVER);
        eglDestroySync(m_Display, previous);
    }
    return true;
}

void HeadlessGLContext::SavePrevious()
{
    m_PreviousContext = eglGetCurrentContext();
    m_PreviousDisplay = eglGetCurrentDisplay();
    m_PreviousDraw = eglGetCurrentSurface(EGL_DRAW);
    m_PreviousRead = eglGetCurrentSurface(EGL_READ);
}

void HeadlessGLContext::RestoreSaved()
{
    if (m_PreviousContext == EGL_NO_CONTEXT || m_PreviousDisplay == EGL_NO_DISPLAY)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    else
        eglMakeCurrent(m_PreviousDisplay, m_PreviousDraw, m_PreviousRead, m_PreviousContext);
}
