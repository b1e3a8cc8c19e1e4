// The frame a paused window keeps, on windows of SDL's offscreen video driver (EGL, no display).
// Their surface is single-buffered, so what the engine's context reads back after Show is what
// the kept frame's context drew into the window; the real swap is tried by the player's
// end-to-end test in a window on an X server.
#include "PlatformDependent/LinuxPlayer/KeptWindowFrame.h"
#include "PlatformDependent/LinuxPlayer/SDLWindowGLContext.h"
#include "PlatformDependent/LinuxPlayer/WindowSurface.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
class KeptWindowFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        m_HadDriver = driver != nullptr;
        if (m_HadDriver)
            m_Driver = driver;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Mesa keeps memory of its own that only a live display still reaches, and SDL closes its
        // display with its last window: as with the tests' shared GL context, one window is made
        // on first use and kept until the process ends, while the tests' own come and go.
        static SDLWindowGLContext* s_KeptOpen = OpenWindow(1, 1).release();
        ASSERT_NE(s_KeptOpen, nullptr);
    }
    void TearDown() override
    {
        if (m_HadDriver)
            setenv("SDL_VIDEODRIVER", m_Driver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    // A window with its context current; null, with the test failed, when there is none.
    std::unique_ptr<SDLWindowGLContext> OpenWindow(int width, int height)
    {
        std::string error;
        std::unique_ptr<SDLWindowGLContext> window = SDLWindowGLContext::Create(width, height, error);
        EXPECT_NE(window, nullptr) << error;
        if (window != nullptr)
        {
            EXPECT_TRUE(window->MakeCurrent());
        }
        return window;
    }

    // A picture that shows a turn or a flip: a blue field, a red block at the bottom left (GL's
    // rows run bottom-up) and a green one at the top right, of different sizes.
    static void DrawPicture(int width, int height)
    {
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, width / 4, height / 3);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(width / 2, height / 2, width / 2, height / 2);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    static void ClearToBlack()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static std::vector<UInt8> ReadWindow(SDLWindowGLContext& window, int width, int height)
    {
        MyEAGLSurface surface = MyEAGLSurface();
        surface.width = float(width);
        surface.height = float(height);
        return ReadSurfacePixels(surface, window);
    }

private:
    bool m_HadDriver = false;
    std::string m_Driver;
};

TEST_F(KeptWindowFrameTest, ShowsTheFrameKeptAtThePauseUprightAndSideways)
{
    const std::pair<int, int> sizes[] = {{320, 480}, {480, 320}, {37, 21}};
    for (const auto& size : sizes)
    {
        const int width = size.first, height = size.second;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::unique_ptr<SDLWindowGLContext> window = OpenWindow(width, height);
        ASSERT_NE(window, nullptr);
        DrawPicture(width, height);
        const std::vector<UInt8> drawn = ReadWindow(*window, width, height);
        ASSERT_EQ(drawn.size(), size_t(width) * size_t(height) * 4);

        KeptWindowFrame kept(*window);
        std::string error;
        ASSERT_TRUE(kept.Keep(error)) << error;
        EXPECT_TRUE(kept.IsKept());
        // What the window held after its frame was shown, or what another window left on it.
        ClearToBlack();
        ASSERT_TRUE(kept.Show());
        EXPECT_TRUE(window->IsCurrent());
        EXPECT_TRUE(ReadWindow(*window, width, height) == drawn) << "the kept frame was not drawn back pixel for pixel";
        // Again, at the next request.
        ClearToBlack();
        ASSERT_TRUE(kept.Show());
        EXPECT_TRUE(ReadWindow(*window, width, height) == drawn);
    }
}

TEST_F(KeptWindowFrameTest, ShowsNothingWhenNothingIsKept)
{
    std::unique_ptr<SDLWindowGLContext> window = OpenWindow(64, 32);
    ASSERT_NE(window, nullptr);
    KeptWindowFrame kept(*window);
    DrawPicture(64, 32);
    const std::vector<UInt8> drawn = ReadWindow(*window, 64, 32);
    EXPECT_FALSE(kept.Show());
    EXPECT_TRUE(ReadWindow(*window, 64, 32) == drawn);

    std::string error;
    ASSERT_TRUE(kept.Keep(error)) << error;
    // Frames run again after the resume: the copy is stale and never shown.
    kept.Forget();
    EXPECT_FALSE(kept.IsKept());
    ClearToBlack();
    const std::vector<UInt8> black = ReadWindow(*window, 64, 32);
    EXPECT_FALSE(kept.Show());
    EXPECT_TRUE(ReadWindow(*window, 64, 32) == black);
    EXPECT_TRUE(window->IsCurrent());
}

// The engine's device caches the state it set in its context; keeping and showing the frame
// must leave that context as it was.
TEST_F(KeptWindowFrameTest, LeavesTheEnginesContextAsItWas)
{
    std::unique_ptr<SDLWindowGLContext> window = OpenWindow(64, 64);
    ASSERT_NE(window, nullptr);
    DrawPicture(64, 64);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glViewport(3, 5, 7, 11);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    const GLfloat scale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    glLoadMatrixf(scale);

    KeptWindowFrame kept(*window);
    std::string error;
    ASSERT_TRUE(kept.Keep(error)) << error;
    ASSERT_TRUE(kept.Show());
    ASSERT_TRUE(window->IsCurrent());

    GLint bound = 0, viewport[4] = {}, mode = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    GLfloat clear[4] = {}, projection[16] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_EQ(GLuint(bound), texture);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[1], 5);
    EXPECT_EQ(viewport[2], 7);
    EXPECT_EQ(viewport[3], 11);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(clear[2], 0.75f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], scale[i]) << i;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}
}
