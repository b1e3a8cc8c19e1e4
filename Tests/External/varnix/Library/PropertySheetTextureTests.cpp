/*
 * Covers what happens when textures are assigned to the environments of a property sheet. An
 * assignment compares the texture's dimension with the declared one, reports a mismatch but still
 * goes through, and links the environment into the texture's user list. Through that list later
 * changes of the texture reach the environment, so the tests count users after each copy, merge,
 * replacement and destruction. Rectangle textures also publish their texel size as a vector in the
 * sheet.
 */
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"
#include "Tests/Shaders/Support/TestTextures.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Varnix;

namespace
{
// A texture property declared for one dimension.
void Declare(PropertySheet& sheet, FastPropertyName name, TextureDimension dimension)
{
    // The declaration lives on the stack and ends with this call, while the new environment is
    // handed to the sheet and not deleted here.
    TexEnvProperty declaration;
    declaration.m_DeclaredDim = dimension;
    declaration.m_TexDim = dimension;
    sheet.AddTexEnv(name, new TexEnv(declaration));
}

// Number of environments linked to the texture, which the tests use to find links left behind or
// made twice.
size_t Users(Texture& texture)
{
    return texture.GetTexEnvUsers().size_slow();
}
}

TEST(PropertySheetTextures, ATextureIsAssignedWhateverItsDimensionAndAMismatchIsReported)
{
    TestTextures textures;
    TestTexture& flat = textures.Make(kTexDim2D);
    TestTexture& cube = textures.Make(kTexDimCube);
    PropertySheet sheet;
    const FastPropertyName any("_AnyTex"), cubeTex("_CubeTex"), flatTex("_FlatTex");
    Declare(sheet, cubeTex, kTexDimCube);
    Declare(sheet, flatTex, kTexDim2D);

    LogCapture log;
    // This property was never declared, so there is no dimension to clash with and the 2D texture
    // is taken without a report.
    sheet.SetTexture(any, &flat);
    sheet.SetTexture(cubeTex, &cube);
    EXPECT_EQ(log.Count(), 0u);
    TexEnv* texEnv = sheet.GetTexEnv(any);
    EXPECT_EQ(texEnv->GetTextureID(), flat.GetInstanceID());
    EXPECT_EQ(texEnv->GetTextureName(), (unsigned)flat.GetInstanceID());
    EXPECT_EQ(texEnv->GetTexDim(), kTexDim2D);

    // Both setters run the same check. They are told apart by the line in the report, 256 for the
    // plain one and 289 for the one with placement.
    sheet.SetTexture(cubeTex, &flat);
    sheet.SetTextureWithPlacement(flatTex, &cube, 2, 3, 0.5f, 0.25f);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Reports()[0].message, "Error assigning 2D texture to cubemap texture property '_CubeTex': Dimensions must match");
    EXPECT_EQ(log.Reports()[0].file, "External/varnix/Library/properties");
    EXPECT_EQ(log.Reports()[0].line, 256);
    EXPECT_EQ(log.Reports()[0].mode, 1);
    EXPECT_EQ(log.Reports()[0].context, nullptr);
    EXPECT_EQ(log.Reports()[1].message, "Error assigning cubemap texture to 2D texture property '_FlatTex': Dimensions must match");
    EXPECT_EQ(log.Reports()[1].line, 289);
    // Both stay assigned, the placement included.
    EXPECT_EQ(sheet.GetTexEnv(cubeTex)->GetTextureID(), flat.GetInstanceID());
    // The environment now reports the dimension of the texture it shows, not the cubemap it was
    // declared for.
    EXPECT_EQ(sheet.GetTexEnv(cubeTex)->GetTexDim(), kTexDim2D);
    TexEnv* placed = sheet.GetTexEnv(flatTex);
    EXPECT_EQ(placed->GetTextureID(), cube.GetInstanceID());
    EXPECT_EQ(placed->GetScaleOffset()[0], 2.0f);
    EXPECT_EQ(placed->GetScaleOffset()[1], 3.0f);
    EXPECT_EQ(placed->GetScaleOffset()[2], 0.5f);
    EXPECT_EQ(placed->GetScaleOffset()[3], 0.25f);

    // A dimension no texture has reads as none.
    TestTexture& odd = textures.Make(9);
    // Drops the two earlier reports, so the message list compared below holds just the new one.
    log.Clear();
    sheet.SetTexture(flatTex, &odd);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Error assigning NONE texture to 2D texture property '_FlatTex': Dimensions must match"});
}

