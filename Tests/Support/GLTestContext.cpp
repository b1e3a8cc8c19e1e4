#include "Tests/Support/GLTestContext.h"

#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
void FailTestOnGLESError(GLenum error, const char* after)
{
    char text[64];
    std::snprintf(text, sizeof(text), "0x%04X", unsigned(error));
    ADD_FAILURE() << "OpenGLES error " << text << " after " << after;
}
}

HeadlessGLContext* GetSharedGLContext()
{
    static HeadlessGLContext* s_Context = nullptr;
    static bool s_Tried = false;
    if (!s_Tried)
    {
        s_Tried = true;
        std::string error;
        s_Context = HeadlessGLContext::Create(error).release();
        if (s_Context == nullptr)
            ADD_FAILURE() << error;
    }
    if (s_Context == nullptr)
        return nullptr;
    if (!s_Context->MakeCurrent())
    {
        ADD_FAILURE() << "the shared OpenGL ES context cannot be made current";
        return nullptr;
    }
    SetGLESErrorHandler(&FailTestOnGLESError);
    return s_Context;
}

GLTestSurface::GLTestSurface(int width, int height)
    : m_Surface()
    , m_Width(width)
    , m_Height(height)
    , m_Valid(false)
{
    if (GetSharedGLContext() == nullptr)
        return;
    const HostLayer layer = {float(width), float(height), false};
    m_Valid = CreateWindowSurface(layer, kSurfaceColorRGBA8, kSurfaceDepth16, false, m_Surface);
    if (!m_Valid)
    {
        ADD_FAILURE() << "no " << width << " x " << height << " framebuffer";
        return;
    }
    glViewport(0, 0, width, height);
}

GLTestSurface::~GLTestSurface()
{
    if (HeadlessGLContext* context = GetSharedGLContext())
        DestroySurface(m_Surface, *context);
}

std::vector<uint8_t> GLTestSurface::ReadPixels() const
{
    HeadlessGLContext* context = GetSharedGLContext();
    if (!m_Valid || context == nullptr)
        return std::vector<uint8_t>();
    return ReadSurfacePixels(m_Surface, *context);
}
