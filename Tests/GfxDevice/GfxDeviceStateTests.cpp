// The device's state cache: what reaches GL, what the cache answers, and how it starts over.
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGL.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <functional>

namespace
{
// Checks the device's render state cache against a recorder that keeps GL calls as text. A test
// makes requests on Device(), then TakeCalls() hands over what was recorded since the last take
// and empties the list, so an empty result means the cache answered alone. InvalidateState() gives
// a known start, but sends reset calls of its own, which have to be taken away before a request is
// measured. The last two tests read the log as well, for requests that are refused or unsupported.
// The colour components are binary fractions, so they print exactly.
const float kColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
const float kOther[4] = {0.5f, 0.5f, 0.5f, 0.5f};

// One row of the table below. The whole list is compared, in order, so an extra call, a missing
// one or a swapped pair fails the row.
struct CachedCase
{
    const char* what;
    // Takes the device as an argument, so the same request can be run three times: after a reset,
    // repeated, and after another reset.
    std::function<void(GfxDevice&)> request;
    Calls calls;
};
}

class GfxDeviceStateTest : public RecordingDeviceTest
{
};

// Some rows hide a conversion. The colour mask has one bit per channel: 8 | 1 opens the first and
// last arguments of glColorMask, red and alpha, and 15 opens all four. Shininess is given from 0
// to 1 and scaled by 128 for GL, so 0.5 arrives as 64. Turning a feature off sends no parameters
// for it: "no culling" and "no blending" expect a lone glDisable.
TEST_F(GfxDeviceStateTest, EveryCachedRequestReachesGLOnceAndAgainAfterInvalidateState)
{
    // Several ask for what GL holds by default: the sentinels match no real request.
    const CachedCase cases[] = {
        {"depth test", [](GfxDevice& d) { d.SetDepthParams(kDepthWriteOn, kFuncLEqual); },
            {"glDepthFunc(GL_LEQUAL)", "glEnable(GL_DEPTH_TEST)", "glDepthMask(GL_TRUE)"}},
        {"no depth test", [](GfxDevice& d) { d.SetDepthParams(kDepthWriteOff, kFuncDisabled); },
            {"glDisable(GL_DEPTH_TEST)", "glDepthMask(GL_FALSE)"}},
        {"colour mask", [](GfxDevice& d) { d.SetColorWriteMask(15); }, {"glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)"}},
        {"red and alpha", [](GfxDevice& d) { d.SetColorWriteMask(8 | 1); }, {"glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE)"}},
        {"alpha test", [](GfxDevice& d) { d.SetAlphaTest(kFuncGreater, 0.5f, false); },
            {"glAlphaFunc(GL_GREATER, 0.5)", "glEnable(GL_ALPHA_TEST)"}},
        {"no alpha test", [](GfxDevice& d) { d.SetAlphaTest(kFuncDisabled, 0.0f, true); }, {"glDisable(GL_ALPHA_TEST)"}},
        {"cull back", [](GfxDevice& d) { d.SetCulling(kCullBack); }, {"glCullFace(GL_BACK)", "glEnable(GL_CULL_FACE)"}},
        {"cull front", [](GfxDevice& d) { d.SetCulling(kCullFront); }, {"glCullFace(GL_FRONT)", "glEnable(GL_CULL_FACE)"}},
        {"no culling", [](GfxDevice& d) { d.SetCulling(kCullOff); }, {"glDisable(GL_CULL_FACE)"}},
        {"no normalization", [](GfxDevice& d) { d.SetNormalization(kNormalizationDisabled); },
            {"glDisable(GL_NORMALIZE)", "glDisable(GL_RESCALE_NORMAL)"}},
        {"rescale", [](GfxDevice& d) { d.SetNormalization(kNormalizationScale); }, {"glDisable(GL_NORMALIZE)", "glEnable(GL_RESCALE_NORMAL)"}},
        {"normalize", [](GfxDevice& d) { d.SetNormalization(kNormalizationFull); }, {"glEnable(GL_NORMALIZE)", "glDisable(GL_RESCALE_NORMAL)"}},
        {"lighting", [](GfxDevice& d) { d.SetLighting(true); }, {"glEnable(GL_LIGHTING)"}},
        {"no lighting", [](GfxDevice& d) { d.SetLighting(false); }, {"glDisable(GL_LIGHTING)"}},
        {"scissor", [](GfxDevice& d) { d.SetScissor(true); }, {"glEnable(GL_SCISSOR_TEST)"}},
        {"no scissor", [](GfxDevice& d) { d.SetScissor(false); }, {"glDisable(GL_SCISSOR_TEST)"}},
        {"colour material", [](GfxDevice& d) { d.SetColorMaterial(kColorMatAmbientAndDiffuse); }, {"glEnable(GL_COLOR_MATERIAL)"}},
        {"no colour material", [](GfxDevice& d) { d.SetColorMaterial(kColorMatDisabled); }, {"glDisable(GL_COLOR_MATERIAL)"}},
        {"ambient", [](GfxDevice& d) { d.SetAmbient(kColor); }, {"glLightModelfv(GL_LIGHT_MODEL_AMBIENT, {0.25, 0.5, 0.75, 1})"}},
        {"blending", [](GfxDevice& d) { d.SetBlending(kBlendSrcAlpha, kBlendOneMinusSrcAlpha); },
            {"glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", "glEnable(GL_BLEND)"}},
        {"no blending", [](GfxDevice& d) { d.SetBlending(kBlendOne, kBlendZero); }, {"glDisable(GL_BLEND)"}},
        {"fog", [](GfxDevice& d) { d.EnableFog(kFogLinear, 1.0f, 10.0f, 0.5f, kColor); },
            {"glFogx(GL_FOG_MODE, GL_LINEAR)", "glEnable(GL_FOG)", "glFogf(GL_FOG_START, 1)", "glFogf(GL_FOG_END, 10)",
                "glFogf(GL_FOG_DENSITY, 0.5)", "glFogfv(GL_FOG_COLOR, {0.25, 0.5, 0.75, 1})"}},
        {"material", [](GfxDevice& d) { d.SetMaterial(kColor, kOther, kColor, kOther, 0.5f); },
            {"glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, {0.25, 0.5, 0.75, 1})",
                "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, {0.5, 0.5, 0.5, 0.5})",
                "glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, {0.25, 0.5, 0.75, 1})",
                "glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, {0.5, 0.5, 0.5, 0.5})", "glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64)"}},
        {"texture", [](GfxDevice& d) { d.SetTexture(1, 5); },
            {"glActiveTexture(GL_TEXTURE1)", "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 5)"}},
        {"texture bias", [](GfxDevice& d) { d.SetTextureBias(0, 0.0f); },
            {"glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0)"}},
        {"light", [](GfxDevice& d) { d.EnableLight(2); }, {"glEnable(GL_LIGHT2)"}},
    };
    // Rows do not depend on each other, because each begins with its own reset. A new row can go
    // anywhere in the table.
    for (const CachedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Device().InvalidateState();
        // Drops the calls made by the reset itself. Without this they would stand in front of the
        // expected ones and fail the comparison.
        TakeCalls();
        c.request(Device());
        EXPECT_EQ(TakeCalls(), c.calls);
        // The same request again must be silent: the values it asks for are now the cached ones.
        c.request(Device());
        EXPECT_EQ(TakeCalls(), Calls());
        // A second reset must make the cache forget those values. If one field kept its old value,
        // its call would be missing from the last comparison.
        Device().InvalidateState();
        TakeCalls();
        c.request(Device());
        EXPECT_EQ(TakeCalls(), c.calls);
    }
}

