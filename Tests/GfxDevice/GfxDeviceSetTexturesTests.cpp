// A pass's texture stages on the device: prepared once, then applied unit by unit with their
// environments, constant colours and combiners, the unused units switched off.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/texenv.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"

using namespace Varnix;

namespace
{
// Checks the GL calls and the per-unit state that result when prepared texture stages are applied
// to a recording device. The fixture puts textures 11 and 12 on a property sheet, describes two
// stages that refer to them by name, and makes its shader the current one. Each test then prepares
// a handle with CreateSetTextures, applies it with ApplySetTextures and deletes it. TakeCalls
// returns the log and empties it, so it is also called just to drop the calls made before the step
// being measured.
const FastPropertyName kMain("_SetTexMain"), kDetail("_SetTexDetail"), kTint("_SetTexTint");

class SetTextures : public GlobalRecordingDeviceTest
{
protected:
    void SetUp() override
    {
        GlobalRecordingDeviceTest::SetUp();
        // The stages hold property names, not textures, so the names must resolve through a sheet:
        // the shader gets the sheet and then becomes the current one.
        m_Shader.SetInEffectSheet(&m_Sheet);
        currentShader = &m_Shader;
        m_Sheet.GetOrCreateTexEnvProperty(kMain).texEnv->SetTextureInfo(0, 11, kTexDim2D);
        m_Sheet.GetOrCreateTexEnvProperty(kDetail).texEnv->SetTextureInfo(0, 12, kTexDim2D);
        m_Bindings[0].m_TextureName = kMain;
        m_Bindings[0].m_CombColor = 0x01010103;
        m_Bindings[0].m_ConstantColor = vec4(0.25f, 0.5f, 0.75f, 1.0f);
        m_Bindings[1].m_TextureName = kDetail;
        m_Bindings[1].m_CombColor = 0x01010200;
        m_Bindings[1].m_ConstantColor.SetVar(kTint.GetName());
    }
    void TearDown() override
    {
        // The global points at a member of this fixture and must not outlive it.
        currentShader = nullptr;
        GlobalRecordingDeviceTest::TearDown();
    }

    // Members are destroyed in reverse order, so the shader goes before the sheet it points to.
    PropertySheet m_Sheet;
    IntShader m_Shader;
    TextureBinding m_Bindings[2];
    // Built over m_Bindings before SetUp fills the array in, so it has to see later changes to the
    // bindings; the matrix test relies on this too.
    TextureBindingStages m_Stages{m_Bindings};
};
}

TEST_F(SetTextures, TheFirstApplicationSetsEveryStageTheNextSendsOnlyWhatIsAlwaysSent)
{
    // A count of 1 prepares only the first of the two bindings.
    SetTexturesHandle handle = GfxDevice::CreateSetTextures(1, &m_Stages, false, false);
    ASSERT_TRUE(handle.IsValid());
    Device().ApplySetTextures(handle, 0);
    const Calls first = TakeCalls();
    // Only the opening of the log is compared, from the texture bind to the first combiner call;
    // the combiners as a whole are checked through Unit(0) below.
    const Calls expectedStart = {"glActiveTexture(GL_TEXTURE0)", "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 11)",
        "glActiveTexture(GL_TEXTURE0)", "glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0)",
        "glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, {0.25, 0.5, 0.75, 1})", "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)",
        "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE)"};
    // Guards the iterator range below, which would run past the end of a shorter log.
    ASSERT_GE(first.size(), expectedStart.size());
    EXPECT_EQ(Calls(first.begin(), first.begin() + expectedStart.size()), expectedStart);
    // Unit 1 was off already; unit 0 is left active.
    EXPECT_EQ(first.back(), "glActiveTexture(GL_TEXTURE0)");
    EXPECT_EQ(Unit(0).combColor, 0x01010103u);
    // The binding sets no alpha combiner, so the unit ends up with the default one.
    EXPECT_EQ(Unit(0).combAlpha, unsigned(kDefaultCombinerAlpha));
    EXPECT_EQ(Unit(0).color[2], 0.75f);

    Device().ApplySetTextures(handle, 0);
    // Texture, LOD bias and combiners already match what the unit holds and are left out. The
    // constant colour goes out again although it is unchanged.
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE0)", "glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, {0.25, 0.5, 0.75, 1})",
                               "glActiveTexture(GL_TEXTURE0)"}));
    GfxDevice::DeleteSetTextures(handle);
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(SetTextures, AConstantColourFromAPropertyIsReadAtEveryApplication)
{
    SetTexturesHandle handle = GfxDevice::CreateSetTextures(2, &m_Stages, false, false);
    ASSERT_TRUE(handle.IsValid());
    m_Sheet.SetVector(kTint, 1, 0, 0, 1);
    Device().ApplySetTextures(handle, 0);
    EXPECT_EQ(Unit(1).color[0], 1.0f);
    TakeCalls();
    m_Sheet.SetVector(kTint, 0, 1, 0, 0.5f);
    Device().ApplySetTextures(handle, 0);
    // Unit 0's colour is sent again with its old numbers, then unit 1's with the property's new
    // value.
    EXPECT_EQ(m_GL.CallsOf({"glTexEnvfv"}), Calls({"glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, {0.25, 0.5, 0.75, 1})",
                                                "glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, {0, 1, 0, 0.5})"}));
    EXPECT_EQ(Unit(1).color[3], 0.5f);
    GfxDevice::DeleteSetTextures(handle);
}

