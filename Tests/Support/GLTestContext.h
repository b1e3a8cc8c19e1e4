#pragma once
// OpenGL ES for tests: one headless context per test program (the host's own, on Mesa's
// surfaceless EGL), made on first use and kept until the process ends, as Mesa keeps memory of
// its own after drawing that only a live display still reaches; and framebuffers of a chosen size
// to draw into and read back.
#include "PlatformDependent/LinuxPlayer/WindowSurface.h"

#include <cstdint>
#include <vector>

class HeadlessGLContext;

// The shared context, made current. Null, with the reason as a test failure, when EGL cannot give
// one. While it lives, a GL error after a draw fails the running test.
HeadlessGLContext* GetSharedGLContext();

// A framebuffer object of four 8-bit channels and a 16-bit depth buffer on the shared context,
// bound and with a matching viewport while it lives.
class GLTestSurface
{
public:
    GLTestSurface(int width, int height);
    ~GLTestSurface();
    GLTestSurface(const GLTestSurface&) = delete;
    GLTestSurface& operator=(const GLTestSurface&) = delete;

    // False (and the test failed) when no context or framebuffer could be had.
    bool IsValid() const { return m_Valid; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // The pixels as red, green, blue, alpha, top row first; empty when they cannot be read.
    std::vector<uint8_t> ReadPixels() const;

private:
    MyEAGLSurface m_Surface;
    int m_Width;
    int m_Height;
    bool m_Valid;
};
