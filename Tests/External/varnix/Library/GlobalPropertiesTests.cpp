/*
 * Checks the storage behind shader properties shared between shaders: the fixed tables of common
 * names, the sheet that reaches them by slot as well as by name, and the order in which a shader
 * searches its sheets. A common matrix is kept twice, as a whole and as four row vectors, and the
 * tests compare both forms. A slot has to be added before it can be written; a write to any other
 * slot is logged and dropped. The lookup tests take their light and shared sheets from the
 * GlobalSlots fixture and put a shader's own sheet in front of them.
 */
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/texenv.h"
#include "Tests/External/varnix/Library/Support/PropertyTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace Varnix;

// Row k of matrix i sits at colour index 4 * i + k, so "_Object2Light0_1" is 4 * 2 + 1 = 9. The
// five matrices fill 0 to 19 and the named colours follow from 20.
TEST(CommonProperties, NameTablesHoldTheMatricesAndTheirRowsThenTheColours)
{
    const char* const matrices[kCommonMatrixCount] = {"_Object2World", "_World2Object", "_Object2Light0", "_SpotlightProjectionMatrix0",
        "_SpotlightProjectionMatrixB0"};
    for (int i = 0; i < kCommonMatrixCount; ++i)
    {
        EXPECT_STREQ(kCommonMatrixProps[i].GetName(), matrices[i]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(kCommonColorProps[4 * i + k].GetName(), std::string(matrices[i]) + "_" + std::to_string(k));
    }
    const char* const colors[] = {"_ObjectSpaceCameraPos", "_LightColor0", "_LightHackedDiffuse0", "_ModelLightColor0",
        "_SpecularLightColor0", "_ObjectSpaceLightPos0", "_ObjectCenterModelLightColor0", "_PPLAmbient", "_SceneAmbient",
        "_MultiModelAmbient", "_MultiAmbient", "_ModelAmbient", "_AddFog", "_MultiplyFog"};
    for (int i = 20; i < kCommonColorCount; ++i)
        EXPECT_STREQ(kCommonColorProps[i].GetName(), colors[i - 20]) << i;
    // Interned matrices first, then the colours in index order.
    for (int i = 1; i < kCommonMatrixCount; ++i)
        EXPECT_LT(kCommonMatrixProps[i - 1].index, kCommonMatrixProps[i].index);
    // Joins the two rising sequences. Since indices rise strictly on both sides of this step, no
    // two names in the tables share an index.
    EXPECT_LT(kCommonMatrixProps[kCommonMatrixCount - 1].index, kCommonColorProps[0].index);
    for (int i = 1; i < kCommonColorCount; ++i)
        EXPECT_LT(kCommonColorProps[i - 1].index, kCommonColorProps[i].index);
}

TEST(GlobalPropertySheet, AddingACommonEntryMakesItOnceAndKeepsAnExistingValue)
{
    GlobalPropertySheet sheet;
    EXPECT_FALSE(sheet.HasCommonColor(kCommonColorSceneAmbient));
    sheet.AddCommonColor(kCommonColorSceneAmbient);
    // (1, 0, 0, 0) is the value a freshly added slot starts with, and it is what the later tests
    // look for to prove that nothing was written.
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_SceneAmbient")), Vector4f(1, 0, 0, 0));
    sheet.SetCommonColor(kCommonColorSceneAmbient, 0.2f, 0.3f, 0.4f, 0.5f);
    sheet.AddCommonColor(kCommonColorSceneAmbient);
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_SceneAmbient")), Vector4f(0.2f, 0.3f, 0.4f, 0.5f));
    // Still one entry after two adds, so the second add found the first one's storage instead of
    // making more.
    EXPECT_EQ(sheet.GetVectorsMap().size(), 1u);

    // A value set by name before the slot was added stays.
    sheet.SetVector(FastPropertyName("_AddFog"), 5, 6, 7, 8);
    sheet.AddCommonColor(kCommonColorAddFog);
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_AddFog")), Vector4f(5, 6, 7, 8));

    sheet.AddCommonMatrix(kCommonMatrixObject2Light0);
    const Matrix4x4f* matrix = sheet.GetMatrix(FastPropertyName("_Object2Light0"));
    ASSERT_NE(matrix, nullptr);
    EXPECT_TRUE(matrix->IsIdentity(1e-6f));
    // Adding the matrix brought its rows along, at 4 * 2 + k, which is 8 to 11. They hold the
    // starting value, not the identity's rows: row 1 would then be (0, 1, 0, 0). Rows and matrix
    // agree once SetCommonMatrix has written them.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(sheet.HasCommonColor(CommonColorProperty(8 + k)));
        EXPECT_EQ(sheet.GetVector(kCommonColorProps[8 + k]), Vector4f(1, 0, 0, 0));
    }
    EXPECT_FALSE(sheet.HasCommonMatrix(kCommonMatrixObject2World));
}

