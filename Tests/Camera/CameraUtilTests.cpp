// The camera utilities: projecting to pixels and back, rounding viewports, adapting them to the
// window's orientation and the device's vertical convention, and the pixel matrices.
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Misc/MiscTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace CameraTest;

namespace
{
// A render manager with a portrait window and a device on the recording backend; the screen
// is upright unless a test turns it.
class CameraUtil : public RecordingDeviceCameraFixture
{
protected:
    // The recorder is cleared last, so what a test reads back starts after the base set-up and the
    // resize.
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        GetScreenManager().SetResolution(320, 480, true, 0);
        m_GL.Clear();
    }
    // Tests may end with the window sideways, so portrait is put back while the base fixture's
    // objects still exist. The base tear-down therefore has to come second.
    void TearDown() override
    {
        GetScreenManager().SetResolution(320, 480, true, 0);
        RecordingDeviceCameraFixture::TearDown();
    }

    std::vector<std::string> Calls(const std::vector<std::string>& functions) { return m_GL.CallsOf(functions); }

    ScopedPreferencesFile m_Preferences;
};

// Copies the four ints into a vector, because EXPECT_EQ on two plain arrays would compare their
// addresses. The parameter is really a pointer, so the caller must pass at least four values.
std::vector<int> Viewport(const int v[4])
{
    return std::vector<int>(v, v + 4);
}

// Checks x and y only; the depth that a pixel matrix gives is left out of these tests.
void ExpectXY(const Vector3f& point, float x, float y, const char* what)
{
    EXPECT_NEAR(point.x, x, 1e-5f) << what;
    EXPECT_NEAR(point.y, y, 1e-5f) << what;
}

// Builds the expected log line with the recorder's own number formatting, so matrices are compared
// as text. An expected matrix must therefore format exactly like the loaded one, with no
// tolerance.
std::string LoadedMatrix(const Matrix4x4f& m)
{
    return "glLoadMatrixf(" + GLESRecorder::FormatFloats(m.GetPtr(), 16) + ")";
}
}

TEST_F(CameraUtil, RectanglesRoundHalfAwayFromZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Rectf rect;
        std::vector<int> viewport;
    };
    // Each of x, y, width and height is rounded alone; the size is not worked out from rounded
    // edges. In the third row x goes from -1.5 to -2 and the width from 479.5 to 480. NaN becomes
    // 0, and values too large for an int stop at 2^30 with their sign kept.
    const Case cases[] = {
        {Rectf(0.5f, -0.5f, 319.6f, 0.0f), {1, -1, 320, 0}},
        {Rectf(1.49f, 2.5f, -2.5f, -0.49f), {1, 3, -3, 0}},
        {Rectf(-1.5f, 0.4999f, 479.5f, 320.0f), {-2, 0, 480, 320}},
        {Rectf(nan, 1e20f, -1e20f, 7.0f), {0, 1073741824, -1073741824, 7}},
    };
    for (const Case& c : cases)
    {
        int viewport[4];
        RectfToViewport(c.rect, viewport);
        EXPECT_EQ(Viewport(viewport), c.viewport) << c.rect.x << " " << c.rect.y << " " << c.rect.width << " " << c.rect.height;
    }
}

TEST_F(CameraUtil, ViewportsTurnWithTheScreenAndFlipWhenTheDeviceInvertsItsProjection)
{
    struct Case
    {
        const char* what;
        bool sideways;
        bool invert;
        std::vector<int> viewport;
        std::vector<int> adapted;
    };
    // Sideways swaps x with y and width with height. The inversion measures y from the other end
    // of the window: upright, 480 - (20 + 50) = 410. With both, the flip uses the sideways
    // window's height of 320 before the swap: 320 - (20 + 50) = 250, and this y then becomes the x
    // of the result.
    const Case cases[] = {
        {"upright", false, false, {0, 0, 320, 480}, {0, 0, 320, 480}},
        {"upright part", false, false, {10, 20, 100, 50}, {10, 20, 100, 50}},
        {"sideways", true, false, {0, 0, 480, 320}, {0, 0, 320, 480}},
        {"sideways part", true, false, {10, 20, 100, 50}, {20, 10, 50, 100}},
        {"inverted, upright", false, true, {10, 20, 100, 50}, {10, 410, 100, 50}},
        {"inverted, sideways", true, true, {10, 20, 100, 50}, {250, 10, 50, 100}},
    };
    for (const Case& c : cases)
    {
        // A window wider than it is tall counts as sideways here. Screen and device state are both
        // set before the call, since the function is handed only the device and the rectangle.
        GetScreenManager().SetResolution(c.sideways ? 480 : 320, c.sideways ? 320 : 480, true, 0);
        GetGfxDevice().SetInvertProjectionMatrix(c.invert);
        int viewport[4] = {c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]};
        FlipScreenRectIfNeeded(GetGfxDevice(), viewport);
        EXPECT_EQ(Viewport(viewport), c.adapted) << c.what;
    }
    // Ends the inversion left on by the last case; otherwise the viewport below would be flipped
    // as well as turned.
    GetGfxDevice().SetInvertProjectionMatrix(false);

    // The device takes the rounded, adapted viewport.
    GetScreenManager().SetResolution(480, 320, true, 0);
    m_GL.Clear();
    // Rounding gives (0, 1, 480, 320), and the sideways screen then swaps the pairs into (1, 0,
    // 320, 480).
    SetGLViewport(Rectf(0.4f, 0.6f, 479.5f, 320.2f));
    EXPECT_EQ(Calls({"glViewport"}), (std::vector<std::string>{"glViewport(1, 0, 320, 480)"}));
    int deviceViewport[4];
    // The device reports the adapted rectangle, not the one that was passed in, so a caller that
    // reads it back and sets it again has to allow for the turn.
    GetGfxDevice().GetViewport(deviceViewport);
    EXPECT_EQ(Viewport(deviceViewport), (std::vector<int>{1, 0, 320, 480}));
}

