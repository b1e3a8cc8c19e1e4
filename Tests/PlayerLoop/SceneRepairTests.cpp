// Scenes whose stored objects disagree, loaded as a level change loads them and left by the next
// one: each disagreement is repaired with one line naming the objects, and nothing is read after
// it is freed (the sanitizer build runs these too) or walked for ever.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/PlayerLoop/Support/StoredSceneFixtures.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using namespace LoadingTest;
using namespace StoredSceneFixtures;

namespace
{
// Generous: the sanitizer build loads many times slower.
const double kLoadSeconds = 120.0;

class SceneRepairTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        WriteStandardDataFolder();
        ASSERT_EQ(StartUp(), "");
    }

    // The scene as the next level, then the level after it: the error lines of the first change.
    std::vector<std::string> LoadAsLevel(const std::vector<UInt8>& scene, const std::string& fileName,
        const std::function<void()>& checkLoaded)
    {
        std::ofstream(AppendPathName(m_DataFolder, fileName).c_str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(scene.data()), std::streamsize(scene.size()));
        LogCapture log;
        std::set<SInt32> ids;
        {
            HangWatchdog watchdog("Loading " + fileName, kLoadSeconds);
            DestroyWorld();
            GameReleaseLoadLevel(fileName, ids, true);
        }
        checkLoaded();
        std::vector<std::string> errors;
        for (const LoggedReport& report : log.Reports())
        {
            if (report.mode == kLogError)
                errors.push_back(report.message);
        }
        log.Clear();
        // The change that read the freed game objects before.
        DestroyWorld();
        GameReleaseLoadLevel("level0", ids, true);
        EXPECT_EQ(log.CountContaining("!objects.empty"), 0) << testing::PrintToString(log.Messages());
        return errors;
    }
};

int CountLive(int classID)
{
    return Object::FindAllDerivedObjects(classID, nullptr);
}

std::vector<UInt8> ReadKept(const std::string& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}

// The car of the showcase, each fault as the kept corpus file has it and as the writer makes it
// now.
TEST_F(SceneRepairTest, ACarWhoseObjectsDisagreeLoadsRepairedAndGoesAgain)
{
    const std::string removed = " is not in that game object's component list. Removing it!";
    const struct
    {
        CarFault fault;
        // The error lines of the load, in order; a line of the reader's own is ignored.
        std::vector<std::string> lines;
        // Live WheelColliders and Transforms once loaded.
        int wheels;
        int transforms;
    } cases[] = {
        {kWheelOmitsCollider, {"The WheelCollider of game object 'Wheel Front Left'" + removed}, 0, 2},
        {kWheelOmitsTransform, {"The Transform of game object 'Wheel Front Left'" + removed}, 1, 1},
        {kColliderNamesTheCar, {"Failed to load component (WheelCollider)! Removing it!", "The WheelCollider of game object 'Car'" + removed}, 0, 2},
        // The reader refuses the game object's data from its list on: it keeps no name either.
        {kWheelComponentCountTooLarge, {"The Transform of game object ''" + removed, "The WheelCollider of game object ''" + removed}, 0, 1},
        {kWheelIsItsOwnFather, {"The fathers of transform 'Wheel Front Left' form a cycle. It becomes a root."}, 1, 2},
        {kCarAndWheelFatherEachOther, {"The fathers of transform 'Wheel Front Left' form a cycle. It becomes a root."}, 1, 2},
    };
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    for (const auto& c : cases)
    {
        const CarFixture& fixture = kCarFixtures[c.fault];
        SCOPED_TRACE(fixture.corpusName);
        const std::vector<UInt8> written = WriteCarScene(c.fault);
        ASSERT_FALSE(written.empty());
        const std::string kept = SourceTreePath(std::string("Fuzz/PlayerLoop/corpus/serialized_file/") + fixture.corpusName);
        if (update != nullptr && std::strcmp(update, "1") == 0)
            std::ofstream(kept.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(written.data()), std::streamsize(written.size()));
        const std::vector<UInt8> keptBytes = ReadKept(kept);
        ASSERT_FALSE(keptBytes.empty()) << "run with HALVO_UPDATE_GOLDENS=1 to write " << kept;

        const std::pair<const char*, const std::vector<UInt8>*> scenes[] = {{"written", &written}, {"kept", &keptBytes}};
        for (const auto& scene : scenes)
        {
            SCOPED_TRACE(scene.first);
            const std::vector<std::string> errors = LoadAsLevel(*scene.second, std::string(fixture.corpusName) + "-" + scene.first, [&]() {
                EXPECT_EQ(CountLive(ClassID(WheelCollider)), c.wheels);
                EXPECT_EQ(CountLive(ClassID(Transform)), c.transforms);
                // Every component left is listed by the game object it names.
                std::vector<Object*> components;
                Object::FindObjectsOfType(ClassID(Component), &components);
                for (Object* object : components)
                {
                    Halvo::Component* component = static_cast<Halvo::Component*>(object);
                    Halvo::GameObject* gameObject = component->GetGameObjectPtr();
                    EXPECT_TRUE(gameObject == nullptr || gameObject->ListsComponent(*component)) << component->GetClassName();
                }
                // Every hierarchy left ends.
                std::vector<Object*> transforms;
                Object::FindObjectsOfType(ClassID(Transform), &transforms);
                for (Object* transform : transforms)
                    EXPECT_LE(GetTransformDepth(*static_cast<Transform*>(transform)), 1);
            });
            std::vector<std::string> repairs;
            for (const std::string& error : errors)
            {
                if (error.find("Removing it!") != std::string::npos || error.find("form a cycle") != std::string::npos)
                    repairs.push_back(error);
            }
            EXPECT_EQ(repairs, c.lines) << testing::PrintToString(errors);
        }
    }
}
