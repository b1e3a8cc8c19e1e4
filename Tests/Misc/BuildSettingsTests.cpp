/*
 * Checks how a version text is packed into one number and how build settings turn stored level
 * paths into names, indexes and file names. The packing tests call a free function and need no
 * fixture. The others fill a fresh settings object, wake it as if loaded from disk and then query
 * it. The last one passes stored bytes through a second object and expects the same bytes back.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class BuildSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The classes must be registered before Produce is asked for one by its class ID.
        EnsureEngineClassesRegistered();
        m_Settings = static_cast<BuildSettings*>(Object::Produce(ClassID(BuildSettings)));
    }
    void TearDown() override { DestroyObject(m_Settings); }

    BuildSettings* m_Settings = nullptr;
};
}

TEST(NumericVersion, PacksEachPartIntoItsDigitsSoThatOrderIsVersionOrder)
{
    struct Case
    {
        const char* version;
        unsigned expected;
    };
    // From the top, the hex digits are two for the major version, one minor, one patch, one for
    // the release type and three for the release number. The type digit is 2 for d, 4 for a, 6 for
    // b and 8 for f or R, in either case. So "2.1a1" gives 02 1 0 4 001. A missing type counts as
    // f unless the text is empty, an unknown letter gives 0, and a fourth release digit is
    // dropped: f1234 keeps 123.
    const Case cases[] = {
        {"2.1a1", 0x02104001u},
        {"1.6.0f3", 0x01608003u},
        {"1.6.0", 0x01608000u},
        {"12.3.4b12", 0x12346012u},
        {"", 0u},
        {"2", 0x02008000u},
        {"2.1.", 0x02108000u},
        {"2.", 0x02008000u},
        {"2.6.1R999", 0x02618999u},
        {"2.6.1d", 0x02612000u},
        {"1.2.3f1234", 0x01238123u},
        {"2.1A1", 0x02104001u},
        {"3.0x5", 0x03000005u},
        {"99.9.9f999", 0x99998999u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unsigned(GetNumericVersion(c.version)), c.expected) << c.version;

    // Neighbours differ in one deciding field: 2.1b1 is 0x02106001, below 2.1f1 at 0x02108001, and
    // 10.0d1 beats 2.5 because the major version has two digits.
    const char* ordered[] = {"1.6.0f3", "2.0f5", "2.1d1", "2.1a1", "2.1b1", "2.1f1", "2.1.1f1", "2.5", "10.0d1"};
    for (size_t i = 1; i < sizeof ordered / sizeof ordered[0]; ++i)
        EXPECT_LT(GetNumericVersion(ordered[i - 1]), GetNumericVersion(ordered[i])) << ordered[i];
}

TEST(NumericVersion, AnyBytesGiveSomeNumberWithoutHarm)
{
    // Whatever the bytes, every field keeps its own bits: each digit field holds 0 to 9, the
    // release type 0 to 4, and bit 12 stays clear, so numeric order still reads field by field.
    std::vector<std::string> odd = {".", "..", "\xff", "\xff.\x80.\x01\xfe\xfd\xfc\xfb", std::string("1\0.2", 4), "a.b.c",
        "-9.-9.-9z---", "99.99.99f9999", "\x80\x80\x80\x80\x80\x80\x80"};
    for (int byte = 0; byte < 256; ++byte)
    {
        const char c = char(byte);
        // The count constructor keeps a zero byte as a real character, so embedded zeros are tried
        // too.
        odd.push_back(std::string(1, c));
        odd.push_back(std::string("2.1") + c + "1");
        odd.push_back(std::string("1.") + c + "." + c + c + c + c);
    }
    for (const std::string& version : odd)
    {
        const unsigned packed = unsigned(GetNumericVersion(version));
        // Shift 12 is left out because that hex digit holds the three type bits above the bit that
        // stays clear; both are checked below.
        for (int shift : {28, 24, 20, 16, 8, 4, 0})
            EXPECT_LE((packed >> shift) & 15u, 9u) << "field at bit " << shift << " of \"" << version << "\"";
        EXPECT_LE((packed >> 13) & 7u, 4u) << version;
        EXPECT_EQ(packed & 0x1000u, 0u) << version;
        EXPECT_EQ(unsigned(GetNumericVersion(version)), packed) << version;
    }
}

TEST_F(BuildSettingsTest, ABuildWithoutLevelsStillHasTheMainDataLevel)
{
    // With no levels stored, index 0 still answers, with an empty name; "mainData" is its file,
    // not a name to look up.
    m_Settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(m_Settings->GetLevelCount(), 1);
    EXPECT_EQ(m_Settings->GetLevelPathName(0), "mainData");
    EXPECT_EQ(m_Settings->GetLevelName(0), "");
    EXPECT_EQ(m_Settings->GetLevelIndex(""), 0);
    EXPECT_EQ(m_Settings->GetLevelIndex("mainData"), -1);
    EXPECT_EQ(m_Settings->GetLevelIndex("Menu"), -1);
}

TEST_F(BuildSettingsTest, LevelsAreFoundByBareNameInAnyCaseAndMapToTheirFiles)
{
    // Folder and last extension are stripped, so the second level is "Pitch.v2". Two entries
    // reduce to the same name when case is ignored, and the lookup gives the lower index, 0.
    m_Settings->levels = {"Assets/Scenes/Menu.halvo", "Assets/Game Scenes/Pitch.v2.halvo", "Credits", "Other/MENU.halvo"};
    m_Settings->AwakeFromLoad(kDidLoadFromDisk);

    struct Case
    {
        const char* name;
        int index;
    };
    const Case lookups[] = {
        {"Menu", 0}, {"menu", 0}, {"MENU", 0}, {"pitch.V2", 1}, {"Pitch", -1}, {"credits", 2},
        {"Menu.halvo", -1}, {"Assets/Scenes/Menu", -1}, {"", -1},
    };
    for (const Case& c : lookups)
        EXPECT_EQ(m_Settings->GetLevelIndex(c.name), c.index) << c.name;

    struct Level
    {
        int index;
        const char* name;
        const char* file;
    };
    // The first level lives in "mainData", so level i after it maps to "level" followed by i - 1.
    // Indexes outside the list give empty texts, down to the smallest int.
    const Level levels[] = {
        {0, "Menu", "mainData"}, {1, "Pitch.v2", "level0"}, {2, "Credits", "level1"}, {3, "MENU", "level2"},
        {4, "", ""}, {-1, "", ""}, {-2147483647 - 1, "", ""},
    };
    for (const Level& l : levels)
    {
        EXPECT_EQ(m_Settings->GetLevelName(l.index), l.name) << l.index;
        EXPECT_EQ(m_Settings->GetLevelPathName(l.index), l.file) << l.index;
    }
}

TEST_F(BuildSettingsTest, StoresItsLevelsAndVersionAndReadsTheNumberOnLoad)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    EXPECT_EQ(tree.m_Type, "BuildSettings");
    EXPECT_EQ(tree.m_Version, 2);
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "levels");
    EXPECT_EQ(tree.m_Children.front().m_Type, "vector");
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_Version");
    EXPECT_EQ(tree.m_Children.back().m_Type, "string");

    m_Settings->levels = {"a.halvo", "b.halvo"};
    // The version has no setter: content delivers it, so it is spliced into the stored bytes
    // in place of the empty one.
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(*m_Settings);
    const std::string version = "2.1a1";
    // The version is the last field, so an empty one is just its four-byte length at the end;
    // cutting that off leaves the levels intact.
    std::vector<UInt8> withVersion(bytes.begin(), bytes.end() - 4);
    SerializeTest::AppendInt(withVersion, SInt32(version.size()));
    withVersion.insert(withVersion.end(), version.begin(), version.end());
    // Rounds the size up to a multiple of four with zero bytes: 37 would become (37 + 3) / 4 * 4 =
    // 40.
    withVersion.resize((withVersion.size() + 3) / 4 * 4, 0);

    BuildSettings* read = static_cast<BuildSettings*>(Object::Produce(ClassID(BuildSettings)));
    SerializeTest::ReadFromBytes<false>(*read, withVersion);
    read->AwakeFromLoad(kDidLoadFromDisk);
    // Waking leaves the stored paths as they were, extensions included.
    EXPECT_EQ(read->levels, m_Settings->levels);
    EXPECT_EQ(read->GetVersion(), "2.1a1");
    EXPECT_EQ(read->GetIntVersion(), GetNumericVersion("2.1a1"));
    EXPECT_EQ(read->GetLevelPathName(1), "level0");
    EXPECT_EQ(SerializeTest::HexDump(SerializeTest::WriteToBytes(*read)), SerializeTest::HexDump(withVersion));
    // TearDown destroys only the fixture's own object.
    DestroyObject(read);
}
