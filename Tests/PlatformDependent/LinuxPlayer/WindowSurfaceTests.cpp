/*
 * Builds window surfaces on a shared headless GL context and checks the fields CreateWindowSurface
 * fills in, the GL state it leaves behind and the sizes it refuses. Further tests read a drawn
 * frame back, write it as a PNG and compare what PresentSurface prints with exact text on captured
 * stdout. The tests share one pattern: SetUp makes the context current and clears the surface, the
 * test creates it, and TearDown destroys it. Several tests also destroy the surface themselves, so
 * DestroySurface has to accept one that is already destroyed.
 */
#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "PlatformDependent/LinuxPlayer/HostScreenshot.h"
#include "PlatformDependent/LinuxPlayer/WindowSurface.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/GLTestContext.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class WindowSurfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Context = GetSharedGLContext();
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(m_Context->MakeCurrent());
        m_Surface = MyEAGLSurface();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the context can still
        // be null here.
        if (m_Context != nullptr)
            DestroySurface(m_Surface, *m_Context);
    }

    // The last field is false for a layer without a window of its own, which makes
    // CreateWindowSurface build the framebuffer; the window test passes true.
    static HostLayer Layer(float width, float height) { return HostLayer{width, height, false}; }

    HeadlessGLContext* m_Context = nullptr;
    MyEAGLSurface m_Surface;
};

TEST_F(WindowSurfaceTest, MakesABoundCompleteFramebufferOfTheLayersSize)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(CreateWindowSurface(Layer(320, 480), kSurfaceColorRGB565, kSurfaceDepth16, false, m_Surface));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(m_Surface.width, 320.0f);
    EXPECT_EQ(m_Surface.height, 480.0f);
    // The surface records the format that was asked for; what the driver really stored is asked
    // separately through GetSurfaceColorStorageFormat.
    EXPECT_EQ(m_Surface.colorFormat, UInt32(kSurfaceColorRGB565));
    EXPECT_EQ(m_Surface.depthFormat, UInt32(kSurfaceDepth16));
    EXPECT_NE(m_Surface.framebuffer, 0u);
    EXPECT_NE(m_Surface.colorRenderbuffer, 0u);
    EXPECT_NE(m_Surface.depthRenderbuffer, 0u);
    // RGB565 where the driver has it, RGBA8 where it refuses.
    const UInt32 storage = GetSurfaceColorStorageFormat(m_Surface);
    EXPECT_TRUE(storage == kSurfaceColorRGB565 || storage == kSurfaceColorRGBA8) << std::hex << storage;

    GLint framebuffer = 0, renderbuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbuffer);
    EXPECT_EQ(GLuint(framebuffer), m_Surface.framebuffer);
    // The renderbuffer binding is put back as it was.
    EXPECT_EQ(renderbuffer, 0);
    GLint depthBits = 0;
    // GL_DEPTH_BITS describes the bound framebuffer, so this relies on creation leaving the new
    // one bound. A driver may give more than the 16 bits asked for.
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);
}

TEST_F(WindowSurfaceTest, WithoutDepthFormatHasNoDepthBuffer)
{
    ASSERT_TRUE(CreateWindowSurface(Layer(64, 32), kSurfaceColorRGB565, 0, false, m_Surface));
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    GLint depthBits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 0);
}

TEST_F(WindowSurfaceTest, AColourFormatTheDriverRefusesFallsBackToRGBA8)
{
    testing::internal::CaptureStdout();
    // The fallback is silent and shows only in the storage format: nothing is printed, and
    // colorFormat still holds the refused 0x1234.
    ASSERT_TRUE(CreateWindowSurface(Layer(32, 32), 0x1234, kSurfaceDepth16, false, m_Surface));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(GetSurfaceColorStorageFormat(m_Surface), UInt32(kSurfaceColorRGBA8));
    EXPECT_EQ(m_Surface.colorFormat, 0x1234u);
}

TEST_F(WindowSurfaceTest, RoundsTheLayerToWholePixelsAndRefusesUnusableSizes)
{
    // Rounding goes to the nearest pixel: cutting off the fraction would make 319.6 into 319, and
    // rounding up would make 480.4 into 481.
    ASSERT_TRUE(CreateWindowSurface(Layer(319.6f, 480.4f), kSurfaceColorRGB565, kSurfaceDepth16, false, m_Surface));
    EXPECT_EQ(m_Surface.width, 320.0f);
    EXPECT_EQ(m_Surface.height, 480.0f);
    DestroySurface(m_Surface, *m_Context);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite sides are refused, and so is a width of 100000: being
    // positive and finite is not enough.
    const std::pair<float, float> bad[] = {{0, 480}, {320, 0}, {-320, 480}, {nan, 480}, {320, infinity}, {100000, 480}};
    for (const auto& size : bad)
    {
        // A fresh surface for each size, since TearDown destroys only m_Surface. The zero names
        // below show that a refused creation leaves nothing to free.
        MyEAGLSurface surface = MyEAGLSurface();
        EXPECT_FALSE(CreateWindowSurface(Layer(size.first, size.second), kSurfaceColorRGB565, kSurfaceDepth16, false, surface))
            << size.first << " x " << size.second;
        EXPECT_EQ(surface.framebuffer, 0u);
        EXPECT_EQ(surface.colorRenderbuffer, 0u);
    }
}

