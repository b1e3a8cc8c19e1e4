/*
 * Checks texture environments in two stages: first as plain objects, then applied to a device
 * whose GL calls are recorded. The object tests cover the version count, the defaults and the
 * matrix built from scale, offset and rotation. The fixture then puts a real device on a recorder,
 * and its tests read the result from the unit's cached state and the list of bind calls.
 * Identifier and version together let the device skip a matrix it already has, so several tests
 * plant a marker in the unit to tell a skip from a send.
 */
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGL.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Varnix;

namespace
{
// Compares just the listed elements, each given as an index into the column-major matrix and a
// value. Elements 0, 1, 4 and 5 hold scale and rotation, 12 and 13 the offset. Elements left out
// go unchecked.
void ExpectMatrix(const Matrix4x4f& actual, const std::vector<std::pair<int, float>>& elements)
{
    for (const auto& element : elements)
        EXPECT_NEAR(actual[element.first], element.second, 1e-6f) << "element " << element.first;
}
}

// A cache needs both numbers: the identifier tells two environments apart even when their contents
// are equal, and the version tells two states of one environment apart.
TEST(TexEnv, EveryEnvironmentHasItsOwnCacheIdentifierAndCountsItsChanges)
{
    TexEnv first;
    TexEnv second;
    EXPECT_NE(first.GetCacheID(), second.GetCacheID());
    // The constructor's reset raises the version by two.
    EXPECT_EQ(first.GetVersion(), 2);
    // A reset counts as two changes and each setter as one, so the version goes from 2 to 4 here
    // and to 6 after the two setters below.
    first.Reset();
    EXPECT_EQ(first.GetVersion(), 4);
    first.SetTexGen(kTexGenSphereMap);
    first.SetTextureScale(2, 2);
    EXPECT_EQ(first.GetVersion(), 6);

    // A copy holds the same contents under a new identifier and starts counting afresh.
    TexEnv copy(first);
    EXPECT_NE(copy.GetCacheID(), first.GetCacheID());
    EXPECT_NE(copy.GetCacheID(), second.GetCacheID());
    EXPECT_EQ(copy.GetVersion(), 0);
    EXPECT_EQ(copy.GetTexGen(), kTexGenSphereMap);
    EXPECT_EQ(copy.GetScaleOffset()[0], 2.0f);

    // An environment built from a declaration also starts at 0, unlike the default constructor
    // with its reset. The fresh identifier is what keeps it from being taken for another
    // environment at version 0.
    TexEnvProperty declaration;
    TexEnv declared(declaration);
    EXPECT_EQ(declared.GetVersion(), 0);
    EXPECT_NE(declared.GetCacheID(), copy.GetCacheID());
}