// Separates what a reset forgets from what it keeps. Values are first planted in both groups, then
// the reset's calls are checked, then each planted value is read back.
TEST_F(GfxDeviceStateTest, InvalidateStateSetsKnownGLStateAndKeepsRectanglesFlagsAndTheDynamicBuffer)
{
    Device().SetViewport(1, 2, 30, 40);
    Device().SetScissorRect(5, 6, 7, 8);
    // One flip out of three is set, which is an odd number. The reset must therefore send GL_CCW,
    // where a device with no flips sends GL_CW.
    Device().SetInvertProjectionMatrix(true);
    // Only the address is kept. Comparing it after the reset shows that the device still hands out
    // the same buffer object and has not made another.
    DynamicVBO* dynamic = &Device().GetDynamicVBO();
    // Written straight into the records of what was last applied. Units 3 and 7 lie beyond the two
    // texture units that the reset switches off in GL, so this also shows that the records are
    // cleared further than the GL calls reach.
    Device().GetAppliedTexEnv(3).identity = 9;
    Device().GetAppliedLight(7).instanceID = 11;
    // Turns fog on with a density that is not zero, so that the reset has something to undo.
    Device().EnableFog(kFogExp, 0.0f, 1.0f, 0.3f, kColor);
    TakeCalls();

    // The units are switched off from 1 down to 0, which leaves unit 0 active in GL once the reset
    // is over.
    Device().InvalidateState();
    // Every unit is switched off in GL as in the cache, so that a unit an earlier pass left on
    // cannot stay on unseen. The projection inversion is kept: an odd number of flips faces
    // counter-clockwise.
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE1)", "glDisable(GL_TEXTURE_2D)", "glActiveTexture(GL_TEXTURE0)",
                               "glDisable(GL_TEXTURE_2D)", "glHint(GL_FOG_HINT, GL_NICEST)", "glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0)", "glFogf(GL_FOG_DENSITY, 0)",
                               "glDisable(GL_FOG)", "glFrontFace(GL_CCW)"}));
    // The rectangles survive in the device, yet the reset sent neither glViewport nor glScissor:
    // GL still holds them, so nothing has to be repeated.
    int viewport[4];
    Device().GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), std::vector<int>({1, 2, 30, 40}));
    EXPECT_EQ(std::vector<int>(Device().GetState().scissorRect, Device().GetState().scissorRect + 4), std::vector<int>({5, 6, 7, 8}));
    EXPECT_TRUE(Device().GetInvertProjectionMatrix());
    EXPECT_EQ(&Device().GetDynamicVBO(), dynamic);
    EXPECT_EQ(Device().GetAppliedTexEnv(3).identity, 0);
    EXPECT_EQ(Device().GetAppliedLight(7).instanceID, 0);

    // Fog is known to be off: switching it off costs nothing, and density 0 is already sent.
    Device().DisableFog();
    EXPECT_EQ(TakeCalls(), Calls());
    // Start and end are sent although they are 0, because the reset left no known value for them.
    // Density is the one fog value the reset sent itself, so a request for 0 matches the cache and
    // is skipped.
    Device().EnableFog(kFogExp2, 0.0f, 0.0f, 0.0f, kColor);
    EXPECT_EQ(TakeCalls(), Calls({"glFogx(GL_FOG_MODE, GL_EXP2)", "glEnable(GL_FOG)", "glFogf(GL_FOG_START, 0)", "glFogf(GL_FOG_END, 0)",
                               "glFogfv(GL_FOG_COLOR, {0.25, 0.5, 0.75, 1})"}));
    // With fog on, switching it off sends density 0 even though GL already has 0. Only the check
    // that fog is off already saves these calls, as seen above.
    Device().DisableFog();
    EXPECT_EQ(TakeCalls(), Calls({"glFogf(GL_FOG_DENSITY, 0)", "glDisable(GL_FOG)"}));

    // Made fresh, the device starts the same way, facing clockwise.
    GfxDevice fresh;
    EXPECT_EQ(TakeCalls(), Calls({"glGetString(GL_EXTENSIONS)", "glActiveTexture(GL_TEXTURE1)", "glDisable(GL_TEXTURE_2D)",
                               "glActiveTexture(GL_TEXTURE0)", "glDisable(GL_TEXTURE_2D)", "glHint(GL_FOG_HINT, GL_NICEST)", "glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0)", "glFogf(GL_FOG_DENSITY, 0)",
                               "glDisable(GL_FOG)", "glFrontFace(GL_CW)"}));
}

