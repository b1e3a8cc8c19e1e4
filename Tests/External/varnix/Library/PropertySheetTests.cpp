/*
 * Exercises the store of named shader values and the interned names that serve as its keys. A
 * FastPropertyName turns a text into an index in a table shared by the whole process, and a
 * PropertySheet keeps floats, vectors, matrices and texture environments in separate maps under
 * those names. Some setters also write elsewhere: a matrix publishes its rows as vectors, and a
 * texture entry can point at a texel size vector in the same sheet. The later tests check that
 * copying, adding and blending sheets keep these links and the ownership of environments intact.
 */
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"
#include "Tests/External/varnix/Library/Support/PropertyTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Varnix::FastPropertyName;
using Varnix::PropertySheet;

namespace
{
// Lists the names in the map's own iteration order, without sorting, since that order is what the
// test compares.
std::vector<std::string> FloatNames(const PropertySheet& sheet)
{
    std::vector<std::string> names;
    for (const auto& value : sheet.GetFloatsMap())
        names.push_back(value.first.GetName());
    return names;
}
}

TEST(FastPropertyName, InternsEachTextOnceAndAppendsNewTextsAtTheEnd)
{
    const FastPropertyName first("_MainTex");
    const FastPropertyName again("_MainTex");
    EXPECT_EQ(first.index, again.index);
    EXPECT_STREQ(first.GetName(), "_MainTex");
    // Case matters.
    EXPECT_NE(FastPropertyName("_maintex").index, first.index);

    // Indices are handed out without gaps, so a new text gets the old count as its index. This
    // holds only if the text was not interned earlier in the process, hence the unusual wording.
    const int count = Varnix::GetFastPropertyNameCount();
    const FastPropertyName fresh("PropertySheetTests never seen");
    EXPECT_EQ(fresh.index, count);
    EXPECT_EQ(Varnix::GetFastPropertyNameCount(), count + 1);
    EXPECT_STREQ(fresh.GetName(), "PropertySheetTests never seen");

    // A default constructed name has index -1 and belongs to no text. GetName must return the
    // placeholder for it, and also for an index past the end of the table, rather than read
    // outside the table.
    FastPropertyName unset;
    EXPECT_EQ(unset.index, -1);
    EXPECT_FALSE(unset.IsValid());
    EXPECT_STREQ(unset.GetName(), "<noninit>");
    FastPropertyName beyond;
    beyond.index = Varnix::GetFastPropertyNameCount() + 100;
    EXPECT_STREQ(beyond.GetName(), "<noninit>");
}

TEST(PropertySheet, IteratesInTheOrderNamesWereFirstInternedNotAlphabetically)
{
    // The declarations fix the order zulu, alpha, mike. The floats are then set in the reverse
    // order, so the expected list can come neither from the order of the sets nor from the
    // alphabet.
    const FastPropertyName zulu("PropertySheetTests zulu");
    const FastPropertyName alpha("PropertySheetTests alpha");
    const FastPropertyName mike("PropertySheetTests mike");
    PropertySheet sheet;
    sheet.SetFloat(mike, 3);
    sheet.SetFloat(alpha, 2);
    sheet.SetFloat(zulu, 1);
    EXPECT_EQ(FloatNames(sheet), (std::vector<std::string>{"PropertySheetTests zulu", "PropertySheetTests alpha", "PropertySheetTests mike"}));
}

