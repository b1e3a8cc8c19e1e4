#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Support/GLTestContext.h"

#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <vector>

namespace
{
typedef std::vector<uint8_t> Pixels;

Pixels Repeat(const Pixels& pixel, int count)
{
    Pixels out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}
}

TEST(GfxDeviceReadBack, WithoutACurrentContextTheDeviceReadsNothing)
{
    // The shared context may be current from an earlier test of this program.
    if (HeadlessGLContext* context = GetSharedGLContext())
    {
        ASSERT_TRUE(context->ReleaseCurrent());
    }
    GfxDevice device;
    Pixels pixels(4 * 4 * 4, 7);
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 4, 4, pixels.data()));
    EXPECT_EQ(pixels, Pixels(4 * 4 * 4, 7));
}

TEST(GfxDeviceReadBack, TheFrameIsReadBottomRowFirstAsFourChannels)
{
    GLTestSurface surface(5, 3);
    ASSERT_TRUE(surface.IsValid());

    // Red everywhere, then a green bottom row and a blue top-right pixel.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 5, 1);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(4, 2, 1, 1);
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const Pixels red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 0};
    GfxDevice device;
    Pixels whole(5 * 3 * 4, 7);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, 5, 3, whole.data()));
    Pixels expected = Repeat(green, 5);
    for (const Pixels& part : {Repeat(red, 5), Repeat(red, 4), blue})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(whole, expected);

    // A rectangle inside the frame, of an odd width.
    Pixels part(3 * 2 * 4, 7);
    ASSERT_TRUE(device.CaptureScreenshot(2, 1, 3, 2, part.data()));
    expected = Repeat(red, 3);
    for (const Pixels& piece : {Repeat(red, 2), blue})
        expected.insert(expected.end(), piece.begin(), piece.end());
    EXPECT_EQ(part, expected);

    // Errors left from earlier GL calls are not blamed on the read.
    glEnable(GLenum(0x7FFF));
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 1, 1, part.data()));
}
