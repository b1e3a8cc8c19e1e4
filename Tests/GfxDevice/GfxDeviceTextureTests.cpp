// Texture units: binds through the cache, sampling settings, and coordinate generation applied
// before each draw.
#include "Runtime/GfxDevice/opengles/DeviceStateGL.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"

namespace
{
// Checks texture units in three stages: binding through the cache, sampling settings sent to the
// bound texture, and texture matrices loaded just before a draw. SetTextureTransform only stores
// its request, and BeforeDrawCall later turns it into matrix calls for the enabled units. Most
// tests use the fixture's device and recorder. The extension tests build their own, because a
// device reads the extension string when it is constructed.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Stored by columns as GL expects, so elements 12 and 13 are the shift: 0.25 in s and 0.5 in t.
const float kScroll[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 0, 1};
// The same matrix as the recorder prints it. The two must be changed together.
const char* const kScrollText = "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25, 0.5, 0, 1}";
}

class GfxDeviceTextureTest : public RecordingDeviceTest
{
};

// A request is skipped only if the unit is enabled and holds the same name. Three requests change
// something (bind, disable, bind) and two repeat the one before, which gives the counts 3 and 2.
TEST_F(GfxDeviceTextureTest, BindsAndDisablesReachGLOnlyWhenTheUnitChangesAndAreCounted)
{
    GfxDeviceStats& stats = Device().GetStats();
    Device().SetTexture(0, 7);
    Device().SetTexture(0, 7);
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE0)", "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 7)"}));
    // Planted to show that disabling a unit also forgets the texture environment applied to it.
    Device().GetAppliedTexEnv(0).identity = 3;
    Device().ClearTexture(0);
    Device().ClearTexture(0);
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE0)", "glDisable(GL_TEXTURE_2D)"}));
    EXPECT_EQ(Device().GetAppliedTexEnv(0).identity, 0);
    // A disabled unit binds its old name again.
    Device().SetTexture(0, 7);
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE0)", "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 7)"}));
    EXPECT_EQ(stats.textureChanges, 3);
    EXPECT_EQ(stats.skippedTextureChanges, 2);

    // Unlike binds, choosing the active unit is not cached: both calls reach GL.
    Device().ActivateTextureUnit(1);
    Device().ActivateTextureUnit(1);
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE1)", "glActiveTexture(GL_TEXTURE1)"}));
    // Sets the answer the recorder gives to glIsTexture. The device asks GL and does not look in
    // its cache.
    m_GL.SetIsTexture(true);
    EXPECT_TRUE(Device().IsTextureCreated(7));
    EXPECT_EQ(TakeCalls(), Calls({"glIsTexture(7)"}));
}

// GL drops a deleted texture from the units that hold it and may hand out its name again. A cache
// that still held 9 would then skip the bind of a new texture with that name.
TEST_F(GfxDeviceTextureTest, DeletingATextureResetsEveryUnitThatHeldIt)
{
    Device().SetTexture(0, 9);
    Device().SetTexture(1, 9);
    Device().SetTexture(2, 5);
    // SetTexture left unit 2 active, and glTexEnvf acts on the active unit, so unit 1 is chosen
    // before its bias is set.
    Device().ActivateTextureUnit(1);
    Device().SetTextureBias(1, -0.5f);
    DeviceStateGL& state = Device().GetState();
    // Written directly into the cache, so that the deletion has values to reset in these fields
    // too.
    state.textures[1].combColor = 0x01020304;
    state.textures[1].color[0] = 0.5f;
    TakeCalls();

    Device().DeleteTexture(9);
    EXPECT_EQ(TakeCalls(), Calls({"glDeleteTextures(1, {9})"}));
    for (int unit : {0, 1})
    {
        SCOPED_TRACE(unit);
        EXPECT_FALSE(state.textures[unit].enabled);
        // The fields go back to values that no real request uses, so the next request is sure to
        // differ.
        EXPECT_EQ(state.textures[unit].texture, ~0u);
        EXPECT_EQ(state.textures[unit].combColor, ~0u);
        EXPECT_EQ(state.textures[unit].color[0], -1.0f);
        EXPECT_EQ(state.textures[unit].bias, 1000000.0f);
    }
    // Everything of unit 1 is sent again; unit 2 keeps its texture.
    Device().SetTexture(1, 9);
    Device().SetTextureBias(1, -0.5f);
    Device().SetTexture(2, 5);
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE1)", "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 9)",
                               "glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, -0.5)"}));
}