// Reading must not insert. Floats and vectors read as zeros, while matrices, environments and the
// Find calls give null, so a caller that has to tell a stored zero from a missing value needs the
// Find calls or HasProperty.
TEST(PropertySheet, MissingPropertiesReadAsNeutralValuesAndAreNotCreated)
{
    PropertySheet sheet;
    const FastPropertyName name("_Missing");
    EXPECT_EQ(sheet.GetFloat(name), 0.0f);
    EXPECT_EQ(sheet.FindFloat(name), nullptr);
    EXPECT_EQ(sheet.GetVector(name), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(sheet.FindColor(name), nullptr);
    EXPECT_EQ(sheet.GetMatrix(name), nullptr);
    EXPECT_EQ(sheet.FindMatrix(name), nullptr);
    EXPECT_EQ(sheet.GetTexEnv(name), nullptr);
    EXPECT_EQ(sheet.FindTexEnvProperty(name), nullptr);
    EXPECT_FALSE(sheet.HasProperty(name));
    // Checked after the reads above, because a lookup that inserted a default would leave an entry
    // here.
    EXPECT_TRUE(sheet.GetFloatsMap().empty());
    EXPECT_TRUE(sheet.GetVectorsMap().empty());
    EXPECT_TRUE(sheet.GetMatricesMap().empty());
    EXPECT_TRUE(sheet.GetTexEnvsMap().empty());
}

TEST(PropertySheet, EachKindIsFoundUnderItsNameAfterASet)
{
    PropertySheet sheet;
    const FastPropertyName f("_Shininess"), v("_Color"), m("_Matrix"), t("_MainTex");
    sheet.SetFloat(f, 0.7f);
    const float four[4] = {1, 2, 3, 4};
    sheet.SetVector(v, four);
    // Element i of CountingMatrix(start) is start + i, so element 7 must read 7 further down.
    sheet.SetMatrix(m, CountingMatrix(0));
    sheet.GetOrCreateTexEnvProperty(t);
    for (FastPropertyName name : {f, v, m, t})
        EXPECT_TRUE(sheet.HasProperty(name)) << name.GetName();
    EXPECT_EQ(sheet.GetFloat(f), 0.7f);
    EXPECT_EQ(*sheet.FindFloat(f), 0.7f);
    EXPECT_EQ(sheet.GetVector(v), Vector4f(1, 2, 3, 4));
    // The second overload takes four separate floats and overwrites the vector that was set from
    // an array.
    sheet.SetVector(v, 5, 6, 7, 8);
    EXPECT_EQ(*sheet.FindColor(v), Vector4f(5, 6, 7, 8));
    ASSERT_NE(sheet.GetMatrix(m), nullptr);
    EXPECT_EQ((*sheet.GetMatrix(m))[7], 7.0f);
    EXPECT_NE(sheet.GetTexEnv(t), nullptr);
}

// The index picks one component and the others keep their values: (0, 0, 0, 0) becomes (0, 0, 5,
// 0) with index 2, then (1, 0, 5, 0) with index 0.
TEST(PropertySheet, SetVectorIndexedStartsAMissingVectorFromZerosAndRefusesOtherIndices)
{
    PropertySheet sheet;
    const FastPropertyName name("_Indexed");
    sheet.SetVectorIndexed(name, 2, 5);
    EXPECT_EQ(sheet.GetVector(name), Vector4f(0, 0, 5, 0));
    sheet.SetVectorIndexed(name, 0, 1);
    EXPECT_EQ(sheet.GetVector(name), Vector4f(1, 0, 5, 0));

    const FastPropertyName other("_IndexedRefused");
    for (int index : {-1, 4, 1000})
    {
        // A fresh capture for each index keeps the count at 2, one report for the existing vector
        // and one for the missing one.
        LogCapture log;
        sheet.SetVectorIndexed(name, index, 9);
        sheet.SetVectorIndexed(other, index, 9);
        EXPECT_EQ(log.CountContaining("the index must be 0 to 3"), 2) << index;
        EXPECT_TRUE(log.Contains("'_IndexedRefused'"));
    }
    EXPECT_EQ(sheet.GetVector(name), Vector4f(1, 0, 5, 0));
    // A refused index must not leave an empty vector behind under a name that had none.
    EXPECT_FALSE(sheet.HasProperty(other));
}

// Row k goes out under the matrix name followed by _k. Shaders or callers can thus read a row as a
// plain vector, and code that counts or walks the vectors has to expect these four extra entries.
TEST(PropertySheet, SetMatrixPublishesEachRowAsAVector)
{
    PropertySheet sheet;
    const FastPropertyName name("_TextureProjection");
    const Matrix4x4f m = CountingMatrix(10);
    sheet.SetMatrix(name, m);
    const char* const suffixes[4] = {"_0", "_1", "_2", "_3"};
    for (int k = 0; k < 4; ++k)
    {
        const FastPropertyName row((std::string("_TextureProjection") + suffixes[k]).c_str());
        EXPECT_TRUE(sheet.HasProperty(row));
        // Elements of one row lie four apart in the array. For start 10 and k = 1 these are
        // elements 1, 5, 9 and 13, which hold 11, 15, 19 and 23.
        EXPECT_EQ(sheet.GetVector(row), Vector4f(m[k], m[4 + k], m[8 + k], m[12 + k])) << k;
    }
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_TextureProjection_1")), Vector4f(11, 15, 19, 23));

    // A second matrix of the same name reuses the row names and overwrites the rows.
    const int names = Varnix::GetFastPropertyNameCount();
    sheet.SetMatrix(name, CountingMatrix(100));
    EXPECT_EQ(Varnix::GetFastPropertyNameCount(), names);
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_TextureProjection_3")), Vector4f(103, 107, 111, 115));
    EXPECT_EQ((*sheet.GetMatrix(name))[0], 100.0f);
    EXPECT_EQ(sheet.GetVectorsMap().size(), 4u);
}

TEST(PropertySheet, TextureSettersCreateTheEnvironmentAndReachIt)
{
    PropertySheet sheet;
    const FastPropertyName name("_PlacedTex");
    // The first setter creates the missing environment and the second reuses it. Scale fills
    // components 0 and 1 of the scale and offset vector, offset fills 2 and 3.
    sheet.SetTextureScale(name, 2, 3);
    sheet.SetTextureOffset(name, 0.5f, 0.25f);
    Varnix::TexEnv* texEnv = sheet.GetTexEnv(name);
    ASSERT_NE(texEnv, nullptr);
    EXPECT_EQ(texEnv->GetScaleOffset()[0], 2.0f);
    EXPECT_EQ(texEnv->GetScaleOffset()[3], 0.25f);
    // Index 1 is the second scale component, so the 3 set above becomes 4.
    sheet.SetTextureScaleAndOffsetIndexed(name, 1, 4);
    EXPECT_EQ(texEnv->GetScaleOffset()[1], 4.0f);
    sheet.SetTextureRotation(name, 45);
    EXPECT_EQ(texEnv->GetRotation(), 45.0f);
    EXPECT_EQ(sheet.GetTexEnv(name), texEnv);

    LogCapture log;
    sheet.SetTextureScaleAndOffsetIndexed(name, 4, 9);
    // The index is refused before an environment is made, so the name stays absent.
    sheet.SetTextureScaleAndOffsetIndexed(FastPropertyName("_NeverMade"), -1, 9);
    EXPECT_EQ(log.CountContaining("the index must be 0 to 3"), 2);
    EXPECT_EQ(sheet.GetTexEnv(FastPropertyName("_NeverMade")), nullptr);
    EXPECT_EQ(texEnv->GetScaleOffset()[0], 2.0f);
}

TEST(PropertySheet, TexelSizeLinkMakesTheVectorOnceAndKeepsAnExistingValue)
{
    PropertySheet sheet;
    const FastPropertyName name("_RectTex");
    const FastPropertyName texelSize("_RectTex_TexelSize");
    PropertySheet::TexEnvProperty& entry = sheet.GetOrCreateTexEnvProperty(name);
    EXPECT_EQ(entry.texelSize, nullptr);
    // The link is made by an explicit call. Where no vector exists yet, it creates one under the
    // texture name plus _TexelSize with the value (1, 1, 0, 0).
    sheet.SetupTexEnvTexelSize(name, entry);
    ASSERT_NE(entry.texelSize, nullptr);
    EXPECT_EQ(*entry.texelSize, Vector4f(1, 1, 0, 0));
    // The entry points straight at the vector stored in the sheet, so a write through the pointer
    // changes what GetVector returns.
    EXPECT_EQ(entry.texelSize, sheet.FindColor(texelSize));

    PropertySheet other;
    // Here the vector exists before the link is made, and its value must survive instead of being
    // reset to (1, 1, 0, 0).
    other.SetVector(texelSize, 7, 7, 7, 7);
    PropertySheet::TexEnvProperty& second = other.GetOrCreateTexEnvProperty(name);
    other.SetupTexEnvTexelSize(name, second);
    EXPECT_EQ(*second.texelSize, Vector4f(7, 7, 7, 7));
    EXPECT_EQ(&other.GetOrCreateTexEnvProperty(name), &second);
}

// The texel size pointer aims into the sheet's own vectors. A plain member by member copy would
// leave the new sheet pointing into the source, so the copy has to find its own vector and clone
// each environment.
TEST(PropertySheet, ACopyOwnsItsEnvironmentsAndLinksIntoItsOwnVectors)
{
    PropertySheet source;
    const FastPropertyName name("_CopiedRect");
    const FastPropertyName texelSize("_CopiedRect_TexelSize");
    PropertySheet::TexEnvProperty& entry = source.GetOrCreateTexEnvProperty(name);
    source.SetupTexEnvTexelSize(name, entry);
    *entry.texelSize = Vector4f(0.5f, 0.25f, 2, 4);
    source.SetTextureScale(name, 3, 3);
    source.SetFloat(FastPropertyName("_CopiedFloat"), 2);

    PropertySheet copy(source);
    const PropertySheet::TexEnvProperty* copied = copy.FindTexEnvProperty(name);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->texEnv, entry.texEnv);
    // The cache ID identifies one environment object, so a clone needs its own even though its
    // settings are equal.
    EXPECT_NE(copied->texEnv->GetCacheID(), entry.texEnv->GetCacheID());
    EXPECT_EQ(copied->texEnv->GetScaleOffset()[0], 3.0f);
    ASSERT_NE(copied->texelSize, nullptr);
    EXPECT_EQ(copied->texelSize, copy.FindColor(texelSize));
    EXPECT_EQ(*copied->texelSize, Vector4f(0.5f, 0.25f, 2, 4));
    EXPECT_EQ(copy.GetFloat(FastPropertyName("_CopiedFloat")), 2.0f);

    *copied->texelSize = Vector4f(9, 9, 9, 9);
    // The write through the copy's pointer just above must not reach the source.
    EXPECT_EQ(source.GetVector(texelSize), Vector4f(0.5f, 0.25f, 2, 4));
    copy.SetTextureScale(name, 5, 5);
    EXPECT_EQ(entry.texEnv->GetScaleOffset()[0], 3.0f);
}