// The steps build on each other, so their order matters. The number of flips set goes 1, 2, 3, 2,
// 1, 0, and the face alternates with it: odd gives counter-clockwise, even gives clockwise. Moving
// or removing a step changes the expected face of those after it.
TEST_F(GfxDeviceStateTest, TheFrontFaceFollowsTheParityOfTheThreeFlips)
{
    // The face is the single call expected when the flag changes. The other two flags keep the
    // values left by earlier steps.
    struct Step
    {
        const char* what;
        std::function<void(GfxDevice&)> flip;
        const char* face;
    };
    const Step steps[] = {
        {"application", [](GfxDevice& d) { d.SetAppBackfaceMode(true); }, "glFrontFace(GL_CCW)"},
        {"user", [](GfxDevice& d) { d.SetUserBackfaceMode(true); }, "glFrontFace(GL_CW)"},
        {"projection", [](GfxDevice& d) { d.SetInvertProjectionMatrix(true); }, "glFrontFace(GL_CCW)"},
        {"application back", [](GfxDevice& d) { d.SetAppBackfaceMode(false); }, "glFrontFace(GL_CW)"},
        {"user back", [](GfxDevice& d) { d.SetUserBackfaceMode(false); }, "glFrontFace(GL_CCW)"},
        {"projection back", [](GfxDevice& d) { d.SetInvertProjectionMatrix(false); }, "glFrontFace(GL_CW)"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // No reset comes between steps, since the flags have to add up from one step to the next.
        step.flip(Device());
        EXPECT_EQ(TakeCalls(), Calls({step.face}));
        // Setting a flag to what it is changes nothing.
        step.flip(Device());
        EXPECT_EQ(TakeCalls(), Calls());
    }
}

// Blending has two cached parts, the factors and the switch, and each is sent only when it
// differs. The application entries are placeholders that SetBlending and SetDepthParams replace
// with the current application setting at the time of the call.
TEST_F(GfxDeviceStateTest, BlendingOffKeepsTheCachedFactorsAndTheApplicationPairIsReadWhenUsed)
{
    Device().SetBlending(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // One and zero means source only, so this turns blending off. It sends no glBlendFunc and must
    // not store one and zero as the cached factors, or the next request would send the old pair
    // again without need.
    Device().SetBlending(kBlendOne, kBlendZero);
    TakeCalls();
    // The factors GL holds are still the cached ones: only the switch goes back on.
    Device().SetBlending(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    EXPECT_EQ(TakeCalls(), Calls({"glEnable(GL_BLEND)"}));
    // Blending is already on here, so only the factors go out.
    Device().SetBlending(kBlendDstColor, kBlendZero);
    EXPECT_EQ(TakeCalls(), Calls({"glBlendFunc(GL_DST_COLOR, GL_ZERO)"}));

    // The application's pair starts as one and zero: blending off.
    Device().SetBlending(kBlendAppSrc, kBlendAppDst);
    EXPECT_EQ(TakeCalls(), Calls({"glDisable(GL_BLEND)"}));
    // Changing the pair sends nothing and does not touch blending that is already set up. The new
    // pair counts from the next SetBlending that names the application entries.
    Device().SetAppBlendModes(kBlendOne, kBlendOne);
    EXPECT_EQ(TakeCalls(), Calls());
    Device().SetBlending(kBlendAppSrc, kBlendAppDst);
    EXPECT_EQ(TakeCalls(), Calls({"glBlendFunc(GL_ONE, GL_ONE)", "glEnable(GL_BLEND)"}));
    // Puts the pair back to its starting values. This has to be silent too, since the next
    // comparison would show a stray blend call.
    Device().SetAppBlendModes(kBlendOne, kBlendZero);

    // The application's depth write entry likewise.
    Device().SetDepthParams(kDepthWriteApp, kFuncLess);
    EXPECT_EQ(TakeCalls(), Calls({"glDepthFunc(GL_LESS)", "glEnable(GL_DEPTH_TEST)", "glDepthMask(GL_TRUE)"}));
    Device().SetAppDepthWriteMode(false);
    // The arguments are the same as before, yet the mask goes out, because the comparison is made
    // on the resolved value. The depth function and the test are unchanged and stay silent.
    Device().SetDepthParams(kDepthWriteApp, kFuncLess);
    EXPECT_EQ(TakeCalls(), Calls({"glDepthMask(GL_FALSE)"}));
    Device().SetAppDepthWriteMode(true);
}

// Clearing in GL obeys the colour and depth write masks, so Clear opens the masks it needs before
// glClear. Those go through the caches and are skipped when already open. The clear colour and
// depth are sent on each call.
TEST_F(GfxDeviceStateTest, ClearGoesThroughTheCachesAndSendsColourAndDepthAlways)
{
    Device().Clear(true, true, kColor, 1.0f);
    EXPECT_EQ(TakeCalls(), Calls({"glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)", "glDepthFunc(GL_LEQUAL)", "glEnable(GL_DEPTH_TEST)",
                               "glDepthMask(GL_TRUE)", "glClearColor(0.25, 0.5, 0.75, 1)", "glClearDepthf(1)",
                               "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"}));
    // Both masks are open from the first clear, so just the clear values and glClear remain.
    Device().Clear(true, true, kColor, 1.0f);
    EXPECT_EQ(TakeCalls(), Calls({"glClearColor(0.25, 0.5, 0.75, 1)", "glClearDepthf(1)", "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"}));
    // Closes the colour mask to show that a clear without colour leaves it closed: no glColorMask
    // may appear below.
    Device().SetColorWriteMask(0);
    TakeCalls();
    // The clear colour is sent even though the colour buffer is not cleared.
    Device().Clear(false, true, kOther, 0.5f);
    EXPECT_EQ(TakeCalls(), Calls({"glClearColor(0.5, 0.5, 0.5, 0.5)", "glClearDepthf(0.5)", "glClear(GL_DEPTH_BUFFER_BIT)"}));
    // With no buffer chosen the call is not dropped: glClear still goes out, with an empty mask.
    Device().Clear(false, false, kOther, 0.5f);
    EXPECT_EQ(TakeCalls(), Calls({"glClearColor(0.5, 0.5, 0.5, 0.5)", "glClearDepthf(0.5)", "glClear(0)"}));
}

// Covers requests at the edges of the cache: a value it stores without telling GL, rectangles that
// skip the comparison, and setters that send nothing.
TEST_F(GfxDeviceStateTest, AnUnknownCullModeIsOnlyRecordedAndRectanglesAlwaysReachGL)
{
    Device().SetCulling(CullMode(3));
    Device().SetCulling(CullMode(3));
    EXPECT_EQ(TakeCalls(), Calls());
    // The cache now holds 3, which differs from kCullBack, so both calls go out. The unknown mode
    // has not blocked later requests.
    Device().SetCulling(kCullBack);
    EXPECT_EQ(TakeCalls(), Calls({"glCullFace(GL_BACK)", "glEnable(GL_CULL_FACE)"}));

    Device().SetViewport(0, 0, 320, 480);
    Device().SetViewport(0, 0, 320, 480);
    Device().SetScissorRect(1, 2, 3, 4);
    EXPECT_EQ(TakeCalls(), Calls({"glViewport(0, 0, 320, 480)", "glViewport(0, 0, 320, 480)", "glScissor(1, 2, 3, 4)"}));
    // Colours and these setters are not cached: they do nothing or always reach GL.
    Device().SetColor(kColor);
    Device().SetColor(kColor);
    // SetPolygonOffset and SetBlendColor send nothing, so the list below holds only the two
    // colours.
    Device().SetPolygonOffset(1.0f, 2.0f);
    Device().SetBlendColor(kColor);
    EXPECT_EQ(TakeCalls(), Calls({"glColor4f(0.25, 0.5, 0.75, 1)", "glColor4f(0.25, 0.5, 0.75, 1)"}));
}

// Each row has one argument just past a limit or far outside it, with the others valid. The check
// must come before any GL call and any change to the cache. Light indices end at 7 and texture
// units at 15, so 8 and 16 are the first ones refused.
TEST_F(GfxDeviceStateTest, OutOfRangeValuesAreLoggedAndIgnored)
{
    float matrix[16] = {};
    GfxVertexLight light = {};
    const struct
    {
        // Name of the method as it appears in the message. Several rows share a name, since a
        // method can check more than one argument.
        const char* operation;
        std::function<void(GfxDevice&)> request;
    } cases[] = {
        {"SetBlending", [](GfxDevice& d) { d.SetBlending(BlendMode(17), kBlendZero); }},
        {"SetBlending", [](GfxDevice& d) { d.SetBlending(kBlendOne, BlendMode(-1)); }},
        {"SetAppBlendModes", [](GfxDevice& d) { d.SetAppBlendModes(BlendMode(40), kBlendZero); }},
        {"SetDepthParams", [](GfxDevice& d) { d.SetDepthParams(DepthWriteMode(3), kFuncLess); }},
        {"SetDepthParams", [](GfxDevice& d) { d.SetDepthParams(kDepthWriteOn, CompareFunction(9)); }},
        {"SetAlphaTest", [](GfxDevice& d) { d.SetAlphaTest(CompareFunction(-2), 0.5f, false); }},
        {"SetColorMaterial", [](GfxDevice& d) { d.SetColorMaterial(ColorMaterialMode(6)); }},
        {"EnableFog", [](GfxDevice& d) { d.EnableFog(FogMode(4), 0.0f, 1.0f, 1.0f, kColor); }},
        {"SetLight", [&](GfxDevice& d) { d.SetLight(8, light); }},
        {"EnableLight", [](GfxDevice& d) { d.EnableLight(-1); }},
        {"DisableLight", [](GfxDevice& d) { d.DisableLight(8); }},
        {"SetTexture", [](GfxDevice& d) { d.SetTexture(16, 3); }},
        {"ClearTexture", [](GfxDevice& d) { d.ClearTexture(-1); }},
        {"ActivateTextureUnit", [](GfxDevice& d) { d.ActivateTextureUnit(99); }},
        {"SetTextureTransform", [&](GfxDevice& d) { d.SetTextureTransform(0, kTexDim2D, TexGenMode(6), false, matrix); }},
        {"SetTextureTransform", [&](GfxDevice& d) { d.SetTextureTransform(16, kTexDim2D, kTexGenNone, true, matrix); }},
        {"SetTextureParams", [](GfxDevice& d) { d.SetTextureParams(3, kTexDim2D, TextureFilterMode(3), kTexWrapRepeat, 1, false); }},
        {"SetTextureBias", [](GfxDevice& d) { d.SetTextureBias(16, 0.0f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        // Made anew for each row, so the count of one covers this request alone.
        LogCapture log;
        c.request(Device());
        EXPECT_EQ(TakeCalls(), Calls());
        // Stops the test here if nothing was logged, because the lines below read the first
        // report.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].mode, 1);
        EXPECT_NE(log.Reports()[0].message.find(std::string("GfxDevice::") + c.operation + ": "), std::string::npos) << log.Reports()[0].message;
        EXPECT_NE(log.Reports()[0].message.find("out of range"), std::string::npos);
    }
    // Nothing was cached on the way: valid requests still reach GL.
    Device().SetBlending(kBlendOne, kBlendOne);
    EXPECT_EQ(TakeCalls(), Calls({"glBlendFunc(GL_ONE, GL_ONE)", "glEnable(GL_BLEND)"}));
    // The queries accept a bad unit as well and answer false.
    EXPECT_FALSE(Device().IsPositionRequiredForTexGen(16));
    EXPECT_FALSE(Device().IsNormalRequiredForTexGen(-1));
}

// Reports are compared whole: text, file, line and mode. The expected lines are plain numbers and
// both constant colour rows share one, so moving code or rewording a message in the device must
// leave these values as they are.
TEST_F(GfxDeviceStateTest, UnsupportedRequestsLogTheirFixedTextsAtTheirFixedPlaces)
{
    const char* const kFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const struct
    {
        std::function<void(GfxDevice&)> request;
        const char* message;
        long line;
        // What still reaches GL besides the report. It is empty where the request is dropped. A
        // wrap mode that is not supported falls back to clamp to edge, and the texture is set up
        // as usual.
        Calls calls;
    } cases[] = {
        {[](GfxDevice& d) { d.SetBlending(kBlendConstantColor, kBlendZero); }, "Blend mode with constant color/alpha are not supported by OpenGLES!",
            633, {}},
        {[](GfxDevice& d) { d.SetBlending(kBlendOne, kBlendOneMinusConstantAlpha); },
            "Blend mode with constant color/alpha are not supported by OpenGLES!", 633, {}},
        // Applied all the same.
        {[](GfxDevice& d) { d.SetColorMaterial(kColorMatSpecular); },
            "Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!", 730, {"glEnable(GL_COLOR_MATERIAL)"}},
        {[](GfxDevice& d) { d.SetTextureParams(4, kTexDim2D, kTexFilterNearest, TextureWrapMode(4), 1, false); },
            "Wrap mode not supported by OpenGLES!", 961,
            {"glActiveTexture(GL_TEXTURE0)", "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 4)",
                "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1)", "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)",
                "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE)",
                "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)",
                "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)"}},
        {[](GfxDevice& d) { d.SetTextureBorder(4, kTexDim2D, kColor); }, "Texture borders are not supported by OpenGLES!", 981, {}},
        {[](GfxDevice& d) { d.SetShaders(1, 5, 0, ~0u); }, "Shaders are not supported by OpenGLES!", 1001, {}},
        {[](GfxDevice& d) { d.SetShaders(0, ~0u, 2, 0); }, "Shaders are not supported by OpenGLES!", 1001, {}},
        {[](GfxDevice& d) { d.UploadTextureCube(4, nullptr, 16, 4, 1); }, "Cube textures are not supported by OpenGLES!", 1217, {}},
        {[](GfxDevice& d) { d.UploadTexture3D(4, nullptr, 4, 4, 4, 4, 1); }, "3D textures are not supported by OpenGLES!", 1222, {}},
        {[&](GfxDevice& d) {
             // The unit needs a texture, because BeforeDrawCall passes over units that are not
             // enabled.
             d.SetTexture(0, 4);
             d.SetTextureTransform(0, kTexDim2D, kTexGenCubeReflect, false, matrix);
             // The cube mode is taken without a GL call and is dealt with at the draw. The unit
             // then gets an identity texture matrix, and the matrix mode goes back to modelview.
             d.BeforeDrawCall();
         },
            "TexGen cube modes are not supported by OpenGLES!", 1419,
            {"glActiveTexture(GL_TEXTURE0)", "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 4)", "glGetFloatv(GL_MODELVIEW_MATRIX)",
                "glActiveTexture(GL_TEXTURE0)", "glMatrixMode(GL_TEXTURE)", "glLoadIdentity()", "glMatrixMode(GL_MODELVIEW)"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Forgets the textures bound by earlier rows. Several rows use texture 4, and their
        // expected binds would be missing if a unit still held it.
        Device().InvalidateState();
        TakeCalls();
        LogCapture log;
        c.request(Device());
        EXPECT_EQ(TakeCalls(), c.calls);
        ASSERT_EQ(log.Count(), 1u);
        const LoggedReport& report = log.Reports()[0];
        EXPECT_EQ(report.message, c.message);
        EXPECT_EQ(report.file, kFile);
        EXPECT_EQ(report.line, c.line);
        EXPECT_EQ(report.mode, 1);
    }
    // Without a program there is nothing to say.
    LogCapture log;
    // Neither stage has a program here, unlike the two shader rows above, where one was enough for
    // a report.
    Device().SetShaders(0, ~0u, 0, ~0u);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(Device().IsShaderActive(1));
}
