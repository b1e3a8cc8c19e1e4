/*
 * Checks the settings object's defaults, its repair of names after loading, and its stored layout.
 * Objects are produced through the class registry, written to bytes, altered there by hand and
 * read back, so the tests depend on exact offsets in the stored form. The fixture sets the current
 * directory because a new object takes its product name from that folder.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class PlayerSettingsTest : public testing::Test
{
protected:
    // Classes are registered before any test calls Make, which produces by class ID. The last part
    // of the directory set here, "Data", is the product name that the tests and the byte offsets
    // below count on.
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        m_SavedDirectory = File::GetCurrentDirectory();
        File::SetCurrentDirectory("/games/Kick Off/Data");
    }
    void TearDown() override { File::SetCurrentDirectory(m_SavedDirectory); }

    // The caller owns the result and ends it with DestroyObject.
    static PlayerSettings* Make() { return static_cast<PlayerSettings*>(Object::Produce(ClassID(PlayerSettings))); }

    // A stored copy of settings with the given names, read back as a load would.
    static PlayerSettings* LoadWithNames(const std::string& company, const std::string& product)
    {
        // A default object supplies valid bytes for everything after the names; only the front is
        // rebuilt.
        PlayerSettings* stored = Make();
        std::vector<UInt8> bytes = SerializeTest::WriteToBytes(*stored);
        DestroyObject(stored);
        // Both names lead the stored form; replace them.
        std::vector<UInt8> named;
        for (const std::string* name : {&company, &product})
        {
            SerializeTest::AppendInt(named, SInt32(name->size()));
            named.insert(named.end(), name->begin(), name->end());
            // Pads with zeros to a multiple of four, as the stored form does after a string.
            // "HalvoPlayer" takes 4 + 11 = 15 bytes and grows to 16; "Acme" takes 8 and stays.
            named.resize((named.size() + 3) / 4 * 4, 0);
        }
        const std::string defaultProduct = "Data";
        // Length (4), "YourCompanyName" with one byte of padding (16), length (4), "Data" (4): the
        // other fields start at byte 28. The check below fails if the default names no longer fit
        // this sum.
        const size_t namesEnd = 4 + 16 + 4 + 4;
        EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), defaultProduct);
        named.insert(named.end(), bytes.begin() + namesEnd, bytes.end());
        PlayerSettings* loaded = Make();
        SerializeTest::ReadFromBytes<false>(*loaded, named);
        return loaded;
    }

    std::string m_SavedDirectory;
};

// Looks at direct children only and gives null when none has the name. The pointer refers into the
// tree, so it lasts only as long as that child does.
const TypeTree* Child(const TypeTree& tree, const std::string& name)
{
    for (const TypeTree& child : tree.m_Children)
    {
        if (child.m_Name == name)
            return &child;
    }
    return nullptr;
}
}

TEST_F(PlayerSettingsTest, NewSettingsTakeTheirDefaultsAndTheDataFolderAsProductName)
{
    PlayerSettings* settings = Make();
    EXPECT_EQ(settings->GetCompanyName(), "YourCompanyName");
    EXPECT_EQ(settings->GetProductName(), "Data");
    EXPECT_EQ(settings->GetDefaultScreenWidth(), 1024);
    EXPECT_EQ(settings->GetDefaultScreenHeight(), 768);
    EXPECT_EQ(settings->GetDefaultWebScreenWidth(), 600);
    EXPECT_EQ(settings->GetDefaultWebScreenHeight(), 450);
    EXPECT_EQ(settings->GetDisplayResolutionDialog(), 1);
    EXPECT_FALSE(settings->GetRunInBackground());
    EXPECT_EQ(settings->GetForwardCompatibleVersion(), 22);
    EXPECT_EQ(settings->GetRebuildLibraryVersion(), 0);

    // Clears what creation may have marked, so the bits read below come from the setter alone.
    // Setting the value it already has must leave them at 0.
    settings->ClearDirty();
    settings->SetRunInBackground(false);
    EXPECT_EQ(settings->GetDirtyBits(), 0);
    settings->SetRunInBackground(true);
    EXPECT_TRUE(settings->GetRunInBackground());
    EXPECT_EQ(settings->GetDirtyBits(), 3);
    DestroyObject(settings);
}

TEST_F(PlayerSettingsTest, LoadingAndCheckingRepairOnlyMissingOrEngineNames)
{
    struct Case
    {
        const char* company;
        const char* product;
        const char* expectedCompany;
        const char* expectedProduct;
    };
    // An empty company or product is replaced, and so is the product "HalvoPlayer". The match is
    // case-sensitive: "halvoplayer" stays.
    const Case cases[] = {
        {"", "", "YourCompanyName", "Data"},
        {"YourCompanyName", "HalvoPlayer", "YourCompanyName", "Data"},
        {"Acme", "Soccer", "Acme", "Soccer"},
        {"Acme", "halvoplayer", "Acme", "halvoplayer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.product);
        PlayerSettings* loaded = LoadWithNames(c.company, c.product);
        // Reading alone leaves the names as stored; the repair comes with AwakeFromLoad.
        EXPECT_EQ(loaded->GetCompanyName(), c.company);
        EXPECT_EQ(loaded->GetProductName(), c.product);
        loaded->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(loaded->GetCompanyName(), c.expectedCompany);
        EXPECT_EQ(loaded->GetProductName(), c.expectedProduct);
        DestroyObject(loaded);

        // A fresh copy, since the first is already repaired and would hide a CheckConsistency that
        // does nothing.
        PlayerSettings* checked = LoadWithNames(c.company, c.product);
        checked->CheckConsistency();
        EXPECT_EQ(checked->GetCompanyName(), c.expectedCompany);
        EXPECT_EQ(checked->GetProductName(), c.expectedProduct);
        DestroyObject(checked);
    }
}

TEST_F(PlayerSettingsTest, StoredFormHasItsFieldsInOrderWithAlignmentAfterStringsAndFlags)
{
    PlayerSettings* settings = Make();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ(tree.m_Type, "PlayerSettings");
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> fields;
    // The mark is taken from each field's own node. The four one-byte flags fill one four-byte
    // unit, and only the last carries the alignment.
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Type + " " + child.m_Name + ((child.m_MetaFlag & kAlignBytesFlag) ? " aligned" : ""));
    const std::vector<std::string> expected = {
        "string companyName",
        "string productName",
        "int defaultScreenWidth",
        "int defaultScreenHeight",
        "int defaultWebScreenWidth",
        "int defaultWebScreenHeight",
        "int displayResolutionDialog",
        "bool defaultIsFullScreen",
        "bool useAlphaInDashboard",
        "bool runInBackground",
        "bool captureSingleScreen aligned",
        "int firstStreamedLevelWithResources",
        "int halvoRebuildLibraryVersion",
        "int halvoForwardCompatibleVersion",
        "int halvoStandardAssetsVersion",
    };
    EXPECT_EQ(fields, expected);
    DestroyObject(settings);
}

TEST_F(PlayerSettingsTest, SettingsStoredWithoutRunInBackgroundReadItAsFalse)
{
    PlayerSettings* stored = Make();
    TypeTree tree;
    GenerateTypeTree(*stored, tree);
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(*stored);
    DestroyObject(stored);

    // Names: "YourCompanyName" (length, 15 bytes, 1 of padding) and "Data"; then five ints.
    const size_t flags = 20 + 8 + 5 * 4;
    // The names take 20 + 8 bytes and five ints 20, so the flags start at 48; four flags and four
    // ints bring the total to 68. The writes below rely on these offsets, hence the assert.
    ASSERT_EQ(bytes.size(), flags + 4 + 4 * 4);
    // An older layout: the flag's node and byte are gone, and the remaining flags still end
    // on a four-byte boundary. Values that differ from the defaults show where reading went.
    tree.m_Children.remove_if([](const TypeTree& child) { return child.m_Name == "runInBackground"; });
    ASSERT_EQ(Child(tree, "runInBackground"), nullptr);
    // With the flag gone, byte 50 belongs to captureSingleScreen and byte 51 is padding. A reader
    // that kept to the current layout would take this 1 for runInBackground.
    bytes[flags + 2] = 1;   // captureSingleScreen, moved into the flag's place
    bytes[flags + 3] = 0;
    // The low byte of the last int, at offset 64.
    bytes[bytes.size() - 4] = 77;   // halvoStandardAssetsVersion

    PlayerSettings* loaded = Make();
    // The reader gets the older tree along with the bytes, so it can match fields by name instead
    // of position.
    SerializeTest::SafeReadFromBytes(*loaded, tree, bytes);
    EXPECT_FALSE(loaded->GetRunInBackground());
    EXPECT_TRUE(loaded->GetCaptureSingleScreen());
    EXPECT_EQ(loaded->GetStandardAssetsVersion(), 77);
    // This int follows the flags, so a reader one byte off would not find 22 here.
    EXPECT_EQ(loaded->GetForwardCompatibleVersion(), 22);
    EXPECT_EQ(loaded->GetCompanyName(), "YourCompanyName");
    DestroyObject(loaded);
}