TEST(PropertySheetTextures, ANullTextureClearsTheAssignmentWithoutACheck)
{
    TestTextures textures;
    TestTexture& flat = textures.Make();
    PropertySheet sheet;
    const FastPropertyName name("_ClearedTex");
    Declare(sheet, name, kTexDimCube);
    {
        // Assigning a 2D texture to a cubemap property reports a mismatch. This inner capture
        // takes that report, so the outer one counts only what the null assignments log.
        LogCapture log;
        sheet.SetTextureWithPlacement(name, &flat, 2, 2, 1, 1);
    }
    LogCapture log;
    sheet.SetTexture(name, nullptr);
    sheet.SetTextureWithPlacement(name, nullptr, 5, 5, 5, 5);
    EXPECT_EQ(log.Count(), 0u);
    TexEnv* texEnv = sheet.GetTexEnv(name);
    // Clearing resets the ID, the name and the dimension together and takes the environment out of
    // the texture's user list.
    EXPECT_EQ(texEnv->GetTextureID(), 0);
    EXPECT_EQ(texEnv->GetTextureName(), 0u);
    EXPECT_EQ(texEnv->GetTexDim(), kTexDimNone);
    EXPECT_EQ(Users(flat), 0u);
    // Without a texture the placement is not applied.
    EXPECT_EQ(texEnv->GetScaleOffset()[0], 2.0f);
}

// The vector holds 1 / width, 1 / height, width and height: for 8 by 2 that is (0.125, 0.5, 8, 2).
// It is found under the texture property's name plus _TexelSize.
TEST(PropertySheetTextures, RectangleTexturesPublishTheirTexelSize)
{
    TestTextures textures;
    TestTexture& rect = textures.Make(kTexDimRect, 8, 2);
    TestTexture& flat = textures.Make(kTexDim2D, 16, 16);
    PropertySheet sheet;
    const FastPropertyName name("_Screen"), texelSize("_Screen_TexelSize");
    sheet.SetTexture(name, &rect);
    ASSERT_NE(sheet.FindTexEnvProperty(name)->texelSize, nullptr);
    EXPECT_EQ(sheet.GetVector(texelSize), Vector4f(1.0f / 8, 1.0f / 2, 8, 2));

    // Another kind of texture leaves the vector as it was, no longer linked.
    sheet.SetTexture(name, &flat);
    EXPECT_EQ(sheet.FindTexEnvProperty(name)->texelSize, nullptr);
    EXPECT_EQ(sheet.GetVector(texelSize), Vector4f(1.0f / 8, 1.0f / 2, 8, 2));

    // A copy made while linked links into its own vector.
    sheet.SetTexture(name, &rect);
    PropertySheet copy(sheet);
    ASSERT_NE(copy.FindTexEnvProperty(name)->texelSize, nullptr);
    EXPECT_EQ(copy.FindTexEnvProperty(name)->texelSize, copy.FindColor(texelSize));
    TestTexture& wide = textures.Make(kTexDimRect, 32, 4);
    // Assigning to the copy rewrites the vector behind the copy's link. If that link still led
    // into the first sheet, the 8 by 2 values checked last would be lost.
    copy.SetTexture(name, &wide);
    EXPECT_EQ(copy.GetVector(texelSize), Vector4f(1.0f / 32, 1.0f / 4, 32, 4));
    EXPECT_EQ(sheet.GetVector(texelSize), Vector4f(1.0f / 8, 1.0f / 2, 8, 2));
}

