// Matrices, lights, materials and fog as the device hands them to GL.
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"

#include <functional>

namespace
{
// The sixteen values are all different, so an element that is moved, transposed or changed in sign
// shows up in the recorded text.
const float kMatrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The same sixteen numbers as the recorder prints them. The two constants have to be changed
// together, because the tests compare this text with calls made from kMatrix.
const char* const kMatrixText = "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}";

// Every SetMaterial call in these tests passes the same four arrays, so a colour that is sent
// again was forgotten by the cache and not changed by the test.
const float kAmbient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
const float kDiffuse[4] = {0.4f, 0.5f, 0.6f, 1.0f};
const float kSpecular[4] = {0.7f, 0.8f, 0.9f, 1.0f};
const float kEmission[4] = {0.0f, 0.25f, 0.5f, 1.0f};

// Turns the screen sideways for the test's time.
class SidewaysScreen
{
public:
    SidewaysScreen() { GetScreenManager().SetResolution(480, 320, true, 0); }
    // Being a destructor, this also runs when a failed assertion leaves the scope early, so the
    // tests that follow find the 320 by 480 screen again.
    ~SidewaysScreen() { GetScreenManager().SetResolution(320, 480, true, 0); }
};
}

// Adds nothing to the base and only gives these tests a suite name of their own; Device(),
// TakeCalls() and m_GL are inherited.
class GfxDeviceTransformTest : public RecordingDeviceTest
{
};

TEST_F(GfxDeviceTransformTest, TheProjectionIsTurnedForASidewaysScreenOrTurnedUpsideDownWhenInverted)
{
    // The first expectation holds no rotation, so it is only valid on an upright screen; the test
    // stops here if an earlier one left it sideways.
    ASSERT_TRUE(GetScreenManager().IsVerticalOrientation());
    Device().SetProjectionMatrix(kMatrix);
    // TakeCalls returns what was recorded since the previous take, so each step is compared alone.
    // The closing switch to GL_MODELVIEW matters because the modelview operations send no
    // glMatrixMode of their own.
    EXPECT_EQ(TakeCalls(), Calls({"glMatrixMode(GL_PROJECTION)", std::string("glLoadMatrixf(") + kMatrixText + ")", "glMatrixMode(GL_MODELVIEW)"}));

    {
        SidewaysScreen sideways;
        Device().SetProjectionMatrix(kMatrix);
        // glMultMatrixf multiplies on the right, so the turn of -90 degrees is applied to points
        // after the projection. That is why identity and rotation have to come before the matrix.
        EXPECT_EQ(TakeCalls(), Calls({"glMatrixMode(GL_PROJECTION)", "glLoadIdentity()", "glRotatef(-90, 0, 0, 1)",
                                   std::string("glMultMatrixf(") + kMatrixText + ")", "glMatrixMode(GL_MODELVIEW)"}));

        // Inverted: y scale and y translation negated, and no turn even sideways.
        Device().SetInvertProjectionMatrix(true);
        // Drops whatever changing the flag may have sent, leaving only the calls of the next
        // SetProjectionMatrix to compare.
        TakeCalls();
        Device().SetProjectionMatrix(kMatrix);
        // Index 5 goes from 6 to -6 and index 13 from 14 to -14. The other two entries of the y
        // row, 2 and 10, keep their sign.
        EXPECT_EQ(TakeCalls(), Calls({"glMatrixMode(GL_PROJECTION)", "glLoadMatrixf({1, 2, 3, 4, 5, -6, 7, 8, 9, 10, 11, 12, 13, -14, 15, 16})",
                                   "glMatrixMode(GL_MODELVIEW)"}));
    }
}

