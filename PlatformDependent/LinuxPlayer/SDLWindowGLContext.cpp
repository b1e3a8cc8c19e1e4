/*
 * Opens the player's window through SDL and ties an OpenGL ES context to it. ChooseDisplay, when
 * used, runs before Create, because the driver hint it leaves decides which display Create's own
 * start of SDL's video goes to. The window comes up hidden and its context current; the other
 * methods act on that pair until the destructor takes it down.
 */
#include "PlatformDependent/LinuxPlayer/SDLWindowGLContext.h"

#include "PlatformDependent/LinuxPlayer/GLDriverThreads.h"

#include <SDL2/SDL.h>

#include <cstdlib>

bool SDLWindowGLContext::ChooseDisplay(std::string& error)
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0')
        return true;
    static const struct
    {
        // With both variables set, the Wayland display is tried only after the X11 one fails to
        // open.
        const char* variable;
        const char* driver;
    } kDisplays[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};
    std::string unopened;
    for (const auto& display : kDisplays)
    {
        const char* name = std::getenv(display.variable);
        if (name == nullptr || name[0] == '\0')
            continue;
        // Over the variable too, which may be there and empty.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, display.driver, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        {
            // The hint stays for the window's own start.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return true;
        }
        // Two failures read as one phrase: "the display ':5' (DISPLAY) nor the display 'wayland-0'
        // (WAYLAND_DISPLAY)".
        unopened += std::string(unopened.empty() ? "" : " nor ") + "the display '" + name + "' (" + display.variable + ")";
    }
    if (unopened.empty())
        error = "no display to open a window on (DISPLAY is not set); run with --headless to draw off-screen";
    else
        error = "cannot open " + unopened + " for a window; run with --headless to draw off-screen";
    return false;
}

std::unique_ptr<SDLWindowGLContext> SDLWindowGLContext::Create(int width, int height, std::string& error)
{
    // The display's GL driver is loaded with the window; the player says what a choice of the
    // user's risks.
    ChooseGLDriverThreads();
    // The mouse stands in for a finger; the mouse events SDL makes from real touches are not wanted.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("SDL could not start its video: ") + SDL_GetError();
        return nullptr;
    }
    // Made only once the video has started, since the destructor stops it again. From here on each
    // early return cleans up through the destructor, after SDL's error text has been copied.
    std::unique_ptr<SDLWindowGLContext> context(new SDLWindowGLContext());

    // SDL reads these when it makes the window and the context, so they must be set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context->m_Window = SDL_CreateWindow("Halvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (context->m_Window == nullptr)
    {
        error = std::string("SDL could not open the window: ") + SDL_GetError();
        return nullptr;
    }
    context->m_Context = SDL_GL_CreateContext(context->m_Window);
    if (context->m_Context == nullptr)
    {
        error = std::string("SDL could not make an OpenGL ES 1.1 context: ") + SDL_GetError();
        return nullptr;
    }
    // The host paces the frames itself.
    SDL_GL_SetSwapInterval(0);
    return context;
}

SDLWindowGLContext::~SDLWindowGLContext()
{
    // Taken down in the reverse order of Create. Either pointer is null when Create gave up before
    // making it.
    if (m_Context != nullptr)
    {
        if (IsCurrent())
            SDL_GL_MakeCurrent(m_Window, nullptr);
        SDL_GL_DeleteContext(m_Context);
    }
    if (m_Window != nullptr)
        SDL_DestroyWindow(m_Window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SDLWindowGLContext::IsCurrent() const
{
    return m_Context != nullptr && SDL_GL_GetCurrentContext() == m_Context;
}

bool SDLWindowGLContext::MakeCurrent()
{
    return m_Context != nullptr && SDL_GL_MakeCurrent(m_Window, m_Context) == 0;
}

bool SDLWindowGLContext::SwapBuffers()
{
    // The swap presents what the current context drew, so with another context current nothing is
    // swapped and the caller is told.
    if (!IsCurrent())
        return false;
    SDL_GL_SwapWindow(m_Window);
    return true;
}

void SDLWindowGLContext::Show()
{
    SDL_ShowWindow(m_Window);
    SDL_RaiseWindow(m_Window);
}

void SDLWindowGLContext::SetSize(int width, int height)
{
    SDL_SetWindowSize(m_Window, width, height);
}

void SDLWindowGLContext::GetSize(int& width, int& height) const
{
    SDL_GetWindowSize(m_Window, &width, &height);
}

void SDLWindowGLContext::SavePrevious()
{
    // There is room for one pair only: a second save before the restore replaces the first. With
    // nothing current both are null, and restoring them leaves no context current.
    m_PreviousWindow = SDL_GL_GetCurrentWindow();
    m_PreviousContext = SDL_GL_GetCurrentContext();
}

void SDLWindowGLContext::RestoreSaved()
{
    SDL_GL_MakeCurrent(m_PreviousWindow, m_PreviousContext);
}