TEST(TexEnv, ResetAndTheDeclarationGiveTheirDefaults)
{
    // The declared dimension and the current one are given different values, so that mixing up the
    // two fields would show. The matrix carries a 3 in element 12 together with m_HasMatrix, which
    // is why the environment must not report an identity.
    TexEnvProperty declaration;
    declaration.m_DeclaredDim = kTexDimCube;
    declaration.m_TexDim = kTexDim2D;
    declaration.m_TexGen = kTexGenObject;
    declaration.m_DefaultTextureName.SetName("black");
    declaration.m_MatrixName.SetName("_DeclaredMatrix");
    declaration.m_HasMatrix = true;
    declaration.m_LightmapMode = true;
    declaration.m_Matrix[12] = 3;
    TexEnv texEnv(declaration);
    EXPECT_EQ(texEnv.GetDefaultTexDim(), kTexDimCube);
    EXPECT_EQ(texEnv.GetTexDim(), kTexDim2D);
    EXPECT_EQ(texEnv.GetTexGen(), kTexGenObject);
    EXPECT_STREQ(texEnv.GetDefaultTextureName().GetName(), "black");
    EXPECT_STREQ(texEnv.GetMatrixName().GetName(), "_DeclaredMatrix");
    EXPECT_FALSE(texEnv.IsIdentityMatrix());
    EXPECT_TRUE(texEnv.IsLightmapMode());
    EXPECT_EQ(texEnv.GetMatrix()[12], 3.0f);
    // What the declaration does not carry takes neutral values: no texture, scale 1, offset 0, UV
    // scale 1 and no mip bias.
    EXPECT_EQ(texEnv.GetTextureID(), 0);
    EXPECT_EQ(texEnv.GetTextureName(), 0u);
    EXPECT_EQ(texEnv.GetScaleOffset()[0], 1.0f);
    EXPECT_EQ(texEnv.GetScaleOffset()[2], 0.0f);
    EXPECT_EQ(texEnv.GetUVScaleX(), 1.0f);
    EXPECT_EQ(texEnv.GetMipBias(), 0.0f);

    // The rotation is set first because the declaration leaves none, and the reset would otherwise
    // have nothing to undo.
    texEnv.SetTextureRotation(30);
    texEnv.Reset();
    EXPECT_EQ(texEnv.GetDefaultTexDim(), kTexDimAny);
    EXPECT_EQ(texEnv.GetTexDim(), kTexDimNone);
    EXPECT_EQ(texEnv.GetTexGen(), kTexGenNone);
    EXPECT_FALSE(texEnv.GetDefaultTextureName().IsValid());
    EXPECT_FALSE(texEnv.GetMatrixName().IsValid());
    EXPECT_TRUE(texEnv.IsIdentityMatrix());
    EXPECT_TRUE(texEnv.GetMatrix().IsIdentity(1e-6f));
    EXPECT_FALSE(texEnv.IsLightmapMode());
    EXPECT_EQ(texEnv.GetRotation(), 0.0f);
}

