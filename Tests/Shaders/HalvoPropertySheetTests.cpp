/*
 * Checks how stored property values meet a runtime sheet made from a shader's declarations. The
 * tests build a fresh runtime sheet from the same four declarations and fill a stored sheet by
 * name. They then either validate it, which clears textures whose dimension conflicts with the
 * declared one, or assign it, which copies values over for declared names. Log captures show that
 * these steps report nothing themselves.
 */
#include "External/varnix/Library/propertyinfo.h"
#include "Runtime/Shaders/HalvoPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Shaders/Support/TestTextures.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Varnix;

namespace
{
// The declared and the current dimension are set alike, so the property starts without a mismatch
// of its own.
TexEnvProperty* Declaration(TextureDimension dimension)
{
    TexEnvProperty* declaration = new TexEnvProperty();
    declaration->m_DeclaredDim = dimension;
    declaration->m_TexDim = dimension;
    return declaration;
}

// One number serves both axes: Slot(&cube, 2, 1) has scale (2, 2) and offset (1, 1). The defaults
// are the neutral placement.
HalvoTexEnv Slot(Texture* texture, float scale = 1, float offset = 0)
{
    HalvoTexEnv slot;
    slot.m_Texture = texture;
    slot.m_Scale = Vector2f(scale, scale);
    slot.m_Offset = Vector2f(offset, offset);
    return slot;
}

const FastPropertyName kMain("_MainTex");
const FastPropertyName kAny("_AnyTex");
const FastPropertyName kColor("_Color");
const FastPropertyName kShininess("_Shininess");

// A shader's defaults: a 2D and an any-dimension texture, a colour and a float.
std::unique_ptr<PropertySheet> DeclaredSheet()
{
    // The declarations end with this function, while the sheet made from them is owned by the
    // caller through the unique_ptr.
    PropertyInfoSheet declared;
    declared.AddTexEnvProperty(kMain, "Base", Declaration(kTexDim2D));
    declared.AddTexEnvProperty(kAny, "Any", Declaration(kTexDimAny));
    declared.AddColorProperty(kColor, "Color", Vector4f(1, 1, 1, 1));
    declared.AddFloatProperty(kShininess, "Shininess", 0.5f);
    return std::unique_ptr<PropertySheet>(declared.MakeSheet());
}
}

TEST(HalvoPropertySheetValues, ValidateClearsStoredTexturesOfTheWrongDimension)
{
    TestTextures textures;
    TestTexture& flat = textures.Make(kTexDim2D);
    TestTexture& cube = textures.Make(kTexDimCube);
    std::unique_ptr<PropertySheet> runtime = DeclaredSheet();

    HalvoPropertySheet fine;
    fine.m_TexEnvs[kMain] = Slot(&flat);
    // A cube is right here because the slot is declared for any dimension; the same cube under
    // kMain is the error case below.
    fine.m_TexEnvs[kAny] = Slot(&cube);
    EXPECT_FALSE(fine.Validate(*runtime));
    EXPECT_EQ(fine.m_TexEnvs[kMain].m_Texture.GetInstanceID(), flat.GetInstanceID());
    EXPECT_EQ(fine.m_TexEnvs[kAny].m_Texture.GetInstanceID(), cube.GetInstanceID());

    HalvoPropertySheet wrong;
    // Scale 2 and offset 1 differ from the neutral placement, so the checks can tell clearing the
    // texture reference from resetting the whole slot.
    wrong.m_TexEnvs[kMain] = Slot(&cube, 2, 1);
    LogCapture log;
    EXPECT_TRUE(wrong.Validate(*runtime));
    EXPECT_EQ(wrong.m_TexEnvs[kMain].m_Texture.GetInstanceID(), 0);
    EXPECT_EQ(wrong.m_TexEnvs[kMain].m_Scale.x, 2.0f);
    // The first call already cleared the reference, so a second one finds nothing to change:
    // validation settles after one run.
    EXPECT_FALSE(wrong.Validate(*runtime));
    // The owner reports it, not the sheet.
    EXPECT_EQ(log.Count(), 0u);

    // A reference to something that is no texture, or to nothing, is left for assignment to
    // treat as no texture.
    EnsureEngineClassesRegistered();
    // This ID resolves to a live object of another class, while 123456 below stands for an ID that
    // resolves to nothing. Neither has a dimension to compare, so Validate returns false for both.
    Object* notATexture = Object::Produce(ClassID(Material));
    HalvoPropertySheet odd;
    odd.m_TexEnvs[kMain].m_Texture = PPtr<Texture>::FromInstanceID(notATexture->GetInstanceID());
    odd.m_TexEnvs[kAny].m_Texture = PPtr<Texture>::FromInstanceID(123456);
    EXPECT_FALSE(odd.Validate(*runtime));
    DestroyObject(notATexture);
}

