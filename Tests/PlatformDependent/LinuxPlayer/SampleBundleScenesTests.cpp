// The game's three scenes as the data builder writes them: the build lists them in the order the
// scripts load them by number, each carries its scripts on the objects that need them, and the
// script assets outlive every level change.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/PlayerLoop/Support/StoredSceneFixtures.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/GameScenes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

using namespace LoadingTest;

namespace
{
// Where each script of the game sits, by level and game object.
const struct
{
    int level;
    const char* gameObject;
    const char* script;
} kPlacedScripts[] = {
    {kStartupLevel, "Startup", "DeviceSetup"},
    {kStartupLevel, "Startup", "StartupLoader"},
    {kMenuLevel, "Menu", "MainMenu"},
    {kMatchLevel, "Top Goal Trigger", "GoalTrigger"},
    {kMatchLevel, "Bottom Goal Trigger", "GoalTrigger"},
    {kMatchLevel, "Heads-Up Display", "MatchHud"},
    {kMatchLevel, "Score Board", "ScoreBoard"},
    {kMatchLevel, "Main Camera", "CameraFollow"},
    {kMatchLevel, "Ball", "SpeedLimit"},
    {kMatchLevel, "Ball", "CollisionSound"},
    {kMatchLevel, "Ground Marker", "GroundMarkerFollow"},
    {kMatchLevel, "Piece", "FingerPlayer"},
    {kMatchLevel, "Finger Player Spawner", "FingerPlayerSpawner"},
};

class SampleBundleScenesTest : public DataFolderTest
{
protected:
    // The live script components as (game object, script class) pairs.
    static std::set<std::pair<std::string, std::string>> PlacedScripts()
    {
        std::set<std::pair<std::string, std::string>> placed;
        std::vector<Object*> behaviours;
        Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours);
        for (Object* object : behaviours)
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
            MonoScript* script = behaviour->GetScript();
            Halvo::GameObject* owner = behaviour->GetGameObjectPtr();
            placed.insert({owner != nullptr ? owner->GetName() : "", script != nullptr ? script->GetScriptClassName() : ""});
        }
        return placed;
    }
};
}

TEST_F(SampleBundleScenesTest, TheBuildListsStartUpMenuAndMatchAndEachLevelHoldsItsScripts)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {m_BundleFolder}, &output, &errors), 0) << output << errors;
    ASSERT_EQ(StartUp(), "");

    BuildSettings* build = GetBuildSettings();
    ASSERT_NE(build, nullptr);
    // The script assets belong to no scene: the same ones serve every level.
    MonoManager* scripts = GetMonoManagerPtr();
    ASSERT_NE(scripts, nullptr);
    std::map<std::string, MonoScript*> scriptAssets;
    for (const auto& placed : kPlacedScripts)
        scriptAssets[placed.script] = scripts->FindRuntimeScript(placed.script);
    ASSERT_EQ(build->GetLevelCount(), int(kSampleLevelCount));
    const char* const names[kSampleLevelCount] = {"Startup", "Menu", "Match"};
    const char* const files[kSampleLevelCount] = {"mainData", "level0", "level1"};
    for (int level = 0; level < kSampleLevelCount; ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_EQ(build->GetLevelName(level), names[level]);
        EXPECT_EQ(build->GetLevelPathName(level), files[level]);
        // Level 0 is loaded by the start-up; the others replace the scene as a script's load does.
        if (level > 0)
        {
            DestroyWorld();
            std::set<SInt32> ids;
            GameReleaseLoadLevel(build->GetLevelPathName(level), ids, true);
        }
        for (const auto& asset : scriptAssets)
        {
            EXPECT_NE(asset.second, nullptr) << asset.first;
            EXPECT_EQ(scripts->FindRuntimeScript(asset.first), asset.second) << asset.first;
        }
        const std::set<std::pair<std::string, std::string>> placed = PlacedScripts();
        for (const auto& expected : kPlacedScripts)
        {
            if (expected.level == level)
            {
                EXPECT_EQ(placed.count({expected.gameObject, expected.script}), 1u) << expected.gameObject << ": " << expected.script;
            }
        }
        // Nothing of an earlier scene lives on, and no component lost its script.
        for (const auto& script : placed)
        {
            EXPECT_FALSE(script.second.empty()) << script.first;
            bool placedHere = false;
            for (const auto& expected : kPlacedScripts)
                placedHere |= expected.level == level && script.first == expected.gameObject && script.second == expected.script;
            EXPECT_TRUE(placedHere) << script.first << ": " << script.second << " is in level " << level;
        }
    }
}

// Every component class of the showcase, on a game object whose transform is its own father and on
// two whose transforms father each other: each cycle is cut, with one line, before anything that
// loads with it walks up the hierarchy.
TEST_F(SampleBundleScenesTest, EveryComponentClassOfTheShowcaseLoadsOverAFatherCycle)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_BundleFolder}, &output, &errors), 0) << output << errors;
    ASSERT_EQ(StartUp(), "");
    std::set<int> classes;
    std::vector<Object*> components;
    Object::FindObjectsOfType(ClassID(Component), &components);
    for (Object* component : components)
        classes.insert(component->GetClassID());
    // Those that walked the cycle in the player: the wheel, and the box of the crate.
    EXPECT_EQ(classes.count(ClassID(WheelCollider)), 1u);
    EXPECT_EQ(classes.count(ClassID(BoxCollider)), 1u);

    for (int classID : classes)
    {
        for (bool two : {false, true})
        {
            const std::string name = "cycle-" + Object::ClassIDToString(classID) + (two ? "-two" : "-one");
            SCOPED_TRACE(name);
            const std::vector<UInt8> scene = StoredSceneFixtures::WriteFatherCycleScene(classID, two);
            ASSERT_FALSE(scene.empty());
            std::ofstream(m_DataFolder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(scene.data()), std::streamsize(scene.size()));
            LogCapture log;
            {
                // Generous: the sanitizer build loads many times slower.
                StoredSceneFixtures::HangWatchdog watchdog("Loading " + name, 120.0);
                DestroyWorld();
                std::set<SInt32> ids;
                GameReleaseLoadLevel(name, ids, true);
            }
            EXPECT_EQ(log.CountContaining("form a cycle. It becomes a root."), 1) << testing::PrintToString(log.Messages());
            std::vector<Object*> transforms;
            Object::FindObjectsOfType(ClassID(Transform), &transforms);
            EXPECT_EQ(transforms.size(), two ? 2u : 1u);
            for (Object* transform : transforms)
                EXPECT_LE(GetTransformDepth(*static_cast<Transform*>(transform)), 1);
        }
    }
}
