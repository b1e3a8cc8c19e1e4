/*
 * Checks the table of built-in resources and the path lookup of the resource manager. The fixture
 * tests work on a manager of their own whose table is registered in SetUp; those that fetch from
 * the resource file write a data folder first and compare what comes back with the instance ID
 * that belongs to a file ID. Several also count log reports, because a failed load and a repeated
 * file ID show up there. The last test stands apart: it stores path entries as bytes, reads them
 * into a second manager and queries that copy.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace LoadingTest;

namespace
{
// A new fixture is built for each test, so an entry that one test registers in m_Resources does
// not reach the table of the next.
class BuiltinResourcesTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        m_Resources.InitializeResources();
    }

    BuiltinResourceManager m_Resources;
};

struct Lookup
{
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits or underscores.
    const char* what;
    int classID;
    const char* name;
    // File ID of the object expected, 0 for none.
    int fileID;
    // Whether the miss is reported.
    bool reported;
};

class BuiltinLookupTest : public BuiltinResourcesTest, public testing::WithParamInterface<Lookup>
{
};

const Lookup kLookups[] = {
    // One name, three classes: each class finds its own entry.
    {"FontTexture", ClassID(Texture2D), "Arial Rounded Bold.ttf", Standard::kFontTexture, false},
    {"Font", ClassID(Font), "Arial Rounded Bold.ttf", Standard::kFont, false},
    {"FontMaterial", ClassID(Material), "Arial Rounded Bold.ttf", Standard::kFontMaterial, false},
    // A base class of the registered one finds it.
    {"AnyObjectCube", ClassID(Object), "Cube.mb", Standard::kCubeMesh, false},
    {"Shader", ClassID(Shader), "Normal-VertexLit.shader", Standard::kVertexLitShader, false},
    // No entry of the name and class: nothing, quietly.
    {"UnregisteredName", ClassID(Texture2D), "Nothing.png", 0, false},
    {"NameOfOtherClass", ClassID(Mesh), "Arial Rounded Bold.ttf", 0, false},
    // Registered, but the file holds another class there, or nothing.
    {"WrongClassInFile", ClassID(Texture2D), "Soft.psd", 0, true},
    {"MissingFromFile", ClassID(Texture2D), "Default-Particle.psd", 0, true},
};
}

TEST_F(BuiltinResourcesTest, TableHasEveryClassAndNoFileIDTwice)
{
    // Counting by class name lets a mismatch show which class gained or lost an entry. The
    // expected counts add up to 119, the total that the engine initialisation tests expect too, so
    // a new resource changes both places.
    std::map<std::string, int> perClass;
    for (const auto& entry : m_Resources.GetResources())
        ++perClass[Object::ClassIDToString(entry.second.classID)];
    EXPECT_EQ(perClass, (std::map<std::string, int>{{"Shader", 74}, {"Texture2D", 31}, {"Material", 3}, {"Font", 1},
        {"Mesh", 9}, {"MonoBehaviour", 1}}));
    // Two entries sharing a file ID would leave fewer used IDs than entries.
    EXPECT_EQ(m_Resources.GetUsedFileIDs().size(), m_Resources.GetResources().size());

    // SetUp filled m_Resources before this capture began, so a second manager repeats the
    // registration while the log is watched. A repeated file ID would be reported here.
    LogCapture log;
    BuiltinResourceManager again;
    again.InitializeResources();
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}

TEST_P(BuiltinLookupTest, FindsTheEntryOfTheClassInTheFile)
{
    WriteStandardDataFolder();
    const Lookup& lookup = GetParam();
    // Opened after the folder is written, so that only messages of the lookups are counted.
    LogCapture log;
    Object* found = m_Resources.GetResource(lookup.classID, lookup.name, 15);
    if (lookup.fileID == 0)
    {
        EXPECT_EQ(found, nullptr);
    }
    else
    {
        ASSERT_NE(found, nullptr);
        // Comparing instance IDs tells apart the three entries named "Arial Rounded Bold.ttf",
        // which a comparison of names could not do.
        EXPECT_EQ(found->GetInstanceID(), StoredID(kResourcePath, lookup.fileID));
        EXPECT_TRUE(found->IsDerivedFrom(lookup.classID));
        EXPECT_EQ(found->GetHideFlags(), 15);
        EXPECT_EQ(found->GetName(), lookup.name);
    }
    if (lookup.reported)
    {
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, std::string("The resource ") + lookup.name + " could not be loaded from the resource file!");
        EXPECT_EQ(log.Reports()[0].mode, 1);
    }
    else
    {
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    }
    // Asked again, as text without a font asks every frame: nothing is said twice.
    m_Resources.GetResource(lookup.classID, lookup.name, 15);
    // The count covers both lookups: a reported miss still stands at 1 after the second one, and a
    // quiet case still at 0.
    EXPECT_EQ(log.Count(), lookup.reported ? 1u : 0u) << testing::PrintToString(log.Messages());
}

INSTANTIATE_TEST_SUITE_P(Cases, BuiltinLookupTest, testing::ValuesIn(kLookups),
    [](const testing::TestParamInfo<Lookup>& info) { return std::string(info.param.what); });

TEST_F(BuiltinResourcesTest, LaterEntryOfANameStandsInForOneThatFails)
{
    WriteStandardDataFolder();
    BuiltinResourceManager resources;
    // The entry registered first, 10300, gives no texture, which accounts for the single report.
    // The lookup then goes on to the second "Twin" and returns the font texture, so a failure ends
    // one entry's turn and not the whole search.
    resources.RegisterResource(10300, "Twin", "Texture2D");
    resources.RegisterResource(Standard::kFontTexture, "Twin", "Texture2D");
    LogCapture log;
    Object* found = resources.GetResource(ClassID(Texture2D), "Twin", 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetInstanceID(), StoredID(kResourcePath, Standard::kFontTexture));
    EXPECT_EQ(log.CountContaining("The resource Twin could not be loaded"), 1);
}

TEST_F(BuiltinResourcesTest, DuplicateFileIDIsReportedAndKept)
{
    LogCapture log;
    // File ID 6 is already taken by the table from SetUp. The report does not reject the entry:
    // the new name and the one registered earlier can both be looked up afterwards.
    m_Resources.RegisterResource(6, "Second.shader", "Shader");
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "File ID 6 is registered twice (Second.shader)");
    EXPECT_EQ(log.Reports()[0].mode, 1);
    EXPECT_EQ(m_Resources.GetResources().count("Second.shader"), 1u);
    EXPECT_EQ(m_Resources.GetResources().count("Normal-VertexLit.shader"), 1u);
}

TEST_F(BuiltinResourcesTest, HideFlagsAreSetOnEveryFetch)
{
    WriteStandardDataFolder();
    Object* first = m_Resources.GetResource<Mesh>("Cube.mb", 15);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHideFlags(), 15);
    // Cleared between the fetches so that the 5 read below can only come from the second fetch.
    // The flags go from 15 to 0 to 5 on one and the same object.
    first->SetHideFlags(0);
    EXPECT_EQ(m_Resources.GetResource<Mesh>("Cube.mb", 5), first);
    EXPECT_EQ(first->GetHideFlags(), 5);
}

TEST_F(BuiltinResourcesTest, BuiltinScriptsStandAtTheirFileIDs)
{
    // No data folder has been written by this test yet, so the scripts found below come from the
    // registration alone.
    m_Resources.RegisterBuiltinScripts();
    const std::pair<int, const char*> kScripts[] = {{12000, "Terrain"}, {12001, "GUISkin"}, {13001, "ViewArea"}, {13002, "BoundingVolumeArea"}};
    for (const auto& expected : kScripts)
    {
        SCOPED_TRACE(expected.second);
        Object* object = Object::IDToPointer(StoredID(kResourcePath, expected.first));
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->IsDerivedFrom(ClassID(MonoScript)));
        MonoScript* script = static_cast<MonoScript*>(object);
        EXPECT_EQ(script->GetName(), expected.second);
        EXPECT_EQ(script->GetScriptClassName(), expected.second);
        EXPECT_EQ(script->GetAssemblyIdentifier(), "Halvo Engine Special");
        EXPECT_FALSE(script->IsEditorScript());
        EXPECT_EQ(script->GetScript(), "");
        EXPECT_EQ(script->GetHideFlags(), 4);
        EXPECT_TRUE(script->IsPersistent());
    }

    // A scene that refers to a built-in script reaches the live script, which no file holds.
    {
        DataFolderBuilder builder(m_DataFolder);
        builder.AddScene("Assets/Main.scene");
        builder.AddSceneObject(0, *NewHolder("UsesSkin", {Object::IDToPointer(StoredID(kResourcePath, 12001))}));
        WriteDataFolder(builder);
    }
    ASSERT_EQ(m_Manager->LoadFileCompletely("mainData", nullptr, -1), 0);
    Holder* holder = static_cast<Holder*>(FindLiveNamed(kHolderClassID, "UsesSkin"));
    ASSERT_NE(holder, nullptr);
    // The reference survives being written and loaded because the script keeps the instance ID
    // that belongs to file ID 12001.
    EXPECT_EQ(holder->m_References[0].GetInstanceID(), StoredID(kResourcePath, 12001));
}

TEST(ResourceManager, PathsAreLookedUpLowerCasedAndDuplicatesKept)
{
    EnsureMessageHandlersBuilt();
    ResourceManager* resources = static_cast<ResourceManager*>(CreateManager(ClassID(ResourceManager)));
    // The instance IDs are mere markers: the test compares the numbers and never follows the
    // pointers, so no objects need to exist behind them.
    resources->AddResource("sounds/kick", PPtr<Object>::FromInstanceID(2));
    resources->AddResource("sounds/kick", PPtr<Object>::FromInstanceID(4));
    resources->AddResource("Sounds/Whistle", PPtr<Object>::FromInstanceID(6));
    resources->AddResource("a/first", PPtr<Object>::FromInstanceID(8));

    // Stored and read back: the pairs come back in key order with duplicates in place.
    std::vector<UInt8> bytes = WriteObjectToBytes(*resources);
    ResourceManager* loaded = static_cast<ResourceManager*>(CreateManager(ClassID(ResourceManager)));
    ReadObjectFromBytes(*loaded, bytes);
    std::vector<std::pair<std::string, int>> all;
    for (auto it = loaded->GetAll().first; it != loaded->GetAll().second; ++it)
        all.push_back(std::make_pair(it->first, it->second.GetInstanceID()));
    // Keys sort by character code, which puts the capital "S" before "a". Equal keys keep the
    // order they were added in, so 2 comes before 4.
    EXPECT_EQ(all, (std::vector<std::pair<std::string, int>>{{"Sounds/Whistle", 6}, {"a/first", 8}, {"sounds/kick", 2}, {"sounds/kick", 4}}));

    // The query is lower-cased and the stored key is not. "SOUNDS/Kick" becomes "sounds/kick" and
    // matches both entries, while "Sounds/Whistle" becomes "sounds/whistle" and misses the key
    // even though it was spelled exactly as stored.
    ResourceManager::Range kick = loaded->GetPathRange("SOUNDS/Kick");
    EXPECT_EQ(std::distance(kick.first, kick.second), 2);
    ResourceManager::Range whistle = loaded->GetPathRange("Sounds/Whistle");
    EXPECT_EQ(whistle.first, whistle.second);
    ResourceManager::Range none = loaded->GetPathRange("sounds/none");
    EXPECT_EQ(none.first, none.second);

    // There is no fixture here to clean up, so the test destroys both managers it created.
    DestroyObject(resources);
    DestroyObject(loaded);
}