TEST_F(SetTextures, UnitsPastTheStagesAreSwitchedOff)
{
    SetTexturesHandle two = GfxDevice::CreateSetTextures(2, &m_Stages, false, false);
    SetTexturesHandle one = GfxDevice::CreateSetTextures(1, &m_Stages, false, false);
    Device().ApplySetTextures(two, 0);
    EXPECT_TRUE(Unit(1).enabled);
    EXPECT_EQ(Unit(1).texture, 12u);
    TakeCalls();
    Device().ApplySetTextures(one, 0);
    // Unit 0 gets only its colour even though this is another handle: what is skipped depends on
    // the unit's present state, not on which handle set it.
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE0)", "glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, {0.25, 0.5, 0.75, 1})",
                               "glActiveTexture(GL_TEXTURE1)", "glDisable(GL_TEXTURE_2D)", "glActiveTexture(GL_TEXTURE0)"}));
    EXPECT_FALSE(Unit(1).enabled);
    EXPECT_EQ(Device().GetAppliedTexEnv(1).identity, 0);

    // No prepared stages: every unit goes off.
    Device().ApplySetTextures(SetTexturesHandle(), 0);
    // Unit 1 is off already, so only unit 0 needs a glDisable.
    EXPECT_EQ(TakeCalls(), Calls({"glActiveTexture(GL_TEXTURE0)", "glDisable(GL_TEXTURE_2D)", "glActiveTexture(GL_TEXTURE0)"}));
    EXPECT_FALSE(Unit(0).enabled);
    GfxDevice::DeleteSetTextures(two);
    GfxDevice::DeleteSetTextures(one);
}

TEST_F(SetTextures, StagesBelowTheFirstUnitAreLeftAlone)
{
    // Texture 40 belongs to neither stage, so it shows whether unit 0 was touched.
    Device().SetTexture(0, 40);
    SetTexturesHandle handle = GfxDevice::CreateSetTextures(2, &m_Stages, false, false);
    TakeCalls();
    // The second argument is the first unit to set. Stages are not shifted to it: stage 1 goes to
    // unit 1 with texture 12, and stage 0 with texture 11 is skipped.
    Device().ApplySetTextures(handle, 1);
    EXPECT_EQ(Unit(0).texture, 40u);
    EXPECT_EQ(Unit(1).texture, 12u);
    EXPECT_EQ(m_GL.CallsOf({"glBindTexture"}), Calls({"glBindTexture(GL_TEXTURE_2D, 12)"}));
    // Unit 0 is made active again at the end even when none of its own state was set.
    EXPECT_EQ(m_GL.Calls().back(), "glActiveTexture(GL_TEXTURE0)");
    GfxDevice::DeleteSetTextures(handle);
}

TEST_F(SetTextures, AStageWithAMatrixPropertyTakesItsTextureMatrixFromIt)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // One element that differs from the identity is enough to tell the property's matrix from a
    // default one.
    matrix[12] = 0.5f;
    m_Sheet.SetMatrix(FastPropertyName("_SetTexMatrix"), matrix);
    m_Bindings[0].m_MatrixName = FastPropertyName("_SetTexMatrix");
    SetTexturesHandle handle = GfxDevice::CreateSetTextures(1, &m_Stages, false, false);
    Device().ApplySetTextures(handle, 0);
    EXPECT_EQ(Unit(0).matrix[12], 0.5f);
    // The stage's matrix name also ends up on the sheet's own environment for _SetTexMain.
    EXPECT_EQ(m_Sheet.GetTexEnv(kMain)->GetMatrixName(), m_Bindings[0].m_MatrixName);
    GfxDevice::DeleteSetTextures(handle);
}
