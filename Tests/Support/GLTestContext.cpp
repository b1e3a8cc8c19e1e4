/*
 * Gives the tests one OpenGL ES context for the whole process and surfaces to draw on and read
 * back. A surface asks for the shared context first, then creates its framebuffer and resets the
 * texture units, so that one test's state does not reach the next. Setup problems and GL errors
 * passed to the handler are reported as test failures, and a surface that could not be made stays
 * marked invalid.
 */
#include "Tests/Support/GLTestContext.h"

#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "PlatformDependent/LinuxPlayer/HostGLInstalls.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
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

// Every test program shares one context, and a device starts from the state a fresh context
// has: texture environments a test left combining would otherwise blend the next test's draws.
void ResetTextureUnits()
{
    // Starts at 1 so that unit 0 is still reset if the query writes nothing.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Counts down so that unit 0 is the active one when the loop ends, as in a fresh context.
    for (GLint unit = units - 1; unit >= 0; --unit)
    {
        // The server and the client each have their own active unit: the first covers the
        // environment, binding and matrix, the second the coordinate array.
        glActiveTexture(GL_TEXTURE0 + unit);
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        const GLenum sources[3] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
        for (int i = 0; i < 3; ++i)
        {
            // The source and operand names for the three arguments have consecutive values, so
            // adding i reaches each one. The third RGB operand defaults to alpha, unlike the first
            // two.
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + i, sources[i]);
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + i, sources[i]);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, i < 2 ? GL_SRC_COLOR : GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, GL_SRC_ALPHA);
        }
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, transparent);
        // Each unit has its own texture matrix, so the reset belongs inside the loop. Model-view
        // mode is restored once afterwards.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
}
}

HeadlessGLContext* GetSharedGLContext()
{
    static HeadlessGLContext* s_Context = nullptr;
    static bool s_Tried = false;
    // Creation is tried once. After a failure, later calls return null without adding the same
    // failure to each test.
    if (!s_Tried)
    {
        s_Tried = true;
        // The devices made on the context find its extensions as the player's do.
        InstallHostGLIntoLowerLayers();
        std::string error;
        // Ownership is given up to a static pointer that is not deleted here, so the context stays
        // until the process ends.
        s_Context = HeadlessGLContext::Create(error).release();
        if (s_Context == nullptr)
            ADD_FAILURE() << error;
    }
    if (s_Context == nullptr)
        return nullptr;
    // Repeated on each call, since another context may have become current in the meantime.
    if (!s_Context->MakeCurrent())
    {
        ADD_FAILURE() << "the shared OpenGL ES context cannot be made current";
        return nullptr;
    }
    TestSeams::SetGLESErrorHandler(&FailTestOnGLESError);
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
    ResetTextureUnits();
}

GLTestSurface::~GLTestSurface()
{
    // Fetching the context also makes it current again before the surface is destroyed.
    if (HeadlessGLContext* context = GetSharedGLContext())
        DestroySurface(m_Surface, *context);
}

std::vector<uint8_t> GLTestSurface::ReadPixels() const
{
    HeadlessGLContext* context = GetSharedGLContext();
    // An invalid surface or a lost context yields an empty vector, so callers should check the
    // size before indexing pixels.
    if (!m_Valid || context == nullptr)
        return std::vector<uint8_t>();
    return ReadSurfacePixels(m_Surface, *context);
}