TEST(TexEnv, MatrixFollowsScaleOffsetAndRotation)
{
    // With a float quarter turn, c is almost but not exactly 0 and s is 1. The expected values
    // keep both terms, so they follow the same formula as the matrix.
    const float c = std::cos(3.1415927f / 2), s = std::sin(3.1415927f / 2);
    {
        TexEnv texEnv;
        texEnv.SetTextureScale(2, 1);
        texEnv.SetTextureOffset(0, 0);
        texEnv.SetTextureRotation(90);
        // The rotation multiplies the scale from the left. With scale (2, 1) the first column (2,
        // 0) becomes (2c, -2s), about (0, -2), and the second (0, 1) becomes (s, c), about (1, 0).
        ExpectMatrix(texEnv.GetMatrix(), {{0, 2 * c}, {1, -2 * s}, {4, s}, {5, c}, {12, 0}, {13, 0}});
        EXPECT_FALSE(texEnv.IsIdentityMatrix());
    }
    {
        // Without a rotation the elements are written directly.
        TexEnv texEnv;
        texEnv.SetTextureScale(3, 4);
        texEnv.SetTextureOffset(0.5f, 0.25f);
        ExpectMatrix(texEnv.GetMatrix(), {{0, 3}, {5, 4}, {12, 0.5f}, {13, 0.25f}, {14, 0}, {1, 0}, {4, 0}});
        EXPECT_FALSE(texEnv.IsIdentityMatrix());
        // A rotation turns the scaled and offset matrix: R (rows c s / -s c) times it.
        texEnv.SetTextureRotation(90);
        // The offset is turned as well: (0.5, 0.25) becomes (0.5c + 0.25s, -0.5s + 0.25c), about
        // (0.25, -0.5). Leaving it unturned would move the texture to another place.
        ExpectMatrix(texEnv.GetMatrix(), {{0, 3 * c}, {1, -3 * s}, {4, 4 * s}, {5, 4 * c}, {12, 0.5f * c + 0.25f * s},
                                             {13, -0.5f * s + 0.25f * c}});
        // Later scale changes rebuild the whole matrix while rotated.
        texEnv.SetTextureScale(1, 2);
        ExpectMatrix(texEnv.GetMatrix(), {{0, c}, {1, -s}, {4, 2 * s}, {5, 2 * c}});
    }
    {
        // A placement within a millionth of neutral counts as neutral, but the matrix takes the
        // value as given and the environment stays an identity.
        TexEnv texEnv;
        texEnv.SetTextureScale(1.0000001f, 0.9999999f);
        texEnv.SetTextureOffset(0.0000001f, -0.0000001f);
        // These comparisons are exact on purpose. The tolerance in ExpectMatrix is 1e-6, which
        // would hide the difference of about 1e-7 between the snapped scale and offset and the
        // matrix that keeps the raw value.
        EXPECT_EQ(texEnv.GetScaleOffset()[0], 1.0f);
        EXPECT_EQ(texEnv.GetScaleOffset()[1], 1.0f);
        EXPECT_EQ(texEnv.GetScaleOffset()[2], 0.0f);
        EXPECT_EQ(texEnv.GetScaleOffset()[3], 0.0f);
        EXPECT_EQ(texEnv.GetMatrix()[0], 1.0000001f);
        EXPECT_EQ(texEnv.GetMatrix()[12], 0.0000001f);
        EXPECT_TRUE(texEnv.IsIdentityMatrix());
    }
    {
        TexEnv texEnv;
        // The index runs over scale x, scale y, offset x and offset y, so index 0 reaches matrix
        // element 0 and index 3 reaches element 13. The two components not written keep their
        // neutral 1 and 0.
        texEnv.SetTextureScaleAndOffsetIndexed(0, 2);
        texEnv.SetTextureScaleAndOffsetIndexed(3, 0.75f);
        ExpectMatrix(texEnv.GetMatrix(), {{0, 2}, {5, 1}, {12, 0}, {13, 0.75f}});
        EXPECT_FALSE(texEnv.IsIdentityMatrix());
        const int version = texEnv.GetVersion();
        // Index 4 is past the last component. It is ignored, and the unchanged version shows that
        // it does not even count as a change, which would force a needless send.
        texEnv.SetTextureScaleAndOffsetIndexed(4, 9);
        EXPECT_EQ(texEnv.GetVersion(), version);

        // Clearing the matrix also returns scale and offset to neutral. If they stayed behind, the
        // next setter would rebuild the matrix from the old values.
        texEnv.ClearMatrix();
        EXPECT_TRUE(texEnv.GetMatrix().IsIdentity(1e-6f));
        EXPECT_TRUE(texEnv.IsIdentityMatrix());
        EXPECT_EQ(texEnv.GetScaleOffset()[0], 1.0f);
        EXPECT_EQ(texEnv.GetScaleOffset()[3], 0.0f);

        // A matrix given whole is stored as it is and ends the identity state, although scale and
        // offset are still neutral.
        Matrix4x4f given;
        given.SetIdentity();
        given[13] = 7;
        texEnv.SetTextureMatrix(given);
        EXPECT_FALSE(texEnv.IsIdentityMatrix());
        EXPECT_EQ(texEnv.GetMatrix()[13], 7.0f);
    }
}

TEST(TexEnv, TheDeviceBindsOnly2DEnvironmentsAndTheLightTexturesWhenItHasThem)
{
    // The capabilities are global, so the test starts from the GLES defaults and restores them at
    // the end, after it has switched cube maps on.
    gGraphicsCaps.InitGLES();
    const struct
    {
        int dimension;
        bool supported;
    } cases[] = {{kTexDim2D, true}, {kTexDimAny, true}, {kTexDimNone, true}, {kTexDim3D, false}, {kTexDimCube, false}, {kTexDimRect, false}};
    for (const auto& c : cases)
    {
        // The generation mode must not influence the answer: a plain mode and a cube reflection
        // mode give the same result for the same dimension.
        for (int texGen : {kTexGenNone, kTexGenCubeReflect})
            EXPECT_EQ(IsTexEnvSupported(FastPropertyName("_MainTex"), c.dimension, texGen), c.supported) << c.dimension;
    }
    EXPECT_TRUE(IsTexEnvSupported(FastPropertyName("_LightTexture0"), kTexDim2D, 0));
    // Without light textures two names are refused by name alone, although their dimension is 2D.
    // _LightTexture1 is still accepted, so the check is not a test for a common prefix.
    const bool saved = gGraphicsCaps.hasLightTextures;
    gGraphicsCaps.hasLightTextures = false;
    EXPECT_FALSE(IsTexEnvSupported(FastPropertyName("_LightTexture0"), kTexDim2D, 0));
    EXPECT_FALSE(IsTexEnvSupported(FastPropertyName("_LightTextureB0"), kTexDim2D, 0));
    EXPECT_TRUE(IsTexEnvSupported(FastPropertyName("_LightTexture1"), kTexDim2D, 0));
    gGraphicsCaps.hasLightTextures = saved;
    // The cube refusal above comes from the capability and not from the dimension itself: with the
    // flag raised, the same dimension is accepted.
    gGraphicsCaps.hasCubeMaps = true;
    EXPECT_TRUE(IsTexEnvSupported(FastPropertyName("_Cube"), kTexDimCube, 0));
    gGraphicsCaps.InitGLES();
}