// Anisotropy requests of 1, 9 and 0 all go out as 1 here. Only trilinear with mip maps gets a
// minifying filter that reads them.
TEST_F(GfxDeviceTextureTest, TextureParametersFollowFilterWrapAnisotropyAndMipMaps)
{
    const struct
    {
        const char* what;
        TextureFilterMode filter;
        TextureWrapMode wrap;
        int aniso;
        bool mips;
        const char* anisoSent;
        const char* wrapSent;
        const char* mag;
        const char* min;
    } cases[] = {
        {"point", kTexFilterNearest, kTexWrapRepeat, 1, false, "1", "GL_REPEAT", "GL_NEAREST", "GL_NEAREST"},
        {"point with mips", kTexFilterNearest, kTexWrapClamp, 1, true, "1", "GL_CLAMP_TO_EDGE", "GL_NEAREST", "GL_NEAREST"},
        // Bilinear samples the top level only, mip maps or not.
        {"bilinear", kTexFilterBilinear, kTexWrapClamp, 1, false, "1", "GL_CLAMP_TO_EDGE", "GL_LINEAR", "GL_LINEAR"},
        {"bilinear with mips", kTexFilterBilinear, TextureWrapMode(2), 1, true, "1", "GL_CLAMP_TO_EDGE", "GL_LINEAR", "GL_LINEAR"},
        {"trilinear", kTexFilterTrilinear, kTexWrapRepeat, 9, true, "1", "GL_REPEAT", "GL_LINEAR", "GL_LINEAR_MIPMAP_LINEAR"},
        // Without mip maps trilinear is bilinear.
        {"trilinear without mips", kTexFilterTrilinear, kTexWrapRepeat, 0, false, "1", "GL_REPEAT", "GL_LINEAR", "GL_LINEAR"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Device().SetTextureParams(12, kTexDim2D, c.filter, c.wrap, c.aniso, c.mips);
        // Looks at the parameter calls alone. The first row also has to bind texture 12 while
        // later rows find it bound, and this keeps that difference out of the comparison.
        EXPECT_EQ(m_GL.CallsOf({"glTexParameteri"}),
            Calls({std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, ") + c.anisoSent + ")",
                std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ") + c.wrapSent + ")",
                std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ") + c.wrapSent + ")",
                std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ") + c.mag + ")",
                std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ") + c.min + ")"}));
        TakeCalls();
    }
}

// glTexParameteri changes the texture bound to the active unit. Without the switch back to unit 0,
// the settings meant for 12 would land on 13.
TEST_F(GfxDeviceTextureTest, TextureParametersLandOnTheTextureEvenWhenAnotherUnitIsActive)
{
    Device().SetTexture(0, 12);
    // Unit 1 becomes the active one; unit 0 still holds texture 12.
    Device().SetTexture(1, 13);
    TakeCalls();
    Device().SetTextureParams(12, kTexDim2D, kTexFilterNearest, kTexWrapRepeat, 1, false);
    const Calls calls = TakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "glActiveTexture(GL_TEXTURE0)");
    // The parameters follow the switch at once: unit 0 already holds the texture, so no bind is
    // needed.
    EXPECT_EQ(calls[1], "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1)");
    // Parameters are not cached.
    Device().SetTextureParams(12, kTexDim2D, kTexFilterNearest, kTexWrapRepeat, 1, false);
    EXPECT_EQ(TakeCalls(), calls);
}

TEST(GfxDeviceTextureExtensions, WithoutTheExtensionsAnisotropyIsNotSentAndTheBiasIsOnlyKept)
{
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    // Has to come before the device is made, since the constructor reads the string.
    recorder.SetExtensions("GL_OES_framebuffer_object");
    GfxDevice device;
    EXPECT_FALSE(device.GetExtensions().anisotropicFilter);
    EXPECT_FALSE(device.GetExtensions().lodBias);
    EXPECT_FALSE(device.GetExtensions().bgra8888);
    EXPECT_FALSE(device.GetExtensions().dxt);
    recorder.Clear();
    device.SetTextureParams(3, kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 4, false);
    // The two wrap and two filter settings remain; the fifth call, for anisotropy, is left out.
    EXPECT_EQ(recorder.CountOf("glTexParameteri"), 4);
    device.SetTextureBias(0, 0.5f);
    EXPECT_EQ(recorder.CountOf("glTexEnvf"), 0);
    // The bias is stored in the cache although GL never got it.
    EXPECT_EQ(device.GetState().textures[0].bias, 0.5f);
}

TEST(GfxDeviceTextureExtensions, TheExtensionsMesaReportsAreFoundAndPVRTCIsNot)
{
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    // What Mesa's OpenGL ES 1.1 reports, shortened.
    recorder.SetExtensions("GL_EXT_blend_minmax GL_EXT_texture_filter_anisotropic GL_EXT_texture_lod_bias GL_EXT_texture_compression_dxt1 "
                           "GL_EXT_texture_format_BGRA8888 GL_OES_framebuffer_object GL_ANGLE_texture_compression_dxt5");
    GfxDevice device;
    const GfxDeviceExtensions& extensions = device.GetExtensions();
    EXPECT_TRUE(extensions.anisotropicFilter);
    EXPECT_TRUE(extensions.lodBias);
    EXPECT_TRUE(extensions.bgra8888);
    EXPECT_TRUE(extensions.dxt);
    EXPECT_FALSE(extensions.pvrtc);
    // Affects devices made from here on. BGRA is accepted under either the EXT or the APPLE name.
    recorder.SetExtensions("GL_IMG_texture_compression_pvrtc GL_APPLE_texture_format_BGRA8888");
    GfxDevice other;
    EXPECT_TRUE(other.GetExtensions().pvrtc);
    EXPECT_TRUE(other.GetExtensions().bgra8888);
}