TEST(PropertySheetTextures, EnvironmentsJoinTheUserListOfTheTextureTheyShow)
{
    TestTextures textures;
    TestTexture& first = textures.Make();
    TestTexture& second = textures.Make();
    const FastPropertyName name("_UsedTex");
    {
        PropertySheet sheet;
        sheet.SetTexture(name, &first);
        EXPECT_EQ(Users(first), 1u);
        EXPECT_TRUE(sheet.GetTexEnv(name)->IsInTextureUserList());
        {
            PropertySheet copy(sheet);
            // Copying a sheet clones the environment, and the clone joins the list as a user of
            // its own.
            EXPECT_EQ(Users(first), 2u);
            PropertySheet merged;
            merged.AddSheet(sheet, true);
            EXPECT_EQ(Users(first), 3u);
            // The overwrite replaces the environment that merged already had: one user leaves, one
            // joins, and the count stays at 3.
            merged.AddSheet(copy, true);
            EXPECT_EQ(Users(first), 3u);
        }
        // The copy and the merged sheet are gone, and their environments have left the list with
        // them.
        EXPECT_EQ(Users(first), 1u);

        sheet.SetTexture(name, &second);
        EXPECT_EQ(Users(first), 0u);
        EXPECT_EQ(Users(second), 1u);
        // Overriding the texture data by hand ends the link, since the environment no longer shows
        // that texture. Reset does the same below.
        sheet.GetTexEnv(name)->OverrideTextureInfo(5, 1, 1);
        EXPECT_EQ(Users(second), 0u);
        sheet.SetTexture(name, &second);
        sheet.GetTexEnv(name)->Reset();
        EXPECT_EQ(Users(second), 0u);
        // Linked once more, so that the end of the scope tests the destruction of a sheet whose
        // environment is still in the list.
        sheet.SetTexture(name, &second);
    }
    EXPECT_EQ(Users(second), 0u);
}

TEST(PropertySheetTextures, ATexturesMipBiasAndUVScaleReachTheEnvironmentsShowingIt)
{
    TestTextures textures;
    TestTexture& texture = textures.Make();
    // Set before the assignment, so these values can only arrive by being taken over when the
    // texture is assigned.
    texture.SetMipMapBias(-1.0f);
    texture.SetUVScale(0.5f, 0.25f);
    PropertySheet sheet;
    const FastPropertyName name("_BiasedTex");
    sheet.SetTexture(name, &texture);
    TexEnv* texEnv = sheet.GetTexEnv(name);
    EXPECT_EQ(texEnv->GetMipBias(), -1.0f);
    EXPECT_EQ(texEnv->GetUVScaleX(), 0.5f);
    EXPECT_EQ(texEnv->GetUVScaleY(), 0.25f);

    // Read after the assignment, so the growth checked below comes from the texture's own changes,
    // passed on without another call on the sheet.
    const int version = texEnv->GetVersion();
    texture.SetMipMapBias(0.75f);
    EXPECT_EQ(texEnv->GetMipBias(), 0.75f);
    texture.SetUVScale(1, 2);
    EXPECT_EQ(texEnv->GetUVScaleY(), 2.0f);
    EXPECT_GT(texEnv->GetVersion(), version);

    // Once it shows another texture, the first one's changes no longer reach it.
    sheet.SetTexture(name, nullptr);
    texture.SetMipMapBias(3.0f);
    // The environment keeps the last bias it received, 0.75; clearing the texture does not reset
    // it.
    EXPECT_EQ(texEnv->GetMipBias(), 0.75f);
}

// The textures go away with the inner scope while the sheet lives on. A dying texture has to
// unlink its users, or the environment would stay in a list that no longer exists.
TEST(PropertySheetTextures, AnEnvironmentOutlivingItsTextureIsLeftUnlinked)
{
    PropertySheet sheet;
    const FastPropertyName name("_GoneTex");
    {
        TestTextures textures;
        sheet.SetTexture(name, &textures.Make());
        EXPECT_TRUE(sheet.GetTexEnv(name)->IsInTextureUserList());
    }
    EXPECT_FALSE(sheet.GetTexEnv(name)->IsInTextureUserList());
    // The source still carries the settings of a texture that is gone, so copying it must not link
    // the clone either.
    PropertySheet copy(sheet);
    EXPECT_FALSE(copy.GetTexEnv(name)->IsInTextureUserList());
}
