#pragma once
// An OpenGL ES 1.1 context on Mesa's surfaceless EGL platform: no window and no display server;
// everything is drawn into framebuffer objects.
#include "PlatformDependent/LinuxPlayer/HostGLContext.h"

#include <memory>
#include <string>

class HeadlessGLContext : public HostGLContext
{
public:
    // Null with the reason in error when EGL cannot give a current-capable ES 1 context.
    static std::unique_ptr<HeadlessGLContext> Create(std::string& error);
    ~HeadlessGLContext() override;

    bool IsCurrent() const override;
    bool MakeCurrent() override;
    // Leaves the thread with no current context.
    bool ReleaseCurrent();
    bool HasWindowFramebuffer() const override { return false; }
    // Nothing to show: the frame is finished and stays in the framebuffer object; as a window's
    // swap does, it waits for the frame before.
    bool SwapBuffers() override;

protected:
    void SavePrevious() override;
    void RestoreSaved() override;

private:
    HeadlessGLContext() = default;

    void* m_Display = nullptr;
    void* m_Context = nullptr;
    void* m_PreviousDisplay = nullptr;
    void* m_PreviousContext = nullptr;
    void* m_PreviousDraw = nullptr;
    void* m_PreviousRead = nullptr;
    // The last frame's fence, waited for at the next swap.
    void* m_FrameFence = nullptr;
};
