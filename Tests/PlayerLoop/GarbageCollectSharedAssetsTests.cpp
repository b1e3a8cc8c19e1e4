/*
 * Two things are tested here: the collection that frees unused stored assets, and the cleanups
 * that empty the world. Objects are written to a data folder and loaded again, because being
 * persistent, that is, still tied to a file, is part of what decides whether an asset may be
 * freed. Hide flag 4 marks an object to be kept. Survivors are mostly looked up by name among live
 * objects, so names within a test have to be distinct. The level-change test calls DestroyWorld
 * before each GameReleaseLoadLevel.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace LoadingTest;

namespace
{
class GarbageCollectionTest : public DataFolderTest
{
protected:
    // "level0" holds the assets and holders; every object is loaded from it, then the test
    // turns some into run-time objects or marks them to be kept.
    void WriteAssets(const std::vector<Object*>& objects)
    {
        DataFolderBuilder builder(m_DataFolder);
        // The first scene goes to "mainData" and is left without objects, so the objects passed in
        // have "level0" to themselves and get file IDs from 1 in the order of the list.
        builder.AddScene("Assets/Main.scene");
        builder.AddScene("Assets/Assets.scene");
        for (Object* object : objects)
            builder.AddSceneObject(1, *object);
        WriteDataFolder(builder);
    }

    // Looks among live objects of any class and loads nothing, so null means that the object is
    // not in memory.
    static Object* Named(const char* name) { return FindLiveNamed(ClassID(Object), name); }
};

// How each object of the file is treated after loading, and whether it outlives the collection.
struct Survival
{
    const char* name;
    bool survives;
};
}

TEST_F(GarbageCollectionTest, FreesOnlyPersistentAssetsNothingKeptRefersTo)
{
    using Halvo::Material;
    // These pointers serve to build the references before writing. After loading, the test goes by
    // name instead.
    Texture2D* keptByMarked = New<Texture2D>("KeptByMarked");
    Texture2D* keptByScene = New<Texture2D>("KeptByScene");
    Texture2D* onlyFromAsset = New<Texture2D>("OnlyFromPersistentHolder");
    Mesh* chained = New<Mesh>("Chained");
    // The mesh hangs two steps below "ChainRoot", so it lives only if the collection follows
    // references through the holder in between.
    Holder* middle = NewHolder("ChainMiddle", {chained});
    WriteAssets({
        New<Texture2D>("Unreferenced"),
        keptByMarked,
        NewHolder("MarkedHolder", {keptByMarked}),
        keptByScene,
        NewHolder("SceneHolder", {keptByScene}),
        New<Texture2D>("Marked"),
        New<Material>("UnreferencedMaterial"),
        New<Mesh>("UnreferencedMesh"),
        onlyFromAsset,
        NewHolder("PersistentHolder", {onlyFromAsset}),
        New<Texture2D>("RunTime"),
        chained,
        middle,
        NewHolder("ChainRoot", {middle}),
    });
    ASSERT_EQ(m_Manager->LoadFileCompletely("level0", nullptr, -1), 0);
    for (const char* marked : {"MarkedHolder", "Marked"})
        Named(marked)->SetHideFlags(4);
    // Cut off from their file, these count as run-time objects: they stay themselves, and what
    // they refer to stays with them.
    for (const char* runTime : {"SceneHolder", "RunTime", "ChainRoot"})
        m_Manager->MakeObjectUnpersistent(Named(runTime)->GetInstanceID(), kDontDestroyFromFile);
    // Taken now because the object is gone after the collection, and its pointer with it.
    const int unreferencedID = Named("Unreferenced")->GetInstanceID();

    PreloadAndGarbageCollectSharedAssets();

    // "PersistentHolder" stays although nothing refers to it, yet its texture goes: an object that
    // merely survives does not keep its references alive. "KeptByMarked" hangs from a holder in
    // the same way and stays, because that holder carries the mark.
    const Survival kExpected[] = {
        {"Unreferenced", false},
        {"KeptByMarked", true},
        {"KeptByScene", true},
        {"Marked", true},
        {"UnreferencedMaterial", false},
        {"UnreferencedMesh", false},
        {"OnlyFromPersistentHolder", false},
        {"PersistentHolder", true},
        {"RunTime", true},
        {"Chained", true},
    };
    for (const Survival& expected : kExpected)
        EXPECT_EQ(Named(expected.name) != nullptr, expected.survives) << expected.name;

    // A freed asset keeps its file mapping: its next use reads it again under the same ID.
    Object* reloaded = InstanceIDToObjectLoading(unreferencedID);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetName(), "Unreferenced");
}

TEST_F(GarbageCollectionTest, CollectorLoadsWhatItReachesAndPassesOverWhatIsGone)
{
    Mesh* leaf = New<Mesh>("Leaf");
    Holder* middle = NewHolder("Middle", {leaf});
    // The leaf is reached twice, directly and through "Middle", and must still appear once.
    Holder* root = NewHolder("Root", {middle, leaf});
    // A reference to a file ID the file does not hold.
    root->m_References.push_back(PPtr<Object>::FromInstanceID(StoredID("level0", 999)));
    // The order gives the file IDs: the leaf 1, "Middle" 2, "Root" 3, "Unrelated" 4.
    WriteAssets({leaf, middle, root, New<Mesh>("Unrelated")});

    Object* loadedRoot = InstanceIDToObjectLoading(StoredID("level0", 3));
    ASSERT_NE(loadedRoot, nullptr);
    // Loading the root did not bring in what it refers to, so the collector has to load "Middle"
    // and the leaf itself.
    ASSERT_EQ(Named("Middle"), nullptr);

    std::set<Object*> reached;
    GarbageCollectorOld collector;
    collector.CollectWithRoots({loadedRoot}, reached);
    std::set<std::string> names;
    // The pointers are used unchecked, so the dangling reference must add no null entry to the
    // set.
    for (Object* object : reached)
        names.insert(object->GetName());
    EXPECT_EQ(names, (std::set<std::string>{"Root", "Middle", "Leaf"}));
    EXPECT_EQ(Named("Unrelated"), nullptr);
}

TEST_F(GarbageCollectionTest, CollectedMeshIsReadAgainWhenANewSceneUsesIt)
{
    WriteStandardDataFolder();
    // Starting up runs the scene in "mainData". The holder that uses the cube is in "level0",
    // which is loaded next.
    ASSERT_EQ(StartUp(), "");
    std::set<SInt32> ids;
    DestroyWorld();
    GameReleaseLoadLevel("level0", ids, true);
    const int cubeID = StoredID(kResourcePath, Standard::kCubeMesh);
    Object* cube = Object::IDToPointer(cubeID);
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(cube->IsPersistent());

    // Nothing in the next level uses the cube.
    DestroyWorld();
    GameReleaseLoadLevel("level1", ids, true);
    // The level change itself frees the unused mesh, with no separate call to the collection.
    EXPECT_EQ(Object::IDToPointer(cubeID), nullptr);

    DestroyWorld();
    GameReleaseLoadLevel("level0", ids, true);
    // This lookup does not load, so the mesh must already have been brought in by the level load.
    // The address may differ from the first one, and only the instance ID is the same.
    Object* again = Object::IDToPointer(cubeID);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetName(), "Cube.mb");
    Holder* holder = static_cast<Holder*>(FindLiveNamed(kHolderClassID, "Level1Holder"));
    ASSERT_NE(holder, nullptr);
    // The reference stored in the scene has to lead to the mesh just read, not to a second copy.
    EXPECT_EQ(static_cast<Object*>(holder->m_References[1]), again);
}

TEST_F(GarbageCollectionTest, CleanupOfAllObjectsEmptiesTheWorldAndEverySlot)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    // The mark must make no difference here, since the cleanup below is called with false and is
    // expected to leave no object at all.
    NewSceneGameObject("Keeper")->SetHideFlags(4);
    // A cached text holds a mesh of its own.
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    TextMeshGenerator2::Get(UTF16String(), font, 0, 0.0f, 4.0f);
    CleanupAllObjects(false);
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
    // An entry left in the cache would still point to a mesh that the cleanup has deleted.
    EXPECT_TRUE(TextMeshGenerator2::GetCache().empty());
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerContext().m_Managers[slot], nullptr) << ManagerContext::GetSlotClassName(slot);
}

TEST_F(GarbageCollectionTest, CleanupKeepingMarkedObjectsStillEmptiesTheManagerSlots)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    // Game objects go marked or not; other marked objects stay, except the managers of slots 1 to 25.
    NewSceneGameObject("Keeper")->SetHideFlags(4);
    Texture2D* kept = New<Texture2D>("KeptTexture");
    kept->SetHideFlags(4);
    // Marked like the texture, but a manager in one of the slots that are cleared out, so it has
    // to go all the same.
    GetManagerContext().m_Managers[ManagerContext::kTimeManager]->SetHideFlags(4);
    // Kept in a local because the slot is emptied while the object itself stays, and the check
    // below needs its address.
    Object* playerSettings = GetManagerContext().m_Managers[ManagerContext::kPlayerSettings];
    playerSettings->SetHideFlags(4);

    CleanupAllObjects(true);

    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(GameObject), nullptr), 0);
    EXPECT_EQ(FindLiveNamed(ClassID(Texture2D), "KeptTexture"), kept);
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(TimeManager), nullptr), 0);
    // Starts at slot 1, unlike the full cleanup above: nothing is claimed here about slot 0.
    for (int slot = 1; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerContext().m_Managers[slot], nullptr) << ManagerContext::GetSlotClassName(slot);
    EXPECT_EQ(Object::IDToPointer(playerSettings->GetInstanceID()), playerSettings);
    std::vector<Object*> left;
    Object::FindObjectsOfType(ClassID(Object), &left);
    // Whatever is still alive must carry the mark, which also catches unmarked objects that the
    // test does not name.
    for (Object* object : left)
        EXPECT_NE(object->GetHideFlags() & 4, 0) << object->GetClassName() << " " << object->GetName();
}

// The class registry and the messages do not come back, so the teardown runs in a child process.
TEST_F(GarbageCollectionTest, EngineTeardownLeavesNoObjectAndEverySlotEmpty)
{
    WriteStandardDataFolder();
    // The child's exit code carries the result: 2 if the start failed, 1 if an object, a message
    // or a filled slot is left, 0 if all are gone. It leaves through _exit, which skips exit
    // handlers and static destructors, so these do not run on an engine already taken down.
    EXPECT_EXIT(
        {
            if (!StartUp().empty())
                _exit(2);
            CleanupEngine();
            bool ok = Object::GetLiveObjectCount() == 0 && MessageIdentifier::GetRegisteredMessages().empty();
            for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
                ok = ok && GetManagerContext().m_Managers[slot] == nullptr;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
