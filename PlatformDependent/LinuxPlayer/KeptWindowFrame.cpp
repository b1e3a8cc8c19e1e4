#include "PlatformDependent/LinuxPlayer/KeptWindowFrame.h"

#include "PlatformDependent/LinuxPlayer/SDLWindowGLContext.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace
{
int PowerOfTwoAtLeast(int size)
{
    int power = 1;
    while (power < size)
        power *= 2;
    return power;
}

std::string GLFailure(const char* what, GLenum error)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (GL error 0x%04X)", what, unsigned(error));
    return text;
}
}

KeptWindowFrame::KeptWindowFrame(SDLWindowGLContext& window)
    : m_Window(window)
{
}

KeptWindowFrame::~KeptWindowFrame()
{
    if (m_Context == nullptr)
        return;
    std::string error;
    if (m_Texture != 0 && SwitchToOwnContext(error))
    {
        glDeleteTextures(1, &m_Texture);
        RestorePrevious();
    }
    SDL_GL_DeleteContext(m_Context);
}

bool KeptWindowFrame::SwitchToOwnContext(std::string& error)
{
    SDL_Window* window = m_Window.GetWindow();
    m_PreviousWindow = SDL_GL_GetCurrentWindow();
    m_PreviousContext = SDL_GL_GetCurrentContext();
    if (m_Context == nullptr)
    {
        // The engine's own attributes; its objects are not needed here, so nothing is shared.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        m_Context = SDL_GL_CreateContext(window);
        if (m_Context == nullptr)
        {
            error = std::string("SDL could not make a second OpenGL ES 1.1 context on the window: ") + SDL_GetError();
            RestorePrevious();
            return false;
        }
        SDL_GL_SetSwapInterval(0);
        // The frame is copied and drawn back pixel for pixel.
        glDisable(GL_DITHER);
        return true;
    }
    if (SDL_GL_MakeCurrent(window, m_Context) != 0)
    {
        error = std::string("the window's second OpenGL ES context cannot be made current: ") + SDL_GetError();
        RestorePrevious();
        return false;
    }
    return true;
}

void KeptWindowFrame::RestorePrevious()
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_PreviousWindow), m_PreviousContext);
}

bool KeptWindowFrame::Keep(std::string& error)
{
    m_Kept = false;
    // The engine's drawing must have reached the back buffer before another context reads it.
    if (m_Window.IsCurrent())
        glFinish();
    if (!SwitchToOwnContext(error))
        return false;

    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_Window.GetWindow(), &width, &height);
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    if (width > 0 && height > 0)
    {
        if (m_Texture == 0)
            glGenTextures(1, &m_Texture);
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        // Plain OpenGL ES 1.1 textures have sides of powers of two; the frame takes a corner.
        const int textureWidth = PowerOfTwoAtLeast(width), textureHeight = PowerOfTwoAtLeast(height);
        if (textureWidth != m_TextureWidth || textureHeight != m_TextureHeight)
        {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, textureWidth, textureHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            m_TextureWidth = textureWidth;
            m_TextureHeight = textureHeight;
        }
        // A double-buffered window's colour is read from its back buffer.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        const GLenum glError = glGetError();
        if (glError == GL_NO_ERROR)
        {
            m_Width = width;
            m_Height = height;
            m_Kept = true;
        }
        else
        {
            error = GLFailure("copying the window's frame", glError);
            m_TextureWidth = m_TextureHeight = 0;
        }
    }
    else
        error = "the window has no pixels to keep";
    RestorePrevious();
    return m_Kept;
}

void KeptWindowFrame::DrawKept() const
{
    const GLfloat right = GLfloat(m_Width) / GLfloat(m_TextureWidth);
    const GLfloat top = GLfloat(m_Height) / GLfloat(m_TextureHeight);
    const GLfloat corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat texels[] = {0.0f, 0.0f, right, 0.0f, 0.0f, top, right, top};
    // The context is this object's alone: everything else stays as GL starts it.
    glViewport(0, 0, m_Width, m_Height);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, texels);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

bool KeptWindowFrame::Show()
{
    std::string error;
    if (!m_Kept || !SwitchToOwnContext(error))
        return false;
    DrawKept();
    SDL_GL_SwapWindow(m_Window.GetWindow());
    // The back buffer is undefined after the swap, and the first frame after the resume presents
    // what it holds.
    DrawKept();
    // Finished before the engine's context draws over it or presents it.
    glFinish();
    RestorePrevious();
    return true;
}
