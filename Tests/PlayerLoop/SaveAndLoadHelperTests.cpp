/*
 * Exercises start-up, level changes and additive loads against data folders written for each test.
 * Start-up first preloads a few global managers, then loads the remaining ones, then the first
 * scene; a level change calls DestroyWorld before loading the next file. The tests follow this
 * through the manager context, whose slots hold global managers that outlive a level change and
 * scene managers that are replaced by it. Instance IDs and persistence show whether a manager was
 * read from a file or created. The last test checks the two halves of engine initialisation in a
 * process of its own.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace LoadingTest;

namespace
{
// The global managers fill the slots below kGlobalManagerCount and the scene managers those from
// there on, so one comparison separates them.
bool IsSceneSlot(int slot)
{
    return slot >= ManagerContext::kGlobalManagerCount;
}

// A slot can have no class, given as -1. Loops over the slots skip those where they expect a
// manager.
int SlotClassID(int slot)
{
    return GetManagerContext().m_ManagerClassIDs[slot];
}

Object* Slot(int slot)
{
    return GetManagerContext().m_Managers[slot];
}

// The stored form of a manager the builder made: a manager read from a file has a positive
// instance ID, one created at run time a negative one.
bool CameFromFile(const Object* object)
{
    // An empty slot counts as not read from a file, so callers that need a manager check for null
    // separately.
    return object != nullptr && object->GetInstanceID() > 0;
}

class SaveAndLoadHelperTest : public DataFolderTest
{
};
}

TEST_F(SaveAndLoadHelperTest, StartUpFillsEverySlotAndLoadsTheFirstScene)
{
    WriteStandardDataFolder();
    LogCapture log;
    ASSERT_EQ(StartUp(), "");

    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SCOPED_TRACE(ManagerContext::GetSlotClassName(slot));
        // A slot without a class must stay empty, and the checks below would fail on it.
        if (SlotClassID(slot) == -1)
        {
            EXPECT_EQ(Slot(slot), nullptr);
            continue;
        }
        ASSERT_NE(Slot(slot), nullptr);
        EXPECT_TRUE(Slot(slot)->IsDerivedFrom(SlotClassID(slot)));
        // Global managers stay tied to "mainData"; of the scene managers only the behaviour
        // manager is in the file, the others are made fresh.
        if (!IsSceneSlot(slot))
        {
            EXPECT_TRUE(Slot(slot)->IsPersistent());
            // File IDs start one above the slot numbers: slot 0 is object 1 of "mainData", slot 1
            // is object 2, and so on.
            EXPECT_EQ(Slot(slot)->GetInstanceID(), StoredID("mainData", slot + 1));
        }
        else
        {
            // Being read from a file and being tied to it are separate things. The behaviour
            // manager keeps its positive instance ID after loading but is no longer persistent.
            EXPECT_FALSE(Slot(slot)->IsPersistent());
            EXPECT_EQ(CameFromFile(Slot(slot)), slot == ManagerContext::kBehaviourManager);
        }
    }

    Halvo::GameObject* camera = FindGameObject("Main Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera->QueryComponent<Camera>(), nullptr);
    EXPECT_FALSE(camera->IsPersistent());
    Halvo::GameObject* marker = FindGameObject("Marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->QueryComponent<Transform>()->GetParent(), FindGameObject("Ground")->QueryComponent<Transform>());

    // The build settings list the scenes the folder holds.
    BuildSettings* build = GetBuildSettings();
    // The list includes the first scene, so the numbers in the file names run one behind the
    // index: index 2 is the file "level1".
    ASSERT_EQ(build->GetLevelCount(), 3);
    EXPECT_EQ(build->GetLevelPathName(2), "level1");
    EXPECT_EQ(build->GetLevelName(1), "Level1");

    // Resources are found by path in any case of letters; keys stored with upper-case letters never.
    ResourceManager* resources = GetResourceManager();
    ResourceManager::Range ball = resources->GetPathRange("Textures/BALL");
    ASSERT_EQ(std::distance(ball.first, ball.second), 1);
    EXPECT_EQ(ball.first->second->GetName(), "Ball");
    for (const char* path : {"Textures/Upper", "textures/upper"})
    {
        // Both spellings are lower-cased to "textures/upper", which cannot match a key stored with
        // capitals. The entry is still present, as the total of 2 below shows.
        ResourceManager::Range upper = resources->GetPathRange(path);
        EXPECT_EQ(upper.first, upper.second) << path;
    }
    EXPECT_EQ(std::distance(resources->GetAll().first, resources->GetAll().second), 2);

    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}

namespace
{
// One way to spoil a single slot of "mainData" before the preload, and the slot the error has to
// name.
struct PreloadFailure
{
    const char* what;
    int slot;
    // Object stored at the slot instead of its manager: a class ID, 0 for none, -1 for no file at all.
    int replacement;
    // Class ID recorded in the file for the object, which can differ from the object's real class.
    // The last case stores quality settings under the class of the build settings.
    int storedClassID;
};

class PreloadFailureTest : public DataFolderTest, public testing::WithParamInterface<PreloadFailure>
{
};

const PreloadFailure kPreloadFailures[] = {
    {"NoFile", 0, -1, -1},
    {"MissingBuildSettings", ManagerContext::kBuildSettings, 0, -1},
    {"TimeManagerAsRenderManager", ManagerContext::kRenderManager, ClassID(TimeManager), -1},
    {"GameObjectAsInputManager", ManagerContext::kInputManager, ClassID(GameObject), -1},
    {"QualitySettingsRecordedAsBuildSettings", ManagerContext::kQualitySettings, ClassID(QualitySettings), ClassID(BuildSettings)},
};
}

TEST_P(PreloadFailureTest, NamesTheFirstBadSlotAndKeepsTheSlotsBefore)
{
    const PreloadFailure& failure = GetParam();
    // With -1 no folder is written, so the preload fails at the first slot it asks for, #0.
    if (failure.replacement != -1)
    {
        DataFolderBuilder builder(m_DataFolder);
        // A null replacement leaves the slot without an object in the file, which is the missing
        // manager case.
        Object* replacement = failure.replacement != 0 ? NewObject(failure.replacement, "Replacement") : nullptr;
        builder.SetGlobalManager(failure.slot, replacement, failure.storedClassID);
        WriteDataFolder(builder);
    }

    // The fixed text takes 39 characters and an int at most 11, so the message and its terminator
    // fit.
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Could not preload global game manager #%i", failure.slot);
    EXPECT_EQ(PlayerLoadSettingsAndInput("mainData"), expected);

    // The order in which the preload fills the slots, which the check below depends on. If the
    // render manager is bad, the player settings, input manager and build settings are filled,
    // while the render manager and quality settings stay empty.
    const int order[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kBuildSettings,
        ManagerContext::kRenderManager, ManagerContext::kQualitySettings};
    bool before = true;
    for (int slot : order)
    {
        // Cleared before the comparison, so the failing slot itself is expected to be empty too.
        if (slot == failure.slot)
            before = false;
        EXPECT_EQ(Slot(slot) != nullptr, before) << ManagerContext::GetSlotClassName(slot);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PreloadFailureTest, testing::ValuesIn(kPreloadFailures),
    [](const testing::TestParamInfo<PreloadFailure>& info) { return std::string(info.param.what); });

TEST_F(SaveAndLoadHelperTest, GlobalManagerOfAnotherClassFailsTheLoad)
{
    {
        DataFolderBuilder builder(m_DataFolder);
        builder.SetGlobalManager(ManagerContext::kAnimationManager, NewObject(ClassID(TimeManager), std::string()));
        WriteDataFolder(builder);
    }
    // The animation manager is not among the preloaded slots, so the wrong class goes unnoticed
    // until the remaining global managers are loaded.
    ASSERT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
    // The 8 is the number of the animation manager's slot, written out here, so renumbering the
    // slots changes the expected text.
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "Could not load global game manager #8\n");
}

// Contrast with the test before: another manager in a slot fails the load, whereas an empty slot
// or an object that is no manager is made good with a created one. The preloaded slots are
// stricter, as a game object in place of the input manager stops the preload.
TEST_F(SaveAndLoadHelperTest, GlobalSlotWithoutAManagerGetsAFreshOne)
{
    {
        DataFolderBuilder builder(m_DataFolder);
        builder.SetGlobalManager(ManagerContext::kAnimationManager, nullptr);
        // A game object where the time manager belongs counts as no manager there.
        builder.SetGlobalManager(ManagerContext::kTimeManager, NewSceneGameObject("Stray"));
        WriteDataFolder(builder);
    }
    ASSERT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    for (int slot : {int(ManagerContext::kAnimationManager), int(ManagerContext::kTimeManager)})
    {
        Object* manager = Slot(slot);
        ASSERT_NE(manager, nullptr);
        // A created manager is named after its class, so both the class and the name can be
        // compared with the slot's class name.
        EXPECT_EQ(manager->GetClassName(), ManagerContext::GetSlotClassName(slot));
        EXPECT_EQ(manager->GetName(), ManagerContext::GetSlotClassName(slot));
        EXPECT_FALSE(CameFromFile(manager));
        EXPECT_FALSE(manager->IsPersistent());
    }
}

TEST_F(SaveAndLoadHelperTest, TwoLiveManagersOfAClassLeaveTheSlotEmpty)
{
    WriteStandardDataFolder();
    // Created before the load, so that the time manager read from "mainData" becomes the second
    // live one. With two candidates the slot is left null instead of one being picked.
    Object* extra = CreateManager(ClassID(TimeManager));
    ASSERT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "PlayerLoadGlobalManagers:  Too many instances of TimeManager\n");
    EXPECT_EQ(Slot(ManagerContext::kTimeManager), nullptr);
    // Leaves the time manager from the file as the only one, which the reset below can then put
    // into the slot.
    DestroyObject(extra);

    // Without the extra one the slots fill again; a missing global manager is named, a missing
    // scene manager is not.
    EXPECT_EQ(ResetManagerContextFromLoaded(), "");
    EXPECT_NE(Slot(ManagerContext::kTimeManager), nullptr);
    DestroyObject(Slot(ManagerContext::kAudioManager));
    EXPECT_EQ(ResetManagerContextFromLoaded(), " Missing AudioManager");
    // No scene has been loaded in this test, so the slot has nothing to hold, yet the text above
    // names only the audio manager.
    EXPECT_EQ(Slot(ManagerContext::kRenderSettings), nullptr);
}

TEST_F(SaveAndLoadHelperTest, CreatedManagerHasDefaultsAndIsNotAwoken)
{
    Object* created = CreateManager(ClassID(BuildSettings));
    ASSERT_NE(created, nullptr);
    // The negative ID is what CameFromFile relies on to tell created managers from stored ones.
    EXPECT_LT(created->GetInstanceID(), 0);
    EXPECT_EQ(created->GetName(), "BuildSettings");
    // Awakening would have given it level 0.
    EXPECT_EQ(static_cast<BuildSettings*>(created)->GetLevelCount(), 0);
    // Not every manager class can be created: for this one the result is null, so a caller has to
    // check it.
    EXPECT_EQ(CreateManager(ClassID(GlobalGameManager)), nullptr);
}

TEST_F(SaveAndLoadHelperTest, LevelChangeReplacesTheSceneAndItsManagers)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    // The pointers are kept to show later that the level change leaves the very same global
    // managers in place, not equal copies.
    Object* globals[ManagerContext::kGlobalManagerCount];
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        globals[slot] = Slot(slot);

    LogCapture log;
    // Comes before the load, as in every level change here. Checking that the scene slots are
    // empty at this point proves that whatever fills them later belongs to the new level.
    DestroyWorld();
    for (int slot = ManagerContext::kGlobalManagerCount; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(Slot(slot), nullptr) << ManagerContext::GetSlotClassName(slot);
    // Receives the instance IDs of the objects that were loaded, here six, with the root among
    // them.
    std::set<SInt32> ids;
    GameReleaseLoadLevel("level0", ids, true);
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());

    for (const char* gone : {"Main Camera", "Ground", "Marker"})
        EXPECT_EQ(FindGameObject(gone), nullptr) << gone;
    EXPECT_EQ(FindLiveNamed(kHolderClassID, "MainHolder"), nullptr);
    Object* root = FindGameObject("Level1 Root");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->IsPersistent());
    EXPECT_EQ(ids.count(root->GetInstanceID()), 1u);
    EXPECT_EQ(ids.size(), 6u);

    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        EXPECT_EQ(Slot(slot), globals[slot]) << ManagerContext::GetSlotClassName(slot);
    for (int slot = ManagerContext::kGlobalManagerCount; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (SlotClassID(slot) == -1)
            continue;
        // The file "level0" stores these two scene managers. The other scene slots are filled with
        // created ones, which have negative instance IDs.
        const bool stored = slot == ManagerContext::kRenderSettings || slot == ManagerContext::kBehaviourManager;
        ASSERT_NE(Slot(slot), nullptr);
        EXPECT_EQ(CameFromFile(Slot(slot)), stored) << ManagerContext::GetSlotClassName(slot);
    }

    // "Ball" of "mainData" went with the first scene; the new scene's reference reads it again,
    // as an asset still tied to its file.
    Object* ball = FindLiveNamed(ClassID(Texture2D), "Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->IsPersistent());
    Holder* holder = static_cast<Holder*>(FindLiveNamed(kHolderClassID, "Level1Holder"));
    ASSERT_NE(holder, nullptr);
    // The holder's third reference leads to the same live texture that the search by name found,
    // so the file was not read into a second copy.
    EXPECT_EQ(static_cast<Object*>(holder->m_References[2]), ball);
}

TEST_F(SaveAndLoadHelperTest, LevelWithoutSceneManagersGetsFreshOnes)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    DestroyWorld();
    std::set<SInt32> ids;
    // Unlike "level0", this file brings no scene managers, so even the render settings and the
    // behaviour manager are created.
    GameReleaseLoadLevel("level1", ids, true);
    for (int slot = ManagerContext::kGlobalManagerCount; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (SlotClassID(slot) == -1)
            continue;
        ASSERT_NE(Slot(slot), nullptr);
        EXPECT_FALSE(CameFromFile(Slot(slot)));
        EXPECT_EQ(Slot(slot)->GetName(), ManagerContext::GetSlotClassName(slot));
    }
    EXPECT_NE(FindGameObject("Level2 Root"), nullptr);
}

TEST_F(SaveAndLoadHelperTest, UnreadableSceneIsReportedAndLeavesCreatedManagers)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    DestroyWorld();
    LogCapture log;
    std::set<SInt32> ids;
    // The folder has no such file. The failure is reported once and no IDs are collected, but the
    // scene slots are filled all the same, so code that runs afterwards still finds its managers.
    GameReleaseLoadLevel("level7", ids, true);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "couldn't load scene: level7");
    EXPECT_EQ(log.Reports()[0].mode, 1);
    EXPECT_TRUE(ids.empty());
    EXPECT_NE(Slot(ManagerContext::kRenderSettings), nullptr);
    EXPECT_NE(Slot(ManagerContext::kTimeManager), nullptr);
}

TEST_F(SaveAndLoadHelperTest, DestroyWorldKeepsMarkedObjectsAssetsAndGlobalManagers)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    // Marked to survive: a game object with its components, as level loading marks them.
    Halvo::GameObject* keeper = NewSceneGameObject("Keeper");
    keeper->SetHideFlags(4);
    keeper->QueryComponent<Transform>()->SetHideFlags(4);
    Object* asset = InstanceIDToObjectLoading(StoredID(kResourcePath, Standard::kFontTexture));
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(asset->IsPersistent());
    // Copied before the world is destroyed, so the lookup afterwards need not read the ID through
    // a pointer that might no longer be valid.
    const int assetID = asset->GetInstanceID();

    LogCapture log;
    DestroyWorld();
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());

    EXPECT_EQ(FindGameObject("Main Camera"), nullptr);
    // Texture from the scene's own file, which goes with the scene, while the one from the
    // resource file stays.
    EXPECT_EQ(FindLiveNamed(ClassID(Texture2D), "Ball"), nullptr);
    EXPECT_EQ(FindGameObject("Keeper"), keeper);
    EXPECT_NE(keeper->QueryComponent<Transform>(), nullptr);
    EXPECT_EQ(Object::IDToPointer(assetID), asset);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (SlotClassID(slot) == -1)
            continue;
        // The two sides agree when global slots are filled and scene slots are empty.
        EXPECT_EQ(Slot(slot) != nullptr, !IsSceneSlot(slot)) << ManagerContext::GetSlotClassName(slot);
    }
    std::vector<SInt32> left;
    CollectOnDemandSceneObjects(left);
    EXPECT_TRUE(left.empty());
}

TEST_F(SaveAndLoadHelperTest, DestroyWorldReportsASceneManagerOutsideTheSlotsAndCarriesOn)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    // A second render settings that no slot holds: nothing destroys it.
    Object* stray = CreateManager(ClassID(RenderSettings));

    LogCapture log;
    DestroyWorld();
    ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    // The report is the text of the query that still finds a scene manager. It does not stop the
    // clean-up: the camera is gone and the render settings slot is empty.
    EXPECT_EQ(log.Reports()[0].message, "Object::FindAllDerivedObjects (ClassID (LevelGameManager), NULL)");
    EXPECT_EQ(log.Reports()[0].mode, 1);
    EXPECT_EQ(FindGameObject("Main Camera"), nullptr);
    EXPECT_EQ(Slot(ManagerContext::kRenderSettings), nullptr);
    EXPECT_EQ(Object::IDToPointer(stray->GetInstanceID()), stray);
    // DestroyWorld has left this object alive, so the test has to remove it itself.
    DestroyObject(stray);
}

TEST_F(SaveAndLoadHelperTest, AdditiveLoadLeavesTheManagersAlone)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    Object* before[ManagerContext::kManagerCount];
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        before[slot] = Slot(slot);

    // There is no DestroyWorld before this call, so the objects of both scenes are live together
    // afterwards.
    GameReleaseLoadLevelAdditive("level0");
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(Slot(slot), before[slot]) << ManagerContext::GetSlotClassName(slot);
    Object* root = FindGameObject("Level1 Root");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->IsPersistent());
    EXPECT_NE(FindGameObject("Main Camera"), nullptr);
    // The file's own render settings and behaviour manager were never read.
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(RenderSettings), nullptr), 1);
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(BehaviourManager), nullptr), 1);
}

TEST_F(SaveAndLoadHelperTest, AddingMainDataKeepsTheGlobalManagersTiedToIt)
{
    WriteStandardDataFolder();
    ASSERT_EQ(StartUp(), "");
    // Adds the file that is already loaded as the first scene. Its scene objects are read a second
    // time, giving two main cameras, while the global managers from the same file must not be
    // touched.
    GameReleaseLoadLevelAdditive("mainData");
    EXPECT_EQ(CountLiveNamed(ClassID(GameObject), "Main Camera"), 2);
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        if (SlotClassID(slot) == -1)
            continue;
        EXPECT_TRUE(Slot(slot)->IsPersistent()) << ManagerContext::GetSlotClassName(slot);
    }

    // Loading the first scene again as a level reads no second copy of any global manager.
    DestroyWorld();
    std::set<SInt32> ids;
    GameReleaseLoadLevel("mainData", ids, true);
    // A second copy would mean two live managers of one class, for which a slot is left empty and
    // an error is returned.
    EXPECT_EQ(ResetManagerContextFromLoaded(), "");
    // One camera shows that DestroyWorld removed both earlier copies before the file was read
    // again.
    EXPECT_EQ(CountLiveNamed(ClassID(GameObject), "Main Camera"), 1);
}

TEST_F(SaveAndLoadHelperTest, EngineInitialisationRunsOnce)
{
    // The result is not checked, since an earlier test may already have initialised this process.
    // What matters is that the calls further down add nothing.
    InitializeEngineGraphics(false);
    const size_t registered = GetBuiltinResourceManager().GetResources().size();
    // The sum of the entries per class in the built-in table: 74 shaders, 31 textures, 3
    // materials, 1 font, 9 meshes and 1 behaviour.
    EXPECT_EQ(registered, 119u);
    LogCapture log;
    EXPECT_TRUE(InitializeEngineNoGraphics());
    EXPECT_TRUE(InitializeEngineGraphics(true));
    EXPECT_EQ(GetBuiltinResourceManager().GetResources().size(), registered);
    // Registering the table again would report its repeated file IDs, so silence confirms that it
    // was filled only once.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_NE(Shader::GetDefault(), nullptr);
    EXPECT_EQ(SlotClassID(ManagerContext::kResourceManager), ClassID(ResourceManager));
}

namespace
{
// At namespace scope because the callback is a plain function that has no access to the fixture.
// It outlives each test, so the test that uses it clears it first.
std::vector<int> gLoadedCalls;

void RecordLoadedCall(Object*, void* userData)
{
    // The user data is no address but a small number cast to a pointer. Casting it back tells
    // which of the queued calls ran.
    gLoadedCalls.push_back(int(reinterpret_cast<intptr_t>(userData)));
}
}

TEST_F(SaveAndLoadHelperTest, CallsWaitingForTheLevelRunOnceItHasLoaded)
{
    WriteStandardDataFolder();
    // The steps of start-up are made one by one here, because StartUp would load the first scene
    // before any call could be queued.
    ASSERT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
    InitializeEngineGraphics(false);
    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    // Bound to an object that outlives level changes; mode 2 waits for the scripts' updates.
    Object* owner = New<Holder>("Owner");
    owner->SetHideFlags(4);
    gLoadedCalls.clear();
    // Queued with mode 16, this call runs when the level has loaded. The next one differs only in
    // its number and in mode 2, and stays out of the record throughout the test.
    CallDelayed(&RecordLoadedCall, PPtr<Object>(owner), 0, reinterpret_cast<void*>(1), 0, nullptr, 16);
    CallDelayed(&RecordLoadedCall, PPtr<Object>(owner), 0, reinterpret_cast<void*>(2), 0, nullptr, 2);

    std::set<SInt32> ids;
    GameReleaseLoadLevel("mainData", ids, false);
    EXPECT_EQ(gLoadedCalls, std::vector<int>{1});

    // Queued between two levels to show that the call waits for the next load: destroying the
    // world must neither run it nor drop it.
    CallDelayed(&RecordLoadedCall, PPtr<Object>(owner), 0, reinterpret_cast<void*>(3), 0, nullptr, 16);
    DestroyWorld();
    EXPECT_EQ(gLoadedCalls, std::vector<int>{1});
    GameReleaseLoadLevel("level0", ids, true);
    // Call 1 is not repeated by the second load, so a waiting call runs once and is then gone.
    EXPECT_EQ(gLoadedCalls, (std::vector<int>{1, 3}));
}

TEST_F(SaveAndLoadHelperTest, SceneManagerThatCannotBeReadIsMadeFresh)
{
    WriteStandardDataFolder();
    {
        // A render settings record whose type the file does not describe.
        AssetFileWriter writer("level0");
        // Has to come after the standard folder is written, because it replaces the "level0" of
        // that folder. The record has no data and a type number without a description.
        writer.AddRawObject(1, ClassID(RenderSettings), 999, std::vector<UInt8>());
        ASSERT_TRUE(writer.WriteFile(AppendPathName(m_DataFolder, "level0")));
    }
    // Start-up reads the first scene from "mainData", so the replaced file plays no part until the
    // level change.
    ASSERT_EQ(StartUp(), "");
    DestroyWorld();
    LogCapture log;
    std::set<SInt32> ids;
    GameReleaseLoadLevel("level0", ids, true);
    Object* settings = Slot(ManagerContext::kRenderSettings);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(CameFromFile(settings));
    // The only reports are the file reader's.
    EXPECT_GT(log.Count(), 0u);
    // Both counts being equal means that each message contains this phrase. A report that the
    // scene could not be loaded would make them differ.
    EXPECT_EQ(log.CountContaining("which the file does not describe"), int(log.Count()));
}

// Each half of the start-up runs once per process, so the split is watched in a process of
// its own: the first half readies classes, messages, manager slots and tags without touching
// graphics; only the second registers the built-in resources and makes the default shader.
TEST(EngineInitialisation, OnlyTheGraphicsHalfRegistersResourcesAndTheDefaultShader)
{
    // The block runs in a child process, and its exit code is the result. The child has to begin
    // uninitialised, which the first three checks establish before either half is called: no
    // message ID, no class in the resource manager's slot and an unknown tag.
    EXPECT_EXIT(
        {
            int failed = 0;
            auto check = [&failed](bool ok, int bit) {
                // Failures are collected instead of ending the child, so one run shows them all.
                // If the checks with bits 1 and 3 fail, the value printed is 0xa.
                if (!ok)
                    failed |= bit;
            };
            check(kLevelWasLoaded.messageID == -1, 1 << 0);
            check(SlotClassID(ManagerContext::kResourceManager) != ClassID(ResourceManager), 1 << 1);
            check(StringToTag("MainCamera") == -1, 1 << 2);

            check(InitializeEngineNoGraphics(), 1 << 3);
            check(kLevelWasLoaded.messageID != -1, 1 << 4);
            check(SlotClassID(ManagerContext::kResourceManager) == ClassID(ResourceManager), 1 << 5);
            check(SlotClassID(ManagerContext::kBuildSettings) == ClassID(BuildSettings), 1 << 6);
            check(StringToTag("MainCamera") == 5, 1 << 7);
            check(GetBuiltinResourceManager().GetResources().empty(), 1 << 8);
            check(Object::FindAllDerivedObjects(ClassID(Shader), nullptr) == 0, 1 << 9);

            check(InitializeEngineGraphics(false), 1 << 10);
            check(GetBuiltinResourceManager().GetResources().size() == 119u, 1 << 11);
            check(Object::FindAllDerivedObjects(ClassID(Shader), nullptr) == 1, 1 << 12);
            // One bit per failed check, shown by the test's report on failure.
            if (failed != 0)
                std::fprintf(stderr, "failed checks: %#x\n", failed);
            _exit(failed == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
