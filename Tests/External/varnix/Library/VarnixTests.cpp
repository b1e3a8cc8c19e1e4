/*
 * Checks what starting the shading language sets up in global state: the shared property sheet,
 * the current lightmap, the base state and the maximum level of detail. Most tests call InitVarnix
 * themselves and accept that an earlier test may already have done so, since a repeated start must
 * change nothing. Values that a first start alone sets are therefore checked in a child process
 * after a shut-down. The remaining tests cover replacing the base state, the pending cleanup
 * function, clearing through the device and finding global textures by name.
 */
#include "External/varnix/Library/Varnix.h"

#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

using namespace Varnix;

namespace
{
// Gives the bit pattern of a float, so that two values can be compared without any rounding
// tolerance. The copy through memcpy avoids reading a float through an integer pointer, which the
// language does not allow.
UInt32 Bits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
}

TEST(InitVarnix, InstallsTheSharedSheetWithItsCommonSlotsAndEncodeConstantsOnce)
{
    gGraphicsCaps.InitGLES();
    InitVarnix();
    GlobalPropertySheet* shared = GetGlobalProperties(kGlobalSheetShared);
    ASSERT_NE(shared, nullptr);

    const CommonColorProperty colors[] = {kCommonColorObjectSpaceCameraPos, kCommonColorPPLAmbient, kCommonColorSceneAmbient,
        kCommonColorMultiModelAmbient, kCommonColorMultiAmbient, kCommonColorModelAmbient, kCommonColorAddFog, kCommonColorMultiplyFog};
    for (CommonColorProperty color : colors)
        EXPECT_TRUE(shared->HasCommonColor(color)) << color;
    EXPECT_TRUE(shared->HasCommonMatrix(kCommonMatrixObject2World));
    EXPECT_TRUE(shared->HasCommonMatrix(kCommonMatrixWorld2Object));
    // The first eight colour values are slots for single matrix rows and must be present along
    // with the matrices. Value 8, checked below, already lies outside them.
    for (int row = 0; row < 8; ++row)
        EXPECT_TRUE(shared->HasCommonColor(CommonColorProperty(row))) << row;
    // The light's slots belong to each light's own sheet.
    EXPECT_FALSE(shared->HasCommonMatrix(kCommonMatrixObject2Light0));
    EXPECT_FALSE(shared->HasCommonColor(kCommonColorLightColor0));
    EXPECT_FALSE(shared->HasCommonColor(CommonColorProperty(8)));

    // The per-object slots are live: writes through them are read by name.
    Matrix4x4f m;
    // Element i holds the value i, so a result shows where it came from. In column-major order row
    // 3 consists of elements 3, 7, 11 and 15, which is what the row property must return.
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    shared->SetCommonMatrix(kCommonMatrixWorld2Object, m);
    shared->SetCommonColor(kCommonColorObjectSpaceCameraPos, Vector3f(1, 2, 3));
    EXPECT_EQ(shared->GetVector(FastPropertyName("_World2Object_3")), Vector4f(3, 7, 11, 15));
    EXPECT_EQ((*shared->GetMatrix(FastPropertyName("_World2Object")))[9], 9.0f);
    // A three-component vector written to a colour slot is read back with 1 as its fourth
    // component.
    EXPECT_EQ(shared->GetVector(FastPropertyName("_ObjectSpaceCameraPos")), Vector4f(1, 2, 3, 1));

    const Vector4f encode = shared->GetVector(FastPropertyName("_RGBAEncodeDot"));
    EXPECT_EQ(encode, Vector4f(1.0f, 255.0f, 65025.0f, 160581376.0f));
    const Vector4f decode = shared->GetVector(FastPropertyName("_RGBADecodeDot"));
    // The decode factors are the reciprocals of the encode factors: 1/255 is about 0.0039215689
    // and 1/65025 about 1.53787e-5.
    EXPECT_EQ(decode.x, 1.0f);
    EXPECT_EQ(decode.y, 0.0039215689f);
    EXPECT_EQ(decode.z, 1.5378700e-5f);
    // 1/160581375 and 1/160581376 round to this same float.
    EXPECT_EQ(Bits(decode.w), Bits(6.2273724e-9f));
    EXPECT_EQ(Bits(decode.w), Bits(float(1.0 / 160581376.0)));
    EXPECT_EQ(shared->GetVector(FastPropertyName("_RGBAEncodeBias")), Vector4f(0, 0, 0, 0));

    const float* st = GetCurrentLightmapST();
    EXPECT_EQ(Vector4f(st[0], st[1], st[2], st[3]), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(GetCurrentLightmapTexture(), 0u);
    EXPECT_EQ(FindGlobalTexture(FastPropertyName("InitVarnixTests no such texture")), 0u);

    // A second start changes nothing.
    shared->SetVector(FastPropertyName("_RGBAEncodeBias"), 5, 5, 5, 5);
    InitVarnix();
    EXPECT_EQ(GetGlobalProperties(kGlobalSheetShared), shared);
    EXPECT_EQ(shared->GetVector(FastPropertyName("_RGBAEncodeBias")), Vector4f(5, 5, 5, 5));
    EXPECT_EQ(shared->GetVector(FastPropertyName("_World2Object_3")), Vector4f(3, 7, 11, 15));
}

TEST(InitVarnix, TheCurrentLightmapIsSetAndClearedWhole)
{
    const float st[4] = {0.5f, 0.25f, 0.125f, 2};
    SetCurrentLightmap(st, 42);
    EXPECT_EQ(GetCurrentLightmapTexture(), 42u);
    EXPECT_EQ(GetCurrentLightmapST()[3], 2.0f);
    // Clearing resets texture and placement together. A placement left behind would shift whatever
    // an environment in lightmap mode binds next.
    ClearCurrentLightmap();
    EXPECT_EQ(GetCurrentLightmapTexture(), 0u);
    const float* cleared = GetCurrentLightmapST();
    EXPECT_EQ(Vector4f(cleared[0], cleared[1], cleared[2], cleared[3]), Vector4f(1, 1, 0, 0));
}

TEST(InitVarnix, StartsTheBaseStateAndLevelOfDetailOnlyOnce)
{
    gGraphicsCaps.InitGLES();
    InitVarnix();
    ASSERT_NE(baseState, nullptr);
    const ShaderState* base = baseState;
    const int saved = g_GlobalMaximumShaderLOD;
    // 5 stands out from the value a first start sets, so a repeated start that wrote the limit
    // again would be noticed. The old limit is put back because it is global.
    g_GlobalMaximumShaderLOD = 5;
    InitVarnix();
    EXPECT_EQ(g_GlobalMaximumShaderLOD, 5);
    EXPECT_EQ(baseState, base);
    g_GlobalMaximumShaderLOD = saved;
    // Comparing the masked flags with both bits demands both. A plain test for non-zero would pass
    // with one of them.
    EXPECT_EQ(GetControlFlags() & (kControlSetsFog | kControlSetsColorMask), kControlSetsFog | kControlSetsColorMask);
}

namespace
{
// Run in a child: the language starts once per process, or once more after a shut-down.
bool FirstStartSetsItsValues()
{
    // The shut-down makes the next InitVarnix count as a first start. Level of detail and lightmap
    // are then given wrong values, so that the results can only come from that start and not from
    // what was there before.
    CleanupVarnix();
    g_GlobalMaximumShaderLOD = 7;
    const float st[4] = {2, 2, 1, 1};
    SetCurrentLightmap(st, 9);
    InitVarnix();
    const float* cleared = GetCurrentLightmapST();
    // 2147483647 is the largest 32-bit signed integer, so after a first start no level of detail
    // is above the limit.
    return g_GlobalMaximumShaderLOD == 2147483647 && GetCurrentLightmapTexture() == 0 && cleared[0] == 1 && cleared[1] == 1 && cleared[2] == 0
        && cleared[3] == 0 && baseState != nullptr && baseState->m_ZTest == kFuncLEqual;
}
}

TEST(InitVarnix, TheFirstStartSetsTheMaximumLevelOfDetailAndLightmap)
{
    // The check runs in a child process because it shuts the language down, and the other tests go
    // on using the parent's state. The result travels back as the exit code, and _exit ends the
    // child without running exit handlers or static destructors.
    EXPECT_EXIT(_exit(FirstStartSetsItsValues() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The base state takes over the render settings but neither the name nor the channel bindings, and
// the state it was copied from keeps its own bindings.
TEST(SetBaseState, TheBaseStateIsACopyWithoutChannelBindings)
{
    const ShaderState* before = baseState;
    ShaderState state;
    state.SetName("named");
    state.m_Cull = kCullOff;
    state.m_Lighting = true;
    state.m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    SetBaseState(&state);
    ASSERT_NE(baseState, nullptr);
    EXPECT_NE(baseState, before);
    EXPECT_EQ(baseState->m_Cull, kCullOff);
    EXPECT_TRUE(baseState->m_Lighting);
    EXPECT_EQ(baseState->m_Channels.GetTargetMap(), 0u);
    EXPECT_TRUE(baseState->m_Name.empty());
    EXPECT_EQ(state.m_Channels.GetTargetMap(), 1u << kVertexCompNormal);

    // The base state itself may be given.
    SetBaseState(baseState);
    EXPECT_EQ(baseState->m_Cull, kCullOff);
    // Null asks for a default state, with back faces culled and lighting off. It also undoes the
    // settings of this test for those that follow.
    SetBaseState(nullptr);
    EXPECT_EQ(baseState->m_Cull, kCullBack);
    EXPECT_FALSE(baseState->m_Lighting);
}

namespace
{
int s_CleanupCalls = 0;
void CountingCleanup()
{
    ++s_CleanupCalls;
}
// Installs a successor while it is itself being run. The successor survives only if the pending
// pointer is cleared before the call and not after it.
void ChainingCleanup()
{
    ++s_CleanupCalls;
    g_CleanupFunction = &CountingCleanup;
}
}

TEST(CleanupFunction, ThePendingCleanupRunsOnceAndMayLeaveAnother)
{
    s_CleanupCalls = 0;
    // With nothing pending the call does nothing.
    RunPendingCleanupFunction();
    EXPECT_EQ(s_CleanupCalls, 0);
    g_CleanupFunction = &CountingCleanup;
    RunPendingCleanupFunction();
    RunPendingCleanupFunction();
    EXPECT_EQ(s_CleanupCalls, 1);
    EXPECT_EQ(g_CleanupFunction, nullptr);
    g_CleanupFunction = &ChainingCleanup;
    RunPendingCleanupFunction();
    EXPECT_EQ(g_CleanupFunction, &CountingCleanup);
    RunPendingCleanupFunction();
    // One call came from the first part, one from the chaining function and one from the successor
    // it left, which needed a run of its own.
    EXPECT_EQ(s_CleanupCalls, 3);
    EXPECT_EQ(g_CleanupFunction, nullptr);
}

class ClearBuffersTest : public GlobalRecordingDeviceTest
{
};

TEST_F(ClearBuffersTest, ClearsThroughTheDevice)
{
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
    ClearBuffers(true, false, color, 0.5f);
    // Only the colour bit reaches glClear, although both clear values are set. The colour mask is
    // opened first because glClear obeys it, and channels masked off by an earlier draw would
    // otherwise keep their contents.
    EXPECT_EQ(TakeCalls(), Calls({"glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)", "glClearColor(0.25, 0.5, 0.75, 1)", "glClearDepthf(0.5)",
                               "glClear(GL_COLOR_BUFFER_BIT)"}));
}

TEST(FindGlobalTexture, NamesTheDeviceTextureOfTheSharedSheetsEnvironment)
{
    InitVarnix();
    GlobalPropertySheet* shared = GetGlobalProperties(kGlobalSheetShared);
    ASSERT_NE(shared, nullptr);
    // The shared sheet outlives the test, so the name is one that no other test here uses.
    const FastPropertyName name("_FindGlobalTextureTest");
    shared->GetOrCreateTexEnvProperty(name).texEnv->SetTextureInfo(0, 55, kTexDim2D);
    EXPECT_EQ(FindGlobalTexture(name), 55u);
    EXPECT_EQ(FindGlobalTexture(FastPropertyName("_FindGlobalTextureOther")), 0u);
}