TEST(HalvoPropertySheetValues, AssignDefinedPropertiesCopiesOnlyDeclaredNames)
{
    TestTextures textures;
    TestTexture& flat = textures.Make(kTexDim2D);
    std::unique_ptr<PropertySheet> runtime = DeclaredSheet();
    // One undeclared name for each kind of value, since floats, colours and textures are stored in
    // separate maps.
    const FastPropertyName extraFloat("_NotDeclaredFloat"), extraColor("_NotDeclaredColor"), extraTex("_NotDeclaredTex");

    HalvoPropertySheet stored;
    stored.m_Floats[kShininess] = 0.25f;
    stored.m_Floats[extraFloat] = 9;
    stored.m_Colors[kColor] = ColorRGBAf(0.5f, 0.25f, 0.125f, 1);
    stored.m_Colors[extraColor] = ColorRGBAf(9, 9, 9, 9);
    // The runtime slot packs placement as four numbers, scale first and then offset. Scale 2 is
    // therefore read back at index 0 and offset 0.5 at index 2.
    stored.m_TexEnvs[kMain] = Slot(&flat, 2, 0.5f);
    stored.m_TexEnvs[extraTex] = Slot(&flat);

    LogCapture log;
    stored.AssignDefinedPropertiesTo(*runtime);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(runtime->GetFloat(kShininess), 0.25f);
    EXPECT_EQ(runtime->GetVector(kColor), Vector4f(0.5f, 0.25f, 0.125f, 1));
    const TexEnv* main = runtime->GetTexEnv(kMain);
    EXPECT_EQ(main->GetTextureID(), flat.GetInstanceID());
    EXPECT_EQ(main->GetScaleOffset()[0], 2.0f);
    EXPECT_EQ(main->GetScaleOffset()[2], 0.5f);
    // Undeclared values reach no runtime sheet and stay stored.
    for (FastPropertyName name : {extraFloat, extraColor, extraTex})
        EXPECT_FALSE(runtime->HasProperty(name)) << name.GetName();
    // Two entries in each map, one declared and one not: assigning reads the stored sheet and
    // removes nothing from it.
    EXPECT_EQ(stored.m_Floats.size(), 2u);
    EXPECT_EQ(stored.m_Colors.size(), 2u);
    EXPECT_EQ(stored.m_TexEnvs.size(), 2u);
    // Declared names nothing is stored for keep their defaults.
    EXPECT_EQ(runtime->GetTexEnv(kAny)->GetTextureID(), 0);
}

TEST(HalvoPropertySheetValues, AStoredReferenceToSomethingElseIsAssignedAsNoTexture)
{
    EnsureEngineClassesRegistered();
    TestTextures textures;
    TestTexture& flat = textures.Make(kTexDim2D);
    std::unique_ptr<PropertySheet> runtime = DeclaredSheet();
    // The slot starts with a real texture, so the 0 expected after assignment shows that an
    // unusable reference overwrites the old value instead of being skipped.
    runtime->SetTexture(kMain, &flat);
    Object* notATexture = Object::Produce(ClassID(Material));
    HalvoPropertySheet stored;
    stored.m_TexEnvs[kMain].m_Texture = PPtr<Texture>::FromInstanceID(notATexture->GetInstanceID());
    stored.m_TexEnvs[kAny].m_Texture = PPtr<Texture>::FromInstanceID(123456);
    LogCapture log;
    stored.AssignDefinedPropertiesTo(*runtime);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(runtime->GetTexEnv(kMain)->GetTextureID(), 0);
    EXPECT_EQ(runtime->GetTexEnv(kAny)->GetTextureID(), 0);
    DestroyObject(notATexture);
}