TEST_F(WindowSurfaceTest, AWindowBringsItsOwnFramebuffer)
{
    ASSERT_TRUE(CreateWindowSurface(HostLayer{480.2f, 319.7f, true}, kSurfaceColorRGB565, kSurfaceDepth16, false, m_Surface));
    EXPECT_EQ(m_Surface.width, 480.0f);
    EXPECT_EQ(m_Surface.height, 320.0f);
    // Framebuffer 0 is GL's default one, which belongs to the window. No depth renderbuffer is
    // made either, although a depth format was asked for.
    EXPECT_EQ(m_Surface.framebuffer, 0u);
    EXPECT_EQ(m_Surface.colorRenderbuffer, 0u);
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
}

TEST_F(WindowSurfaceTest, ReadsTheFrameBackTopRowFirst)
{
    ASSERT_TRUE(CreateWindowSurface(Layer(320, 480), kSurfaceColorRGB565, kSurfaceDepth16, false, m_Surface));
    glViewport(0, 0, 320, 480);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The upper half in GL's bottom-up rows.
    glEnable(GL_SCISSOR_TEST);
    // Rows 240 to 479 counted from the bottom are the top half of the picture, so red must come
    // back in rows 0 to 239 and blue below.
    glScissor(0, 240, 320, 240);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor test is context state and glClear obeys it, so left on it would clip the clears
    // of later tests on this context.
    glDisable(GL_SCISSOR_TEST);

    const std::vector<UInt8> pixels = ReadSurfacePixels(m_Surface, *m_Context);
    ASSERT_EQ(pixels.size(), 320u * 480u * 4u);
    // Four bytes a pixel, of which the first three are compared and alpha is left out. Pixel (319,
    // 239) starts at (239 * 320 + 319) * 4 = 307196, the last red one; the next, at 307200, is (0,
    // 240), the first blue one.
    auto pixel = [&](int x, int y) { return std::vector<UInt8>(&pixels[(size_t(y) * 320 + x) * 4], &pixels[(size_t(y) * 320 + x) * 4] + 3); };
    EXPECT_EQ(pixel(0, 0), (std::vector<UInt8>{255, 0, 0}));
    EXPECT_EQ(pixel(319, 239), (std::vector<UInt8>{255, 0, 0}));
    EXPECT_EQ(pixel(0, 240), (std::vector<UInt8>{0, 0, 255}));
    EXPECT_EQ(pixel(319, 479), (std::vector<UInt8>{0, 0, 255}));

    TemporaryFolder folder;
    std::string error;
    ASSERT_TRUE(WriteFramePNG(folder.Join("frame.png"), pixels, 320, 480, error)) << error;
    std::string png;
    ASSERT_TRUE(ReadWholeFile(folder.Join("frame.png"), png));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The header's width and height, big-endian, and 8-bit RGB.
    EXPECT_EQ(png.substr(16, 10), std::string("\0\0\x01\x40\0\0\x01\xe0\x08\x02", 10));

    // Ten bytes are far short of the 614400 that 320 x 480 needs.
    EXPECT_FALSE(WriteFramePNG(folder.Join("short.png"), std::vector<UInt8>(10), 320, 480, error));
    EXPECT_FALSE(WriteFramePNG(folder.Join("missing/frame.png"), pixels, 320, 480, error));
    EXPECT_NE(error.find("missing/frame.png"), std::string::npos) << error;
}

TEST_F(WindowSurfaceTest, PresentReportsGLErrorsAndAFailedSwap)
{
    ASSERT_TRUE(CreateWindowSurface(Layer(32, 32), kSurfaceColorRGB565, kSurfaceDepth16, false, m_Surface));
    testing::internal::CaptureStdout();
    PresentSurface(m_Surface, *m_Context);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // An unknown capability makes GL record GL_INVALID_ENUM, 0x0500, which stays pending until
    // PresentSurface asks for errors. The silent present before it shows that no older error was
    // waiting.
    glEnable(0x1234);
    testing::internal::CaptureStdout();
    PresentSurface(m_Surface, *m_Context);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenGLES error 0x0500 in PresentSurface\n");

    // Destroying zeroes the names, so the present below has no renderbuffer to show and reports
    // the failed swap instead.
    DestroySurface(m_Surface, *m_Context);
    EXPECT_EQ(m_Surface.framebuffer, 0u);
    EXPECT_EQ(m_Surface.colorRenderbuffer, 0u);
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    testing::internal::CaptureStdout();
    PresentSurface(m_Surface, *m_Context);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to swap renderbuffer. Called from PresentSurface\n");
}

TEST_F(WindowSurfaceTest, PresentAndDestroyWorkFromNoCurrentContextAndLeaveItSo)
{
    ASSERT_TRUE(CreateWindowSurface(Layer(32, 32), kSurfaceColorRGB565, kSurfaceDepth16, false, m_Surface));
    // GL calls need a current context, so both functions have to make the one they are given
    // current and release it again afterwards.
    ASSERT_TRUE(m_Context->ReleaseCurrent());
    testing::internal::CaptureStdout();
    PresentSurface(m_Surface, *m_Context);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(m_Context->IsCurrent());
    DestroySurface(m_Surface, *m_Context);
    EXPECT_EQ(m_Surface.framebuffer, 0u);
    EXPECT_FALSE(m_Context->IsCurrent());
}
}
