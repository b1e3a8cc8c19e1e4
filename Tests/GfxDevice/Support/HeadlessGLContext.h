#pragma once
// An OpenGL ES 1.1 context for device tests, made current on Mesa's surfaceless EGL platform
// with a framebuffer object of four 8-bit channels bound, so that tests draw and read back
// without a window.
#include <memory>
#include <string>

class TestGLContext
{
public:
    // Null, with the reason, when no such context can be made on this machine.
    static std::unique_ptr<TestGLContext> Create(int width, int height, std::string& error);
    ~TestGLContext();

    TestGLContext(const TestGLContext&) = delete;
    TestGLContext& operator=(const TestGLContext&) = delete;

private:
    TestGLContext() = default;

    void* m_Display = nullptr;
    void* m_Context = nullptr;
    unsigned m_Framebuffer = 0;
    unsigned m_Colour = 0;
};