// CountingMatrix(1) holds 1 to 16 in storage order, and storage runs down the columns. Row 0 is
// therefore elements 0, 4, 8 and 12, or (1, 5, 9, 13), and row 2 is (3, 7, 11, 15).
TEST(GlobalPropertySheet, SlotWritesAreSeenByNameAndNameWritesBySlot)
{
    GlobalPropertySheet sheet;
    sheet.AddCommonMatrix(kCommonMatrixObject2World);
    sheet.AddCommonColor(kCommonColorObjectSpaceCameraPos);
    const Matrix4x4f m = CountingMatrix(1);
    sheet.SetCommonMatrix(kCommonMatrixObject2World, m);
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_Object2World_2")), Vector4f(m[2], m[6], m[10], m[14]));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(sheet.GetVector(kCommonColorProps[k]), Vector4f(m[k], m[4 + k], m[8 + k], m[12 + k]));
    const Matrix4x4f* stored = sheet.GetMatrix(FastPropertyName("_Object2World"));
    ASSERT_NE(stored, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((*stored)[i], m[i]);

    // The three-component form fills the fourth component with 1.
    sheet.SetCommonColor(kCommonColorObjectSpaceCameraPos, Vector3f(1, 2, 3));
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_ObjectSpaceCameraPos")), Vector4f(1, 2, 3, 1));

    // The name-based setters reach the same storage the slots write.
    sheet.SetMatrix(FastPropertyName("_Object2World"), CountingMatrix(50));
    sheet.SetCommonColor(kCommonColorObjectSpaceCameraPos, 4, 5, 6, 7);
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_ObjectSpaceCameraPos")), Vector4f(4, 5, 6, 7));
    sheet.SetCommonMatrix(kCommonMatrixObject2World, m);
    // The write by name had left 50 in element 0. Reading 1 shows that the slot still points at
    // the storage the name finds, even after that write.
    EXPECT_EQ((*sheet.GetMatrix(FastPropertyName("_Object2World")))[0], 1.0f);
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_Object2World_0")), Vector4f(1, 5, 9, 13));
}

TEST(GlobalPropertySheet, SettingASlotThatWasNeverAddedChangesNothing)
{
    GlobalPropertySheet sheet;
    {
        // The inner scope ends this capture before the second begins, so each counts its own
        // lines.
        LogCapture log;
        sheet.SetCommonColor(kCommonColorLightColor0, 1, 1, 1, 1);
        sheet.SetCommonMatrix(kCommonMatrixWorld2Object, CountingMatrix(0));
        EXPECT_EQ(log.CountContaining("was never added"), 2);
    }
    // A refused write must not create an entry either, or later lookups would find the name here
    // and stop searching.
    EXPECT_TRUE(sheet.GetVectorsMap().empty());
    EXPECT_TRUE(sheet.GetMatricesMap().empty());

    // With other slots added, the missing ones still write nowhere.
    sheet.AddCommonColor(kCommonColorSceneAmbient);
    sheet.AddCommonMatrix(kCommonMatrixObject2World);
    LogCapture log;
    sheet.SetCommonColor(kCommonColorLightColor0, 9, 9, 9, 9);
    // Colours run from 0 to 33 (20 rows and 14 named ones) and matrices from 0 to 4. So 34 and 5
    // are the first values past the end, and -1 lies below the start.
    sheet.SetCommonColor(CommonColorProperty(34), 9, 9, 9, 9);
    sheet.SetCommonColor(CommonColorProperty(-1), 9, 9, 9, 9);
    sheet.SetCommonMatrix(kCommonMatrixWorld2Object, CountingMatrix(9));
    sheet.SetCommonMatrix(CommonMatrixProperty(5), CountingMatrix(9));
    sheet.AddCommonColor(CommonColorProperty(40));
    // Five refused writes and one refused add. The add of 40, far out of range, is reported with
    // the same words.
    EXPECT_EQ(log.CountContaining("was never added"), 6);
    // One scene ambient colour and the four rows of the object matrix. All keep the starting
    // value, so none of the nines landed in a neighbouring slot.
    EXPECT_EQ(sheet.GetVectorsMap().size(), 5u);
    for (const auto& value : sheet.GetVectorsMap())
        EXPECT_EQ(value.second, Vector4f(1, 0, 0, 0)) << value.first.GetName();
    EXPECT_TRUE(sheet.GetMatrix(kCommonMatrixProps[0])->IsIdentity(1e-6f));
}

// The same name is stored with a different number in each sheet, so the number that comes back
// tells which sheet answered.
TEST_F(GlobalSlots, ShaderLookupsReadTheShaderSheetThenTheLightThenTheSharedSheet)
{
    PropertySheet material;
    IntShader shader;
    shader.SetInEffectSheet(&material);
    const FastPropertyName everywhere("_LookupEverywhere"), lightAndShared("_LookupLightShared"), sharedOnly("_LookupShared"),
        nowhere("_LookupNowhere");
    // Each sheet holds its own value (1 material, 2 light, 3 shared) of the names it carries.
    const auto set = [](PropertySheet& sheet, FastPropertyName name, float value) {
        // One name can hold a float, a vector and a matrix side by side, so all three lookups are
        // tried with the same key.
        sheet.SetFloat(name, value);
        sheet.SetVector(name, value, value, value, value);
        sheet.SetMatrix(name, CountingMatrix(value));
    };
    set(material, everywhere, 1);
    set(m_Light, everywhere, 2);
    set(m_Shared, everywhere, 3);
    set(m_Light, lightAndShared, 2);
    set(m_Shared, lightAndShared, 3);
    set(m_Shared, sharedOnly, 3);

    EXPECT_EQ(shader.GetFloat(everywhere), 1.0f);
    EXPECT_EQ(shader.GetVector(everywhere), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(shader.GetMatrix(everywhere)[0], 1.0f);
    EXPECT_EQ(shader.GetFloat(lightAndShared), 2.0f);
    EXPECT_EQ(shader.GetMatrix(lightAndShared)[0], 2.0f);
    EXPECT_EQ(shader.GetFloat(sharedOnly), 3.0f);
    EXPECT_EQ(shader.GetVector(sharedOnly), Vector4f(3, 3, 3, 3));
    // A name found in no sheet reads as zero, or as the identity for a matrix, so callers get a
    // usable value without asking first.
    EXPECT_EQ(shader.GetFloat(nowhere), 0.0f);
    EXPECT_EQ(shader.GetVector(nowhere), Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(shader.GetMatrix(nowhere).IsIdentity(1e-6f));

    // An empty light slot leaves the shared sheet alone to be consulted.
    SetGlobalProperties(kGlobalSheetLight, nullptr);
    EXPECT_EQ(shader.GetFloat(lightAndShared), 3.0f);
    // So does a shader with no sheet of its own.
    shader.SetInEffectSheet(nullptr);
    // The light slot is still empty here, so both front sheets are out of the way and the shared 3
    // is what remains.
    EXPECT_EQ(shader.GetFloat(everywhere), 3.0f);
}

TEST_F(GlobalSlots, TexEnvInfoComesFromTheFirstSheetThatHasTheEnvironment)
{
    PropertySheet material;
    IntShader shader;
    shader.SetInEffectSheet(&material);
    const FastPropertyName name("_InfoTex");
    m_Shared.GetOrCreateTexEnvProperty(name).texEnv->SetTexGen(kTexGenSphereMap);
    int dimension = 0, texGen = 0;
    shader.GetTexEnvInfo(name, dimension, texGen);
    // The environment exists but has no texture, which gives kTexDimNone. That differs from the -1
    // in both outputs that means no sheet has the environment.
    EXPECT_EQ(dimension, kTexDimNone);
    EXPECT_EQ(texGen, kTexGenSphereMap);
    material.GetOrCreateTexEnvProperty(name).texEnv->SetTexGen(kTexGenEyeLinear);
    shader.GetTexEnvInfo(name, dimension, texGen);
    EXPECT_EQ(texGen, kTexGenEyeLinear);
    shader.GetTexEnvInfo(FastPropertyName("_NoSuchTex"), dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);

    // Through the current shader, as the combiners ask.
    GetTexEnvInfoFromName(name, dimension, texGen);
    // No shader is current yet, so even a name that two sheets carry gives -1.
    EXPECT_EQ(dimension, -1);
    currentShader = &shader;
    GetTexEnvInfoFromName(name, dimension, texGen);
    // Reset before the checks, as this is a global that other tests read.
    currentShader = nullptr;
    EXPECT_EQ(texGen, kTexGenEyeLinear);
}
