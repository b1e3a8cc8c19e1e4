// Render targets and immediate drawing of the device, which only tests switch on: what they send
// to GL on the recording backend, and on Mesa a picture drawn into a target and copied back to
// the window through an immediate quad.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace rendertargettests
{
class RecordedRenderTargets : public RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        // The switch goes on before the base is set up and off only after it is torn down, so both
        // steps of the base run with render targets enabled.
        GfxDevice::SetRenderTargetsEnabled(true);
        RecordingDeviceTest::SetUp();
    }
    void TearDown() override
    {
        RecordingDeviceTest::TearDown();
        GfxDevice::SetRenderTargetsEnabled(false);
        // Fills the global record again with the switch off, so later tests see the ordinary
        // values.
        gGraphicsCaps.InitGLES();
    }
};
}

using namespace rendertargettests;

TEST(RenderTargetSwitch, TheCapabilityRecordFollowsTheSwitch)
{
    GfxDevice::SetRenderTargetsEnabled(true);
    gGraphicsCaps.InitGLES();
    EXPECT_EQ(gGraphicsCaps.maxRenderTextureSize, gGraphicsCaps.maxTextureSize);
    EXPECT_TRUE(gGraphicsCaps.renderTextureFormats[0]);
    // Switching off changes the record at once; no InitGLES is needed before the two checks that
    // follow.
    GfxDevice::SetRenderTargetsEnabled(false);
    EXPECT_EQ(gGraphicsCaps.maxRenderTextureSize, 0);
    EXPECT_FALSE(gGraphicsCaps.renderTextureFormats[0]);
}

TEST_F(RecordedRenderTargets, QuadsDrawAsTrianglesWithTheirCoordinatesAndColours)
{
    GfxDevice& device = Device();
    device.ImmediateBegin(2);
    for (int i = 0; i < 4; ++i)
    {
        // The coordinate belongs to the vertex given after it, so it has to come first. The bits
        // of i give the corners (0,0), (1,0), (0,1) and (1,1).
        device.ImmediateTexCoordAll(float(i & 1), float(i >> 1), 0.0f);
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    }
    device.ImmediateEnd();
    Calls calls = TakeCalls();
    ASSERT_FALSE(calls.empty());
    // Four vertices of one quad become two triangles of three vertices each, hence a count of 6.
    EXPECT_EQ(calls.back(), "glDrawArrays(GL_TRIANGLES, 0, 6)");
    // No colour was given for this quad, so its colour array has to be off.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glDisableClientState(GL_COLOR_ARRAY)"), calls.end());
    EXPECT_EQ(device.GetStats().drawCalls, 1);
    EXPECT_EQ(device.GetStats().triangles, 2);

    // A colour given makes a colour array; lines and strips keep their kind.
    device.ImmediateBegin(3);
    device.ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.0f);
    device.ImmediateEnd();
    calls = TakeCalls();
    EXPECT_EQ(calls.back(), "glDrawArrays(GL_LINES, 0, 2)");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glEnableClientState(GL_COLOR_ARRAY)"), calls.end());

    // An unknown kind, an unfinished quad or nothing at all draws nothing.
    device.ImmediateBegin(9);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    device.ImmediateBegin(2);
    // One vertex of the four a quad needs. The second ImmediateEnd below has no ImmediateBegin and
    // must be harmless too.
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    device.ImmediateEnd();
    // The earlier draws left the record with TakeCalls, so this counts only the three attempts
    // above.
    EXPECT_EQ(m_GL.CountOf("glDrawArrays"), 0);
}

TEST_F(RecordedRenderTargets, TargetsAreRefusedWhereTheyCannotBeMesas)
{
    const struct
    {
        const char* what;
        // Each row spoils one property of an otherwise acceptable request of 64 by 64 with depth
        // 2. The width 2048 is over the limit, which equals the largest texture size, 1024.
        int width, height, depth;
        bool cubemap, mipMap;
        int colorFormat;
    } cases[] = {
        {"cube map", 64, 64, 2, true, false, 0},
        {"mip maps", 64, 64, 2, false, true, 0},
        {"depth format", 64, 64, 2, false, false, 1},
        {"unknown depth", 64, 64, 7, false, false, 0},
        {"beyond the largest size", 2048, 64, 2, false, false, 0},
        {"no width", 0, 64, 2, false, false, 0},
    };
    for (const auto& c : cases)
    {
        // Starts at 5 to show that a refusal also sets the face to 0.
        int face = 5;
        EXPECT_FALSE(Device().CreateRenderTexture(8, c.width, c.height, c.depth, false, c.cubemap, c.mipMap, c.colorFormat, face).IsValid())
            << c.what;
        EXPECT_EQ(face, 0);
    }
    // The refusal comes before any framebuffer object is generated, so there is nothing to clean
    // up.
    EXPECT_EQ(m_GL.CountOf("glGenFramebuffersOES"), 0);
}