TEST(PropertySheet, AddSheetTakesOnlyMissingNamesUnlessToldToOverwrite)
{
    // The name _AddShared is used for a float, a vector and a matrix at once; the kinds are looked
    // up separately and do not collide.
    const FastPropertyName shared("_AddShared"), mine("_AddMine"), theirs("_AddTheirs"), tex("_AddTex"), theirTex("_AddTheirTex");
    PropertySheet other;
    other.SetFloat(shared, 2);
    other.SetFloat(theirs, 3);
    other.SetVector(shared, 2, 2, 2, 2);
    other.SetMatrix(shared, CountingMatrix(2));
    other.SetTextureScale(tex, 4, 4);
    other.SetTextureScale(theirTex, 6, 6);

    for (bool overwrite : {false, true})
    {
        PropertySheet sheet;
        sheet.SetFloat(shared, 1);
        sheet.SetFloat(mine, 1);
        sheet.SetVector(shared, 1, 1, 1, 1);
        sheet.SetMatrix(shared, CountingMatrix(1));
        sheet.SetTextureScale(tex, 8, 8);
        Varnix::TexEnv* ownTexEnv = sheet.GetTexEnv(tex);

        sheet.AddSheet(other, overwrite);
        // The shared float, vector and matrix were all filled from 1 in this sheet and from 2 in
        // the other, so one expected number covers all three.
        const float expected = overwrite ? 2.0f : 1.0f;
        EXPECT_EQ(sheet.GetFloat(shared), expected) << overwrite;
        EXPECT_EQ(sheet.GetFloat(mine), 1.0f);
        EXPECT_EQ(sheet.GetFloat(theirs), 3.0f);
        EXPECT_EQ(sheet.GetVector(shared), Vector4f(expected, expected, expected, expected));
        EXPECT_EQ((*sheet.GetMatrix(shared))[0], expected);
        EXPECT_EQ(sheet.GetTexEnv(tex)->GetScaleOffset()[0], overwrite ? 4.0f : 8.0f);
        if (!overwrite)
        {
            // Without overwriting, the sheet keeps the very same environment object, so pointers
            // held by callers stay valid.
            EXPECT_EQ(sheet.GetTexEnv(tex), ownTexEnv);
        }
        // Environments are copies, never shared with the other sheet.
        EXPECT_NE(sheet.GetTexEnv(tex), other.GetTexEnv(tex));
        ASSERT_NE(sheet.GetTexEnv(theirTex), nullptr);
        EXPECT_NE(sheet.GetTexEnv(theirTex), other.GetTexEnv(theirTex));
        EXPECT_EQ(sheet.GetTexEnv(theirTex)->GetScaleOffset()[0], 6.0f);
    }

    PropertySheet self;
    self.SetTextureScale(tex, 2, 2);
    // Adding a sheet to itself with overwriting would replace each environment while it is also
    // the source, so its scale must still read 2 afterwards.
    self.AddSheet(self, true);
    EXPECT_EQ(self.GetTexEnv(tex)->GetScaleOffset()[0], 2.0f);
}

