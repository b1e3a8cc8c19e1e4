/*
 * Checks how a list of property declarations turns into values, merges with another list and is
 * copied. Declarations go in through the Add calls, and MakeSheet builds from them a
 * PropertySheet, owned by the caller, that holds the defaults. MergeProperties takes over entries
 * from a second list and prints clashes to standard output, which the tests capture. Texture
 * declarations are heap objects, so several tests compare pointers to show that nothing is shared.
 */
#include "External/varnix/Library/propertyinfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Varnix;

namespace
{
// The tests hand the returned object straight to AddTexEnvProperty and never delete it; the entry
// then holds it in a smart pointer. m_TexGen is set so that later checks can tell whether it
// travelled along with the dimension and the name.
TexEnvProperty* Declaration(TextureDimension dimension, const char* defaultTexture)
{
    TexEnvProperty* declaration = new TexEnvProperty();
    declaration->m_DeclaredDim = dimension;
    declaration->m_TexDim = dimension;
    declaration->m_DefaultTextureName.SetName(defaultTexture);
    declaration->m_TexGen = kTexGenEyeLinear;
    return declaration;
}

// Returns the output of this one merge. Start and read of the capture must stay paired, because
// googletest allows one stdout capture at a time.
std::string MergePrinting(PropertyInfoSheet& into, const PropertyInfoSheet* other)
{
    testing::internal::CaptureStdout();
    into.MergeProperties(other);
    return testing::internal::GetCapturedStdout();
}
}