namespace
{
GfxDevice* CreateTestDevice()
{
    return new GfxDevice();
}
// A factory that yields no device. TearDown initializes through it, so that the global device of a
// test is given up before the recorder is released.
GfxDevice* CreateNoDevice()
{
    return nullptr;
}

// The global device on the recording backend; texture environments apply themselves to it.
class ApplyTexEnv : public testing::Test
{
protected:
    // The recorder has to exist before the device starts, because initialization already makes GL
    // calls. Clearing it as the last step drops those calls, and a test then sees just its own.
    // The default 2D texture becomes 77, a number that is easy to recognize in the bind list.
    void SetUp() override
    {
        gGraphicsCaps.InitGLES();
        m_Recorder.reset(new GLESRecorder());
        TestSeams::SetGfxDeviceFactory(&CreateTestDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        m_SavedDefault = gDefaultTextures[kTexDim2D];
        gDefaultTextures[kTexDim2D] = 77;
        ClearCurrentLightmap();
        m_Recorder->Clear();
    }
    void TearDown() override
    {
        gDefaultTextures[kTexDim2D] = m_SavedDefault;
        ClearCurrentLightmap();
        // A test may have pointed this global at a shader on its own stack, which is gone by now.
        currentShader = nullptr;
        TestSeams::SetGfxDeviceFactory(&CreateNoDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        m_Recorder.reset();
    }

    TextureUnitStateGLES& Unit(int unit) { return GetGfxDevice().GetState().textures[unit]; }
    // Puts a value no application sends into the unit's matrix, so a later send shows.
    void MarkMatrix(int unit) { Unit(unit).matrix[15] = -1.0f; }
    // The matrices these tests send have 1 in element 15. The marker -1 therefore survives only
    // when the matrix was skipped.
    bool MatrixWasSent(int unit) { return Unit(unit).matrix[15] != -1.0f; }
    // Returns the bind calls since the last clearing and then empties the whole log, so that
    // successive checks in one test do not see each other's calls.
    std::vector<std::string> Binds()
    {
        std::vector<std::string> binds = m_Recorder->CallsOf({"glBindTexture"});
        m_Recorder->Clear();
        return binds;
    }

    std::unique_ptr<GLESRecorder> m_Recorder;
    unsigned m_SavedDefault = 0;
    const FastPropertyName m_Property = FastPropertyName("_ApplyTex");
};
}

// Applying resolves a missing texture and writes the result back: the environment afterwards names
// texture 77 with dimension 2D. That is why the loop builds a new environment for each dimension.
TEST_F(ApplyTexEnv, AnEnvironmentWithoutATextureBindsTheDefaultOfItsDimensionAs2D)
{
    TexEnvProperty declaration;
    declaration.m_DeclaredDim = kTexDim2D;
    for (TextureDimension dimension : {kTexDimNone, kTexDimAny})
    {
        declaration.m_TexDim = dimension;
        TexEnv texEnv(declaration);
        texEnv.ApplyTexEnv(0, m_Property);
        EXPECT_EQ(texEnv.GetTextureName(), 77u);
        EXPECT_EQ(texEnv.GetTexDim(), kTexDim2D);
        EXPECT_EQ(Unit(0).texture, 77u);
        // Makes the unit forget its texture. The second round then has to bind 77 again, which
        // gives the two equal calls expected below.
        GetGfxDevice().ClearTexture(0);
    }
    EXPECT_EQ(Binds(), (std::vector<std::string>{"glBindTexture(GL_TEXTURE_2D, 77)", "glBindTexture(GL_TEXTURE_2D, 77)"}));

    // A set texture is bound as it is.
    TexEnv texEnv;
    texEnv.SetTextureInfo(0, 12, kTexDim2D);
    texEnv.ApplyTexEnv(1, m_Property);
    EXPECT_EQ(Binds(), (std::vector<std::string>{"glBindTexture(GL_TEXTURE_2D, 12)"}));
}

// The device remembers which environment it last applied to a unit. While that still matches, the
// matrix stays as it is, but the scale and offset parameters of the shader are written again.
TEST_F(ApplyTexEnv, AnUnchangedEnvironmentSendsItsMatrixOnceAndThenOnlyItsScaleAndOffset)
{
    // Registers one entry under the property's index, so that applying the environment has
    // somewhere to write its scale and offset. The four values are scale x, scale y, offset x and
    // offset y.
    ScaleOffsetShaderParams& params = GetGfxDevice().GetScaleOffsetParams();
    params.count = 1;
    params.entries[0].name = m_Property.index;
    TexEnv texEnv;
    texEnv.SetTextureInfo(0, 12, kTexDim2D);
    texEnv.SetTextureScale(2, 3);
    texEnv.SetTextureOffset(0.5f, 0.25f);
    texEnv.SetTexGen(kTexGenSphereMap);

    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_EQ(Unit(0).matrix[0], 2.0f);
    EXPECT_EQ(Unit(0).matrix[13], 0.25f);
    EXPECT_EQ(Unit(0).texGen, kTexGenSphereMap);
    EXPECT_EQ(GetGfxDevice().GetAppliedTexEnv(0).identity, texEnv.GetCacheID());
    EXPECT_EQ(texEnv.GetAppliedScaleOffset()[1], 3.0f);

    // Two traces are planted before the repeat: a marker in the matrix, which must survive, and a
    // zero in the parameters, which must be overwritten with the scale of 2.
    MarkMatrix(0);
    params.entries[0].value[0] = 0;
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_FALSE(MatrixWasSent(0));
    EXPECT_EQ(params.entries[0].value[0], 2.0f);
    EXPECT_EQ(params.entries[0].value[3], 0.25f);

    // Any change, or another unit, sends it again.
    texEnv.ApplyTexEnv(1, m_Property);
    // The record is kept per unit, so having been applied to unit 0 does not spare unit 1 its
    // matrix.
    EXPECT_EQ(Unit(1).matrix[0], 2.0f);
    // The identifier is still the same after this change. The raised version alone has to bring
    // about the new send.
    texEnv.SetTextureScale(4, 4);
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_TRUE(MatrixWasSent(0));
    EXPECT_EQ(Unit(0).matrix[0], 4.0f);

    // A copy has its own identifier: it is sent even though it equals its source.
    TexEnv copy(texEnv);
    MarkMatrix(0);
    copy.ApplyTexEnv(0, m_Property);
    EXPECT_TRUE(MatrixWasSent(0));
    params.count = 0;
}

TEST_F(ApplyTexEnv, TheTexturesUVScaleAndMipBiasShapeWhatTheUnitGets)
{
    TexEnv texEnv;
    texEnv.SetTextureInfo(0, 12, kTexDim2D);
    texEnv.SetTextureOffset(1, 1);
    texEnv.SetUVScale(0.5f, 2);
    texEnv.SetMipBias(-0.5f);
    texEnv.ApplyTexEnv(0, m_Property);
    // The UV scale multiplies the finished matrix from the left, so it reaches the offset too: an
    // offset of (1, 1) with UV scale (0.5, 2) arrives as (0.5, 2).
    ExpectMatrix(Unit(0).matrix, {{0, 0.5f}, {12, 0.5f}, {5, 2}, {13, 2}});
    EXPECT_EQ(texEnv.GetAppliedScaleOffset()[0], 0.5f);
    EXPECT_EQ(texEnv.GetAppliedScaleOffset()[1], 2.0f);
    // The applied offset is reported before the UV scale acts on it, so it stays 1 while element
    // 12 of the matrix holds 0.5.
    EXPECT_EQ(texEnv.GetAppliedScaleOffset()[2], 1.0f);
    EXPECT_EQ(Unit(0).bias, -0.5f);
    // The environment's own matrix is left as it was.
    EXPECT_EQ(texEnv.GetMatrix()[0], 1.0f);
}

// In lightmap mode the current lightmap replaces the texture and its placement is combined with
// the environment's own. The lightmap is global state outside the version count, so the usual skip
// cannot be used.
TEST_F(ApplyTexEnv, LightmapModeBindsTheCurrentLightmapAndSendsItsPlacementEveryTime)
{
    TexEnv texEnv;
    texEnv.SetTextureInfo(0, 12, kTexDim2D);
    texEnv.SetLightmapMode(true);
    texEnv.SetTextureOffset(0.5f, 0);

    // Without a current lightmap the environment's own texture is bound.
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_EQ(Binds(), (std::vector<std::string>{"glBindTexture(GL_TEXTURE_2D, 12)"}));
    EXPECT_EQ(Unit(0).matrix[12], 0.5f);

    const float st[4] = {0.5f, 0.25f, 0.125f, 0.75f};
    SetCurrentLightmap(st, 99);
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_EQ(Binds(), (std::vector<std::string>{"glBindTexture(GL_TEXTURE_2D, 99)"}));
    // The environment's offset is scaled by the lightmap's scale before the lightmap's offset is
    // added: 0.125 + 0.5 * 0.5 = 0.375 in x, and 0.75 + 0 in y.
    ExpectMatrix(Unit(0).matrix, {{0, 0.5f}, {5, 0.25f}, {12, 0.125f + 0.5f * 0.5f}, {13, 0.75f}});
    EXPECT_EQ(texEnv.GetAppliedScaleOffset()[0], 0.5f);
    EXPECT_EQ(texEnv.GetAppliedScaleOffset()[1], 0.25f);
    // The reported offset is the plain sum of both offsets, 0.125 + 0.5 = 0.625, and so differs
    // from the 0.375 in the matrix.
    EXPECT_EQ(texEnv.GetAppliedScaleOffset()[2], 0.625f);
    EXPECT_EQ(texEnv.GetAppliedScaleOffset()[3], 0.75f);

    // Unchanged, it is still sent again: the next renderer may have another lightmap.
    MarkMatrix(0);
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_TRUE(MatrixWasSent(0));
    const float other[4] = {1, 1, 0.5f, 0.5f};
    SetCurrentLightmap(other, 98);
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_EQ(Unit(0).texture, 98u);
    // With the new placement the x offset is 0.5 + 1 * 0.5 = 1, and the y offset is the lightmap's
    // 0.5.
    ExpectMatrix(Unit(0).matrix, {{0, 1}, {12, 1}, {13, 0.5f}});
}

// A matrix name makes the environment depend on a property sheet that can change without touching
// the environment. Its version stays the same between the applications below, yet each must pick
// up the present value.
TEST_F(ApplyTexEnv, AMatrixPropertyIsReadFromTheCurrentShaderAtEveryApplication)
{
    // The value is found through a chain: the current shader leads to its sheet in effect, and the
    // sheet to the matrix stored under the name.
    PropertySheet sheet;
    IntShader shader;
    shader.SetInEffectSheet(&sheet);
    Matrix4x4f projection;
    projection.SetIdentity();
    projection[12] = 0.3f;
    sheet.SetMatrix(FastPropertyName("_Projector"), projection);

    TexEnv texEnv;
    texEnv.SetTextureInfo(0, 12, kTexDim2D);
    texEnv.SetMatrixName(FastPropertyName("_Projector"));
    // Outside a pass set-up there is no shader to read: the identity.
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_EQ(Unit(0).matrix[12], 0.0f);

    currentShader = &shader;
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_EQ(Unit(0).matrix[12], 0.3f);
    // Changing the local matrix is not enough. It has to be stored in the sheet again before the
    // next application can read 0.6.
    projection[12] = 0.6f;
    sheet.SetMatrix(FastPropertyName("_Projector"), projection);
    texEnv.ApplyTexEnv(0, m_Property);
    EXPECT_EQ(Unit(0).matrix[12], 0.6f);
}