// Only the resolution changes here; nothing is called on the camera itself. The aspect has to
// follow in both directions, from 480 / 320 = 1.5 back to 320 / 480.
TEST_F(CameraUtil, TurningTheScreenGivesOnScreenCamerasTheTurnedWindow)
{
    Camera* camera = NewCamera("Main");
    GetScreenManager().SetResolution(480, 320, true, 0);
    EXPECT_EQ(m_Render->GetWindowRect(), Rectf(0, 0, 480, 320));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.5f);
    GetScreenManager().SetResolution(320, 480, true, 0);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 320.0f / 480.0f);
}

TEST_F(CameraUtil, PointsProjectToPixelsAndBack)
{
    // A camera at (0, 0, 5) looking down -z (its transform turned half round), 200 x 100 pixels
    // at (10, 20).
    Matrix4x4f worldToCamera;
    worldToCamera.SetTranslate(Vector3f(0, 0, -5));
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(worldToCamera, cameraToWorld);
    const int viewport[4] = {10, 20, 200, 100};
    Matrix4x4f perspective, orthographic;
    // With 90 degrees and aspect 2, the view at distance 10 reaches 10 up and 20 sideways. That is
    // why world x = 20 lands on the right edge, pixel 10 + 200 = 210.
    perspective.SetPerspective(90.0f, 2.0f, 1.0f, 100.0f);
    orthographic.SetOrtho(-4.0f, 4.0f, -2.0f, 2.0f, 0.0f, 100.0f);

    struct Case
    {
        const char* what;
        const Matrix4x4f& projection;
        Vector3f world;
        Vector3f screen;
    };
    // The screen z is the distance in front of the camera in world units, not a depth buffer
    // value: world z = -5 seen from z = 5 gives 10, and z = 8 gives -3. A point behind the camera
    // still projects successfully, so callers must look at the sign of z. The viewport's centre is
    // (10 + 100, 20 + 50).
    const Case cases[] = {
        {"perspective, ahead", perspective, Vector3f(0, 0, -5), Vector3f(110, 70, 10)},
        {"perspective, right edge", perspective, Vector3f(20, 0, -5), Vector3f(210, 70, 10)},
        {"perspective, behind", perspective, Vector3f(0, 0, 8), Vector3f(110, 70, -3)},
        {"orthographic, ahead", orthographic, Vector3f(0, 0, -5), Vector3f(110, 70, 10)},
        {"orthographic, corner", orthographic, Vector3f(4, 2, -15), Vector3f(210, 120, 20)},
        {"orthographic, behind", orthographic, Vector3f(-4, -2, 7), Vector3f(10, 20, -2)},
    };
    for (const Case& c : cases)
    {
        const Matrix4x4f worldToClip = c.projection * worldToCamera;
        Vector3f screen;
        EXPECT_TRUE(CameraProject(c.world, cameraToWorld, worldToClip, viewport, screen)) << c.what;
        ExpectNear(screen, c.screen, 1e-3f, c.what);
        // Only points in front of the camera make the trip back to world space.
        if (c.screen.z <= 0.0f)
            continue;
        Matrix4x4f clipToWorld;
        ASSERT_TRUE(InvertMatrix4x4_Full(worldToClip, clipToWorld));
        Vector3f world;
        EXPECT_TRUE(CameraUnProject(c.screen, cameraToWorld, clipToWorld, viewport, world)) << c.what;
        ExpectNear(world, c.world, 1e-3f, c.what);
    }

    // An orthographic point at distance 10 lies 10 in front of the camera plane.
    Matrix4x4f clipToWorld;
    InvertMatrix4x4_Full(orthographic * worldToCamera, clipToWorld);
    Vector3f world;
    EXPECT_TRUE(CameraUnProject(Vector3f(60, 30, 10), cameraToWorld, clipToWorld, viewport, world));
    EXPECT_NEAR(world.z, -5.0f, 1e-4f);

    // Failures answer (0, 0, 0): a point on a perspective camera's plane, an empty viewport, a
    // point that unprojects onto the camera plane.
    Vector3f out(1, 2, 3);
    // The point shares the camera's z of 5, so its perspective w is 0 and there is nothing to
    // divide by. The output is preset to (1, 2, 3), which shows that a failure writes zeros and
    // does not leave the old value.
    EXPECT_FALSE(CameraProject(Vector3f(3, 0, 5), cameraToWorld, perspective * worldToCamera, viewport, out));
    EXPECT_EQ(out, Vector3f::zero);
    const int empty[4] = {10, 20, 0, 100};
    out = Vector3f(1, 2, 3);
    // The matrix is a good inverse again, which leaves the viewport's zero width as the only cause
    // of the failure.
    InvertMatrix4x4_Full(perspective * worldToCamera, clipToWorld);
    EXPECT_FALSE(CameraUnProject(Vector3f(60, 30, 10), cameraToWorld, clipToWorld, empty, out));
    EXPECT_EQ(out, Vector3f::zero);
    Matrix4x4f flatCamera;
    flatCamera.SetIdentity();
    // The identity matrix leaves clip positions unchanged, and pixel (110, 70) is the centre, clip
    // (0, 0). Placing the camera at z = 0.95 puts its plane through the unprojected point, so no
    // direction is left to scale to the wanted distance.
    flatCamera.SetPosition(Vector3f(0, 0, 0.95f));
    out = Vector3f(1, 2, 3);
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_FALSE(CameraUnProject(Vector3f(110, 70, 10), flatCamera, identity, viewport, out));
    EXPECT_EQ(out, Vector3f::zero);
}