TEST_F(RecordedRenderTargets, WithoutTextureAttachmentsThereIsNoTargetAndAnActiveOneGivesWayWhenDestroyed)
{
    // The recorder answers complete; a driver that lacks the extension's texture attachment
    // cannot make one at all.
    GLESFunctions table = gGL;
    gGL.FramebufferTexture2DOES = nullptr;
    int face = 0;
    EXPECT_FALSE(Device().CreateRenderTexture(8, 64, 64, 2, true, false, false, 0, face).IsValid());
    gGL = table;
    RenderSurfaceHandle handle = Device().CreateRenderTexture(8, 64, 64, 2, true, false, false, 0, face);
    ASSERT_TRUE(handle.IsValid());
    Device().SetActiveRenderTexture(handle, -1);
    EXPECT_EQ(Device().GetActiveRenderTexture(), handle);
    // Destroying the active target gives the window back first.
    Device().DestroyRenderTexture(handle, face);
    // The handle is passed by reference and cleared by the call, so the caller is not left with a
    // handle to a destroyed target.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(Device().GetActiveRenderTexture().IsValid());
}

TEST(RenderTargetPixels, APictureDrawnIntoATargetCopiesBackToTheWindow)
{
    gGraphicsCaps.InitGLES();
    GfxDevice::SetRenderTargetsEnabled(true);
    {
        // Declared before the device, so the device is destroyed first, while the GL context still
        // exists.
        GLTestSurface surface(64, 64);
        ASSERT_TRUE(surface.IsValid());
        GfxDevice device;
        // A size that is no power of two, as the camera's viewport is.
        const unsigned texture = 4000;
        int face = 0;
        RenderSurfaceHandle target = device.CreateRenderTexture(int(texture), 30, 20, 2, false, false, false, 0, face);
        ASSERT_TRUE(target.IsValid());

        device.SetActiveRenderTexture(target, -1);
        // The viewport is set by hand after each change of target: 30 by 20 here, 64 by 64 for the
        // window.
        device.SetViewport(0, 0, 30, 20);
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        device.Clear(true, true, red, 1.0f);

        // An empty handle stands for the window. It is cleared to blue, so that the part the quad
        // leaves uncovered differs from the red of the target.
        device.SetActiveRenderTexture(RenderSurfaceHandle(), -1);
        device.SetViewport(0, 0, 64, 64);
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device.Clear(true, true, blue, 1.0f);
        Matrix4x4f ortho;
        // Maps 0..1 in x and y to the whole window, so x from 0 to 0.5 covers pixel columns 0 to
        // 31.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
        device.SetProjectionMatrix(ortho.GetPtr());
        device.SetIdentityMatrix();
        // The quad passes whatever the depth buffer holds and leaves it unchanged.
        device.SetDepthParams(kDepthWriteOff, kFuncAlways);
        // The id given to CreateRenderTexture is also the texture to bind for reading what was
        // drawn into the target.
        device.SetTexture(0, texture);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device.SetTextureTransform(0, kTexDim2D, kTexGenNone, true, identity);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // White leaves the red of the texture as it is when the two are multiplied.
        device.SetColor(white);
        // The left half of the window shows the target.
        device.ImmediateBegin(2);
        const float corners[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}};
        for (const float* corner : corners)
        {
            // Doubling x stretches 0..0.5 to 0..1, so the left half of the window shows the full
            // width of the target.
            device.ImmediateTexCoordAll(corner[0] * 2.0f, corner[1], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();

        const std::vector<uint8_t> pixels = surface.ReadPixels();
        ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
        // Four bytes a pixel and 64 pixels a row: (10, 32) starts at byte (32 * 64 + 10) * 4 =
        // 8232. Alpha is left out.
        const auto at = [&](int x, int y) { return std::vector<int>(pixels.begin() + (y * 64 + x) * 4, pixels.begin() + (y * 64 + x) * 4 + 3); };
        // Columns 10 and 54 lie well away from the quad's edge at 32, so filtering or rounding
        // there cannot disturb the result.
        EXPECT_EQ(at(10, 32), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(54, 32), (std::vector<int>{0, 0, 255}));
        // Comes before the error check, so errors from destroying the target are caught as well.
        device.DestroyRenderTexture(target, face);
        CheckGLESErrors("the test's calls");
    }
    GfxDevice::SetRenderTargetsEnabled(false);
    gGraphicsCaps.InitGLES();
}
