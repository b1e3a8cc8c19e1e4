/*
 * Checks the state that starting the shader library leaves behind: the shared global sheet with
 * its built-in slots and constants, and the current lightmap. Both tests work on process-wide
 * state. The first also starts the library a second time to show that existing values survive, and
 * the second finishes by clearing the lightmap it set.
 */
#include "Runtime/Shaders/Varnix.h"

#include "External/varnix/Library/globalproperties.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Varnix;

namespace
{
// Copies the bytes instead of casting the pointer, which would break the aliasing rules. Comparing
// bits demands the identical float, with no tolerance.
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
    // Slots 0 to 7 must be present, and slot 8 is checked below to be absent, so the two checks
    // pin both ends of the range.
    for (int row = 0; row < 8; ++row)
        EXPECT_TRUE(shared->HasCommonColor(CommonColorProperty(row))) << row;
    // The light's slots belong to each light's own sheet.
    EXPECT_FALSE(shared->HasCommonMatrix(kCommonMatrixObject2Light0));
    EXPECT_FALSE(shared->HasCommonColor(kCommonColorLightColor0));
    EXPECT_FALSE(shared->HasCommonColor(CommonColorProperty(8)));

    // The per-object slots are live: writes through them are read by name.
    Matrix4x4f m;
    // Each element holds its own index, so a value read back tells which element it came from.
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    shared->SetCommonMatrix(kCommonMatrixWorld2Object, m);
    shared->SetCommonColor(kCommonColorObjectSpaceCameraPos, Vector3f(1, 2, 3));
    // The matrix is stored by columns, so row 3 is made of elements 3, 3 + 4, 3 + 8 and 3 + 12,
    // which gives 3, 7, 11 and 15. A transposed read would give 12, 13, 14 and 15.
    EXPECT_EQ(shared->GetVector(FastPropertyName("_World2Object_3")), Vector4f(3, 7, 11, 15));
    EXPECT_EQ((*shared->GetMatrix(FastPropertyName("_World2Object")))[9], 9.0f);
    // A three-component vector written to a colour slot reads back with 1 as its fourth component.
    EXPECT_EQ(shared->GetVector(FastPropertyName("_ObjectSpaceCameraPos")), Vector4f(1, 2, 3, 1));

    const Vector4f encode = shared->GetVector(FastPropertyName("_RGBAEncodeDot"));
    EXPECT_EQ(encode, Vector4f(1.0f, 255.0f, 65025.0f, 160581376.0f));
    const Vector4f decode = shared->GetVector(FastPropertyName("_RGBADecodeDot"));
    EXPECT_EQ(decode.x, 1.0f);
    // The y and z factors are the float reciprocals of the encode factors 255 and 65025.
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
    // The bias was just changed from 0 to 5, so a start that installed the constants again would
    // bring back the zeros and show up here.
    InitVarnix();
    EXPECT_EQ(GetGlobalProperties(kGlobalSheetShared), shared);
    EXPECT_EQ(shared->GetVector(FastPropertyName("_RGBAEncodeBias")), Vector4f(5, 5, 5, 5));
    EXPECT_EQ(shared->GetVector(FastPropertyName("_World2Object_3")), Vector4f(3, 7, 11, 15));
}

TEST(InitVarnix, TheCurrentLightmapIsSetAndClearedWhole)
{
    // All four values differ from the cleared state (1, 1, 0, 0), so a component that clearing
    // missed would be noticed.
    const float st[4] = {0.5f, 0.25f, 0.125f, 2};
    SetCurrentLightmap(st, 42);
    EXPECT_EQ(GetCurrentLightmapTexture(), 42u);
    EXPECT_EQ(GetCurrentLightmapST()[3], 2.0f);
    ClearCurrentLightmap();
    EXPECT_EQ(GetCurrentLightmapTexture(), 0u);
    const float* cleared = GetCurrentLightmapST();
    EXPECT_EQ(Vector4f(cleared[0], cleared[1], cleared[2], cleared[3]), Vector4f(1, 1, 0, 0));
}