TEST_F(CameraUtil, PixelAndFullScreenMatricesCarryNoHalfTexelOffsetOnThisDevice)
{
    // Both start at 1, so the zeros below must have been written by the call.
    float x = 1.0f, y = 1.0f;
    GetHalfTexelOffsets(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    Matrix4x4f pixels;
    CalcPixelMatrix(Rectf(10, 20, 200, 100), pixels);
    ExpectXY(pixels.MultiplyPoint3(Vector3f(10, 20, 0)), -1, -1, "lower left");
    ExpectXY(pixels.MultiplyPoint3(Vector3f(210, 120, 0)), 1, 1, "upper right");
    Matrix4x4f shifted = pixels;
    ApplyTexelOffsetsToPixelMatrix(true, shifted);
    // The tolerance is zero: the matrix must come back unchanged, not merely close.
    ExpectMatrixNear(shifted, pixels, 0.0f, "no shift");

    m_GL.Clear();
    LoadPixelMatrix(Rectf(10, 20, 200, 100), GetGfxDevice(), true, false);
    // The order matters as well as the calls: projection is loaded first, then modelview is
    // selected and reset, so modelview is the matrix mode left current.
    EXPECT_EQ(Calls({"glMatrixMode", "glLoadMatrixf", "glLoadIdentity"}),
        (std::vector<std::string>{"glMatrixMode(GL_PROJECTION)", LoadedMatrix(pixels), "glMatrixMode(GL_MODELVIEW)", "glLoadIdentity()"}));

    // The unit square covers the viewport: 0..1 maps to the whole clip range.
    const int viewport[4] = {0, 0, 320, 480};
    m_Render->SetCurrentViewPort(viewport);
    m_GL.Clear();
    LoadFullScreenOrthoMatrix();
    Matrix4x4f unit;
    // The near and far values of -1 and 100 must agree with the loaded matrix too, since the whole
    // matrix is compared as text.
    unit.SetOrtho(0, 1, 0, 1, -1, 100);
    EXPECT_EQ(Calls({"glLoadMatrixf", "glLoadIdentity"}), (std::vector<std::string>{LoadedMatrix(unit), "glLoadIdentity()"}));
    ExpectXY(unit.MultiplyPoint3(Vector3f(0, 0, 0)), -1, -1, "origin");
    ExpectXY(unit.MultiplyPoint3(Vector3f(1, 1, 0)), 1, 1, "far corner");
}