TEST_F(GfxDeviceTransformTest, MatrixOperationsWorkOnTheModelviewAndSaveBothMatricesTogether)
{
    // Pushing both starts with the projection, while popping both can call glPopMatrix at once
    // because modelview is already the current mode. Both end in modelview mode, which the single
    // operations in the other rows depend on.
    const struct
    {
        const char* what;
        std::function<void(GfxDevice&)> request;
        Calls calls;
    } cases[] = {
        {"set", [](GfxDevice& d) { d.SetMatrix(kMatrix); }, {std::string("glLoadMatrixf(") + kMatrixText + ")"}},
        {"multiply", [](GfxDevice& d) { d.MultMatrix(kMatrix); }, {std::string("glMultMatrixf(") + kMatrixText + ")"}},
        {"identity", [](GfxDevice& d) { d.SetIdentityMatrix(); }, {"glLoadIdentity()"}},
        {"push", [](GfxDevice& d) { d.PushMatrix(); }, {"glPushMatrix()"}},
        {"pop", [](GfxDevice& d) { d.PopMatrix(); }, {"glPopMatrix()"}},
        {"push both", [](GfxDevice& d) { d.PushMVPMatrices(); },
            {"glMatrixMode(GL_PROJECTION)", "glPushMatrix()", "glMatrixMode(GL_MODELVIEW)", "glPushMatrix()"}},
        {"pop both", [](GfxDevice& d) { d.PopMVPMatrices(); },
            {"glPopMatrix()", "glMatrixMode(GL_PROJECTION)", "glPopMatrix()", "glMatrixMode(GL_MODELVIEW)"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.request(Device());
        EXPECT_EQ(TakeCalls(), c.calls);
    }
    // Gives the recorder the answer to the coming query. GetMatrix asks GL for the modelview
    // instead of keeping a copy, as the recorded glGetFloatv shows.
    m_GL.SetFloats(GL_MODELVIEW_MATRIX, std::vector<float>(kMatrix, kMatrix + 16));
    float read[16] = {};
    Device().GetMatrix(read);
    EXPECT_EQ(GLESRecorder::FormatFloats(read, 16), kMatrixText);
    EXPECT_EQ(TakeCalls(), Calls({"glGetFloatv(GL_MODELVIEW_MATRIX)"}));
}

TEST_F(GfxDeviceTransformTest, LightsSendColourAndPositionEveryTimeAndAttenuationAndSpotOnlyWhenChanged)
{
    // The empty braces zero every field the test does not set, spotDirection among them.
    GfxVertexLight sun = {};
    // A w of 0 marks a direction. SetLight negates x, y and z but not w, so {0, -1, 0.5, 0} is
    // expected as {-0, 1, -0.5, 0}, with the minus sign of the zero kept in the text.
    const float direction[4] = {0.0f, -1.0f, 0.5f, 0.0f};
    const float color[4] = {1.0f, 0.9f, 0.8f, 1.0f};
    std::copy(direction, direction + 4, sun.position);
    std::copy(color, color + 4, sun.color);
    sun.quadAtten = 0.0f;
    // A negative angle means no cone: it is sent as a cutoff of 180, the value with which GL
    // shines in all directions.
    sun.spotAngle = -1.0f;
    // A mark set by hand, so that the reset to 0 done by SetLight can be seen below.
    Device().GetAppliedLight(3).instanceID = 42;
    Device().SetLight(3, sun);
    // A directional light travels along its direction: GL wants the way back to it.
    const Calls everyTime = {"glLightfv(GL_LIGHT3, GL_POSITION, {-0, 1, -0.5, 0})", "glLightfv(GL_LIGHT3, GL_DIFFUSE, {1, 0.9, 0.8, 1})",
        "glLightfv(GL_LIGHT3, GL_SPECULAR, {1, 0.9, 0.8, 1})", "glLightfv(GL_LIGHT3, GL_AMBIENT, {0, 0, 0, 0})"};
    // The first call for a slot adds attenuation and cutoff to the usual four; the second, with
    // the same light, sends the four alone.
    Calls first = everyTime;
    first.insert(first.end(), {"glLightf(GL_LIGHT3, GL_CONSTANT_ATTENUATION, 1)", "glLightf(GL_LIGHT3, GL_QUADRATIC_ATTENUATION, 0)",
                                  "glLightf(GL_LIGHT3, GL_SPOT_CUTOFF, 180)"});
    EXPECT_EQ(TakeCalls(), first);
    EXPECT_EQ(Device().GetAppliedLight(3).instanceID, 0);
    Device().SetLight(3, sun);
    EXPECT_EQ(TakeCalls(), everyTime);

    // A spot light at a point: the position as it is, the direction, cutoff at half the angle.
    GfxVertexLight spot = sun;
    const float at[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    std::copy(at, at + 4, spot.position);
    // x and y are still 0 from the initialization of sun, hence {0, 0, -1} in the expected call.
    spot.spotDirection[2] = -1.0f;
    // GL measures the cutoff from the axis to the edge of the cone, so a full angle of 30 is sent
    // as 15.
    spot.spotAngle = 30.0f;
    spot.quadAtten = 0.25f;
    // The cache is kept for each slot: constant attenuation 1 is sent again here although slot 3
    // already has it.
    Device().SetLight(0, spot);
    EXPECT_EQ(TakeCalls(), Calls({"glLightfv(GL_LIGHT0, GL_POSITION, {1, 2, 3, 1})", "glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, {0, 0, -1})",
                               "glLightfv(GL_LIGHT0, GL_DIFFUSE, {1, 0.9, 0.8, 1})", "glLightfv(GL_LIGHT0, GL_SPECULAR, {1, 0.9, 0.8, 1})",
                               "glLightfv(GL_LIGHT0, GL_AMBIENT, {0, 0, 0, 0})", "glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1)",
                               "glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.25)", "glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 15)",
                               "glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 15)"}));
    // SetLight leaves switching the slot on to the caller.
    EXPECT_EQ(m_GL.CountOf("glEnable"), 0);
}

TEST_F(GfxDeviceTransformTest, LightSwitchesAreCountedAsRealOrSkipped)
{
    GfxDeviceStats& stats = Device().GetStats();
    // A real switch clears this key, so it is set again to 6 before the repeated call to tell the
    // two cases apart.
    Device().GetAppliedLight(1).instanceID = 5;
    Device().EnableLight(1);
    EXPECT_EQ(Device().GetAppliedLight(1).instanceID, 0);
    Device().GetAppliedLight(1).instanceID = 6;
    Device().EnableLight(1);
    // A switch answered from the cache leaves the slot's key alone.
    EXPECT_EQ(Device().GetAppliedLight(1).instanceID, 6);
    EXPECT_EQ(TakeCalls(), Calls({"glEnable(GL_LIGHT1)"}));
    Device().DisableLight(1);
    Device().DisableLight(1);
    // The diffuse colour is blacked out before the light goes off. GL keeps that value, so a light
    // enabled again gives no diffuse light until its colour is sent anew.
    EXPECT_EQ(TakeCalls(), Calls({"glLightfv(GL_LIGHT1, GL_DIFFUSE, {0, 0, 0, 0})", "glDisable(GL_LIGHT1)"}));
    EXPECT_EQ(Device().GetAppliedLight(1).instanceID, 0);
    // Of four switches the first enable and the first disable reach GL and each repeat is skipped,
    // which makes 2 and 2.
    EXPECT_EQ(stats.lightChanges, 2);
    EXPECT_EQ(stats.skippedLightChanges, 2);
    // After InvalidateState neither state is known: both reach GL.
    Device().InvalidateState();
    TakeCalls();
    Device().DisableLight(1);
    EXPECT_EQ(TakeCalls(), Calls({"glLightfv(GL_LIGHT1, GL_DIFFUSE, {0, 0, 0, 0})", "glDisable(GL_LIGHT1)"}));
}

TEST_F(GfxDeviceTransformTest, ShininessIsClampedToOneTimes128AndCachedAsAsked)
{
    const struct
    {
        // Sent is the request limited to 0..1, times 128: 0.25 gives 32 and -1 gives 0. The rows
        // 1, 2 and 3 all send 128, yet each is sent, because the cache compares the requested
        // value and not the limited one.
        float requested;
        const char* sent;
    } cases[] = {{0.5f, "64"}, {0.25f, "32"}, {0.0f, "0"}, {1.0f, "128"}, {2.0f, "128"}, {3.0f, "128"}, {-1.0f, "0"}};
    // The material colours stay the same; with colour material disabled ambient and diffuse are
    // sent every time.
    Device().SetColorMaterial(kColorMatDisabled);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        TakeCalls();
        Device().SetMaterial(kAmbient, kDiffuse, kSpecular, kEmission, c.requested);
        EXPECT_EQ(m_GL.CallsOf({"glMaterialf"}), Calls({std::string("glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, ") + c.sent + ")"}));
    }
}

TEST_F(GfxDeviceTransformTest, ColourMaterialMakesTheColoursItTracksBeSentAgain)
{
    const struct
    {
        int mode;
        Calls resent;
    } cases[] = {
        {kColorMatDisabled, {"GL_AMBIENT", "GL_DIFFUSE"}},
        {kColorMatAmbientAndDiffuse, {"GL_AMBIENT", "GL_DIFFUSE"}},
        {kColorMatAmbient, {"GL_AMBIENT"}},
        {kColorMatDiffuse, {"GL_DIFFUSE"}},
        {kColorMatSpecular, {"GL_SPECULAR"}},
        {kColorMatEmission, {"GL_EMISSION"}},
        // Not known since the cache was reset: nothing is forgotten.
        {-1, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Every case starts from an unknown cache, so no mode or colour of the case before can
        // decide what is sent.
        Device().InvalidateState();
        if (c.mode >= 0)
            Device().SetColorMaterial(ColorMaterialMode(c.mode));
        // Fills the cache. The second, identical call then sends only the colours that the mode
        // made the device forget.
        Device().SetMaterial(kAmbient, kDiffuse, kSpecular, kEmission, 0.5f);
        TakeCalls();
        Device().SetMaterial(kAmbient, kDiffuse, kSpecular, kEmission, 0.5f);
        Calls resent;
        // Keeps the text between the first ", " and ", {", which is the parameter name, such as
        // GL_AMBIENT. A call without a braced list would keep its whole tail and fail the
        // comparison.
        for (const std::string& call : TakeCalls())
            resent.push_back(call.substr(call.find(", ") + 2, call.find(", {") - call.find(", ") - 2));
        EXPECT_EQ(resent, c.resent);
    }
}

TEST_F(GfxDeviceTransformTest, FogPartsAreCachedOneByOne)
{
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    Device().EnableFog(kFogLinear, 2.0f, 20.0f, 0.0f, grey);
    // Density 0 is what the cache starts with.
    EXPECT_EQ(TakeCalls(), Calls({"glFogx(GL_FOG_MODE, GL_LINEAR)", "glEnable(GL_FOG)", "glFogf(GL_FOG_START, 2)", "glFogf(GL_FOG_END, 20)",
                               "glFogfv(GL_FOG_COLOR, {0.5, 0.5, 0.5, 1})"}));
    Device().EnableFog(kFogLinear, 2.0f, 20.0f, 0.0f, grey);
    EXPECT_EQ(TakeCalls(), Calls());
    Device().EnableFog(kFogLinear, 2.0f, 30.0f, 0.0f, grey);
    EXPECT_EQ(TakeCalls(), Calls({"glFogf(GL_FOG_END, 30)"}));
    // The mode change brings glEnable with it although fog is already on. Start, end and colour
    // are unchanged and stay out.
    Device().EnableFog(kFogExp, 2.0f, 30.0f, 0.1f, grey);
    EXPECT_EQ(TakeCalls(), Calls({"glFogx(GL_FOG_MODE, GL_EXP)", "glEnable(GL_FOG)", "glFogf(GL_FOG_DENSITY, 0.1)"}));
    // Only the first call reaches GL. It also sets the density to 0, which is why the next
    // EnableFog has to send 0.1 again.
    Device().DisableFog();
    Device().DisableFog();
    EXPECT_EQ(TakeCalls(), Calls({"glFogf(GL_FOG_DENSITY, 0)", "glDisable(GL_FOG)"}));
    // Switched off, the density is known to be 0 and the rest is still cached.
    Device().EnableFog(kFogExp, 2.0f, 30.0f, 0.1f, grey);
    EXPECT_EQ(TakeCalls(), Calls({"glFogx(GL_FOG_MODE, GL_EXP)", "glEnable(GL_FOG)", "glFogf(GL_FOG_DENSITY, 0.1)"}));
}
