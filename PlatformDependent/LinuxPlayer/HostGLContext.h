#pragma once
// The OpenGL ES 1.1 context the host draws with, behind the one interface the surface code
// needs, whether it lives in an SDL window or, headless, in EGL on Mesa with no display at all.
class HostGLContext
{
public:
    virtual ~HostGLContext() {}

    virtual bool IsCurrent() const = 0;
    virtual bool MakeCurrent() = 0;
    // Makes this context current and remembers what was current before; RestorePrevious puts
    // that back. Not nested.
    void SwitchTo()
    {
        m_WasCurrent = IsCurrent();
        if (!m_WasCurrent)
        {
            SavePrevious();
            MakeCurrent();
        }
    }
    void RestorePrevious()
    {
        if (!m_WasCurrent)
            RestoreSaved();
        m_WasCurrent = true;
    }

    // True when the context draws into a window's own framebuffer; false when the host must give
    // it a framebuffer object.
    virtual bool HasWindowFramebuffer() const = 0;
    // Shows the finished frame; false when it could not be shown.
    virtual bool SwapBuffers() = 0;

protected:
    virtual void SavePrevious() = 0;
    virtual void RestoreSaved() = 0;

private:
    bool m_WasCurrent = true;
};