TEST(PropertyInfoSheet, MakeSheetHoldsEveryKindsDefault)
{
    PropertyInfoSheet declared;
    declared.AddColorProperty(FastPropertyName("_Color"), "Main Color", Vector4f(1, 0.5f, 0.25f, 1));
    declared.AddVectorProperty(FastPropertyName("_Direction"), "Direction", Vector4f(0, 1, 0, 0));
    declared.AddFloatProperty(FastPropertyName("_Shininess"), "Shininess", 0.7f);
    declared.AddRangeProperty(FastPropertyName("_Cutoff"), "Alpha cutoff", 0.5f, 0, 1);
    declared.AddTexEnvProperty(FastPropertyName("_MainTex"), "Base (RGB)", Declaration(kTexDim2D, "white"));
    ASSERT_EQ(declared.GetProperties().size(), 5u);
    // Entries keep the order in which they were added, so index 3 is the range and index 4 the
    // texture.
    EXPECT_EQ(declared.GetProperties()[3].kind, PropertyInfo::kRange);
    EXPECT_EQ(declared.GetProperties()[3].rangeMaximum, 1.0f);
    EXPECT_EQ(declared.GetProperties()[4].description, "Base (RGB)");

    std::unique_ptr<PropertySheet> sheet(declared.MakeSheet());
    EXPECT_EQ(sheet->GetVector(FastPropertyName("_Color")), Vector4f(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(sheet->GetVector(FastPropertyName("_Direction")), Vector4f(0, 1, 0, 0));
    EXPECT_EQ(sheet->GetFloat(FastPropertyName("_Shininess")), 0.7f);
    // A range's default is read back through GetFloat like a plain float's.
    EXPECT_EQ(sheet->GetFloat(FastPropertyName("_Cutoff")), 0.5f);
    const PropertySheet::TexEnvProperty* texture = sheet->FindTexEnvProperty(FastPropertyName("_MainTex"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->texelSize, nullptr);
    EXPECT_EQ(texture->texEnv->GetDefaultTexDim(), kTexDim2D);
    EXPECT_EQ(texture->texEnv->GetTexDim(), kTexDim2D);
    EXPECT_EQ(texture->texEnv->GetTexGen(), kTexGenEyeLinear);
    EXPECT_STREQ(texture->texEnv->GetDefaultTextureName().GetName(), "white");

    // Each sheet made owns its own environments.
    std::unique_ptr<PropertySheet> again(declared.MakeSheet());
    EXPECT_NE(again->GetTexEnv(FastPropertyName("_MainTex")), texture->texEnv);
}

// The last declaration wins even across kinds: the range's 2 replaces the float's 1, and the cube
// declaration replaces the 2D one, leaving one environment in the map.
TEST(PropertyInfoSheet, ALaterDeclarationOfANameOverwritesTheEarlierDefault)
{
    PropertyInfoSheet declared;
    declared.AddFloatProperty(FastPropertyName("_Twice"), "first", 1);
    declared.AddRangeProperty(FastPropertyName("_Twice"), "second", 2, 0, 5);
    declared.AddTexEnvProperty(FastPropertyName("_TwiceTex"), "first", Declaration(kTexDim2D, "white"));
    declared.AddTexEnvProperty(FastPropertyName("_TwiceTex"), "second", Declaration(kTexDimCube, "black"));
    std::unique_ptr<PropertySheet> sheet(declared.MakeSheet());
    EXPECT_EQ(sheet->GetFloat(FastPropertyName("_Twice")), 2.0f);
    EXPECT_EQ(sheet->GetTexEnv(FastPropertyName("_TwiceTex"))->GetDefaultTexDim(), kTexDimCube);
    EXPECT_EQ(sheet->GetTexEnvsMap().size(), 1u);
}

// Of the four incoming entries, two clash by name and are dropped, and two are new and go behind
// the existing ones, giving 2 + 2 = 4.
TEST(PropertyInfoSheet, MergeAddsMissingNamesAndKeepsItsOwnOnConflicts)
{
    PropertyInfoSheet mine;
    mine.AddColorProperty(FastPropertyName("_MergeColor"), "mine", Vector4f(1, 1, 1, 1));
    mine.AddFloatProperty(FastPropertyName("_MergeFloat"), "mine", 1);
    PropertyInfoSheet theirs;
    theirs.AddVectorProperty(FastPropertyName("_MergeColor"), "theirs", Vector4f(2, 2, 2, 2));
    theirs.AddTexEnvProperty(FastPropertyName("_MergeFloat"), "theirs", Declaration(kTexDim2D, "white"));
    theirs.AddRangeProperty(FastPropertyName("_MergeNew"), "theirs", 3, 0, 4);
    theirs.AddTexEnvProperty(FastPropertyName("_MergeNewTex"), "theirs", Declaration(kTexDim2D, "gray"));

    const std::string printed = MergePrinting(mine, &theirs);
    // A colour and a vector of one name merge silently; a float and a texture do not.
    EXPECT_EQ(printed, "Global type mismatch on _MergeFloat\n");
    ASSERT_EQ(mine.GetProperties().size(), 4u);
    EXPECT_EQ(mine.GetProperties()[0].kind, PropertyInfo::kColor);
    EXPECT_EQ(mine.GetProperties()[0].description, "mine");
    EXPECT_EQ(mine.GetProperties()[1].kind, PropertyInfo::kFloat);
    EXPECT_EQ(mine.GetProperties()[2].description, "theirs");
    EXPECT_EQ(mine.GetProperties()[2].rangeMaximum, 4.0f);
    // The declaration added is a deep copy.
    ASSERT_NE(mine.GetProperties()[3].texEnv, nullptr);
    EXPECT_NE(mine.GetProperties()[3].texEnv.get(), theirs.GetProperties()[3].texEnv.get());
    EXPECT_STREQ(mine.GetProperties()[3].texEnv->m_DefaultTextureName.GetName(), "gray");

    // A null list and the list itself are both accepted: nothing is printed and the four entries
    // stay.
    EXPECT_EQ(MergePrinting(mine, nullptr), "");
    EXPECT_EQ(MergePrinting(mine, &mine), "");
    EXPECT_EQ(mine.GetProperties().size(), 4u);
}

TEST(PropertyInfo, CopiesAreDeep)
{
    PropertyInfoSheet declared;
    declared.AddTexEnvProperty(FastPropertyName("_CopyTex"), "text", Declaration(kTexDim2D, "white"));
    PropertyInfo copy = declared.GetProperties()[0];
    ASSERT_NE(copy.texEnv, nullptr);
    EXPECT_NE(copy.texEnv.get(), declared.GetProperties()[0].texEnv.get());
    // Changing the copy would show through in the original if the two shared one declaration.
    copy.texEnv->m_TexGen = kTexGenSphereMap;
    EXPECT_EQ(declared.GetProperties()[0].texEnv->m_TexGen, kTexGenEyeLinear);
    // Assignment is a separate operation from copy construction in C++, so it has to clone the
    // declaration too.
    PropertyInfo assigned;
    assigned = copy;
    EXPECT_EQ(assigned.texEnv->m_TexGen, kTexGenSphereMap);
    EXPECT_NE(assigned.texEnv.get(), copy.texEnv.get());
    EXPECT_EQ(assigned.description, "text");
}