// The texture matrix depends on the mode. Object and none load the given matrix, and eye
// multiplies it by the modelview. Sphere ignores it and loads a map from -1..1 to 0..1 (-1 * 0.5 +
// 0.5 = 0, 1 * 0.5 + 0.5 = 1), then the modelview without its translation. Left in, the 3 in x
// would shift s by 1.5.
TEST_F(GfxDeviceTextureTest, BeforeADrawEachEnabledUnitGetsTheMatrixItsCoordinateGenerationNeeds)
{
    // A camera turned and moved: the sphere map must see the turn only.
    const float modelview[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    // The answer the recorder gives when the device reads the modelview matrix back.
    m_GL.SetFloats(GL_MODELVIEW_MATRIX, std::vector<float>(modelview, modelview + 16));
    const struct
    {
        const char* what;
        int texGen;
        Calls texture;
    } cases[] = {
        {"none", kTexGenNone, {std::string("glLoadMatrixf(") + kScrollText + ")"}},
        {"object", kTexGenObject, {std::string("glLoadMatrixf(") + kScrollText + ")"}},
        {"sphere", kTexGenSphereMap,
            {"glLoadMatrixf({0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0.5, 0.5, 0, 1})",
                "glMultMatrixf({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})"}},
        {"eye", kTexGenEyeLinear,
            {std::string("glLoadMatrixf(") + kScrollText + ")", "glMultMatrixf({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1})"}},
        {"cube normal", kTexGenCubeNormal, {"glLoadIdentity()"}},
        // Bound since the cache was reset but never given a transform: left as it is.
        {"unknown", -1, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Also forgets the stored mode, which the last row relies on: otherwise it would still
        // have the cube mode of the row before.
        Device().InvalidateState();
        Device().SetTexture(1, 4);
        if (c.texGen >= 0)
            Device().SetTextureTransform(1, kTexDim2D, TexGenMode(c.texGen), false, kScroll);
        TakeCalls();
        Device().BeforeDrawCall();
        Calls expected = {"glGetFloatv(GL_MODELVIEW_MATRIX)", "glActiveTexture(GL_TEXTURE1)", "glMatrixMode(GL_TEXTURE)"};
        expected.insert(expected.end(), c.texture.begin(), c.texture.end());
        expected.push_back("glMatrixMode(GL_MODELVIEW)");
        EXPECT_EQ(TakeCalls(), expected);
    }

    // The identity flag wins over the matrix given; disabled units are left alone, and with none
    // enabled a draw costs nothing here.
    Device().SetTextureTransform(1, kTexDim2D, kTexGenNone, true, kScroll);
    Device().BeforeDrawCall();
    // Entry 3 is the matrix load, after the modelview read, the unit switch and the matrix mode.
    EXPECT_EQ(TakeCalls().at(3), std::string("glLoadMatrixf(") + GLESRecorder::FormatFloats(kIdentity, 16) + ")");
    Device().ClearTexture(1);
    TakeCalls();
    Device().BeforeDrawCall();
    EXPECT_EQ(TakeCalls(), Calls());
}

// The answers come from the stored mode, so unit 5 needs no texture. Both cube modes answer no to
// both questions.
TEST_F(GfxDeviceTextureTest, UnitsSayWhetherTheirGenerationNeedsPositionsOrNormals)
{
    const struct
    {
        TexGenMode texGen;
        bool position;
        bool normal;
    } cases[] = {
        {kTexGenNone, false, false},
        {kTexGenSphereMap, false, true},
        {kTexGenObject, true, false},
        {kTexGenEyeLinear, true, false},
        {kTexGenCubeReflect, false, false},
        {kTexGenCubeNormal, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.texGen));
        // The identity flag is set, so no matrix is needed and null is passed.
        Device().SetTextureTransform(5, kTexDim2D, c.texGen, true, nullptr);
        EXPECT_EQ(Device().IsPositionRequiredForTexGen(5), c.position);
        EXPECT_EQ(Device().IsNormalRequiredForTexGen(5), c.normal);
        EXPECT_FALSE(Device().IsNormalRequiredForTexGen(4));
    }
    // Storing a transform and asking about it never reaches GL.
    EXPECT_EQ(TakeCalls(), Calls());
}
