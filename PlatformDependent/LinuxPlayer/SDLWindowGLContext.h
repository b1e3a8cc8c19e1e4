#pragma once
// The player's SDL window with its OpenGL ES 1.1 context. The window is the phone's screen:
// 320 x 480 points upright, 480 x 320 on its side; SDL turns the mouse into one finger.
#include "PlatformDependent/LinuxPlayer/HostGLContext.h"

#include <memory>
#include <string>

struct SDL_Window;

class SDLWindowGLContext : public HostGLContext
{
public:
    // Starts SDL's video, opens the window (hidden until Show) and makes its context. Null with
    // the reason in error when that fails.
    static std::unique_ptr<SDLWindowGLContext> Create(int width, int height, std::string& error);
    // Before Create: holds SDL's video to the display the environment names (DISPLAY, else
    // WAYLAND_DISPLAY), which must open; SDL would otherwise fall back to a window nobody sees. A
    // video driver chosen through SDL_VIDEODRIVER is the user's call and is not checked. False,
    // with the reason naming the display, when none is named or none named opens.
    static bool ChooseDisplay(std::string& error);
    ~SDLWindowGLContext() override;

    bool IsCurrent() const override;
    bool MakeCurrent() override;
    bool HasWindowFramebuffer() const override { return true; }
    bool SwapBuffers() override;

    void Show();
    // Turns the window between upright and sideways; the context stays.
    void SetSize(int width, int height);
    void GetSize(int& width, int& height) const;
    SDL_Window* GetWindow() const { return m_Window; }

protected:
    void SavePrevious() override;
    void RestoreSaved() override;

private:
    SDLWindowGLContext() = default;

    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    SDL_Window* m_PreviousWindow = nullptr;
    void* m_PreviousContext = nullptr;
};
