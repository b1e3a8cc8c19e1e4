/*
 * Data folders are written with DataFolderBuilder and then read back through a persistent manager,
 * to pin down which file and file ID each object gets. The first scene shares "mainData" with the
 * global managers, the second goes to "level0", and shared assets go to "sharedData". Other code
 * finds objects by these positions, so the order within a file matters as much as its contents.
 * The last test also starts the player on such a folder and changes level, to show which objects
 * stay.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

using namespace LoadingTest;

namespace
{
class DataFolderBuilderTest : public DataFolderTest
{
protected:
    // The stored class of every object of a file whose file IDs run from 1 without gaps.
    std::vector<int> StoredClasses(const std::string& path)
    {
        std::vector<SInt32> fileIDs;
        m_Manager->GetAllFileIDs(path, fileIDs);
        std::vector<int> classes;
        for (size_t i = 0; i < fileIDs.size(); ++i)
        {
            // An expectation and not an assertion, because a fatal assertion cannot be used in a
            // function that returns a value. A gap is reported and the classes are still
            // collected.
            EXPECT_EQ(fileIDs[i], SInt32(i + 1)) << path;
            classes.push_back(m_Manager->GetSerializedClassID(StoredID(path, fileIDs[i])));
        }
        return classes;
    }
};
}

TEST_F(DataFolderBuilderTest, StoresManagersAtTheirSlotsAndScenesAfterTheirManagers)
{
    // Written without a persistent manager, as a tool would: the builder brings its own.
    m_Manager.reset();
    {
        // The inner scope ends the builder before the check that no persistent manager is left
        // behind.
        DataFolderBuilder builder(m_DataFolder);
        builder.AddScene("Assets/First.scene");
        builder.AddScene("Assets/Second.scene");
        // Each scene's object is added before its manager, yet the manager must come first in the
        // file, so the order of these calls does not decide the file IDs between the two kinds.
        builder.AddSceneObject(0, *NewSceneGameObject("Root"));
        builder.AddSceneManager(0, *NewObject(ClassID(BehaviourManager), std::string()));
        builder.AddSceneObject(1, *NewSceneGameObject("Other"));
        builder.AddSceneManager(1, *NewObject(ClassID(RenderSettings), std::string()));
        std::string error;
        ASSERT_TRUE(builder.Write(&error)) << error;
    }
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    // StoredID and the class lookups below need a persistent manager, and the fixture's own was
    // dropped at the start.
    m_Manager.reset(new PathNamePersistentManager(0, 2));

    // Each global manager at its slot's file ID; the slot without a registered class has none.
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = Object::StringToClassID(ManagerContext::GetSlotClassName(slot));
        // Slot 0 is at file ID 1, slot 1 at file ID 2, and so on. For a class that is not
        // registered, both sides have to give the same "no class" value.
        EXPECT_EQ(m_Manager->GetSerializedClassID(StoredID("mainData", slot + 1)), classID) << ManagerContext::GetSlotClassName(slot);
    }
    // The first scene: its manager, then the game object with its transform.
    EXPECT_EQ(m_Manager->GetSerializedClassID(StoredID("mainData", 18)), ClassID(BehaviourManager));
    // These file IDs are literals that follow the global managers, so a change in the number of
    // global slots moves them.
    EXPECT_EQ(m_Manager->GetSerializedClassID(StoredID("mainData", 19)), ClassID(GameObject));
    EXPECT_EQ(m_Manager->GetSerializedClassID(StoredID("mainData", 20)), ClassID(Transform));
    EXPECT_EQ(StoredClasses("level0"), (std::vector<int>{ClassID(RenderSettings), ClassID(GameObject), ClassID(Transform)}));

    BuildSettings* build = static_cast<BuildSettings*>(InstanceIDToObjectLoading(StoredID("mainData", ManagerContext::kBuildSettings + 1)));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->levels, (std::vector<std::string>{"Assets/First.scene", "Assets/Second.scene"}));
}

TEST_F(DataFolderBuilderTest, ReportsAFileItCannotWrite)
{
    // The folder is named but not created, so writing into it has to fail.
    DataFolderBuilder builder(AppendPathName(m_DataFolder, "missing-folder"));
    std::string error;
    EXPECT_FALSE(builder.Write(&error));
    EXPECT_NE(error.find("halvo default resources"), std::string::npos) << error;
}

TEST_F(DataFolderBuilderTest, SharedAssetsOutliveTheLevelChangesThatTakeTheirScenesObjects)
{
    {
        DataFolderBuilder builder(m_DataFolder);
        Standard::Fill(builder);
        // Shared assets are numbered in the order they are added, so "Shared" is file ID 1 of
        // "sharedData", which the lookups below rely on.
        builder.AddSharedAsset(*NewObject(ClassID(TextAsset), "Shared"));
        builder.AddSharedAsset(*NewObject(ClassID(TextAsset), "Also shared"));
        builder.AddSceneObject(0, *NewObject(ClassID(TextAsset), "Of the first scene"));
        WriteDataFolder(builder);
    }
    EXPECT_EQ(StoredClasses("sharedData"), (std::vector<int>{ClassID(TextAsset), ClassID(TextAsset)}));
    ASSERT_EQ(StartUp(), "");
    Object* shared = InstanceIDToObjectLoading(StoredID("sharedData", 1));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetName(), "Shared");
    // Shows that the object was live after the start, without which its absence after the level
    // change would prove nothing.
    ASSERT_NE(FindLiveNamed(ClassID(TextAsset), "Of the first scene"), nullptr);

    // A level change takes the first scene's own objects, which its load detached from the file.
    DestroyWorld();
    std::set<SInt32> ids;
    GameReleaseLoadLevel("level0", ids, true);
    EXPECT_EQ(FindLiveNamed(ClassID(TextAsset), "Of the first scene"), nullptr);
    // IDToPointer finds live objects and does not load, so the same pointer means that the asset
    // stayed in memory and was not freed and read again.
    EXPECT_EQ(Object::IDToPointer(StoredID("sharedData", 1)), shared);
    EXPECT_TRUE(shared->IsPersistent());
}