// The entries of the first sheet decide what is blended, and a value missing from the second
// counts as zero. With t = 0.25, _LerpFloat gives 4 + (8 - 4) * 0.25 = 5 and _LerpOnlyA gives 4 +
// (0 - 4) * 0.25 = 3, while _LerpOnlyB is left out.
TEST(PropertySheet, LerpPropertiesBlendsTheFloatsAndVectorsOfTheFirstSheet)
{
    const FastPropertyName f("_LerpFloat"), onlyA("_LerpOnlyA"), onlyB("_LerpOnlyB"), v("_LerpVector"), m("_LerpMatrix");
    PropertySheet a, b, out;
    a.SetFloat(f, 4);
    b.SetFloat(f, 8);
    a.SetFloat(onlyA, 4);
    b.SetFloat(onlyB, 8);
    a.SetVector(v, 0, 4, 8, 12);
    b.SetVector(v, 4, 4, 0, 12);
    a.SetMatrix(m, CountingMatrix(0));
    b.SetMatrix(m, CountingMatrix(100));

    out.LerpProperties(a, b, 0.25f);
    EXPECT_FLOAT_EQ(out.GetFloat(f), 5.0f);
    EXPECT_FLOAT_EQ(out.GetFloat(onlyA), 3.0f);
    EXPECT_FALSE(out.HasProperty(onlyB));
    EXPECT_EQ(out.GetVector(v), Vector4f(1, 4, 6, 12));
    // The matrix's rows are vectors of a and blend; the matrix itself does not.
    EXPECT_EQ(out.GetMatrix(m), nullptr);
    // Row 0 is (0, 4, 8, 12) in the first sheet and (100, 104, 108, 112) in the second, so each
    // component moves up by 25.
    EXPECT_EQ(out.GetVector(FastPropertyName("_LerpMatrix_0")), Vector4f(25, 29, 33, 37));

    // t is not clamped.
    out.LerpProperties(a, b, 2.0f);
    // 4 + (8 - 4) * 2 = 12, beyond both inputs.
    EXPECT_FLOAT_EQ(out.GetFloat(f), 12.0f);
    // Blending into one of the inputs.
    a.LerpProperties(a, b, 0.5f);
    // 4 + (8 - 4) * 0.5 = 6, although the output is also the first input.
    EXPECT_FLOAT_EQ(a.GetFloat(f), 6.0f);
}

TEST(TextureDimensionName, NamesTheKnownDimensionsAndPrintsOthersAsNumbers)
{
    // The values 7 and -1 sit just outside the named range 0 to 6 on either side.
    const struct
    {
        int dimension;
        const char* name;
    } cases[] = {{0, "NONE"}, {1, "1D"}, {2, "2D"}, {3, "3D"}, {4, "cubemap"}, {5, "2D rectangle"}, {6, "any"}, {7, "7"}, {-1, "-1"},
        {1000000, "1000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(Varnix::GetTextureDimensionName(c.dimension), c.name);
}
